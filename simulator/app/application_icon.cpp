#include "application_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Colours of the controller picture, so the icon looks like the module the
// user sees in the interface view.
const QColor kCasing(236, 236, 232);
const QColor kOutline(96, 100, 108);
const QColor kTerminals(62, 66, 74);
const QColor kLampOn(128, 255, 0);
const QColor kLampOff(71, 76, 82);

}  // namespace

QPixmap applicationIconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 32-unit grid and scaled, so every size has the same shape.
  painter.scale(size / 32.0, size / 32.0);

  // The casing, with the two terminal strips along its top and bottom.
  QPainterPath casing;
  casing.addRoundedRect(QRectF(1.5, 5.5, 29, 21), 2.5, 2.5);
  painter.setPen(QPen(kOutline, 1.0));
  painter.setBrush(kCasing);
  painter.drawPath(casing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kTerminals);
  painter.drawRect(QRectF(4, 7, 24, 4));
  painter.drawRect(QRectF(4, 21, 24, 4));

  // A row of lamps between the strips: one lit, as a controller in RUN.
  for (int i = 0; i < 4; ++i) {
    painter.setBrush(i == 0 ? kLampOn : kLampOff);
    painter.drawEllipse(QPointF(8.0 + 5.3 * i, 16.0), 1.8, 1.8);
  }
  return pixmap;
}

QIcon applicationIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64}) {
    icon.addPixmap(applicationIconPixmap(size));
  }
  return icon;
}
