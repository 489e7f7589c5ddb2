/*
 * Keeps the main window's commands in one table and answers lookups by id from it. Each entry has
 * its menu text, its shortcut and an enabling rule. find searches the table in order, name derives
 * a plain name from the menu text, and enabled applies the rule to whether a project is open and
 * to the run state.
 */
#include "frame_commands.h"

#include <algorithm>
#include <array>

namespace frame_commands {
namespace {

// Each menu text holds the label, a '&' mnemonic in parentheses and, after a tab, the shortcut
// shown at the right, which is also listed on its own. The cycle-count entry has no text.
constexpr std::array<Command, 17> kCommands{{
    {kNew, "新建(&N)\tCtrl+N", "Ctrl+N", Rule::kAlways},
    {kOpen, "打开(&O)...\tCtrl+O", "Ctrl+O", Rule::kAlways},
    {kClose, "关闭(&C)", "", Rule::kProjectOpen},
    {kSave, "保存(&S)\tCtrl+S", "Ctrl+S", Rule::kProjectOpen},
    {kExit, "退出(&X)", "", Rule::kAlways},
    {kViewInterface, "仿真图(&M)", "", Rule::kProjectOpen},
    {kViewTimeChart, "时序图(&T)", "", Rule::kProjectOpen},
    {kStandardBar, "标准工具栏", "", Rule::kAlways},
    {kControlBar, "控制工具栏", "", Rule::kAlways},
    {kStatusBar, "状态栏(&S)", "", Rule::kAlways},
    {kHighSpeedInput, "高速输入(&H)...", "", Rule::kProjectOpenAndStopped},
    {kRun, "运行(&R)\tF5", "F5", Rule::kProjectOpen},
    {kStop, "停止(&S)\tF6", "F6", Rule::kProjectOpen},
    {kDebug, "调试(&D)\tF9", "F9", Rule::kProjectOpenAndStopped},
    {kCycleCount, "", "", Rule::kProjectOpenAndDebugHold},
    {kContinue, "继续(&C)\tF11", "F11", Rule::kProjectOpenAndDebugHold},
    {kAbout, "关于仿真(&A)...", "", Rule::kAlways},
}};

}  // namespace

std::span<const Command> all() { return kCommands; }

const Command* find(unsigned id) {
  const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                               [id](const Command& command) { return command.id == id; });
  // An unknown id gives nullptr, which name turns into an empty string and enabled into false.
  return it == kCommands.end() ? nullptr : &*it;
}

std::string name(unsigned id) {
  const Command* command = find(id);
  if (command == nullptr) return {};
  // For example, "Open(&O)...\tCtrl+O" cut at the tab gives "Open(&O)...", removing the mnemonic
  // gives "Open...", and dropping the dots gives "Open". A text without a tab is kept whole.
  std::string text(command->text.substr(0, command->text.find('\t')));
  const std::size_t mnemonic = text.find("(&");
  if (mnemonic != std::string::npos) text.erase(mnemonic, text.find(')', mnemonic) + 1 - mnemonic);
  if (text.ends_with("...")) text.resize(text.size() - 3);
  return text;
}

bool enabled(unsigned id, bool project_open, std::uint8_t run_state) {
  const Command* command = find(id);
  if (command == nullptr) return false;
  switch (command->rule) {
    case Rule::kAlways:
      return true;
    case Rule::kProjectOpen:
      return project_open;
    case Rule::kProjectOpenAndStopped:
      // Stopped-only commands need run_state 0 and hold-only commands need run_state 2; any other
      // value, such as 1, disables both kinds.
      return project_open && run_state == 0;
    case Rule::kProjectOpenAndDebugHold:
      return project_open && run_state == 2;
  }
  // This is reached only for a rule value outside the listed enumerators.
  return false;
}

}  // namespace frame_commands
