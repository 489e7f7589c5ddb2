// The input image after a module change, driven as a user drives it: a
// switch clicked on, the module changed through its double-click, and the
// bytes the engine reads in the following scans checked. An input point
// that no module holds any more reads off, as on the real controller.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "extend_module.h"
#include "frame_test_support.h"
#include "interface_view.h"
#include "main_frame.h"
#include "main_module.h"
#include "message_service.h"
#include "module_select_dialog.h"
#include "simulator_app.h"
#include "tarvex/exec_ucode.h"

namespace {

using frame_test::inputByte;
using frame_test::waitUntil;

class ModuleExchangeTest : public testing::Test {
 protected:
  ModuleExchangeTest() {
    previous_runner_ = installDialogRunner([this](QDialog& dialog) {
      auto* choice = dynamic_cast<CModuleSelectDlg*>(&dialog);
      if (choice == nullptr || answer_ == nullptr) return int(QDialog::Rejected);
      return frame_test::answerModuleChoice(*choice, answer_);
    });
  }
  ~ModuleExchangeTest() override {
    installDialogRunner(previous_runner_);
    app_.reset();
  }

  CMainFrame& start(const char* series, const char* model) {
    prompt_ = frame_test::PathPrompt(scratch_.file("exchange.smp"));
    return frame_test::startStopped(app_, prompt_, series, model);
  }

  // Double-clicks `module` and lets the queued change run.
  void change(CPlcModule* module, const char* answer) {
    answer_ = answer;
    module->OnDoubleClick();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  static QAbstractButton* switchButton(CMainFrame& frame, int id) {
    return frame.interfaceView()->canvas()->findChild<QAbstractButton*>(QString::number(id));
  }

  frame_test::ScratchFolder scratch_{"rv-exchange"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  frame_test::PathPrompt prompt_{""};
  std::unique_ptr<CSimulatorApp> app_;
  DialogRunner previous_runner_;
  const char* answer_ = nullptr;
};

// One module change with an input left on before it.
struct ChangeCase {
  const char* name;
  const char* main_model;
  std::vector<const char*> row;  // extension modules filled in before
  int switch_on;                 // control id of the switch clicked on
  int changed;                   // -1: the main module, else the row position
  const char* answer;            // the new module, "" to remove
  int stale_byte;                // input-image byte the clicked point had
  int owned_switch;              // a switch of the new layout, clicked to see a scan pass
  int owned_byte;                // its byte
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class InputImageAfterAModuleChange : public ModuleExchangeTest,
                                     public testing::WithParamInterface<ChangeCase> {};

TEST_P(InputImageAfterAModuleChange, APointNoModuleHoldsReadsOff) {
  const ChangeCase& c = GetParam();
  CMainFrame& frame = start("rv50", c.main_model);
  for (std::size_t i = 0; i < c.row.size(); ++i) {
    change(frame.extensionModules().at(i).get(), c.row[i]);
  }
  QAbstractButton* on = switchButton(frame, c.switch_on);
  ASSERT_NE(on, nullptr);
  on->click();
  ASSERT_TRUE(waitUntil([&] { return inputByte(frame, c.stale_byte) == 1; }));

  CPlcModule* module = c.changed < 0
                           ? static_cast<CPlcModule*>(frame.mainModule())
                           : static_cast<CPlcModule*>(frame.extensionModules().at(c.changed).get());
  change(module, c.answer);

  // A scan after the change has taken the new layout's inputs.
  QAbstractButton* owned = switchButton(frame, c.owned_switch);
  ASSERT_NE(owned, nullptr);
  owned->click();
  ASSERT_TRUE(waitUntil([&] { return inputByte(frame, c.owned_byte) == 1; }));
  // The record ends with the last point a module holds: the clicked point
  // is off in it or past its end, and the engine's X reads off.
  EXPECT_NE(inputByte(frame, c.stale_byte), 1);
  unsigned stale_x = 1;
  ASSERT_TRUE(app_->lifecycle()->atNextInput(
      [&] { stale_x = app_->lifecycle()->host().engine()->elems().Get_X(c.stale_byte); },
      std::chrono::seconds(10)));
  EXPECT_EQ(stale_x, 0u);
  EXPECT_TRUE(messages_.ids().empty());
}

// RV50 offsets: the main module's points rounded up to 8, then each
// extension module where the previous one ends.
INSTANTIATE_TEST_SUITE_P(
    Changes, InputImageAfterAModuleChange,
    testing::Values(
        // 2012QXA: the first extension module at byte 24, the second at 32;
        // removing the first moves the second to 24.
        ChangeCase{"RemovedModule", "2012qxa", {"0808QXA", "0808QXB"}, 65272 + 0, 0, "", 32,
                   65256 + 1, 25},
        // A 16-input module replaced in place by an 8-input one: its upper
        // eight bytes are no one's.
        ChangeCase{"SmallerModule", "2012qxa", {"1600QX"}, 65256 + 12, 0, "0800QX", 24 + 12,
                   65256 + 1, 25},
        // A main module with fewer inputs: X24..X37 are no one's.
        ChangeCase{"SmallerMainModule", "3232qxa", {}, 65000 + 30, -1, "2012QXA", 30, 65000 + 3,
                   3}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
