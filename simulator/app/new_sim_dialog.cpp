/*
 * Builds the new-simulation dialog. The series list is filled from the query at construction, and
 * choosing a series refills the main module list. onOk checks both choices, then copies them into
 * series_ and module_ and accepts.
 */
#include "new_sim_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_buttons.h"
#include "mondrel/module_def_sondrik.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

void fill(QComboBox* list, const CStringList& names) {
  list->clear();
  for (const std::string& name : names) list->addItem(QString::fromStdString(name));
  // A filled list selects its first item; the dialog starts with none.
  list->setCurrentIndex(-1);
}

}  // namespace

CNewSimDlg::CNewSimDlg(IModuleDefSondrik* query, QWidget* parent) : QDialog(parent), query_(query) {
  setObjectName("154");
  setWindowTitle(QString::fromUtf8("新建仿真"));
  auto* group = new QGroupBox(this);
  series_list_ = new QComboBox(group);
  series_list_->setObjectName("1042");
  module_list_ = new QComboBox(group);
  module_list_->setObjectName("1043");
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QString::fromUtf8("PLC系列："), group), 0, 0);
  grid->addWidget(series_list_, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("主模块："), group), 1, 0);
  grid->addWidget(module_list_, 1, 1);

  // activated fires only on a user's choice, not on the constructor's fill or its index reset.
  connect(series_list_, &QComboBox::activated, this, [this] { onSeriesChosen(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(okCancelRow(this, [this] { onOk(); }));

  CStringList names;
  series_list_->clear();
  if (query_ != nullptr && query_->GetSeriesNames(&names)) fill(series_list_, names);
  series_list_->setFocus();
}

void CNewSimDlg::onSeriesChosen() {
  const std::string series = series_list_->currentText().toStdString();
  // Choosing the same series again keeps the module list and its selection.
  if (series == series_seen_) return;
  series_seen_ = series;
  // Clears the old selection even if the query then fails. In that case the old names stay listed,
  // but OK refuses with the main module message.
  module_list_->setCurrentIndex(-1);
  CStringList names;
  if (query_ != nullptr && query_->GetMainModuleNames(series, &names)) fill(module_list_, names);
}

void CNewSimDlg::onOk() {
  // The series is checked first, so with neither chosen the user sees only the series message.
  if (series_list_->currentIndex() < 0) {
    series_list_->setFocus();
    showMessage(strings::kChooseSeries, MessageButtons::kOk);
    return;
  }
  if (module_list_->currentIndex() < 0) {
    module_list_->setFocus();
    showMessage(strings::kChooseMainModule, MessageButtons::kOk);
    return;
  }
  series_ = series_list_->currentText().toStdString();
  module_ = module_list_->currentText().toStdString();
  accept();
}
