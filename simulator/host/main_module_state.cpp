/*
 * Keeps the main module's state between scans and works out where its parts are drawn. Load()
 * fills picture names, point counts, drawing positions and specials from a module-definition query
 * and resets the potentiometers and high-speed rates. CopyInputs() and CopyOutputs() exchange
 * points, potentiometer values, high-speed pulse counts and the RUN and ERR lamps with each scan,
 * while ToggleInput() flips a switch and may raise an input interrupt through the services
 * singleton. layout() places the potentiometer group, switches and speed sliders in view
 * coordinates; the lamp methods work in picture coordinates from the lamp area.
 */
#include "host/main_module_state.h"

#include <algorithm>
#include <limits>

#include "host/simulator_services.h"
#include "mondrel/module_def_sondrik.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

// Placement around the picture, in view pixels.
constexpr int kPotAreaWidth = 88;  // potentiometer group left of the picture
// Slider, box and label offsets count from the group's left and from the picture's top or bottom;
// the pitches separate the two potentiometers.
constexpr int kPotGroupWidth = 78;
constexpr int kPotSliderLeft = 15;
constexpr int kPotSliderWidth = 20;
constexpr int kPotSliderPitch = 30;
constexpr int kPotSliderTopGap = 30;
constexpr int kPotSliderBottomGap = 40;
constexpr int kPotBoxLeft = 5;
constexpr int kPotBoxWidth = 32;
constexpr int kPotBoxPitch = 35;
constexpr int kPotBoxTopGap = 30;  // above the picture's bottom
constexpr int kPotBoxBottomGap = 13;
constexpr int kPotLabelLeft = 20;
constexpr int kPotLabelSize = 12;
constexpr int kPotLabelTopGap = 20;
constexpr int kSwitchBlockGap = 2;  // after every 8 switches

// Lamp placement inside the picture.
constexpr int kLampSize = 7;
constexpr int kLampPitch = 20;
constexpr int kLampRowGap = 19;
constexpr int kLampsPerRow = 8;
constexpr int kInputLampTop = 76;    // below the lamp area's top
constexpr int kOutputLampTop = 109;  // above the lamp area's bottom
constexpr int kRowLabelOffset = 15;  // "IN"/"OUT" left of the first lamp

}  // namespace

// Picture names and point counts are kept only when both queries succeed, so new names never pair
// with old counts; positions and specials are read whatever those queries answered.
bool MainModuleState::Load(IModuleDefSondrik* query) {
  if (query == nullptr) {
    showMessage(strings::kModuleQueryFailed, MessageButtons::kOk);
    return false;
  }
  std::array<std::string, kPictureCount> names;
  int in_points = 0;
  int out_points = 0;
  if (query->GetModulePictures(series, &names[kLeftPicture], &names[kSystemPicture],
                               &names[kInOutPicture], &names[kRightPicture]) &&
      query->GetModuleIOPoints(series, name, true, &in_points, &out_points)) {
    picture_names = names;
    SetPointCounts(in_points, out_points);
  }
  auto& p = positions;
  query->GetDisplayPositions(series, &p[kModuleNameX], &p[kModuleNameY], &p[kSpaceSysText],
                             &p[kSysTextX], &p[kSysTextY], &p[kSysLedX], &p[kSysLedY], &p[kSysLedW],
                             &p[kSysLedH]);
  query->GetModuleSpecials(series, &has_battery, &single_lamp_row);
  // Each load resets the potentiometers to 0 and every high-speed rate to kMinKhz; hs_enabled
  // keeps its values.
  pot_values = {0, 0};
  hs_khz.fill(kMinKhz);
  return true;
}

void MainModuleState::CopyInputs(stInputData& in, std::uint32_t last_scan_ms) const {
  copyInputsTo(in);
  in.vr0 = pot_values[0];
  in.vr1 = pot_values[1];
  for (int n = 0; n < kHighSpeedInputs; ++n) {
    // Only an enabled high-speed input that exists and is on gives pulses: 5 kHz over a 20 ms scan
    // gives 100.
    const bool counting = hs_enabled[n] && n < inputCount() && inputs[n] != 0;
    // A scan long enough to overflow the count gives the largest count.
    const std::int64_t pulses = counting ? std::int64_t{last_scan_ms} * hs_khz[n] : 0;
    in.pulses[n] = static_cast<std::int32_t>(
        std::min<std::int64_t>(pulses, std::numeric_limits<std::int32_t>::max()));
  }
}

bool MainModuleState::CopyOutputs(const stOutputData& out) {
  bool changed = copyOutputsFrom(out);
  // Any nonzero indicator lights RUN; the comparison comes before the fields are updated, so it
  // tests against the previous scan.
  const bool run = out.indicator != 0;
  if (run != run_lamp || out.err != err_lamp) changed = true;
  run_lamp = run;
  err_lamp = out.err;
  return changed;
}

