/*
 * Composes each module's picture window and the input switch buttons on the interface grey. A
 * scan's change goes through requestRepaint to the pacer, which calls update; paintEvent then
 * fills the grey and has the owning module draw its background, lamps and status, in that order.
 * It finally tells the pacer it painted, so the next interval starts there.
 */
#include "module_picture.h"

#include <QMouseEvent>
#include <QPainter>

#include "module_artwork.h"
#include "paint_pacer.h"
#include "plc_module.h"

void paintOnInterfaceGrey(QWidget* control) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Window, kInterfaceGrey);
  palette.setColor(QPalette::Button, kInterfaceGrey);
  control->setPalette(palette);
  control->setAutoFillBackground(true);
}

CModulePicture::CModulePicture(CPlcModule* owner, QWidget* parent)
    : QWidget(parent), owner_(owner), pacer_(new PaintPacer(this, [this] { update(); })) {
  setObjectName(QString::number(0xFFFF));
  // paintEvent fills its whole rectangle first, so Qt need not erase the widget beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CModulePicture::requestRepaint() { pacer_->request(); }

bool CModulePicture::repaintDue() const { return pacer_->pending(); }

void CModulePicture::paintEvent(QPaintEvent*) {
  ++paint_count_;
  QPainter painter(this);
  painter.fillRect(rect(), kInterfaceGrey);
  if (owner_ != nullptr) {
    owner_->DrawBackground(painter);
    owner_->DrawIo(painter);
    owner_->DrawStatus(painter);
  }
  // Restarting the interval after the paint means a request within 15 ms of it waits for the
  // timer.
  pacer_->painted();
}

void CModulePicture::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only the left button's double-click asks for a module change.
  if (event->button() != Qt::LeftButton) return;
  if (owner_ != nullptr) owner_->OnDoubleClick();
}

SwitchButton::SwitchButton(int id, QWidget* parent) : QAbstractButton(parent), id_(id) {
  setObjectName(QString::number(id));
  setFocusPolicy(Qt::NoFocus);
}

void SwitchButton::setPicture(const std::string& name) {
  picture_ = name;
  update();
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kInterfaceGrey);
  // The picture is looked up on every paint, so an installed library takes effect at once; an
  // unknown name leaves only the grey face.
  if (const QImage* image = PictureLibrary::instance().find(picture_)) {
    painter.drawImage(0, 0, *image);
  }
}
