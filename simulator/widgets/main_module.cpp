/*
 * Widget side of the main module. Create checks that all four picture parts and the switch picture
 * exist, asks `core_` for a layout, composes the parts into `image_`, then creates the
 * potentiometer controls and the input switches with their speed sliders. Slider and switch
 * signals go to routeSlider and routeSwitch. OnVScroll and OnCommand match the sender against the
 * stored QPointers or the id range and write the change into `core_`. For X0..X5,
 * `core_.hs_enabled` decides the switch picture, the visibility of the speed slider and whether
 * FlashStep animates the switch. DestroyWindows retires every control and nulls its pointer.
 */
#include "main_module.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "dialog_runner.h"
#include "high_speed_input_dialog.h"
#include "host/simulator_services.h"
#include "module_artwork.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

// Answers the tool-tip request of a speed slider from the module.
class SliderTipFilter : public QObject {
 public:
  // The module is held by reference. The filter is created with its slider as parent, so it is
  // deleted with the slider.
  SliderTipFilter(const CMainModule& module, int id, QObject* parent)
      : QObject(parent), module_(module), id_(id) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every event other than a tool-tip request passes through untouched.
    if (event->type() != QEvent::ToolTip) return false;
    std::string text;
    auto* help = static_cast<QHelpEvent*>(event);
    if (module_.GetSliderTip(id_, &text)) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(text),
                         qobject_cast<QWidget*>(watched));
    } else {
      // With no tip to show, any visible tip is hidden. Returning true in both branches keeps the
      // slider's own tool-tip handling out.
      QToolTip::hideText();
    }
    return true;
  }

 private:
  const CMainModule& module_;
  int id_;
};

QFont potentiometerFont() {
  QFont font("DejaVu Sans");
  // The size is set in pixels, so the text matches the pixel geometry of the layout whatever the
  // screen's DPI.
  font.setPixelSize(12);
  return font;
}

ModuleSize sizeOf(const QImage& image) { return {image.width(), image.height()}; }

}  // namespace

CMainModule::~CMainModule() { CMainModule::DestroyWindows(); }

bool CMainModule::Load() { return core_.Load(SimulatorServices::instance().GetSondrik()); }

// The base receives index 0 whatever the caller passed.
bool CMainModule::Create(QWidget* view, int x, int y, int /*index*/) {
  WaitCursor wait;
  CPlcModule::Create(view, x, y, 0);
  const PictureLibrary& library = PictureLibrary::instance();
  std::array<const QImage*, MainModuleState::kPictureCount> parts{};
  for (int i = 0; i < MainModuleState::kPictureCount; ++i) {
    parts[i] = library.find(core_.picture_names[i]);
  }
  const QImage* switch_on = library.find("SwitchOn");
  for (const QImage* part : parts) {
    // A missing part or a missing switch picture shows the load-failure message, clears `view_`
    // and refuses the module.
    if (part == nullptr || switch_on == nullptr) {
      showMessage(strings::kPictureLoadFailed, MessageButtons::kOk);
      view_ = nullptr;
      return false;
    }
  }
  // The part sizes follow the order of `core_.picture_names`, and the switch size comes last.
  const MainPictureSizes sizes{sizeOf(*parts[0]), sizeOf(*parts[1]), sizeOf(*parts[2]),
                               sizeOf(*parts[3]), sizeOf(*switch_on)};
  const auto layout = core_.layout(sizes, x, y);
  if (!layout) {
    // More inputs than the main module has switch ids: refused rather than
    // handing out the extension modules' ids.
    view_ = nullptr;
    return false;
  }
  lamp_rect_ = layout->lamp_rect;
  total_width_ = layout->total_width;
  total_height_ = layout->total_height;
  // The image is composed once here. DrawBackground only blits it.
  image_ = composePicture(*layout);
  createPicture(layout->picture_rect);
  createPotentiometers(*layout);
  createSwitches(*layout);
  return true;
}

