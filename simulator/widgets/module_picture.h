#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <string>

class CPlcModule;
class PaintPacer;

// The grey of the interface view, the module pictures and the controls
// around them.
inline const QColor kInterfaceGrey(212, 208, 200);

// Gives a control placed on the interface view the view's grey behind its face.
void paintOnInterfaceGrey(QWidget* control);

// The picture window of one module. It paints from the module's state on
// every paint: a grey background, then the module's background, lamps and
// status. What the scans change is repainted through a PaintPacer, so a
// 1 ms scan never has it painted more often than a screen shows.
class CModulePicture : public QWidget {
  Q_OBJECT
 public:
  CModulePicture(CPlcModule* owner, QWidget* parent);
  // The module no longer owns the picture: nothing is drawn or forwarded.
  void detach() { owner_ = nullptr; }
  CPlcModule* owner() const { return owner_; }
  // A repaint for what a scan changed, spaced from the last paint.
  void requestRepaint();
  // A requested repaint waits for its interval to end.
  bool repaintDue() const;
  // Paints counted since creation (tests check that scans merge repaints).
  int paintCount() const { return paint_count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CPlcModule* owner_;
  PaintPacer* pacer_;
  int paint_count_ = 0;
};

// An input switch: a button that shows one picture of the library for
// every button state.
class SwitchButton : public QAbstractButton {
  Q_OBJECT
 public:
  SwitchButton(int id, QWidget* parent);
  void setPicture(const std::string& name);
  const std::string& picture() const { return picture_; }
  int id() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_;
  std::string picture_;
};
