// The high-speed counters C236-C255 on X0-X5 (HCNT) and the speed
// measurement on X0-X5 (SPD). The host never reports single pulses: once a
// cycle it reports how many each of X0-X5 received, and the handlers below
// apply those counts, right after the inputs are read and before the
// program, in every run state. HCNT and SPD only declare a counter or a
// measurement active and refresh its parameters.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>

#include "interpreter/operand_access.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode.
constexpr unsigned kCounterOperand = 2;  // HCNT: counter value, 6 bytes
constexpr unsigned kPresetOperand = 8;   // HCNT: 32-bit preset
constexpr unsigned kSpdInput = 2;        // SPD: X operand, 4 bytes
constexpr unsigned kSpdWindow = 6;       // SPD: window in ms, 16-bit
constexpr unsigned kSpdResult = 10;      // SPD: first result word

constexpr std::uint8_t kNone = 0xFF;
constexpr unsigned kSpdWords = 3;
constexpr unsigned kMaxZ = 15;
constexpr std::uint32_t kLocalWords = 64;
constexpr std::uint32_t kIndexedTimerValues = 256;

enum class Counting : std::uint8_t {
  kOneInput,  // one input, direction from its SM relay
  kUpDown,    // one input counts up, another down
  kPhaseAB,   // B counts while A is on, up while B's image is on
};

// One counter of C236-C255.
struct CounterRow {
  std::uint8_t slot;
  Counting counting;
  std::uint8_t input;  // one input; up input; A input
  std::uint8_t reset_input;
  std::uint8_t start_input;
  // Up counts of C246 and C248 switch the contact on only at the preset
  // itself; every other count by the distance rule.
  bool up_at_preset_only;
  // The inputs marked taken while it counts (its start input included).
  std::uint8_t taken;
  // Its rung going off clears its contact and leaves the slot naming it,
  // instead of forgetting the counter.
  bool off_clears_contact;
  // C253 and C255 release X3 whenever they start or stop.
  bool releases_x3;
};

constexpr std::uint8_t bits(std::initializer_list<unsigned> inputs) {
  unsigned mask = 0;
  for (unsigned n : inputs) mask |= 1u << n;
  return static_cast<std::uint8_t>(mask);
}

using enum Counting;
// slot, counting, input (up, A), reset input, start input, up counts only at
// the preset, inputs taken, off clears the contact, releases X3.
constexpr std::array<CounterRow, CPLCElems::kHighSpeedCounters> kSpecs{{
    {0, kOneInput, 0, kNone, kNone, false, bits({0}), false, false},  // C236
    {1, kOneInput, 1, kNone, kNone, false, bits({1}), false, false},  // C237
    {2, kOneInput, 2, kNone, kNone, false, bits({2}), false, false},  // C238
    {3, kOneInput, 3, kNone, kNone, false, bits({3}), false, false},  // C239
    {4, kOneInput, 4, kNone, kNone, false, bits({4}), false, false},  // C240
    {5, kOneInput, 5, kNone, kNone, false, bits({5}), false, false},  // C241
    {0, kOneInput, 0, 2, kNone, false, bits({0, 2}), false, false},   // C242
    {3, kOneInput, 3, 5, kNone, false, bits({3, 5}), false, false},   // C243
    {0, kOneInput, 0, 2, 6, false, bits({0, 2, 6}), false, false},    // C244
    {3, kOneInput, 3, 5, 7, false, bits({3, 5, 7}), false, false},    // C245
    {1, kUpDown, 0, kNone, kNone, true, bits({0, 1}), false, false},  // C246
    {1, kUpDown, 0, 2, kNone, false, bits({0, 1, 2}), false, false},  // C247
    {4, kUpDown, 3, 5, kNone, true, bits({3, 4, 5}), true, false},    // C248
    {1, kUpDown, 0, 2, 6, false, bits({0, 1, 2, 6}), false, false},   // C249
    {4, kUpDown, 3, 5, 7, false, bits({3, 4, 5, 7}), true, false},    // C250
    {1, kPhaseAB, 0, kNone, kNone, false, bits({1}), true, false},    // C251
    {1, kPhaseAB, 0, 2, kNone, false, bits({1, 2}), true, false},     // C252
    {4, kPhaseAB, 3, 5, kNone, false, bits({4, 5}), true, true},      // C253
    {1, kPhaseAB, 0, 2, 6, false, bits({1, 2, 6}), true, false},      // C254
    {4, kPhaseAB, 3, 5, 7, false, bits({4, 5, 7}), true, true},       // C255
}};