MainModuleState::Toggle MainModuleState::ToggleInput(int i) {
  if (i < 0 || i >= inputCount()) return Toggle::kNone;
  inputs[i] = inputs[i] != 0 ? 0 : 1;
  // A high-speed input only starts or stops its flash animation and raises no interrupt.
  if (i < kHighSpeedInputs && hs_enabled[i]) return Toggle::kFlash;
  SimulatorServices& services = SimulatorServices::instance();
  // Sends the new state, 1 for on, only for X0..X7 and only while an engine exists.
  if (i < kInterruptInputs && services.HasEngine()) {
    services.Input_Intr(static_cast<unsigned short>(i), inputs[i] != 0 ? 1 : 0);
  }
  return Toggle::kSwitchBitmap;
}

bool MainModuleState::IsHighSpeedActive() const {
  for (int n = 0; n < kHighSpeedInputs && n < inputCount(); ++n) {
    if (hs_enabled[n] && inputs[n] != 0) return true;
  }
  return false;
}

std::string MainModuleState::FlashStep() {
  // Cycles 0, 1, 2, so the name is IMG_FLASH_0 to IMG_FLASH_2.
  flash_frame = (flash_frame + 1) % 3;
  return flashPictureName();
}

std::string MainModuleState::flashPictureName() const {
  return "IMG_FLASH_" + std::to_string(flash_frame);
}

std::optional<std::string> MainModuleState::GetSliderTip(int id) const {
  // Speed-slider ids run on from kSpeedSlider, so the offset is the input number: kSpeedSlider + 2
  // is X2, and a rate of 20 gives "20 K".
  const int n = id - module_ids::kSpeedSlider;
  if (n < 0 || n >= kHighSpeedInputs || !hs_enabled[n]) return std::nullopt;
  return std::to_string(hs_khz[n]) + " K";
}

std::string MainModuleState::switchPictureName(int i) const {
  // An enabled high-speed input shows the first flash frame here, whether it is on or off.
  if (i < kHighSpeedInputs && hs_enabled[i]) return "IMG_FLASH_0";
  return i < inputCount() && inputs[i] != 0 ? "SwitchOn" : "SwitchOff";
}

std::optional<MainModuleLayout> MainModuleState::layout(const MainPictureSizes& sizes, int x,
                                                        int y) const {
  if (inputCount() > module_ids::kMaxMainSwitches) return std::nullopt;
  MainModuleLayout l;
  // The system part holds the first lamp block; each further block of g lamps adds one copy of the
  // in_out picture. 40 points in two rows (g = 16) give (40 - 1) / 16 = 2 copies; 16 points give
  // 0.
  const int n = std::max(inputCount(), outputCount());
  const int g = single_lamp_row ? kLampsPerRow : 2 * kLampsPerRow;
  l.lamp_copies = n == 0 ? 0 : (n - 1) / g;
  l.picture = {sizes.left.width + sizes.system.width + l.lamp_copies * sizes.in_out.width +
                   sizes.right.width,
               sizes.left.height};
  // The lamp area is the system part, just right of the left picture.
  l.lamp_rect = {sizes.left.width, 0, sizes.left.width + sizes.system.width, sizes.system.height};

  const int sw = sizes.switch_size.width;
  const int sh = sizes.switch_size.height;
  // Two switch heights above the picture hold the switches and the speed sliders over them.
  const int top = y + 2 * sh;
  l.picture_rect = rectAt(x + kPotAreaWidth, top, l.picture);
  l.total_width = l.picture.width + kPotAreaWidth;
  l.total_height = l.picture.height + 2 * sh;

  const int bottom = top + l.picture.height;
  l.pot_group = {x, top, x + kPotGroupWidth, bottom};
  for (int i = 0; i < 2; ++i) {
    const int slider_left = x + kPotSliderLeft + kPotSliderPitch * i;
    l.pot_sliders[i] = {slider_left, top + kPotSliderTopGap, slider_left + kPotSliderWidth,
                        bottom - kPotSliderBottomGap};
    const int box_left = x + kPotBoxLeft + kPotBoxPitch * i;
    l.pot_boxes[i] = {box_left, bottom - kPotBoxTopGap, box_left + kPotBoxWidth,
                      bottom - kPotBoxBottomGap};
    const int label_left = x + kPotLabelLeft + kPotSliderPitch * i;
    l.pot_labels[i] = {label_left, top + kPotLabelTopGap, label_left + kPotLabelSize,
                       top + kPotLabelTopGap + kPotLabelSize};
  }

  // Switches start above the system part; with one lamp row they sit one switch lower, directly
  // above the picture.
  ModuleRect r = rectAt(x + kPotAreaWidth + sizes.left.width, y, sizes.switch_size);
  if (single_lamp_row) r = r.moved(0, sh);
  for (int i = 0; i < inputCount(); ++i) {
    l.switches.push_back(r);
    // Each high-speed input that exists gets a slider two switch heights tall directly above its
    // switch.
    if (i < kHighSpeedInputs) l.speed_sliders.push_back({r.left, r.top - 2 * sh, r.right, r.top});
    const int k = i + 1;
    // Blocks of 8 pair up in two rows: inputs 8 to 15 sit under inputs 0 to 7, and input 16 starts
    // the top row again one switch plus kSwitchBlockGap right of input 7. With one row every block
    // steps right.
    if (k % 8 != 0) {
      r = r.moved(sw, 0);
    } else if (single_lamp_row) {
      r = r.moved(sw + kSwitchBlockGap, 0);
    } else if ((k / 8) % 2 == 1) {
      r = r.moved(-7 * sw, sh);
    } else {
      r = r.moved(sw + kSwitchBlockGap, -sh);
    }
  }
  return l;
}

