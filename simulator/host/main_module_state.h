#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/module_geometry.h"
#include "host/plc_module_state.h"

class IModuleDefSondrik;

// The picture sizes the main module is composed from, taken from the
// loaded pictures.
struct MainPictureSizes {
  ModuleSize left;
  ModuleSize system;  // the system-state part: the first lamp block and the status lamps
  ModuleSize in_out;  // one more block of I/O lamps
  ModuleSize right;
  ModuleSize switch_size;
};

// Where everything of a main module stands; view coordinates except
// `lamp_rect`, which is in picture coordinates.
struct MainModuleLayout {
  int lamp_copies = 0;  // copies of the I/O-lamp part in the picture
  ModuleSize picture;
  ModuleRect picture_rect;
  ModuleRect lamp_rect;
  int total_width = 0;
  int total_height = 0;
  ModuleRect pot_group;
  std::array<ModuleRect, 2> pot_sliders;
  std::array<ModuleRect, 2> pot_boxes;
  std::array<ModuleRect, 2> pot_labels;
  std::vector<ModuleRect> switches;       // one per input
  std::vector<ModuleRect> speed_sliders;  // one per input X0..X5 that exists
};

// The main (CPU) module's state: its points, potentiometers, status lamps,
// high-speed inputs and the layout document's drawing positions. Everything
// here works without windows; the picture widget draws from it.
class MainModuleState : public PlcModuleState {
 public:
  static constexpr int kHighSpeedInputs = 6;
  static constexpr int kInterruptInputs = 8;  // X0..X7 raise input interrupts
  static constexpr int kMinKhz = 1;
  static constexpr int kMaxKhz = 50;
  static constexpr int kPotMax = 255;

  // Colours of the picture (RGB).
  static constexpr std::uint32_t kLampOn = 0x80FF00;
  static constexpr std::uint32_t kIoLampOff = 0x474C52;
  static constexpr std::uint32_t kStatusLampOff = 0x404040;
  static constexpr std::uint32_t kErrLampOn = 0xFF0000;
  static constexpr std::uint32_t kNameText = 0x474C52;

  enum Position {
    kModuleNameX,
    kModuleNameY,
    kSpaceSysText,
    kSysTextX,
    kSysTextY,
    kSysLedX,
    kSysLedY,
    kSysLedW,
    kSysLedH,
    kPositionCount
  };
  enum Picture { kLeftPicture, kSystemPicture, kInOutPicture, kRightPicture, kPictureCount };

  using PlcModuleState::PlcModuleState;

  // Reads the module definition. Without a query object shows message
  // 61457 and answers false; failed queries leave names empty and counts 0.
  bool Load(IModuleDefSondrik* query);
  // Whether Load() found the module's pictures and points among the
  // series' main modules.
  bool described() const { return !picture_names[kLeftPicture].empty(); }

  // The scan exchange. `last_scan_ms` is the previous scan's time: a
  // high-speed input that is on gives kHz x ms pulses.
  void CopyInputs(stInputData& in, std::uint32_t last_scan_ms) const;
  // True when anything the picture shows changed.
  bool CopyOutputs(const stOutputData& out);

  // What toggling a switch asks of the widgets.
  enum class Toggle { kNone, kSwitchBitmap, kFlash };
  // Flips input i; raises the input interrupt of X0..X7 (not of a
  // high-speed input) when the application has an engine.
  Toggle ToggleInput(int i);

  bool IsHighSpeedActive() const;
  // Advances the high-speed animation and answers the frame's picture name.
  std::string FlashStep();
  std::string flashPictureName() const;
  // The tool tip of speed slider `id`; nullopt for any other control or an
  // input that is not high-speed.
  std::optional<std::string> GetSliderTip(int id) const;

  // The picture name a switch shows: the flash frame for a high-speed
  // input, else on/off.
  std::string switchPictureName(int i) const;

  // Geometry (see MainModuleLayout); nullopt when the module has more
  // inputs than it has switch ids.
  std::optional<MainModuleLayout> layout(const MainPictureSizes& sizes, int x, int y) const;
  // Lamps of the inputs or outputs in picture coordinates, and the "IN"
  // or "OUT" label.
  std::vector<LampSpot> inputLamps(const ModuleRect& lamp_rect) const;
  std::vector<LampSpot> outputLamps(const ModuleRect& lamp_rect) const;
  TextSpot inputLabel(const ModuleRect& lamp_rect) const;
  TextSpot outputLabel(const ModuleRect& lamp_rect) const;
  // RUN, POWER, ERR and (with a battery) BATT: lamp, label and colour.
  struct StatusLamp {
    ModuleRect lamp;
    TextSpot label;
    std::uint32_t colour;
  };
  std::vector<StatusLamp> statusLamps(const ModuleRect& lamp_rect) const;
  ModulePoint namePosition() const { return {positions[kModuleNameX], positions[kModuleNameY]}; }

  bool run_lamp = false;
  bool power_lamp = true;
  std::int32_t err_lamp = 0;
  bool batt_lamp = false;
  std::array<std::int32_t, 2> pot_values{};
  std::array<std::string, kPictureCount> picture_names;
  std::array<int, kPositionCount> positions{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool has_battery = false;
  bool single_lamp_row = false;
  std::array<bool, kHighSpeedInputs> hs_enabled{};
  std::array<std::int32_t, kHighSpeedInputs> hs_khz{1, 1, 1, 1, 1, 1};
  int flash_frame = 0;

 private:
  std::vector<LampSpot> lampRun(ModuleRect first, std::size_t count) const;
};
