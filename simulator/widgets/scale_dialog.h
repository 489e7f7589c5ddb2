#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QToolButton>
#include <cstdint>

// Dialog 192: the time chart's display scale, 1..40. The edit box (1070)
// takes digits; the up and down buttons of the spin control (1072) and the
// arrow keys step through the range and wrap at its ends. OK refuses a value
// outside the range with a message instead of clamping it.
class CScaleDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kMinScale = 1;
  static constexpr unsigned kMaxScale = 40;

  explicit CScaleDlg(std::uint16_t scale, QWidget* parent = nullptr);

  unsigned scale() const { return scale_; }
  QLineEdit* edit() const { return edit_; }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 public slots:
  void onOk();
  void stepBy(int steps);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  unsigned scale_;
};