// The counters on one input come first, up to the last one whose direction
// relay the program sets.
static_assert(
    [] {
      for (unsigned n = 0; n < kSpecs.size(); ++n) {
        const unsigned counter = CPLCElems::kFirstHighSpeedCounter + n;
        const bool program_sets = sm_count_direction(counter) <= SM_COUNT_DIRECTION_ONE_INPUT_LAST;
        if ((kSpecs[n].counting == kOneInput) != program_sets) return false;
      }
      return true;
    }(),
    "the one-input counters end at the last relay the program sets");

const CounterRow* row_of(unsigned counter) {
  return counter >= CPLCElems::kFirstHighSpeedCounter &&
                 counter < CPLCElems::kFirstHighSpeedCounter + CPLCElems::kHighSpeedCounters
             ? &kSpecs[counter - CPLCElems::kFirstHighSpeedCounter]
             : nullptr;
}

// After a step of n pulses the contact switches when the preset lies within
// n of the new value, on either side. The distance is taken in 64 bits, so
// that a difference of -2^31 is far, not negative.
bool within_step(std::int32_t preset, std::uint32_t value, int n) {
  const auto diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(preset) - value);
  return std::llabs(static_cast<long long>(diff)) <= static_cast<long long>(n);
}

}  // namespace

// --- HCNT -------------------------------------------------------------------

std::uint8_t CExecUCode::f_CI_HCNT(EXC_ENV* exc) {
  const unsigned char* counter_op = exc->pc + kCounterOperand;
  if (counter_op[0] != kOpCV) return run_error::kBadKind;
  const unsigned n = counter_op[3];
  const CounterRow* row = row_of(n);
  if (row == nullptr) return run_error::kBadElement;
  unsigned int preset = 0;
  if (const std::uint8_t error = get_dword(exc->pc + kPresetOperand, &preset, 0, 1)) return error;

  hc_input_str& slot = env_->hc_slots[row->slot];
  slot.counter = static_cast<std::uint8_t>(n);
  slot.index = static_cast<std::uint8_t>(n - CPLCElems::kFirstHighSpeedCounter);
  if (flow_on(exc)) {
    slot.preset = static_cast<std::int32_t>(preset);
    if (slot.counting()) {
      if (row->reset_input != kNone && elems_->Get_X(row->reset_input) != 0) {
        elems_->Set_C_HCD32(slot.index, 0);
        elems_->Set_C(n, 0);
      }
    } else if (!slot.armed()) {
      slot.flags |= hc_input_str::kArmed;
      if (row->start_input != kNone) {
        cancel_capture(row->start_input, 3);
        // Armed: the start input's service starts the counting.
        if (elems_->Get_X(row->start_input) == 0) return kDone;
      }
      hc_group_init(n, true);
      slot.flags |= hc_input_str::kCounting;
    }
  } else if (slot.armed()) {
    if (row->off_clears_contact) {
      elems_->Set_C(n, 0);
    } else {
      slot.counter = 0;
    }
    hc_group_init(n, false);
    slot.flags = 0;
  }
  return kDone;
}

void CExecUCode::hc_group_init(unsigned counter, bool on) {
  const CounterRow* row = row_of(counter);
  if (row == nullptr) return;
  std::uint8_t& mask = env_->capture_mask;
  mask = on ? static_cast<std::uint8_t>(mask | row->taken)
            : static_cast<std::uint8_t>(mask & ~row->taken);
  if (row->releases_x3) mask &= static_cast<std::uint8_t>(~bits({3}));
}

void CExecUCode::cancel_capture(unsigned char input, unsigned char mode) {
  if (input > 7) return;
  const auto bit = static_cast<std::uint8_t>(1u << input);
  if (mode == 0) env_->capture_mask &= static_cast<std::uint8_t>(~bit);
  if (mode == 3) env_->capture_mask |= bit;
}

// --- The per-cycle pulse handlers ---------------------------------------------

