// Qt's own texts speak the interface's language: the standard buttons of
// the message boxes and the project file dialogs are simplified Chinese
// once the language check has let the simulator start; English needs no
// translation.
#include "qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>

#include "frame_test_support.h"
#include "main_frame.h"
#include "qt_message_service.h"
#include "simulator_app.h"
#include "texts/string_table.h"

namespace {

// Message `id` of the string table, as the program shows it.
std::string text(unsigned id) { return std::string(strings::text(id)); }

QString buttonText(const QMessageBox& box, QMessageBox::StandardButton button) {
  return box.button(button) != nullptr ? box.button(button)->text() : QString();
}

TEST(QtTranslationsTest, LoadedForSimplifiedChineseOnly) {
  QtMessageService service;
  {
    const QtTranslations english(1033);
    EXPECT_FALSE(english.loaded());
    const std::unique_ptr<QMessageBox> box = service.box(
        strings::kAskSaveProject, MessageButtons::kYesNoCancel, text(strings::kAskSaveProject));
    EXPECT_EQ(buttonText(*box, QMessageBox::Yes), "&Yes");
    EXPECT_EQ(buttonText(*box, QMessageBox::Cancel), "Cancel");
  }
  {
    const QtTranslations chinese(2052);
    ASSERT_TRUE(chinese.loaded());
    const std::unique_ptr<QMessageBox> box = service.box(
        strings::kAskSaveProject, MessageButtons::kYesNoCancel, text(strings::kAskSaveProject));
    EXPECT_EQ(buttonText(*box, QMessageBox::Yes), "是(&Y)");
    EXPECT_EQ(buttonText(*box, QMessageBox::No), "否(&N)");
    EXPECT_EQ(buttonText(*box, QMessageBox::Cancel), "取消");
    EXPECT_EQ(buttonText(*service.box(strings::kCycleCountRange, MessageButtons::kOk,
                                      text(strings::kCycleCountRange)),
                         QMessageBox::Ok),
              "确定");
  }
  // Gone with its object: the next box is English again.
  EXPECT_EQ(buttonText(*service.box(strings::kCycleCountRange, MessageButtons::kOk,
                                    text(strings::kCycleCountRange)),
                       QMessageBox::Ok),
            "OK");
}

// The simulator's own boxes and file dialogs, with screenshots of both.
TEST(QtTranslationsTest, TheSimulatorsBoxesAndSaveDialogSpeakChinese) {
  frame_test::ScratchFolder folder("rv-translations");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  CSimulatorApp app;
  app.setLinkEnabled(false);
  app.setShowWindow(false);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);

  QtMessageService service(app.mainFrame());
  const std::unique_ptr<QMessageBox> box = service.box(
      strings::kAskSaveProject, MessageButtons::kYesNoCancel, text(strings::kAskSaveProject));
  EXPECT_EQ(buttonText(*box, QMessageBox::Yes), "是(&Y)");
  EXPECT_EQ(buttonText(*box, QMessageBox::Cancel), "取消");
  box->show();
  EXPECT_TRUE(box->grab().save(RV_SCREENSHOT_DIR "/message_box_2052.png"));

  FileDialogPrompt prompt(app.mainFrame());
  std::filesystem::create_directories(folder.file("projects"));
  const std::unique_ptr<QFileDialog> save = prompt.dialog(false);
  save->setDirectory(QString::fromStdString(folder.path()));
  save->resize(640, 400);
  save->show();
  ASSERT_NE(save->findChild<QLabel*>("lookInLabel"), nullptr);
  EXPECT_EQ(save->findChild<QLabel*>("lookInLabel")->text(), "查找范围：");
  EXPECT_EQ(save->findChild<QLabel*>("fileNameLabel")->text(), "文件名称(&N)：");
  const auto* buttons = save->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text(), "保存(&S)");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "取消");
  // The file types in its list, which Qt 6 asks for under a newer name:
  // the folder made above, once the dialog has read the folder.
  const auto* list = save->findChild<QTreeView*>("treeView");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(
      frame_test::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
  const QModelIndex type = list->model()->index(0, 2, list->rootIndex());
  EXPECT_EQ(type.data().toString(), "文件夹");
  EXPECT_TRUE(save->grab().save(RV_SCREENSHOT_DIR "/save_dialog_2052.png"));
  save->hide();
  box->hide();
}

}  // namespace
