#include "scale_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <string>

#include "dialog_buttons.h"
#include "digit_keys.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

// The narrowest the arrows get: room for an arrow head and the button's
// frame.
constexpr int kSpinMinWidth = 16;

}  // namespace

CScaleDlg::CScaleDlg(std::uint16_t scale, QWidget* parent) : QDialog(parent), scale_(scale) {
  setObjectName("192");
  setWindowTitle(QString::fromUtf8("设定"));
  if (scale_ < kMinScale || scale_ > kMaxScale) scale_ = kMinScale;

  edit_ = new QLineEdit(QString::number(scale_), this);
  edit_->setObjectName("1070");
  edit_->installEventFilter(this);
  auto* spin = new QWidget(this);
  spin->setObjectName("1072");
  up_ = new QToolButton(spin);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(spin);
  down_->setArrowType(Qt::DownArrow);
  auto* arrows = new QVBoxLayout(spin);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  arrows->addWidget(up_);
  arrows->addWidget(down_);
  connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
  connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });

  // The arrows are the edit box's buddy, aligned to its right: they stand
  // against its right edge, as tall as the box, one above the other.
  const int height = edit_->sizeHint().height();
  // As wide as a scroll bar, like the up-down controls of other programs.
  const int width = std::max(kSpinMinWidth, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  up_->setFixedSize(width, height / 2);
  down_->setFixedSize(width, height - height / 2);
  spin->setFixedSize(width, height);
  auto* field = new QHBoxLayout;
  field->setSpacing(0);
  field->addWidget(edit_);
  field->addWidget(spin);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8("显示比例："), this));
  row->addLayout(field);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(okCancelRow(this, [this] { onOk(); }));
}

void CScaleDlg::stepBy(int steps) {
  bool ok = false;
  const int current = edit_->text().toInt(&ok);
  constexpr int kSpan = kMaxScale - kMinScale + 1;
  // From a value outside the range the spin starts at its nearest end.
  int value = !ok ? static_cast<int>(kMinScale)
                  : std::clamp(current, static_cast<int>(kMinScale), static_cast<int>(kMaxScale));
  if (ok && current >= static_cast<int>(kMinScale) && current <= static_cast<int>(kMaxScale)) {
    value = ((current - static_cast<int>(kMinScale) + steps) % kSpan + kSpan) % kSpan +
            static_cast<int>(kMinScale);
  }
  edit_->setText(QString::number(value));
}

bool CScaleDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      stepBy(key->key() == Qt::Key_Up ? 1 : -1);
      return true;
    }
    if (isNonDigitCharacter(*key)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CScaleDlg::onOk() {
  const QString text = edit_->text().trimmed();
  bool is_number = false;
  qulonglong value = text.toULongLong(&is_number);
  // A run of digits too long for any integer is still a number out of range.
  static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
  if (!is_number && kDigits.match(text).hasMatch()) {
    is_number = true;
    value = ~0ULL;
  }
  if (!is_number) {
    edit_->setFocus();
    showMessage(strings::kNotAnInteger, MessageButtons::kOk);
    return;
  }
  if (value < kMinScale || value > kMaxScale) {
    edit_->setFocus();
    edit_->selectAll();
    const std::string format(strings::text(strings::kIntegerOutOfRange));
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(kMinScale),
                  static_cast<int>(kMaxScale));
    showMessage(strings::kIntegerOutOfRange, MessageButtons::kOk, text);
    return;
  }
  scale_ = static_cast<unsigned>(value);
  accept();
}