void CExecUCode::highSpeed_Act() {
  if (elems_->Get_X(6) != 0) HIGHINT_IN_SIX();
  if (elems_->Get_X(7) != 0) HIGHINT_IN_SEVEN();
  if (pulse_in[0] != 0) HIGHINT_IN_ZERO(pulse_in[0]);
  if (pulse_in[1] != 0) HIGHINT_IN_ONE(pulse_in[1]);
  if (pulse_in[2] != 0) HIGHINT_IN_TWO(pulse_in[2]);
  if (pulse_in[3] != 0) HIGHINT_IN_THREE(pulse_in[3]);
  if (pulse_in[4] != 0) HIGHINT_IN_FOUR(pulse_in[4]);
  if (pulse_in[5] != 0) HIGHINT_IN_FIVE(pulse_in[5]);
}

// A start input that is on starts the armed counter of its slot, once it
// is marked taken; turning it off later does not stop the counter.
void CExecUCode::HIGHINT_IN_SIX() {
  if ((env_->capture_mask & bits({6})) == 0) return;
  const unsigned c0 = env_->hc_slots[0].counter;
  const unsigned c1 = env_->hc_slots[1].counter;
  if (c0 == 244) {
    start_armed_counter(0);
  } else if (c1 == 249 || c1 == 254) {
    start_armed_counter(1);
  }
}

void CExecUCode::HIGHINT_IN_SEVEN() {
  if ((env_->capture_mask & bits({7})) == 0) return;
  const unsigned c3 = env_->hc_slots[3].counter;
  const unsigned c4 = env_->hc_slots[4].counter;
  if (c3 == 245) {
    start_armed_counter(3);
  } else if (c4 == 250 || c4 == 255) {
    start_armed_counter(4);
  }
}

void CExecUCode::start_armed_counter(unsigned slot_number) {
  hc_input_str& slot = env_->hc_slots[slot_number];
  if (slot.armed() && !slot.counting()) {
    hc_group_init(slot.counter, true);
    slot.flags |= hc_input_str::kCounting;
  }
}

void CExecUCode::hc_count(unsigned slot_number, int n, bool up) {
  hc_input_str& slot = env_->hc_slots[slot_number];
  const CounterRow* row = row_of(slot.counter);
  if (row == nullptr) return;
  const unsigned counter = slot.counter;
  const auto step = static_cast<std::uint32_t>(n);
  const std::uint32_t value = elems_->Get_C_HCD32(slot.index) + (up ? step : 0u - step);
  elems_->Set_C_HCD32(slot.index, value);
  if (row->reset_input != kNone && elems_->Get_X(row->reset_input) != 0) {
    // The count of this cycle is lost.
    elems_->Set_C_HCD32(slot.index, 0);
    elems_->Set_C(counter, 0);
  } else {
    const bool at_preset = row->counting == kUpDown && up && row->up_at_preset_only
                               ? value == static_cast<std::uint32_t>(slot.preset)
                               : within_step(slot.preset, value, n);
    if (at_preset) elems_->Set_C(counter, up ? 1 : 0);
  }
  if (env_->hs_compare.lists[slot_number].count != 0) {
    hccmd_in_out(static_cast<std::int32_t>(elems_->Get_C_HCD32(slot.index)), slot_number);
  }
}

namespace {

// The direction of a one-input counter from its SM relay: 0 up, 1 down. Any
// other value counts nothing, but C237 counts down then.
enum class Direction { kUp, kDown, kNone };
Direction relay_direction(const CPLCElems& elems, unsigned counter) {
  const unsigned char relay = elems.Get_SM(sm_count_direction(counter));
  if (relay == 0) return Direction::kUp;
  if (relay == 1 || counter == 237) return Direction::kDown;
  return Direction::kNone;
}

}  // namespace

