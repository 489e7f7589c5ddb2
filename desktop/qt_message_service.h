#pragma once

#include <QString>
#include <memory>

#include "message_service.h"

class QMessageBox;
class QWidget;

// Shows the messages in Qt message boxes over `parent` (the main window).
class QtMessageService : public MessageService {
 public:
  explicit QtMessageService(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  // The boxes' title ("Simulator" until set).
  void setTitle(const QString& title) { title_ = title; }
  MessageAnswer show(unsigned id, MessageButtons buttons, const std::string& text) override;
  // The box `show` runs, not yet shown.
  std::unique_ptr<QMessageBox> box(unsigned id, MessageButtons buttons,
                                   const std::string& text) const;

 private:
  QWidget* parent_;
  QString title_ = QStringLiteral("Simulator");
};
