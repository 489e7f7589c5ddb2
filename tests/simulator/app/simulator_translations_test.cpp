// The simulator speaks its interface's language in Qt's own texts too: once
// the language check has let it start, the standard buttons of its message
// boxes and its project file dialogs are simplified Chinese.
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

namespace simulator_translations_test {
namespace {

// Message `id` of the string table, as the program shows it.
std::string text(unsigned id) { return std::string(strings::text(id)); }

QString buttonText(const QMessageBox& box, QMessageBox::StandardButton button) {
  return box.button(button) != nullptr ? box.button(button)->text() : QString();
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
}  // namespace simulator_translations_test