void CExecUCode::HIGHINT_IN_ZERO(int n) {
  const hc_input_str& slot0 = env_->hc_slots[0];
  const hc_input_str& slot1 = env_->hc_slots[1];
  if (elems_->Get_X(0) != 0) {
    if (slot0.counting()) {
      const Direction d = relay_direction(*elems_, slot0.counter);
      if (d != Direction::kNone) hc_count(0, n, d == Direction::kUp);
      return;
    }
    if (slot1.counting()) {
      const CounterRow* row = row_of(slot1.counter);
      if (row != nullptr && row->counting == kUpDown) {
        elems_->Set_SM(sm_count_direction(slot1.counter), 0);
        hc_count(1, n, true);
      } else if ((env_->capture_mask & bits({0})) == 0) {
        // X0 is A of an A/B counter: its pulses count nothing.
        elems_->Set_SM(SM_EDGE_SEEN_FIRST, 1);
      }
      return;
    }
  }
  spd_pulses(0, n);
}

// X1 and X4 are alike: the input of a one-input counter, the down input of
// a two-input counter (whose up input is X0 or X3), or B of an A/B counter
// (A being X0 or X3).
void CExecUCode::count_b_input(int input, int n) {
  const hc_input_str& slot = env_->hc_slots[input];
  if (!slot.counting()) {
    spd_pulses(input, n);
    return;
  }
  const CounterRow* row = row_of(slot.counter);
  if (row == nullptr) return;
  switch (row->counting) {
    case kOneInput: {
      const Direction d = relay_direction(*elems_, slot.counter);
      if (d != Direction::kNone) hc_count(input, n, d == Direction::kUp);
      break;
    }
    case kUpDown:
      elems_->Set_SM(sm_count_direction(slot.counter), 1);
      hc_count(input, n, false);
      break;
    case kPhaseAB:
      if (elems_->Get_X(static_cast<unsigned>(input - 1)) != 0) {
        const bool up = elems_->Get_X(static_cast<unsigned>(input)) != 0;
        elems_->Set_SM(sm_count_direction(slot.counter), up ? 0 : 1);
        hc_count(input, n, up);
      }
      break;
  }
}

// X2 and X5 only ever feed a one-input counter.
void CExecUCode::count_single_input(int input, int n) {
  const hc_input_str& slot = env_->hc_slots[input];
  if (!slot.counting()) {
    spd_pulses(input, n);
    return;
  }
  const Direction d = relay_direction(*elems_, slot.counter);
  if (d != Direction::kNone) hc_count(input, n, d == Direction::kUp);
}

void CExecUCode::HIGHINT_IN_ONE(int n) { count_b_input(1, n); }
void CExecUCode::HIGHINT_IN_TWO(int n) { count_single_input(2, n); }

void CExecUCode::HIGHINT_IN_THREE(int n) {
  const hc_input_str& slot3 = env_->hc_slots[3];
  const hc_input_str& slot4 = env_->hc_slots[4];
  if (slot3.counting()) {
    const Direction d = relay_direction(*elems_, slot3.counter);
    if (d != Direction::kNone) hc_count(3, n, d == Direction::kUp);
    return;
  }
  const CounterRow* row4 = row_of(slot4.counter);
  if (slot4.counting() && row4 != nullptr && row4->counting == kUpDown) {
    elems_->Set_SM(sm_count_direction(slot4.counter), 0);
    hc_count(4, n, true);
    return;
  }
  spd_pulses(3, n);
}

void CExecUCode::HIGHINT_IN_FOUR(int n) { count_b_input(4, n); }
void CExecUCode::HIGHINT_IN_FIVE(int n) { count_single_input(5, n); }

// --- SPD ----------------------------------------------------------------------

std::uint8_t CExecUCode::f_CI_SPD(EXC_ENV* exc) {
  const unsigned char* input_op = exc->pc + kSpdInput;
  if (input_op[0] != kOpX) return run_error::kBadKind;
  const unsigned x = input_op[3];
  if (x >= SpeedMeasurement::kInputs) return kDone;
  unsigned short window = 0;
  if (const std::uint8_t error = get_word(exc->pc + kSpdWindow, &window, 0, 1)) return error;

  SpeedMeasurement& spd = env_->spd;
  spd_str& m = spd.inputs[x];
  const auto bit = static_cast<std::uint8_t>(1u << x);
  if (!flow_on(exc)) {
    spd.active &= static_cast<std::uint8_t>(~bit);
    spd_xn(x, 0);
    return kDone;
  }
  m.window = window;
  if (spd.active & bit) {
    spd_xn(x, 2);
    return kDone;
  }
  unsigned short* words = nullptr;
  if (const std::uint8_t error = get_word_point(exc->pc, 0, words)) return error;
  m.result = words;
  m.result[0] = m.result[1] = m.result[2] = 0;
  m.elapsed = 0;
  spd.active |= bit;
  spd_xn(x, 1);
  return kDone;
}

