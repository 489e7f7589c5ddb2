#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>

#include "module_picture.h"
#include "picture_text.h"
#include "plc_module.h"

// The picture geometry is checked to keep texts apart by the lamp font's
// bounds (picture_text.h); these hold them to the font the pictures draw
// with.
namespace {

TEST(PictureTextFont, TheLampFontStaysInsideTheGeometrysBounds) {
  const QFont font = module_drawing::lampFont();
  // Without the narrow face Qt falls back to a wider one (fonts-dejavu-extra).
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans Condensed"));
  const QFontMetricsF metrics(font);
  EXPECT_LE(metrics.height(), picture_text::kLampTextHeight);

  std::vector<std::string> texts{"IN", "OUT", "PWR", "POWER", "24V", "RUN", "ERR", "BATT"};
  for (int point = 0; point < 64; ++point) texts.push_back(picture_text::lampNumber(point));
  for (const std::string& text : texts) {
    const QString q = QString::fromStdString(text);
    EXPECT_LE(metrics.horizontalAdvance(q), picture_text::lampTextWidth(text)) << text;
    // Ink below the top of a text written across.
    const QRectF ink = metrics.tightBoundingRect(q);
    EXPECT_GE(metrics.ascent() + ink.top(), picture_text::kLampInkTop) << text;
    EXPECT_LE(metrics.ascent() + ink.bottom(), picture_text::kLampInkBottom) << text;
  }
}

}  // namespace
