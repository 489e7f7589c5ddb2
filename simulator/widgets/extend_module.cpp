/*
 * Widget side of one extension position. Create looks up the pictures, asks the state for a
 * layout, builds the picture widget and, for non-free slots, one switch button per input. The Draw
 * methods paint from `core_` alone, and OnCommand maps a clicked switch id back to its input index
 * and toggles that input in `core_`. Free slots get no module picture and no switches. They paint
 * a rounded grey box, and DrawIo and DrawStatus draw nothing for them.
 */
#include "extend_module.h"

#include <QPainter>

#include "host/simulator_services.h"
#include "module_artwork.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {
constexpr double kFreeSlotCorner = 10.0;  // 20 x 20 corner ellipses
}

// The qualified call runs this class's DestroyWindows explicitly. The base windows and the switch
// buttons are released before the members go.
CExtendModule::~CExtendModule() { CExtendModule::DestroyWindows(); }

bool CExtendModule::Load() { return core_.Load(SimulatorServices::instance().GetSondrik()); }

bool CExtendModule::Create(QWidget* view, int x, int y, int index) {
  WaitCursor wait;
  CPlcModule::Create(view, x, y, index);
  const PictureLibrary& library = PictureLibrary::instance();
  const QImage* switch_on = library.find("SwitchOn");
  // A free slot needs no module picture, but the switch picture is still required, since its size
  // goes into the layout.
  const bool free_slot = core_.GetKind() == ExtendModuleState::kFreeSlot;
  const QImage* picture = free_slot ? nullptr : library.find(core_.picture_name);
  if (switch_on == nullptr || (!free_slot && picture == nullptr)) {
    showMessage(strings::kPictureLoadFailed, MessageButtons::kOk);
    // Each failure path clears `view_` before returning false.
    view_ = nullptr;
    return false;
  }
  // A free slot passes an empty size, so its box takes its geometry from the layout alone.
  const ModuleSize picture_size =
      picture != nullptr ? ModuleSize{picture->width(), picture->height()} : ModuleSize{};
  const auto layout =
      core_.layout(picture_size, {switch_on->width(), switch_on->height()}, x, y, index);
  // A refused layout returns false without showing a message, unlike a missing picture.
  if (!layout) {
    view_ = nullptr;
    return false;
  }
  lamp_rect_ = layout->lamp_rect;
  total_width_ = layout->total_width;
  total_height_ = layout->total_height;
  createPicture(layout->picture_rect);
  // A free slot stops here, so `image_` stays empty and `switches_` stays empty. DrawBackground
  // never draws `image_` for it.
  if (free_slot) return true;
  // `copy()` gives `image_` its own pixels, apart from the library's picture.
  image_ = picture->copy();

  // `switches`, `switch_ids` and `core_.inputs` are parallel. The position `i` in `switches_` is
  // the input index that OnCommand toggles.
  for (std::size_t i = 0; i < layout->switches.size(); ++i) {
    const ModuleRect& r = layout->switches[i];
    auto* button = new SwitchButton(layout->switch_ids[i], view_);
    button->setGeometry(r.left, r.top, r.width(), r.height());
    button->setPicture(core_.inputs[i] != 0 ? "SwitchOn" : "SwitchOff");
    button->show();
    const int id = button->id();
    // The id is captured, not the pointer. With the button as context object, the connection ends
    // when the button is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, id] { routeSwitch(id); });
    switches_.push_back(button);
  }
  return true;
}

void CExtendModule::DestroyWindows() {
  CPlcModule::DestroyWindows();
  // `switches_` is cleared so that a later Create starts empty and OnCommand matches no old id.
  for (auto& button : switches_) retire(button);
  switches_.clear();
}

bool CExtendModule::DrawBackground(QPainter& painter) {
  if (core_.GetKind() == ExtendModuleState::kFreeSlot) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(kInterfaceGrey);
    // With no picture widget the rect is empty, and the box collapses to nothing.
    const QRect area = picture_ != nullptr ? picture_->rect() : QRect();
    // The half-pixel inset puts the 1-pixel outline on pixel centres inside the area.
    painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), kFreeSlotCorner,
                            kFreeSlotCorner);
    painter.restore();
    return true;
  }
  painter.drawImage(0, 0, image_);
  return true;
}

bool CExtendModule::DrawIo(QPainter& painter) {
  using module_drawing::drawCentredText;
  // Only I/O modules have lamp columns, so special modules and free slots draw nothing here and
  // still report success.
  if (core_.GetKind() != ExtendModuleState::kIoModule) return true;
  painter.save();
  painter.setFont(module_drawing::lampFont());
  painter.setPen(Qt::black);
  for (const auto& column : core_.lampColumns(lamp_rect_)) {
    module_drawing::drawLabel(painter, column.label);
    // `column.inputs` chooses which state vector the lamps of this column read.
    const auto& states = column.inputs ? core_.inputs : core_.outputs;
    for (const LampSpot& spot : column.lamps) {
      const bool on = states[spot.point] != 0;
      module_drawing::drawLamp(painter, spot.lamp,
                               on ? MainModuleState::kLampOn : MainModuleState::kIoLampOff);
      // Point numbers are printed in octal, so point 8 reads "10" and point 15 reads "17".
      drawCentredText(painter, spot.text_at, QString::number(spot.point, 8));
    }
  }
  painter.restore();
  return true;
}

bool CExtendModule::DrawStatus(QPainter& painter) {
  if (core_.GetKind() == ExtendModuleState::kFreeSlot) return true;
  painter.save();
  painter.setPen(QColor::fromRgb(MainModuleState::kNameText));
  module_drawing::drawName(painter, ExtendModuleState::namePosition(),
                           QString::fromStdString(core_.label()), artwork::kExtensionNameField);
  painter.setFont(module_drawing::lampFont());
  painter.setPen(Qt::black);
  for (const auto& lamp : core_.statusLamps()) {
    module_drawing::drawLamp(painter, lamp.lamp, lamp.colour);
    module_drawing::drawLabel(painter, lamp.label);
  }
  painter.restore();
  return true;
}

bool CExtendModule::OnCommand(int id) {
  // This is a linear search by id. A QPointer whose button was destroyed reads null and is
  // skipped.
  for (std::size_t i = 0; i < switches_.size(); ++i) {
    if (switches_[i] == nullptr || switches_[i]->id() != id) continue;
    core_.ToggleInput(static_cast<int>(i));
    switches_[i]->setPicture(core_.inputs[i] != 0 ? "SwitchOn" : "SwitchOff");
    // Extension inputs raise no input interrupts.
    requestRepaint();
    return true;
  }
  // No switch of this module carries `id`.
  return false;
}

void CExtendModule::CopyOutputs(stOutputData* out) {
  // The view is repainted only when `core_.CopyOutputs` reports true.
  if (core_.CopyOutputs(*out)) requestRepaint();
}
