#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The main frame's commands: ids, menu texts (with their accelerator after
// a tab), keys and when each is enabled. The widgets build their menus and
// tool bars from this table; tests check it per state.
namespace frame_commands {

enum Id : unsigned {
  kNew = 32839,
  kOpen = 32840,
  kClose = 32841,
  kSave = 32842,
  kExit = 57665,
  kViewInterface = 32843,
  kViewTimeChart = 32844,
  kStandardBar = 59392,
  kControlBar = 32853,
  kStatusBar = 59393,
  kHighSpeedInput = 32865,
  kRun = 32851,
  kStop = 32852,
  kDebug = 32867,
  kCycleCount = 32855,
  kContinue = 32856,
  kAbout = 57664,
  kRecentFirst = 57616,  // to 57619
};

// When a command is enabled.
enum class Rule {
  kAlways,
  kProjectOpen,
  kProjectOpenAndStopped,    // run state shown 0
  kProjectOpenAndDebugHold,  // run state shown 2
};

struct Command {
  Id id;
  std::string_view text;  // menu text; empty for the cycle-count box
  std::string_view key;   // accelerator as Qt reads it ("Ctrl+N", "F5"), or empty
  Rule rule;
};

std::span<const Command> all();
const Command* find(unsigned id);
// A command's menu text as a name, without its mnemonic, "..." and key
// ("仿真图(&M)" gives "仿真图"): the views' windows carry their View
// commands' names as titles. Empty for an unknown id.
std::string name(unsigned id);

// Whether `id` is enabled with or without a project and with the run state
// shown (0 stopped, 1 running, 2 debug hold, 3 debug running).
bool enabled(unsigned id, bool project_open, std::uint8_t run_state);

}  // namespace frame_commands
