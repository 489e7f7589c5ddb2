/*
 * Paints the calculator's result marks and dialog icon into transparent, antialiased pixmaps; mark
 * first fills a coloured disc, then strokes a tick or a cross over it with a white, round-capped
 * pen.
 */
#include "result_marks.h"

#include <QPainter>
#include <QPainterPath>

namespace result_marks {
namespace {

const QColor kWithinBlue(30, 100, 210);
const QColor kExceededRed(210, 40, 40);
const QColor kSymbolWhite(255, 255, 255);

QPixmap disc(const QColor& fill) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // Inset by half a pixel and one pixel smaller than the square, so the antialiased edge stays
  // inside the kSize-pixel pixmap.
  painter.drawEllipse(QRectF(0.5, 0.5, kSize - 1.0, kSize - 1.0));
  return pixmap;
}

QPen symbol_pen() {
  QPen pen(kSymbolWhite, 1.8);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

QPixmap mark(power_budget::Verdict verdict) {
  // Any verdict other than kWithin gets the red disc here and the cross below.
  QPixmap pixmap = disc(verdict == power_budget::Verdict::kWithin ? kWithinBlue : kExceededRed);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(symbol_pen());
  if (verdict == power_budget::Verdict::kWithin) {
    QPainterPath tick;
    // Coordinates are in pixels of the 13-pixel square: a short stroke down-right, then a longer
    // one up to the upper right.
    tick.moveTo(3.5, 6.8);
    tick.lineTo(5.6, 9.0);
    tick.lineTo(9.6, 4.0);
    painter.drawPath(tick);
  } else {
    painter.drawLine(QPointF(4.2, 4.2), QPointF(8.8, 8.8));
    painter.drawLine(QPointF(8.8, 4.2), QPointF(4.2, 8.8));
  }
  return pixmap;
}

QPixmap icon() {
  constexpr int kIconSize = 32;
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kWithinBlue);
  // A rounded square inset by one pixel in the 32-pixel pixmap; the bolt below is a closed polygon
  // filled yellow over it.
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  // A lightning bolt: the supply.
  QPainterPath bolt;
  bolt.moveTo(18, 4);
  bolt.lineTo(8, 18);
  bolt.lineTo(15, 18);
  bolt.lineTo(13, 28);
  bolt.lineTo(24, 13);
  bolt.lineTo(17, 13);
  bolt.closeSubpath();
  painter.setBrush(QColor(255, 214, 0));
  painter.drawPath(bolt);
  return pixmap;
}

}  // namespace result_marks
