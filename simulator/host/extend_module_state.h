#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/main_module_state.h"
#include "host/module_geometry.h"
#include "host/plc_module_state.h"

class IModuleDefSondrik;

// Where everything of an extension module stands; view coordinates except
// `lamp_rect`.
struct ExtendModuleLayout {
  ModuleSize picture;
  ModuleRect picture_rect;
  ModuleRect lamp_rect;  // empty for a free slot
  int total_width = 0;
  int total_height = 0;
  std::vector<ModuleRect> switches;  // one per input of an I/O module
  std::vector<int> switch_ids;
};

// One position in the row of extension modules: an I/O module, a special
// module (picture and status lamps, no points) or a free slot (no name).
class ExtendModuleState : public PlcModuleState {
 public:
  enum Kind { kIoModule = 0, kSpecialModule = 1, kFreeSlot = 2 };
  // A free slot is as large as the shipped extension picture.
  static constexpr ModuleSize kFreeSlotSize{178, 259};

  using PlcModuleState::PlcModuleState;

  // Reads the module definition; a free slot needs none. Without a query
  // object shows message 61457 and answers false.
  bool Load(IModuleDefSondrik* query);
  int GetKind() const;
  // A free slot, or a module whose picture and points Load() found among
  // the series' extension modules.
  bool described() const { return name.empty() || !picture_name.empty(); }

  void CopyInputs(stInputData& in) const { copyInputsTo(in); }
  // True when an output changed.
  bool CopyOutputs(const stOutputData& out) { return copyOutputsFrom(out); }
  void ToggleInput(int i);

  // The ids of the switches of the module at position `index` (1 for the
  // first extension module), or nullopt when they would leave the ids the
  // view routes to the modules or the module's own 16.
  std::optional<std::vector<int>> switchIds(int index) const;

  // Geometry for a module at view position (x, y) with `index`; `picture`
  // is the loaded extension picture's size (ignored for a free slot).
  // nullopt when the switch ids are refused.
  std::optional<ExtendModuleLayout> layout(ModuleSize picture, ModuleSize switch_size, int x, int y,
                                           int index) const;

  // The lamp columns: the first column at the top of the lamp area, the
  // second from 85 pixels above its bottom. A column holds 8 lamps; lamps
  // beyond 8 go into further columns to its left, so that every lamp stays
  // inside the picture.
  struct LampColumn {
    TextSpot label;
    bool inputs = true;  // the lamps show inputs (else outputs)
    std::vector<LampSpot> lamps;
  };
  std::vector<LampColumn> lampColumns(const ModuleRect& lamp_rect) const;

  // Status lamps: PWR for an I/O module; POWER, 24V and RUN for a special one.
  std::vector<MainModuleState::StatusLamp> statusLamps() const;
  static ModulePoint namePosition() { return {54, 120}; }

  bool special = false;
  bool run_lamp = true;
  bool power_lamp = true;
  bool v24_lamp = true;
  std::string picture_name;
};
