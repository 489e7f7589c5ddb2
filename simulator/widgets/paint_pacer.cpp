#include "paint_pacer.h"

#include <utility>

PaintPacer::PaintPacer(QObject* parent, std::function<void()> repaint)
    : QObject(parent), repaint_(std::move(repaint)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { repaintNow(); });
}

void PaintPacer::request() {
  if (timer_.isActive()) return;  // a repaint is due already
  const qint64 interval = kMinInterval.count();
  const qint64 since = since_paint_.isValid() ? since_paint_.elapsed() : interval;
  if (since >= interval) {
    repaintNow();
  } else {
    timer_.start(static_cast<int>(interval - since));
  }
}

void PaintPacer::repaintNow() {
  // Until the paint itself restarts the interval, the request counts.
  since_paint_.start();
  repaint_();
}
