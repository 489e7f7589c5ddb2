#include "host/extend_module_state.h"

#include <algorithm>

#include "mondrel/module_def_sondrik.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

constexpr int kLampSize = 7;
constexpr int kLampPitch = 10;
constexpr int kLampsPerColumn = 8;
constexpr int kColumnLeft = 145;  // lamp x in the lamp area
constexpr int kFirstColumnTop = 7;
constexpr int kSecondColumnTop = 85;   // above the lamp area's bottom
constexpr int kNumberOffset = 6;       // a one-digit number centred left of its lamp
constexpr int kDigitShift = 3;         // each further digit moves the centre left
constexpr int kLabelOffset = 22;       // column label left of the lamps
constexpr int kLabelDrop = 35;         // column label below the first lamp's top
constexpr int kExtraColumnShift = 24;  // a further column of a long run, to the left
constexpr int kMinColumnLeft = 8;

int octalDigits(int point) { return point < 8 ? 1 : point < 64 ? 2 : 3; }

std::vector<LampSpot> lampRun(const ModuleRect& lamp_rect, int top, int first_point, int count,
                              int* columns) {
  std::vector<LampSpot> lamps;
  *columns = 0;
  for (int k = 0; k < count; ++k) {
    const int column = k / kLampsPerColumn;
    const int left = lamp_rect.left + kColumnLeft - column * kExtraColumnShift;
    if (left - kNumberOffset - 6 < lamp_rect.left + kMinColumnLeft) break;
    const int lamp_top = top + (k % kLampsPerColumn) * kLampPitch;
    const ModuleRect lamp{left, lamp_top, left + kLampSize, lamp_top + kLampSize};
    const int point = first_point + k;
    // Longer numbers grow to the left, keeping their gap to the lamp.
    const int number_x = left - kNumberOffset - (octalDigits(point) - 1) * kDigitShift;
    lamps.push_back({lamp, {number_x, lamp_top}, point});
    *columns = column + 1;
  }
  return lamps;
}

}  // namespace

bool ExtendModuleState::Load(IModuleDefSondrik* query) {
  if (name.empty()) return true;
  if (query == nullptr) {
    showMessage(strings::kModuleQueryFailed, MessageButtons::kOk);
    return false;
  }
  bool is_special = false;
  std::string picture;
  int in_points = 0;
  int out_points = 0;
  if (query->IsSpecialModule(series, name, &is_special) &&
      query->GetExtensionPicture(series, &picture) &&
      query->GetModuleIOPoints(series, name, false, &in_points, &out_points)) {
    picture_name = picture;
    special = is_special;
    // A special module takes no bytes of the input and output images.
    if (!special) SetPointCounts(in_points, out_points);
  }
  return true;
}

int ExtendModuleState::GetKind() const {
  if (name.empty()) return kFreeSlot;
  return special ? kSpecialModule : kIoModule;
}

void ExtendModuleState::ToggleInput(int i) {
  if (i < 0 || i >= inputCount()) return;
  inputs[i] = inputs[i] != 0 ? 0 : 1;
}

std::optional<std::vector<int>> ExtendModuleState::switchIds(int index) const {
  std::vector<int> ids;
  if (GetKind() != kIoModule || inputCount() == 0) return ids;
  if (inputCount() > module_ids::kSwitchesPerExtension) return std::nullopt;
  if (index < 1 || index > module_ids::kMaxExtensionIndex) return std::nullopt;
  for (int i = 0; i < inputCount(); ++i) {
    ids.push_back(module_ids::kExtendSwitch + module_ids::kSwitchesPerExtension * index + i);
  }
  return ids;
}

