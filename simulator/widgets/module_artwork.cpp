#include "module_artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cctype>
#include <functional>

// Every picture of the controller, drawn in one place so that a changed look
// is one diff here. The module pictures share horizontal bands (terminal
// covers at the top and bottom, a light front panel between them) so that
// the main module's parts join without a seam. The front panel is light
// where the widgets draw dark text and lamps.

namespace {

constexpr int kModuleHeight = 259;

// Sizes of the named pictures; the module widgets take all geometry from them.
constexpr QSize kRv30LeftSize{212, kModuleHeight};
constexpr QSize kRv50LeftSize{266, kModuleHeight};
constexpr QSize kLampPartSize{160, kModuleHeight};  // system-state and I/O-lamp parts
constexpr QSize kRightSize{70, kModuleHeight};
constexpr QSize kExtensionSize{178, kModuleHeight};
constexpr QSize kSwitchSize{16, 24};

// Bands, from the top.
constexpr int kTopCoverTop = 8;
constexpr int kTopCoverBottom = 56;
constexpr int kPanelTop = 61;
constexpr int kAccentHeight = 2;
constexpr int kPanelBottom = 198;
constexpr int kBottomCoverTop = 203;
constexpr int kBottomCoverBottom = 251;
constexpr int kCornerRadius = 8;

// Terminal screws: one per lamp column, 20 pixels apart.
constexpr double kScrewPitch = 20.0;
constexpr double kScrewRadius = 5.5;
constexpr double kScrewFirstX = 3.5;  // over the first lamp of a lamp part

// Centres of the name plates, where the widgets write the module name.
constexpr int kRv30NameCentre = 68;
constexpr int kRv50NameCentre = 175;
constexpr int kNameTop = 160;
constexpr QPoint kExtensionNameAt{54, 120};

// Colours.
const QColor kHousingLight(0xEE, 0xF0, 0xF2);
const QColor kHousingShade(0xD6, 0xDA, 0xDF);
const QColor kOutline(0x8A, 0x91, 0x99);
const QColor kCover(0x3A, 0x3F, 0x46);
const QColor kCoverEdge(0x2B, 0x2F, 0x35);
const QColor kCoverRib(0x31, 0x35, 0x3B);
const QColor kScrewHead(0xC9, 0xCE, 0xD4);
const QColor kScrewShade(0x8C, 0x93, 0x9B);
const QColor kScrewSlot(0x4D, 0x53, 0x5A);
const QColor kPanel(0xF8, 0xF9, 0xFA);
const QColor kPanelLine(0xCB, 0xD0, 0xD6);
const QColor kAccent(0x1E, 0x8C, 0x93);
const QColor kPlate(0xFF, 0xFF, 0xFF);
const QColor kPort(0x2E, 0x33, 0x39);
const QColor kPortPin(0xC8, 0xA2, 0x4A);
const QColor kVent(0xB4, 0xBA, 0xC1);

QImage blankImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(212, 208, 200));
  return image;
}

// The housing body: light, a little darker towards the bottom. Rounded
// corners only on the sides named, so that neighbouring parts join flat.
void drawHousing(QPainter& p, QSize size, bool round_left, bool round_right) {
  const double left = round_left ? 0.5 : -kCornerRadius - 1.0;
  const double right = round_right ? size.width() - 0.5 : size.width() + kCornerRadius + 1.0;
  QLinearGradient body(0, 0, 0, size.height());
  body.setColorAt(0.0, kHousingLight);
  body.setColorAt(1.0, kHousingShade);
  p.setPen(QPen(kOutline, 1.0));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(left, 0.5, right - left, size.height() - 1.0), kCornerRadius,
                    kCornerRadius);
}

void drawScrew(QPainter& p, QPointF centre) {
  QRadialGradient head(centre - QPointF(1.5, 1.5), kScrewRadius * 1.6);
  head.setColorAt(0.0, kScrewHead.lighter(115));
  head.setColorAt(1.0, kScrewShade);
  p.setPen(QPen(kCoverEdge, 1.0));
  p.setBrush(head);
  p.drawEllipse(centre, kScrewRadius, kScrewRadius);
  p.setPen(QPen(kScrewSlot, 1.4));
  p.drawLine(centre + QPointF(-3.0, 0.0), centre + QPointF(3.0, 0.0));
  p.drawLine(centre + QPointF(0.0, -3.0), centre + QPointF(0.0, 3.0));
}

// A terminal cover between x0 and x1 with screws at the given x positions.
void drawTerminalCover(QPainter& p, double x0, double x1, int top, int bottom,
                       const std::vector<double>& screws) {
  p.setPen(Qt::NoPen);
  p.setBrush(kCover);
  p.drawRect(QRectF(x0, top, x1 - x0, bottom - top));
  p.setPen(QPen(kCoverEdge, 1.0));
  p.drawLine(QPointF(x0, top + 0.5), QPointF(x1, top + 0.5));
  p.drawLine(QPointF(x0, bottom - 0.5), QPointF(x1, bottom - 0.5));
  // Ribs between the terminals and a lighter lip along the cover.
  p.setPen(QPen(kCoverRib, 2.0));
  for (double x : screws) {
    const double rib = x + kScrewPitch / 2;
    if (rib > x0 + 2 && rib < x1 - 2) p.drawLine(QPointF(rib, top + 6), QPointF(rib, bottom - 6));
  }
  p.setPen(QPen(kCover.lighter(135), 1.0));
  p.drawLine(QPointF(x0, top + 2.5), QPointF(x1, top + 2.5));
  const double centre = (top + bottom) / 2.0;
  for (double x : screws) drawScrew(p, QPointF(x, centre));
}

