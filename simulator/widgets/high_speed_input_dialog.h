#pragma once

#include <QCheckBox>
#include <QDialog>
#include <array>

// Chooses which of X0..X5 are high-speed inputs. The check boxes keep the
// control ids 1064 (X0), 1067 (X1), 1065 (X2), 1068 (X3), 1066 (X4) and
// 1069 (X5) as object names.
class CHighSpeedInputDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kInputs = 6;
  CHighSpeedInputDlg(const std::array<bool, kInputs>& flags, QWidget* parent = nullptr);

  // The flags as the check boxes show them.
  std::array<bool, kInputs> GetFlags() const;
  QCheckBox* checkBox(int input) const { return boxes_[input]; }

 private:
  std::array<QCheckBox*, kInputs> boxes_{};
};
