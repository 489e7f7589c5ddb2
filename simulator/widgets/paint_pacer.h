#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

// Keeps a picture that the engine's scans change from being painted more
// often than a screen can show it. The scans arrive every millisecond on
// the user-interface thread, and the engine's worker waits on that thread
// for its two messages of every scan: were each scan's change painted at
// once, the worker would wait on painting. A request asks for a repaint at
// once when the last paint ended at least kMinInterval ago, else when that
// interval ends; requests in between are one repaint. What the picture
// shows stays current: only its painting is spaced.
class PaintPacer : public QObject {
 public:
  static constexpr std::chrono::milliseconds kMinInterval{15};

  // `repaint` asks for the paint (QWidget::update and the like); the
  // pacer belongs to `parent`.
  PaintPacer(QObject* parent, std::function<void()> repaint);

  void request();
  // The picture was painted: the interval starts again from here.
  void painted() { since_paint_.start(); }
  bool pending() const { return timer_.isActive(); }

 private:
  void repaintNow();

  std::function<void()> repaint_;
  QTimer timer_;
  QElapsedTimer since_paint_;
};
