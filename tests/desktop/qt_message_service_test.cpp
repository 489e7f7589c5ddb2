// The message boxes the desktop programs show.
#include "qt_message_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace {

// The room a caption takes in a window manager's title bar: the text in
// bold, in the wider of the box's face and DejaVu Sans, and beside it at
// least the window's icon and three buttons, each as wide as the bar is
// high.
int captionRoom(const QMessageBox& box) {
  int text = 0;
  int bar = 0;
  for (const QString& family : {box.font().family(), QStringLiteral("DejaVu Sans")}) {
    QFont font = box.font();
    font.setFamilies({family});
    font.setBold(true);
    const QFontMetrics metrics(font);
    text = std::max(text, metrics.horizontalAdvance(box.windowTitle()));
    bar = std::max(bar, metrics.height() + 4);
  }
  return text + 4 * bar;
}

std::unique_ptr<QMessageBox> shownBox(const QString& title, MessageButtons buttons,
                                      const std::string& text) {
  QtMessageService service;
  service.setTitle(title);
  std::unique_ptr<QMessageBox> box = service.box(61470, buttons, text);
  box->show();
  QCoreApplication::processEvents();
  return box;
}

// A box whose message is shorter than its caption is made wide enough for
// the window manager to show the caption whole ("Si··· or" before), for
// either program's caption and the boxes' every set of buttons.
TEST(QtMessageServiceTest, AShortMessageLeavesRoomForTheWholeCaption) {
  for (const char* title : {"Simulator", "电源容量计算", "Check power supply capacity"}) {
    for (MessageButtons buttons : {MessageButtons::kOk, MessageButtons::kYesNo}) {
      SCOPED_TRACE(title);
      const auto box = shownBox(QString::fromUtf8(title), buttons, "该元件已存在");
      EXPECT_GE(box->width(), captionRoom(*box));
    }
  }
}

// A long message sizes the box as before, and every button stays.
TEST(QtMessageServiceTest, ALongMessageKeepsItsWidthAndButtons) {
  const std::string text(60, 'W');
  const auto box = shownBox(QStringLiteral("Simulator"), MessageButtons::kOk, text);
  const QFontMetrics metrics(box->font());
  EXPECT_GE(box->width(), metrics.horizontalAdvance(QString::fromStdString(text)));
  EXPECT_GE(box->width(), captionRoom(*box));

  const auto three =
      shownBox(QStringLiteral("Simulator"), MessageButtons::kSaveElsewhereDiscardCancel, "短");
  EXPECT_EQ(three->buttons().size(), 3);
  EXPECT_GE(three->width(), captionRoom(*three));
}

}  // namespace