void drawBothCovers(QPainter& p, double x0, double x1, const std::vector<double>& screws) {
  drawTerminalCover(p, x0, x1, kTopCoverTop, kTopCoverBottom, screws);
  drawTerminalCover(p, x0, x1, kBottomCoverTop, kBottomCoverBottom, screws);
}

// The light front panel with its accent line along the top.
void drawPanel(QPainter& p, double x0, double x1, int top = kPanelTop, int bottom = kPanelBottom) {
  p.setPen(Qt::NoPen);
  p.setBrush(kPanel);
  p.drawRect(QRectF(x0, top, x1 - x0, bottom - top));
  p.setBrush(kAccent);
  p.drawRect(QRectF(x0, top, x1 - x0, kAccentHeight));
  p.setPen(QPen(kPanelLine, 1.0));
  p.drawLine(QPointF(x0, bottom - 0.5), QPointF(x1, bottom - 0.5));
}

void drawNamePlate(QPainter& p, int centre_x, int top, int width) {
  p.setPen(QPen(kPanelLine, 1.0));
  p.setBrush(kPlate);
  p.drawRoundedRect(QRectF(centre_x - width / 2.0 + 0.5, top - 4.5, width, 22), 3, 3);
}

// A round communication port with its pins.
void drawPort(QPainter& p, QPointF centre) {
  p.setPen(QPen(kPanelLine.darker(120), 1.0));
  p.setBrush(kHousingShade);
  p.drawRoundedRect(QRectF(centre.x() - 20, centre.y() - 20, 40, 40), 6, 6);
  p.setPen(QPen(kCoverEdge, 1.0));
  p.setBrush(kPort);
  p.drawEllipse(centre, 13.0, 13.0);
  p.setPen(Qt::NoPen);
  p.setBrush(kPortPin);
  const QPointF pins[] = {{-6, -3}, {0, -6}, {6, -3}, {-6, 4}, {0, 2}, {6, 4}, {-3, 8}, {3, 8}};
  for (const QPointF& pin : pins) p.drawEllipse(centre + pin, 1.3, 1.3);
  p.setBrush(kPanel);
  p.drawRect(QRectF(centre.x() - 2, centre.y() + 10, 4, 3));
}

