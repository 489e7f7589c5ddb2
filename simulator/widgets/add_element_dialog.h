#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <cstdint>

// Dialog 184: the user names an element to monitor (time chart). The name
// combo box (1060) offers X, Y, M, S, T, C, SM and takes typed names; the
// address box (1061) takes up to 4 digits. Typing a digit into the name
// field moves it to the address box, so "X10" typed in one go gives X and
// 10. OK checks the name, then the address against the model's ranges, and
// keeps the dialog open with message 61468 and the focus on the faulty field.
class CAddElementDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAddElementDlg(QWidget* parent = nullptr);

  // The chosen element's code; valid after the dialog was accepted.
  std::uint32_t code() const { return code_; }
  QComboBox* nameBox() const { return name_box_; }
  QLineEdit* addressBox() const { return address_box_; }

 public slots:
  // The OK button.
  void onOk();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refuse(QWidget* field);

  QComboBox* name_box_;
  QLineEdit* address_box_;
  std::int32_t address_ = 0;
  std::uint32_t code_ = 0;
};
