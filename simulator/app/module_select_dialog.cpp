/*
 * Builds two dialogs. CModuleSelectDlg fills a combo box with the series' main or extension module
 * names from the module-definition query, beside a radio button for a module and one for none.
 * onOk turns the choice into result_, with an empty string meaning none, and keeps the dialog open
 * while no module is picked. CAboutDlg shows the application icon beside two lines of text, with
 * an OK row.
 */
#include "module_select_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

#include "application_icon.h"
#include "dialog_buttons.h"
#include "mondrel/module_def_sondrik.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

// Builds the QString from the string table entry with its explicit size, so no terminator is
// needed.
QString tableText(unsigned id) {
  return QString::fromUtf8(strings::text(id).data(), static_cast<int>(strings::text(id).size()));
}


}  // namespace

CModuleSelectDlg::CModuleSelectDlg(Mode mode, bool preset_none, const std::string& current_name,
                                   const std::string& series, IModuleDefSondrik* query,
                                   QWidget* parent)
    : QDialog(parent), mode_(mode) {
  setObjectName("170");
  auto* group = new QGroupBox(QString::fromUtf8("选择模块类型"), this);
  module_button_ = new QRadioButton(QString::fromUtf8("IO扩展模块"), group);
  module_button_->setObjectName("1046");
  list_ = new QComboBox(group);
  list_->setObjectName("1048");
  none_button_ = new QRadioButton(QString::fromUtf8("无"), group);
  none_button_->setObjectName("1045");
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(module_button_);
  group_layout->addWidget(list_);
  group_layout->addWidget(none_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(okCancelRow(
      this, [this] { onOk(); }, true));

  // Only the radio buttons' clicks switch the list on or off. A button checked from code below
  // leaves the list as the constructor set it.
  connect(module_button_, &QRadioButton::clicked, this, [this] { list_->setEnabled(true); });
  connect(none_button_, &QRadioButton::clicked, this, [this] { list_->setEnabled(false); });

  CStringList names;
  CStringList special;
  // A null query or a failed call leaves the list empty.
  const bool listed = query != nullptr &&
                      (mode == Mode::kMain ? query->GetMainModuleNames(series, &names)
                                           : query->GetExtendModuleNames(series, &names, &special));
  if (listed) {
    for (const std::string& name : names) list_->addItem(QString::fromStdString(name));
  }
  // Starts with nothing selected, so OK is refused until a module is picked or current_name
  // matches an entry.
  list_->setCurrentIndex(-1);

  const auto selectCurrent = [&] {
    if (current_name.empty()) return;
    // Matches by prefix: a current name "AB" selects the first listed name that begins with "AB".
    // No match gives -1, which leaves nothing selected.
    const int index = list_->findText(QString::fromStdString(current_name), Qt::MatchStartsWith);
    list_->setCurrentIndex(index);
  };
  if (mode == Mode::kMain) {
    setWindowTitle(tableText(strings::kMainModuleCaption));
    // A main module slot cannot be empty, so none is never offered here.
    none_button_->setEnabled(false);
    module_button_->setChecked(true);
    module_button_->setText(tableText(strings::kMainModuleCaption));
    module_button_->setFocus();
    selectCurrent();
  } else {
    setWindowTitle(tableText(strings::kExtensionModuleCaption));
    if (preset_none) {
      none_button_->setChecked(true);
      none_button_->setFocus();
      list_->setEnabled(false);
    } else {
      module_button_->setChecked(true);
      module_button_->setFocus();
      selectCurrent();
    }
  }
}

void CModuleSelectDlg::onOk() {
  // None counts only for an extension slot; in main mode its button is disabled and never checked.
  if (mode_ == Mode::kExtension && none_button_->isChecked()) {
    result_.clear();
    accept();
    return;
  }
  if (list_->currentIndex() < 0) {
    list_->setFocus();
    showMessage(strings::kChooseModuleType, MessageButtons::kOk);
    return;
  }
  result_ = list_->currentText().toStdString();
  accept();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle(QString::fromUtf8("关于仿真"));
  auto* layout = new QVBoxLayout(this);
  // The icon beside the two lines of text.
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName("128");
  icon->setPixmap(applicationIconPixmap(32));
  icon->setAlignment(Qt::AlignTop);
  row->addWidget(icon);
  auto* lines = new QVBoxLayout;
  lines->addWidget(new QLabel(QStringLiteral("Simulator 2.34"), this));
  lines->addWidget(new QLabel(QString::fromUtf8("RV系列PLC仿真软件"), this));
  row->addLayout(lines);
  layout->addLayout(row);
  layout->addLayout(okCancelRow(
      this, [this] { accept(); }, false));
}