QImage CMainModule::composePicture(const MainModuleLayout& layout) const {
  const PictureLibrary& library = PictureLibrary::instance();
  // The image is filled with interface grey first, so any width the parts leave uncovered shows
  // grey.
  QImage image(layout.picture.width, layout.picture.height, QImage::Format_RGB32);
  image.fill(kInterfaceGrey);
  QPainter painter(&image);
  int x = 0;
  auto place = [&](int part) {
    // The dereference relies on Create having just found every part.
    const QImage& picture = *library.find(core_.picture_names[part]);
    painter.drawImage(x, 0, picture);
    x += picture.width();
  };
  place(MainModuleState::kLeftPicture);
  place(MainModuleState::kSystemPicture);
  // With `lamp_copies` at 2 the row is left, system, I/O, I/O, right. `x` grows by each part's
  // width as it is placed.
  for (int i = 0; i < layout.lamp_copies; ++i) place(MainModuleState::kInOutPicture);
  place(MainModuleState::kRightPicture);
  return image;
}

void CMainModule::createPotentiometers(const MainModuleLayout& layout) {
  // These widgets are added to `view_` one by one, so each needs an explicit show() to appear.
  auto place = [](QWidget* widget, const ModuleRect& r) {
    widget->setGeometry(r.left, r.top, r.width(), r.height());
    widget->show();
  };
  const QFont font = potentiometerFont();
  // The group box is a sibling of the sliders, not their parent. Created first, it stacks beneath
  // them.
  pot_group_ = new QGroupBox(QString::fromUtf8(strings::text(strings::kPotentiometerGroup)), view_);
  pot_group_->setFont(font);
  // The style's own group box face is a shade darker than the view.
  pot_group_->setStyleSheet(QStringLiteral(
      "QGroupBox { background-color: rgb(212,208,200); border: 1px solid rgb(150,150,150);"
      " border-radius: 3px; margin-top: 8px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"));
  paintOnInterfaceGrey(pot_group_);
  place(pot_group_, layout.pot_group);
  // There are two potentiometers, with object names `kPotSlider + i` and `kPotBox + i`.
  for (int i = 0; i < 2; ++i) {
    auto* slider = new QSlider(Qt::Vertical, view_);
    slider->setObjectName(QString::number(module_ids::kPotSlider + i));
    slider->setRange(0, MainModuleState::kPotMax);
    // The potentiometer reads 0 at the top and 255 at the bottom.
    slider->setInvertedAppearance(true);
    // Inverted controls make keys and the wheel move with the inverted look.
    slider->setInvertedControls(true);
    slider->setValue(core_.pot_values[i]);
    paintOnInterfaceGrey(slider);
    place(slider, layout.pot_sliders[i]);
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     [this, slider] { routeSlider(slider); });
    pot_sliders_[i] = slider;

    // The read-only box mirrors the slider, and OnVScroll keeps it in step.
    auto* box = new QLineEdit(QString::number(core_.pot_values[i]), view_);
    box->setObjectName(QString::number(module_ids::kPotBox + i));
    box->setReadOnly(true);
    box->setFont(font);
    place(box, layout.pot_boxes[i]);
    pot_boxes_[i] = box;

    auto* label = new QLabel(QString::number(i), view_);
    label->setFont(font);
    paintOnInterfaceGrey(label);
    place(label, layout.pot_labels[i]);
    pot_labels_[i] = label;
  }
}