void drawVents(QPainter& p, double x, double y, double width, int count) {
  p.setPen(QPen(kVent, 2.0, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < count; ++i)
    p.drawLine(QPointF(x, y + 6.0 * i), QPointF(x + width, y + 6.0 * i));
}

std::vector<double> screwRow(double first, double last) {
  std::vector<double> xs;
  for (double x = first; x <= last; x += kScrewPitch) xs.push_back(x);
  return xs;
}

QImage drawLeftPart(QSize size, int name_centre) {
  QImage image = blankImage(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawHousing(p, size, true, false);
  // Screws keep the lamp parts' pitch, counted back from the joint.
  std::vector<double> screws;
  for (double x = size.width() - kScrewPitch + kScrewFirstX; x > 60; x -= kScrewPitch) {
    screws.insert(screws.begin(), x);
  }
  screws.push_back(size.width() + kScrewFirstX);  // the next part's first, see drawLampPart
  drawBothCovers(p, 40, size.width(), screws);
  drawPanel(p, 6, size.width());
  drawPort(p, QPointF(42, 106));
  drawVents(p, 16, 20, 16, 6);
  drawVents(p, 16, 215, 16, 6);
  drawNamePlate(p, name_centre, kNameTop, artwork::kMainNamePlateWidth);
  return image;
}

QImage drawLampPart(QSize size) {
  QImage image = blankImage(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawHousing(p, size, false, false);
  // The part to the right begins with a screw whose head crosses the joint:
  // its left edge is drawn here, or the parts would show a cut screw.
  drawBothCovers(p, 0, size.width(), screwRow(kScrewFirstX, size.width() + kScrewFirstX));
  drawPanel(p, 0, size.width());
  return image;
}

QImage drawRightPart(QSize size) {
  QImage image = blankImage(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawHousing(p, size, false, true);
  drawBothCovers(p, 0, size.width() - 16, screwRow(kScrewFirstX, size.width() - 24));
  drawPanel(p, 0, size.width() - 6);
  // The cover of the extension connector.
  p.setPen(QPen(kPanelLine.darker(115), 1.0));
  p.setBrush(kHousingLight);
  p.drawRoundedRect(QRectF(16.5, 96.5, 34, 70), 5, 5);
  p.setPen(QPen(kVent, 2.0, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 8; ++i) p.drawLine(QPointF(24, 106 + 7 * i), QPointF(43, 106 + 7 * i));
  drawVents(p, size.width() - 13, 16, 6, 6);
  drawVents(p, size.width() - 13, 211, 6, 6);
  return image;
}

QImage drawExtension(QSize size) {
  QImage image = blankImage(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawHousing(p, size, true, true);
  constexpr double kCoverRight = 104;
  drawBothCovers(p, 6, kCoverRight, screwRow(15.5, kCoverRight - 8));
  drawPanel(p, 3, size.width() - 3);
  // The lamp strip runs the whole height at the right.
  p.setPen(QPen(kPanelLine, 1.0));
  p.setBrush(kPanel);
  // Plain, without the accent line: it would cross the lamps and their numbers.
  p.drawRoundedRect(QRectF(108.5, 3.5, size.width() - 112.0, size.height() - 7.0), 5, 5);
  drawNamePlate(p, kExtensionNameAt.x(), kExtensionNameAt.y(), artwork::kExtensionNamePlateWidth);
  return image;
}

// A toggle switch seen from the front: lever down is off, lever up is on.
// The flash frames show an on switch whose pulse marks run down the slot.
QImage drawSwitch(bool on, int flash_frame) {
  QImage image = blankImage(kSwitchSize);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x25, 0x29, 0x2E), 1.0));
  p.setBrush(QColor(0x44, 0x49, 0x50));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 23), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x23, 0x27));
  p.drawRoundedRect(QRectF(4.5, 3.5, 7, 17), 2, 2);

  const bool flashing = flash_frame >= 0;
  if (flashing) {
    for (int i = 0; i < 3; ++i) {
      p.setBrush(i == flash_frame ? QColor(0xFF, 0xB3, 0x00) : QColor(0x6B, 0x55, 0x1E));
      p.drawRect(QRectF(5.5, 13.0 + 2.5 * i, 5, 1.5));
    }
  }
  const double lever_top = on || flashing ? 3.0 : 12.0;
  QLinearGradient lever(0, lever_top, 0, lever_top + 9);
  lever.setColorAt(0.0, QColor(0xF4, 0xF6, 0xF8));
  lever.setColorAt(1.0, QColor(0xB9, 0xBF, 0xC6));
  p.setPen(QPen(QColor(0x25, 0x29, 0x2E), 1.0));
  p.setBrush(lever);
  p.drawRoundedRect(QRectF(3.5, lever_top + 0.5, 9, 9), 2, 2);
  // The state stripe at the bottom of the body.
  p.setPen(Qt::NoPen);
  const QColor stripe = flashing ? QColor(0xFF, 0xB3, 0x00)
                        : on     ? QColor(0x80, 0xFF, 0x00)
                                 : QColor(0x5E, 0x64, 0x6B);
  p.setBrush(stripe);
  p.drawRoundedRect(QRectF(4, 21, 8, 2), 1, 1);
  return image;
}

PictureLibrary* g_installed = nullptr;

}  // namespace

PictureLibrary::PictureLibrary() {
  add("RV30_Left", drawLeftPart(kRv30LeftSize, kRv30NameCentre));
  add("RV50_Left", drawLeftPart(kRv50LeftSize, kRv50NameCentre));
  add("RV30_Sys", drawLampPart(kLampPartSize));
  add("RV50_Sys", drawLampPart(kLampPartSize));
  add("RV30_InOut", drawLampPart(kLampPartSize));
  add("RV50_InOut", drawLampPart(kLampPartSize));
  add("RV30_Right", drawRightPart(kRightSize));
  add("RV50_Right", drawRightPart(kRightSize));
  add("RV30_Ext", drawExtension(kExtensionSize));
  add("RV50_Ext", drawExtension(kExtensionSize));
  add("SwitchOn", drawSwitch(true, -1));
  add("SwitchOff", drawSwitch(false, -1));
  for (int frame = 0; frame < 3; ++frame) {
    add("IMG_FLASH_" + std::to_string(frame), drawSwitch(true, frame));
  }
}

const QImage* PictureLibrary::find(std::string_view name) const {
  const auto it = pictures_.find(key(name));
  return it == pictures_.end() ? nullptr : &it->second.second;
}

void PictureLibrary::erase(std::string_view name) { pictures_.erase(key(name)); }

std::vector<std::string> PictureLibrary::names() const {
  std::vector<std::string> result;
  for (const auto& [k, entry] : pictures_) result.push_back(entry.first);
  return result;
}

const PictureLibrary& PictureLibrary::instance() {
  if (g_installed != nullptr) return *g_installed;
  static const PictureLibrary drawn;
  return drawn;
}

PictureLibrary* PictureLibrary::install(PictureLibrary* library) {
  PictureLibrary* previous = g_installed;
  g_installed = library;
  return previous;
}

void PictureLibrary::add(const std::string& name, QImage image) {
  pictures_[key(name)] = {name, std::move(image)};
}

std::string PictureLibrary::key(std::string_view name) {
  std::string k(name);
  std::transform(k.begin(), k.end(), k.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return k;
}
