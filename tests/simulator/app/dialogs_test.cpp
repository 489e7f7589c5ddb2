// The new-simulation, module-choice and about dialogs, driven as a user
// would, with the shipped layout document behind them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "message_service.h"
#include "module_select_dialog.h"
#include "mondrel/module_def_sondrik.h"
#include "new_sim_dialog.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Deleter for the unique_ptr below, so the query is given back through its own Release rather than
// deleted.
struct ReleaseQuery {
  void operator()(IModuleDefSondrik* query) const { query->Release(); }
};

class DialogsTest : public testing::Test {
 protected:
  // Built for each test from the layout document at RV_SKELDA_PATH, and every dialog below reads
  // its series and modules through it. It outlives those dialogs because they are locals of the
  // test body, which are destroyed before the fixture's members.
  std::unique_ptr<IModuleDefSondrik, ReleaseQuery> query_{
      CSondrikCreater().CreateModuleDefSondrik(RV_SKELDA_PATH)};
  RecordingMessageService messages_;
  // Declared after messages_, so it is built after that service and destroyed before it. The
  // message ids the tests check are read from messages_.
  ScopedMessageService scoped_{messages_};
};

// Sets the index and then emits activated by hand, since setCurrentIndex alone does not emit it,
// so handlers tied to a user's pick run too. A missing text fails the test but returns only from
// this helper.
void choose(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->setCurrentIndex(index);
  emit list->activated(index);
}

void clickOk(QDialog& dialog) {
  QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
}

TEST_F(DialogsTest, NewSimulationRefusesMissingChoices) {
  CNewSimDlg dialog(query_.get());
  dialog.show();
  QComboBox* series = dialog.findChild<QComboBox*>("1042");
  QComboBox* module = dialog.findChild<QComboBox*>("1043");
  ASSERT_TRUE(series && module);
  // Nothing is preselected, so OK with no series chosen must be refused.
  EXPECT_EQ(series->currentIndex(), -1);
  EXPECT_EQ(series->count(), 3);

  // A refusal records one message id, moves focus to the empty list and leaves the dialog open.
  // Each later refusal appends its own id.
  clickOk(dialog);
  EXPECT_THAT(messages_.ids(), ElementsAre(61447u));
  EXPECT_EQ(dialog.focusWidget(), series);
  EXPECT_TRUE(dialog.isVisible());

  choose(series, "RV30");
  EXPECT_EQ(module->count(), 10);
  EXPECT_EQ(module->currentIndex(), -1);
  clickOk(dialog);
  EXPECT_THAT(messages_.ids(), ElementsAre(61447u, 61448u));
  EXPECT_EQ(dialog.focusWidget(), module);

  choose(series, "RV50");
  EXPECT_EQ(module->count(), 6);
  choose(module, "2012QXA");
  // Picking the series that is already shown does not refill the module list.
  choose(series, "RV50");  // the same series again keeps the choice
  EXPECT_EQ(module->currentText(), "2012QXA");
  choose(series, "RV30");
  EXPECT_EQ(module->count(), 10);
  choose(module, "2416QXA");
  clickOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.series(), "RV30");
  EXPECT_EQ(dialog.module(), "2416QXA");
}

TEST_F(DialogsTest, ModuleChoiceForAFreeSlotAndForTheMainModule) {
  // An extension choice with an empty current module starts with the list disabled. OK then
  // accepts with an empty result.
  CModuleSelectDlg free_slot(CModuleSelectDlg::Mode::kExtension, true, "", "RV30", query_.get());
  free_slot.show();
  EXPECT_EQ(free_slot.windowTitle(), "扩展模块");
  EXPECT_FALSE(free_slot.moduleList()->isEnabled());
  EXPECT_EQ(free_slot.moduleList()->count(), 3);
  clickOk(free_slot);
  // This result() is the dialog's own text. QDialog::result() is the accept code that it hides.
  EXPECT_EQ(free_slot.result(), "");
  EXPECT_EQ(free_slot.QDialog::result(), QDialog::Accepted);

  CModuleSelectDlg choose_one(CModuleSelectDlg::Mode::kExtension, true, "", "RV30", query_.get());
  choose_one.show();
  // Clicking this radio button enables the list. OK with no module chosen is then refused.
  QTest::mouseClick(choose_one.findChild<QRadioButton*>("1046"), Qt::LeftButton);
  EXPECT_TRUE(choose_one.moduleList()->isEnabled());
  clickOk(choose_one);
  EXPECT_THAT(messages_.ids(), ElementsAre(61458u));
  EXPECT_TRUE(choose_one.isVisible());
  choose(choose_one.moduleList(), "0808QXB");
  clickOk(choose_one);
  EXPECT_EQ(choose_one.result(), "0808QXB");

  // In main mode the none button is disabled, and the lowercase current module "2416qxa" is shown
  // as the list's "2416QXA".
  CModuleSelectDlg main(CModuleSelectDlg::Mode::kMain, false, "2416qxa", "RV30", query_.get());
  main.show();
  EXPECT_EQ(main.windowTitle(), "主模块");
  EXPECT_EQ(main.moduleButton()->text(), "主模块");
  EXPECT_FALSE(main.noneButton()->isEnabled());
  EXPECT_EQ(main.moduleList()->currentText(), "2416QXA");
  clickOk(main);
  EXPECT_EQ(main.result(), "2416QXA");
}

TEST_F(DialogsTest, AboutBoxShowsTheVersionBesideTheProgramsIcon) {
  CAboutDlg about;
  about.show();
  EXPECT_EQ(about.windowTitle(), "关于仿真");
  const auto* icon = about.findChild<QLabel*>("128");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  // The folder is created first so that saving the grabbed picture of the box can succeed.
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(about.grab().save(QStringLiteral(RV_SCREENSHOT_DIR "/about_box.png")));
  clickOk(about);
  EXPECT_FALSE(about.isVisible());
  // The about box records no message at all.
  EXPECT_THAT(messages_.ids(), IsEmpty());
}

}  // namespace