void CMainModule::createSwitches(const MainModuleLayout& layout) {
  // Switch `i` gets id `kMainSwitch + i`, and OnCommand subtracts `kMainSwitch` to recover `i`.
  for (int i = 0; i < core_.inputCount(); ++i) {
    const ModuleRect& r = layout.switches[i];
    auto* button = new SwitchButton(module_ids::kMainSwitch + i, view_);
    button->setGeometry(r.left, r.top, r.width(), r.height());
    button->setPicture(core_.switchPictureName(i));
    button->show();
    const int id = button->id();
    QObject::connect(button, &QAbstractButton::clicked, button, [this, id] { routeSwitch(id); });
    switches_.push_back(button);

    // Only the first `kHighSpeedInputs` inputs get a speed slider. With fewer inputs the remaining
    // `hs_sliders_` stay null, and OnVScroll and SetHighSpeedInputs allow for that.
    if (i < MainModuleState::kHighSpeedInputs) {
      const ModuleRect& s = layout.speed_sliders[i];
      auto* slider = new QSlider(Qt::Vertical, view_);
      const int slider_id = module_ids::kSpeedSlider + i;
      slider->setObjectName(QString::number(slider_id));
      slider->setRange(MainModuleState::kMinKhz, MainModuleState::kMaxKhz);
      slider->setInvertedAppearance(true);
      slider->setInvertedControls(true);
      slider->setValue(core_.hs_khz[i]);
      slider->setGeometry(s.left, s.top, s.width(), s.height());
      paintOnInterfaceGrey(slider);
      slider->installEventFilter(new SliderTipFilter(*this, slider_id, slider));
      // A speed slider is visible only while its input is a high-speed input.
      slider->setVisible(core_.hs_enabled[i]);
      QObject::connect(slider, &QSlider::valueChanged, slider,
                       [this, slider] { routeSlider(slider); });
      hs_sliders_[i] = slider;
    }
  }
}

void CMainModule::DestroyWindows() {
  CPlcModule::DestroyWindows();
  destroyControls();
}

void CMainModule::destroyControls() {
  // std::exchange nulls each pointer as it goes, so a second call, as from the destructor after an
  // explicit DestroyWindows, finds nothing to retire.
  for (auto& slider : pot_sliders_) retire(std::exchange(slider, nullptr));
  for (auto& box : pot_boxes_) retire(std::exchange(box, nullptr));
  for (auto& label : pot_labels_) retire(std::exchange(label, nullptr));
  for (auto& button : switches_) retire(button);
  switches_.clear();
  retire(std::exchange(pot_group_, nullptr));
  for (auto& slider : hs_sliders_) retire(std::exchange(slider, nullptr));
}

bool CMainModule::DrawBackground(QPainter& painter) {
  painter.drawImage(0, 0, image_);
  return true;
}

bool CMainModule::DrawIo(QPainter& painter) {
  using module_drawing::drawCentredText;
  using module_drawing::drawLamp;
  painter.save();
  painter.setFont(module_drawing::lampFont());
  painter.setPen(Qt::black);
  auto drawRun = [&](const TextSpot& label, const std::vector<LampSpot>& lamps,
                     const std::vector<std::uint8_t>& states) {
    module_drawing::drawLabel(painter, label);
    for (const LampSpot& spot : lamps) {
      // Lamp `spot.point` reads the state vector at that index, and its number is printed in
      // octal.
      const bool on = states[spot.point] != 0;
      drawLamp(painter, spot.lamp, on ? MainModuleState::kLampOn : MainModuleState::kIoLampOff);
      drawCentredText(painter, spot.text_at, QString::number(spot.point, 8));
    }
  };
  drawRun(core_.inputLabel(lamp_rect_), core_.inputLamps(lamp_rect_), core_.inputs);
  drawRun(core_.outputLabel(lamp_rect_), core_.outputLamps(lamp_rect_), core_.outputs);
  painter.restore();
  return true;
}

bool CMainModule::DrawStatus(QPainter& painter) {
  painter.save();
  // The lamps are computed once and used twice. Their labels are drawn in black, then the name is
  // drawn in its own colour, then the lamps are drawn last, on top.
  const auto lamps = core_.statusLamps(lamp_rect_);
  painter.setFont(module_drawing::lampFont());
  painter.setPen(Qt::black);
  for (const auto& lamp : lamps) module_drawing::drawLabel(painter, lamp.label);
  painter.setPen(QColor::fromRgb(MainModuleState::kNameText));
  module_drawing::drawName(painter, core_.namePosition(), QString::fromStdString(core_.label()),
                           artwork::kMainNameField);
  for (const auto& lamp : lamps) module_drawing::drawLamp(painter, lamp.lamp, lamp.colour);
  painter.restore();
  return true;
}

