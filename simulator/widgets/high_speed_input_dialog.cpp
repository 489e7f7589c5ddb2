/*
 * Builds the dialog from the given flags, with one check box per input in a two-column grid, and
 * reads the boxes back through GetFlags. OK only accepts and Cancel rejects, so the caller decides
 * whether to apply the result.
 */
#include "high_speed_input_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_buttons.h"

namespace {
constexpr std::array<int, CHighSpeedInputDlg::kInputs> kCheckBoxIds{1064, 1067, 1065,
                                                                    1068, 1066, 1069};
}

CHighSpeedInputDlg::CHighSpeedInputDlg(const std::array<bool, kInputs>& flags, QWidget* parent)
    : QDialog(parent) {
  setObjectName("191");
  setWindowTitle(QString::fromUtf8("高速输入设置"));
  auto* group = new QGroupBox(QString::fromUtf8("选择高速输入点"), this);
  auto* grid = new QGridLayout(group);
  for (int n = 0; n < kInputs; ++n) {
    auto* box = new QCheckBox(QString("X%1").arg(n), group);
    box->setObjectName(QString::number(kCheckBoxIds[n]));
    box->setChecked(flags[n]);
    // X0, X2, X4 in the left column, X1, X3, X5 in the right.
    grid->addWidget(box, n / 2, n % 2);
    boxes_[n] = box;
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  // OK does no checking. Any combination of boxes, including none, is accepted.
  layout->addLayout(okCancelRow(this, [this] { accept(); }));
}

std::array<bool, CHighSpeedInputDlg::kInputs> CHighSpeedInputDlg::GetFlags() const {
  std::array<bool, kInputs> flags{};
  // The flags are read live from the boxes, so a call before the dialog runs returns the flags it
  // was built with.
  for (int n = 0; n < kInputs; ++n) flags[n] = boxes_[n]->isChecked();
  return flags;
}
