#pragma once

#include <QDialog>
#include <string>

class IModuleDefSondrik;
class QComboBox;
class QRadioButton;

// Dialog 170: the user picks a replacement main module, or an extension
// module or none ("无") for an extension slot. The list (1048) holds the
// series' main modules or its ordinary extension modules; it opens with the
// first entry that begins with the current name.
class CModuleSelectDlg : public QDialog {
 public:
  enum class Mode { kMain, kExtension };

  CModuleSelectDlg(Mode mode, bool preset_none, const std::string& current_name,
                   const std::string& series, IModuleDefSondrik* query, QWidget* parent = nullptr);

  // After the dialog was accepted: a module name, or empty for none.
  const std::string& result() const { return result_; }

  QComboBox* moduleList() const { return list_; }
  QRadioButton* moduleButton() const { return module_button_; }
  QRadioButton* noneButton() const { return none_button_; }

  // The OK button.
  void onOk();

 private:
  Mode mode_;
  QComboBox* list_;
  QRadioButton* module_button_;
  QRadioButton* none_button_;
  std::string result_;
};

// Dialog 100, the about box.
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