bool CMainModule::OnVScroll(QSlider* bar) {
  if (bar == nullptr) return false;
  for (int i = 0; i < 2; ++i) {
    // A potentiometer slider stores its value and refreshes its text box. A speed slider stores
    // only its kHz value. An unknown slider returns false.
    if (bar == pot_sliders_[i]) {
      core_.pot_values[i] = bar->value();
      if (pot_boxes_[i] != nullptr) pot_boxes_[i]->setText(QString::number(bar->value()));
      return true;
    }
  }
  for (int n = 0; n < MainModuleState::kHighSpeedInputs; ++n) {
    if (bar == hs_sliders_[n]) {
      core_.hs_khz[n] = bar->value();
      return true;
    }
  }
  return false;
}

bool CMainModule::OnCommand(int id) {
  // For example, id `kMainSwitch + 3` gives input 3. An id outside the switches, or a destroyed
  // button, is not handled.
  const int i = id - module_ids::kMainSwitch;
  if (i < 0 || i >= static_cast<int>(switches_.size()) || switches_[i] == nullptr) return false;
  switch (core_.ToggleInput(i)) {
    case MainModuleState::Toggle::kFlash:
      FlashStep();
      break;
    case MainModuleState::Toggle::kSwitchBitmap:
      switches_[i]->setPicture(core_.inputs[i] != 0 ? "SwitchOn" : "SwitchOff");
      break;
    case MainModuleState::Toggle::kNone:
      // kNone changes nothing, so no repaint is requested.
      return false;
  }
  requestRepaint();
  return true;
}

void CMainModule::CopyOutputs(stOutputData* out) {
  if (core_.CopyOutputs(*out)) requestRepaint();
}

void CMainModule::EditHighSpeedInputs() {
  CHighSpeedInputDlg dialog(core_.hs_enabled, view_);
  // A cancelled dialog leaves the flags and the widgets unchanged.
  if (runDialog(dialog) != QDialog::Accepted) return;
  SetHighSpeedInputs(dialog.GetFlags());
}

void CMainModule::SetHighSpeedInputs(
    const std::array<bool, MainModuleState::kHighSpeedInputs>& flags) {
  // The flags are stored even for inputs that have no switch.
  core_.hs_enabled = flags;
  for (int n = 0; n < MainModuleState::kHighSpeedInputs; ++n) {
    if (n >= static_cast<int>(switches_.size()) || switches_[n] == nullptr) continue;
    // The picture is chosen by `core_` from the new flags.
    switches_[n]->setPicture(core_.switchPictureName(n));
    if (hs_sliders_[n] != nullptr) hs_sliders_[n]->setVisible(flags[n]);
  }
  // The host's flash timer is started only when some high-speed input is active, and only if a
  // host is present. Nothing here stops it.
  if (core_.IsHighSpeedActive()) {
    if (ModuleViewHost* h = host()) h->OnFlashTimerStart();
  }
}

void CMainModule::FlashStep() {
  const std::string frame = core_.FlashStep();
  for (int n = 0; n < MainModuleState::kHighSpeedInputs; ++n) {
    if (n >= static_cast<int>(switches_.size()) || switches_[n] == nullptr) continue;
    // Only switches that are high-speed and on take the flash frame. The others keep their
    // picture.
    if (core_.hs_enabled[n] && core_.inputs[n] != 0) switches_[n]->setPicture(frame);
  }
}

bool CMainModule::GetSliderTip(int id, std::string* text) const {
  const auto tip = core_.GetSliderTip(id);
  // `*text` is left untouched when `core_` has no tip for `id`.
  if (!tip) return false;
  *text = *tip;
  return true;
}