void CExecUCode::spd_xn(unsigned input, unsigned char mode) {
  if (mode == 0 || mode == 1) {
    cancel_capture(static_cast<unsigned char>(input), mode == 1 ? 3 : 0);
    return;
  }
  spd_str& m = env_->spd.inputs[input];
  if (mode != 2 || m.result == nullptr) return;
  if (m.window == 0) {
    m.result[0] = m.result[1] = m.result[2] = 0;
    m.elapsed = 0;
    return;
  }
  // The pulse handler counted one of the scan's milliseconds already; a
  // scan measured as 0 ms adds nothing.
  if (scan_ms > 0) m.elapsed += scan_ms - 1;
  if (m.elapsed >= m.window) {
    m.result[0] = m.result[1];
    m.result[1] = m.result[2] = 0;
    m.elapsed = 0;
  } else {
    m.result[2] = static_cast<unsigned short>(m.window - m.elapsed);
  }
}

// The pulse part of a measurement: a cycle with pulses counts them and one
// millisecond of the window.
void CExecUCode::spd_pulses(unsigned input, int n) {
  SpeedMeasurement& spd = env_->spd;
  spd_str& m = spd.inputs[input];
  if ((spd.active & (1u << input)) == 0 || m.result == nullptr) return;
  if (m.window == 0) {
    m.result[0] = m.result[1] = m.result[2] = 0;
    m.elapsed = 0;
    return;
  }
  m.result[1] = static_cast<unsigned short>(m.result[1] + static_cast<unsigned short>(n));
  m.elapsed += 1;
  if (m.elapsed >= m.window) {
    m.result[0] = m.result[1];
    m.result[1] = m.result[2] = 0;
    m.elapsed = 0;
  }
}

// Three consecutive words of one area, all inside it. The kinds the
// programming tool offers are D and D indexed; the others follow the word
// areas, and 32-bit counter values (C200 on) are refused.
std::uint8_t CExecUCode::get_word_point(const unsigned char* pc, unsigned short offset,
                                        unsigned short*& words) const {
  const unsigned char* op = pc + kSpdResult;
  const std::uint8_t kind = op[0];
  const std::uint8_t sub = op[1];
  std::uint32_t index = std::uint32_t{get_be16(op + 2)} + offset;
  const bool indexed = kind == kOpDZ || kind == kOpVZ || kind == kOpCVZ || kind == kOpTVZ;
  if (indexed) {
    if (sub > kMaxZ || !areas_.z.holds(sub)) return run_error::kBadElement;
    index += areas_.z.data[sub];  // taken as unsigned
  } else if (sub != 0) {
    return run_error::kBadKind;
  }
  unsigned short* area = nullptr;
  std::uint32_t size = 0;
  switch (kind) {
    case kOpD:
    case kOpDZ:
      area = areas_.d.data;
      size = areas_.d.size;
      break;
    case kOpSD:
      area = areas_.sd.data;
      size = areas_.sd.size;
      break;
    case kOpZ:
      area = areas_.z.data;
      size = areas_.z.size;
      break;
    case kOpV:
    case kOpVZ: {
      const std::uint32_t first = std::uint32_t{env_->level} * kLocalWords;
      if (env_->level >= CPLCElems::kLevels || first + kLocalWords > areas_.v.size) {
        return run_error::kBadElement;
      }
      area = areas_.v.data + first;
      size = kLocalWords;
      break;
    }
    case kOpTV:
      area = areas_.tv.data;
      size = std::min(areas_.tv.size, areas_.t.size);
      break;
    case kOpTVZ:
      area = areas_.tv.data;
      size = std::min(areas_.tv.size, kIndexedTimerValues);
      break;
    case kOpCV:
    case kOpCVZ:
      area = areas_.cv16.data;
      size = std::min(areas_.cv16.size, std::uint32_t{CPLCElems::kCounters16});
      break;
    default:
      return run_error::kBadKind;
  }
  if (index >= size || size - index < kSpdWords) return run_error::kBadElement;
  words = area + index;
  return 0;
}
