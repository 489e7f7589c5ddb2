#include "qt_message_service.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {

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
