/*
 * A dialog where the user picks an element name and types a decimal address. On OK it checks both
 * against the name list, the series' address check and the code conversion, then accepts and keeps
 * the address and the element code. Key filters move a digit typed in the name field over to the
 * address field and keep non-digit characters out of the address. Each refusal focuses the field
 * at fault and shows a message from the string table, and the dialog stays open.
 */
#include "add_element_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_buttons.h"
#include "digit_keys.h"
#include "host/simulator_services.h"
#include "mondrel/module_def_sondrik.h"
#include "texts/show_message.h"
#include "texts/string_table.h"
#include "time_chart/element_code.h"

namespace {
// Four digits keep a typed address below 10000, within 16 bits.
constexpr int kAddressDigits = 4;  // addresses 0..9999
// The seven names of element_code's kinds; onOk refuses any name not in this list.
const char* const kElementNames[] = {"X", "Y", "M", "S", "T", "C", "SM"};
}  // namespace

CAddElementDlg::CAddElementDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("184");
  setWindowTitle(QString::fromUtf8("新增监控元件"));
  auto* group = new QGroupBox(QString::fromUtf8("输入新元件"), this);
  name_box_ = new QComboBox(group);
  name_box_->setObjectName("1060");
  name_box_->setEditable(true);
  name_box_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* name : kElementNames) name_box_->addItem(QString::fromLatin1(name));
  // An editable combo box selects its first item when filled; the dialog
  // starts with no name.
  name_box_->setCurrentIndex(-1);
  name_box_->setEditText(QString());
  // Keys reach the name field through the combo box or its edit field.
  name_box_->installEventFilter(this);
  name_box_->lineEdit()->installEventFilter(this);

  address_box_ = new QLineEdit(group);
  address_box_->setObjectName("1061");
  address_box_->setMaxLength(kAddressDigits);
  address_box_->installEventFilter(this);

  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QString::fromUtf8("元件名："), group), 0, 0);
  grid->addWidget(name_box_, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("地址："), group), 1, 0);
  grid->addWidget(address_box_, 1, 1);

  // Picking a name moves on to the address, with its old text selected so that typing replaces it.
  connect(name_box_, &QComboBox::activated, this, [this] {
    address_box_->setFocus();
    address_box_->selectAll();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(okCancelRow(this, [this] { onOk(); }));
}

bool CAddElementDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((watched == name_box_ || watched == name_box_->lineEdit()) && isDigitCharacter(*key)) {
    // A digit typed after the name starts the address.
    address_box_->setFocus();
    address_box_->clear();
    // The digit is sent to the cleared address field as a new key event, and the original is
    // swallowed so the name field never gets it.
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(address_box_, &copy);
    return true;
  }
  // A paste is not a key press, so onOk still checks the text.
  if (watched == address_box_ && isNonDigitCharacter(*key)) return true;
  return QDialog::eventFilter(watched, event);
}

void CAddElementDlg::refuse(QWidget* field) {
  field->setFocus();
  showMessage(strings::kElementInputError, MessageButtons::kOk);
}

void CAddElementDlg::onOk() {
  // The address must read as an integer (a paste can bring other text).
  const QString address_text = address_box_->text().trimmed();
  bool is_number = true;
  // An empty address reads as 0 here but is refused further down.
  const int address = address_text.isEmpty() ? 0 : address_text.toInt(&is_number);
  if (!is_number) {
    address_box_->setFocus();
    showMessage(strings::kNotAnInteger, MessageButtons::kOk);
    return;
  }
  // address_ is set before the other checks, so it changes even when OK is then refused.
  address_ = address;

  SimulatorServices& services = SimulatorServices::instance();
  IModuleDefSondrik* query = services.GetSondrik();
  const std::string series = services.GetSeries();

  const QString name = name_box_->currentText().trimmed().toUpper();
  // The trimmed, upper-cased name must equal one list entry exactly: "sm" passes as SM, but "X1"
  // does not.
  if (name.isEmpty() || name_box_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
    refuse(name_box_);
    return;
  }
  if (address_text.isEmpty() || query == nullptr) {
    refuse(address_box_);
    return;
  }
  const std::string element = name.toStdString();
  // The address is cut to its low 16 bits; the four-digit limit keeps it below that.
  const auto number = static_cast<std::uint16_t>(address_ & 0xFFFF);
  if (!query->IsSoftElementAddrValid(series, element, number)) {
    refuse(address_box_);
    return;
  }
  std::uint32_t code = 0;
  // The conversion can still refuse, for example an X or Y address with a digit 8 or 9.
  if (!ElemToCode(element, number, &code)) {
    refuse(address_box_);
    return;
  }
  // code_ is set only when every check passed, just before accept closes the dialog.
  code_ = code;
  accept();
}
