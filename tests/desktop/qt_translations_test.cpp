// Qt's own texts speak the interface's language: with simplified Chinese
// (2052) the standard buttons of the message boxes are Chinese; English
// needs no translation.
#include "qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <memory>
#include <string>

#include "qt_message_service.h"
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

}  // namespace
