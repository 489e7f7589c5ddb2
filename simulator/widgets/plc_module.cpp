#include "plc_module.h"

#include <QApplication>
#include <QPainter>
#include <QSlider>

#include "module_picture.h"

CPlcModule::~CPlcModule() { CPlcModule::DestroyWindows(); }

bool CPlcModule::Create(QWidget* view, int /*x*/, int /*y*/, int /*index*/) {
  // Windows made again replace the old ones rather than leaving them behind.
  if (picture_ != nullptr) DestroyWindows();
  view_ = view;
  return true;
}

void CPlcModule::OnDoubleClick() {
  QWidget* view = view_;
  if (view == nullptr) return;
  CPlcModule* module = this;
  // Queued on the view: the view may delete this module and its picture,
  // which must not happen inside the picture's own event handler. The call
  // is dropped when the view goes first.
  QMetaObject::invokeMethod(
      view,
      [view, module] {
        if (auto* host = dynamic_cast<ModuleViewHost*>(view)) host->OnModuleChange(module);
      },
      Qt::QueuedConnection);
}

void CPlcModule::DestroyWindows() {
  view_ = nullptr;
  image_ = QImage();
  lamp_rect_ = {};
  if (picture_ != nullptr) {
    picture_->detach();
    retire(picture_);
  }
  picture_ = nullptr;
}

void CPlcModule::Invalidate() {
  if (picture_ != nullptr) picture_->update();
}

ModuleViewHost* CPlcModule::host() const { return dynamic_cast<ModuleViewHost*>(view_.data()); }

void CPlcModule::routeSwitch(int id) {
  if (ModuleViewHost* h = host()) {
    h->OnSwitchCommand(id);
  } else {
    OnCommand(id);
  }
}

void CPlcModule::routeSlider(QSlider* slider) {
  if (ModuleViewHost* h = host()) {
    h->OnSliderMoved(slider);
  } else {
    OnVScroll(slider);
  }
}

void CPlcModule::createPicture(const ModuleRect& rect) {
  picture_ = new CModulePicture(this, view_);
  picture_->setGeometry(rect.left, rect.top, rect.width(), rect.height());
  picture_->show();
}

void CPlcModule::requestRepaint() {
  if (picture_ != nullptr) picture_->requestRepaint();
}

void CPlcModule::retire(QWidget* widget) {
  if (widget == nullptr) return;
  // No click or slider move of a retired control reaches its module.
  widget->disconnect();
  widget->hide();
  widget->deleteLater();
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace module_drawing {

// Lamp numbers and labels are written in a condensed face at 9 pixels: the
// pictures give them fixed places between lamps as little as 10 pixels
// apart, where a wider face would run one text into the next or into a
// lamp. A widget test holds the face to the room the tests of the geometry
// allow each text.
QFont lampFont() {
  QFont font("DejaVu Sans Condensed");
  font.setPixelSize(9);
  font.setWeight(QFont::Normal);
  return font;
}

QFont nameFont() {
  QFont font("DejaVu Sans Condensed");
  font.setPixelSize(12);
  font.setWeight(QFont::Bold);
  return font;
}

void drawLamp(QPainter& painter, const ModuleRect& lamp, std::uint32_t rgb) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1.0));
  painter.setBrush(QColor::fromRgb(rgb));
  // Drawn one pixel short on the right and bottom: the lamp's rectangle is
  // half-open (right and bottom one past its last pixel), and the outline's
  // path runs through the centres of its edge pixels, so that the 1-pixel
  // outline covers the lamp's pixels and not one beside them, where the
  // geometry keeps numbers and labels clear of the lamp.
  painter.drawEllipse(
      QRectF(lamp.left + 0.5, lamp.top + 0.5, lamp.width() - 1.0, lamp.height() - 1.0));
  painter.restore();
}

void drawCentredText(QPainter& painter, ModulePoint at, const QString& text) {
  constexpr int kHalfWidth = 200;
  painter.drawText(QRect(at.x - kHalfWidth, at.y, 2 * kHalfWidth, 40),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
}

void drawLabel(QPainter& painter, const TextSpot& label) {
  const QString text = QString::fromLatin1(label.text);
  if (!label.vertical) {
    drawCentredText(painter, label.at, text);
    return;
  }
  painter.save();
  painter.translate(label.at.x, label.at.y);
  painter.rotate(90);  // the line runs down, the letters' tops facing right
  const qreal height = painter.fontMetrics().height();
  painter.drawText(QRectF(0, -height / 2, 400, height),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
  painter.restore();
}

void drawName(QPainter& painter, ModulePoint at, const QString& name, int field_width) {
  constexpr int kSmallestSize = 8;
  QFont font = nameFont();
  while (font.pixelSize() > kSmallestSize &&
         QFontMetrics(font).horizontalAdvance(name) > field_width) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  painter.save();
  painter.setFont(font);
  drawCentredText(painter, at, name);
  painter.restore();
}

}  // namespace module_drawing
