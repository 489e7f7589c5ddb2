#pragma once

#include <QDialog>
#include <string>

class IModuleDefSondrik;
class QComboBox;

// Dialog 154 "新建仿真": the user picks a series (list 1042) and then one of
// its main modules (list 1043) for a new simulation. Nothing is selected at
// first; OK refuses a missing choice with 61447 or 61448 and stays open.
class CNewSimDlg : public QDialog {
 public:
  // `query` may be null: the lists then stay empty.
  explicit CNewSimDlg(IModuleDefSondrik* query, QWidget* parent = nullptr);

  // The choice, after the dialog was accepted.
  const std::string& series() const { return series_; }
  const std::string& module() const { return module_; }

  QComboBox* seriesList() const { return series_list_; }
  QComboBox* moduleList() const { return module_list_; }

  // The OK button.
  void onOk();

 private:
  void onSeriesChosen();

  IModuleDefSondrik* query_;
  QComboBox* series_list_;
  QComboBox* module_list_;
  std::string series_seen_;
  std::string series_;
  std::string module_;
};
