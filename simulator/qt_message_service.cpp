/*
 * Shows modal message boxes for string-table ids. box builds a QMessageBox with the service's
 * title and parent and the chosen button set, and show runs it and maps the button pressed to a
 * MessageAnswer.
 */
#include "qt_message_service.h"

#include <QMessageBox>
#include <QString>

#include "core/string_table.h"

std::unique_ptr<QMessageBox> QtMessageService::box(unsigned id, MessageButtons buttons,
                                                   const std::string& text) const {
  // A non-empty text is shown instead of the table's string for `id`.
  const std::string_view shown = text.empty() ? strings::text(id) : std::string_view(text);
  QMessageBox::StandardButtons standard = QMessageBox::Ok;
  switch (buttons) {
    case MessageButtons::kOk: standard = QMessageBox::Ok; break;
    case MessageButtons::kOkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::kYesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::kYesNoCancel:
      standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  // The text is converted with an explicit size, since a string_view need not end in a zero byte.
  return std::make_unique<QMessageBox>(
      QMessageBox::NoIcon, title_,
      QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())), standard, parent_);
}

MessageAnswer QtMessageService::show(unsigned id, MessageButtons buttons, const std::string& text) {
  switch (box(id, buttons, text)->exec()) {
    case QMessageBox::Yes: return MessageAnswer::kYes;
    case QMessageBox::No: return MessageAnswer::kNo;
    case QMessageBox::Cancel: return MessageAnswer::kCancel;
    // Ok, and any result code not listed above, comes back as kOk.
    default: return MessageAnswer::kOk;
  }
}