std::optional<ExtendModuleLayout> ExtendModuleState::layout(ModuleSize picture,
                                                            ModuleSize switch_size, int x, int y,
                                                            int index) const {
  auto ids = switchIds(index);
  if (!ids) return std::nullopt;
  ExtendModuleLayout l;
  const bool free_slot = GetKind() == kFreeSlot;
  l.picture = free_slot ? kFreeSlotSize : picture;
  if (!free_slot) l.lamp_rect = {0, 0, l.picture.width, l.picture.height};
  const int sw = switch_size.width;
  const int sh = switch_size.height;
  l.picture_rect = rectAt(x, y + 2 * sh, l.picture);
  l.total_width = l.picture.width;
  l.total_height = l.picture.height + 2 * sh;

  ModuleRect r = rectAt(x, y, switch_size);
  if (inputCount() <= kLampsPerColumn) r = r.moved(0, sh);
  for (std::size_t i = 0; i < ids->size(); ++i) {
    l.switches.push_back(r);
    const std::size_t k = i + 1;
    if (k % 8 != 0) {
      r = r.moved(sw, 0);
    } else if ((k / 8) % 2 == 1) {
      r = r.moved(-7 * sw, sh);
    } else {
      r = r.moved(sw + 2, -sh);
    }
  }
  l.switch_ids = std::move(*ids);
  return l;
}

std::vector<ExtendModuleState::LampColumn> ExtendModuleState::lampColumns(
    const ModuleRect& lamp_rect) const {
  std::vector<LampColumn> columns;
  if (GetKind() != kIoModule) return columns;
  const int in_count = inputCount();
  const int out_count = outputCount();
  if (in_count + out_count == 0) return columns;

  // What each of the two columns shows: a run of inputs or outputs.
  struct Run {
    bool inputs;
    int first;
    int count;
  };
  std::vector<Run> runs;
  if (in_count > 0) {
    runs.push_back({true, 0, std::min(in_count, kLampsPerColumn)});
    if (in_count > kLampsPerColumn) {
      runs.push_back({true, kLampsPerColumn, in_count - kLampsPerColumn});
    } else if (out_count > 0) {
      // Also with 8 points or fewer in all: every output gets its lamp.
      runs.push_back({false, 0, out_count});
    }
  } else {
    runs.push_back({false, 0, std::min(out_count, kLampsPerColumn)});
    if (out_count > kLampsPerColumn) {
      runs.push_back({false, kLampsPerColumn, out_count - kLampsPerColumn});
    }
  }

  const int tops[2] = {lamp_rect.top + kFirstColumnTop, lamp_rect.bottom - kSecondColumnTop};
  for (std::size_t c = 0; c < runs.size() && c < 2; ++c) {
    LampColumn column;
    column.inputs = runs[c].inputs;
    int used_columns = 0;
    column.lamps = lampRun(lamp_rect, tops[c], runs[c].first, runs[c].count, &used_columns);
    // The label moves left with the column's longest numbers.
    const int last_point = runs[c].first + runs[c].count - 1;
    const int label_left = lamp_rect.left + kColumnLeft -
                           std::max(0, used_columns - 1) * kExtraColumnShift - kLabelOffset -
                           (octalDigits(last_point) - 1) * kDigitShift;
    column.label = {{label_left, tops[c] + kLabelDrop}, runs[c].inputs ? "IN" : "OUT"};
    columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<MainModuleState::StatusLamp> ExtendModuleState::statusLamps() const {
  using S = MainModuleState;
  auto colour = [](bool lit) { return lit ? S::kLampOn : S::kStatusLampOff; };
  switch (GetKind()) {
    case kIoModule:
      // The label runs down below its lamp: written across, beside the
      // lamp column, it would read as the label of an input lamp.
      return {{{160, 20, 167, 27}, {{164, 30}, "PWR", true}, colour(power_lamp)}};
    case kSpecialModule:
      return {{{144, 55, 151, 62}, {{150, 44}, "POWER"}, colour(power_lamp)},
              {{144, 205, 151, 212}, {{150, 194}, "24V"}, colour(v24_lamp)},
              {{144, 230, 151, 237}, {{150, 219}, "RUN"}, colour(run_lamp)}};
    default:
      return {};
  }
}
