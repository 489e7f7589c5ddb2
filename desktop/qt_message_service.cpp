#include "qt_message_service.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <algorithm>

namespace {

// What a window manager's title bar holds beside the caption: the window's
// icon, up to four buttons (menu or shade, minimise, maximise, close) and
// room on either side of the text, each about as wide as the bar is high.
constexpr int kTitleBarItems = 6;
// How much higher a title bar is than its text.
constexpr int kTitleBarPadding = 6;
// The face the window managers' themes on Debian draw titles in; it is
// wider than the CJK face a Chinese desktop gives Qt for Latin text.
constexpr char kTitleBarFace[] = "DejaVu Sans";

// The width a box needs for the window manager to show its caption whole,
// which Qt does not reckon with (it counts on 50 pixels beside the caption
// in its own font): the caption in bold, in the box's face or the title
// bars' where that is wider, with the title bar's icon, buttons and
// margins beside it.
int captionWidth(const QMessageBox& box) {
  QFont own = box.font();
  own.setBold(true);
  QFont title_bars = own;
  title_bars.setFamilies({QString::fromLatin1(kTitleBarFace)});
  int width = 0;
  int height = 0;
  for (const QFont& font : {own, title_bars}) {
    const QFontMetrics metrics(font);
    width = std::max(width, metrics.horizontalAdvance(box.windowTitle()));
    height = std::max(height, metrics.height());
  }
  return width + kTitleBarItems * (height + kTitleBarPadding);
}

// Makes `box` at least as wide as its caption needs. Qt sizes a message box
// from its layout every time it is shown: an empty item as wide as that
// across the whole layout holds the box at that width.
void fitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QMargins margins = grid->contentsMargins();
  const int inside = captionWidth(box) - margins.left() - margins.right();
  grid->addItem(new QSpacerItem(inside, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// The question after a failed save at close: its own three buttons, told
// apart by their roles.
void addSaveElsewhereButtons(QMessageBox& box) {
  QPushButton* elsewhere =
      box.addButton(QString::fromUtf8("另存为(&S)..."), QMessageBox::AcceptRole);
  box.addButton(QString::fromUtf8("不保存(&N)"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(elsewhere);
  box.setEscapeButton(cancel);
}

MessageAnswer saveElsewhereAnswer(const QMessageBox& box) {
  switch (box.buttonRole(box.clickedButton())) {
    case QMessageBox::AcceptRole:
      return MessageAnswer::kYes;
    case QMessageBox::DestructiveRole:
      return MessageAnswer::kNo;
    default:
      return MessageAnswer::kCancel;
  }
}

}  // namespace

std::unique_ptr<QMessageBox> QtMessageService::box(unsigned, MessageButtons buttons,
                                                   const std::string& text) const {
  QMessageBox::StandardButtons standard = QMessageBox::Ok;
  switch (buttons) {
    case MessageButtons::kOk:
      standard = QMessageBox::Ok;
      break;
    case MessageButtons::kOkCancel:
      standard = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MessageButtons::kYesNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      break;
    case MessageButtons::kYesNoCancel:
      standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case MessageButtons::kSaveElsewhereDiscardCancel:
      standard = QMessageBox::NoButton;
      break;
  }
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::NoIcon, title_,
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), standard, parent_);
  if (buttons == MessageButtons::kSaveElsewhereDiscardCancel) addSaveElsewhereButtons(*box);
  fitCaption(*box);
  return box;
}

MessageAnswer QtMessageService::show(unsigned id, MessageButtons buttons, const std::string& text) {
  const std::unique_ptr<QMessageBox> shown = box(id, buttons, text);
  const int result = shown->exec();
  if (buttons == MessageButtons::kSaveElsewhereDiscardCancel) return saveElsewhereAnswer(*shown);
  switch (result) {
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    case QMessageBox::Cancel:
      return MessageAnswer::kCancel;
    default:
      return MessageAnswer::kOk;
  }
}
