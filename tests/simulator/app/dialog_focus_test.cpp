// Where the new-simulation and module-choice dialogs put the focus and the
// selection when they open, and what their buttons allow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>

#include "message_service.h"
#include "module_select_dialog.h"
#include "mondrel/module_def_sondrik.h"
#include "new_sim_dialog.h"

namespace dialog_focus_test {
namespace {

struct ReleaseQuery {
  void operator()(IModuleDefSondrik* query) const { query->Release(); }
};

class DialogFocusTest : public testing::Test {
 protected:
  // Shows `dialog` as the active window and answers the widget with focus.
  static QWidget* focusOnOpening(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(&dialog));
    QApplication::processEvents();
    return QApplication::focusWidget();
  }

  // A click on the round indicator (the button may be wider than its text).
  static void clickIndicator(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }

  std::unique_ptr<IModuleDefSondrik, ReleaseQuery> query_{
      CSondrikCreater().CreateModuleDefSondrik(RV_SKELDA_PATH)};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
};

TEST_F(DialogFocusTest, NewSimulationOpensOnTheSeriesList) {
  CNewSimDlg dialog(query_.get());
  EXPECT_EQ(focusOnOpening(dialog), dialog.seriesList());
  EXPECT_EQ(dialog.seriesList()->currentIndex(), -1);
  EXPECT_EQ(dialog.moduleList()->count(), 0);
}

TEST_F(DialogFocusTest, ModuleChoiceOpensOnTheButtonOfItsMode) {
  struct Case {
    const char* what;
    CModuleSelectDlg::Mode mode;
    bool preset_none;
    const char* current;
    const char* focus;       // object name of the focused radio button
    bool list_enabled;
    const char* selected;    // the list's text when it opens
  };
  using Mode = CModuleSelectDlg::Mode;
  const Case cases[] = {
      {"main module", Mode::kMain, false, "2416qxa", "1046", true, "2416QXA"},
      {"main module, a name the series lacks", Mode::kMain, false, "9999", "1046", true, ""},
      {"free slot", Mode::kExtension, true, "", "1045", false, ""},
      {"special module", Mode::kExtension, true, "AD4T", "1045", false, ""},
      {"ordinary module", Mode::kExtension, false, "0808qxb", "1046", true, "0808QXB"},
      {"ordinary module by its prefix", Mode::kExtension, false, "0808", "1046", true,
       "0808QXA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CModuleSelectDlg dialog(c.mode, c.preset_none, c.current, "RV30", query_.get());
    QWidget* focus = focusOnOpening(dialog);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), c.focus);
    EXPECT_EQ(dialog.moduleList()->isEnabled(), c.list_enabled);
    EXPECT_EQ(dialog.moduleList()->currentText().toStdString(), c.selected);
    EXPECT_EQ(dialog.noneButton()->isEnabled(), c.mode == Mode::kExtension);
    EXPECT_EQ(dialog.noneButton()->isChecked(), c.preset_none);
    // Clicking "无" and then the module button disables and enables the list.
    if (c.mode == Mode::kExtension) {
      clickIndicator(dialog.noneButton());
      EXPECT_FALSE(dialog.moduleList()->isEnabled());
      clickIndicator(dialog.moduleButton());
      EXPECT_TRUE(dialog.moduleList()->isEnabled());
    }
  }
  EXPECT_TRUE(messages_.ids().empty());
}

}  // namespace
}  // namespace dialog_focus_test