// Lays lamps out in the switches' pattern, numbering points from 0; with a single row every lamp
// steps right and never wraps.
std::vector<LampSpot> MainModuleState::lampRun(ModuleRect first, std::size_t count) const {
  std::vector<LampSpot> lamps;
  ModuleRect l = first;
  for (std::size_t i = 0; i < count; ++i) {
    // The point number's anchor is one pixel right of the lamp's centre, on its bottom edge.
    lamps.push_back({l, {(l.left + l.right) / 2 + 1, l.bottom}, static_cast<int>(i)});
    const std::size_t k = i + 1;
    if (k % kLampsPerRow != 0 || single_lamp_row) {
      l = l.moved(kLampPitch, 0);
    } else if ((k / kLampsPerRow) % 2 == 1) {
      l = l.moved(-(kLampsPerRow - 1) * kLampPitch, kLampRowGap);
    } else {
      l = l.moved(kLampPitch, -kLampRowGap);
    }
  }
  return lamps;
}

std::vector<LampSpot> MainModuleState::inputLamps(const ModuleRect& lamp_rect) const {
  const int top = lamp_rect.top + kInputLampTop;
  return lampRun({lamp_rect.left, top, lamp_rect.left + kLampSize, top + kLampSize}, inputs.size());
}

std::vector<LampSpot> MainModuleState::outputLamps(const ModuleRect& lamp_rect) const {
  const int top = lamp_rect.bottom - kOutputLampTop;
  return lampRun({lamp_rect.left, top, lamp_rect.left + kLampSize, top + kLampSize},
                 outputs.size());
}

// Each label sits kRowLabelOffset left of the first lamp and one pixel above its top.
TextSpot MainModuleState::inputLabel(const ModuleRect& lamp_rect) const {
  return {{lamp_rect.left - kRowLabelOffset, lamp_rect.top + kInputLampTop - 1}, "IN"};
}

TextSpot MainModuleState::outputLabel(const ModuleRect& lamp_rect) const {
  return {{lamp_rect.left - kRowLabelOffset, lamp_rect.bottom - kOutputLampTop - 1}, "OUT"};
}

std::vector<MainModuleState::StatusLamp> MainModuleState::statusLamps(
    const ModuleRect& lamp_rect) const {
  // Each status lamp: its label, whether it is lit, and its lit colour.
  struct LampState {
    const char* label;
    bool lit;
    std::uint32_t on;
  };
  // The list order sets the order along the row: the j-th lamp and label shift right by j times
  // kSpaceSysText.
  std::vector<LampState> states{{"RUN", run_lamp, kLampOn},
                                {"POWER", power_lamp, kLampOn},
                                {"ERR", err_lamp != 0, kErrLampOn}};
  // BATT appears only when the module has a battery, and is lit in the error colour.
  if (has_battery) states.push_back({"BATT", batt_lamp, kErrLampOn});

  std::vector<StatusLamp> lamps;
  // The positions are those Load() read; before any load they are -1.
  const int space = positions[kSpaceSysText];
  for (std::size_t j = 0; j < states.size(); ++j) {
    const int shift = static_cast<int>(j) * space;
    const int left = lamp_rect.left + positions[kSysLedX] + shift;
    const int top = lamp_rect.top + positions[kSysLedY];
    lamps.push_back(
        {{left, top, left + positions[kSysLedW], top + positions[kSysLedH]},
         {{lamp_rect.left + positions[kSysTextX] + shift, positions[kSysTextY]}, states[j].label},
         states[j].lit ? states[j].on : kStatusLampOff});
  }
  return lamps;
}
