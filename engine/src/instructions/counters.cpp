// The counter instructions: 16-bit up counters (CTU), 16-bit ring counters
// (CTR), 32-bit up/down counters (DCNT) and counter reset. A counter counts
// on a rising power flow: the flow on at an execution after one that saw it
// off.
#include "interpreter/operand_access.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;
using special_elements::sm_count_direction;

// Operand places, as byte offsets from the opcode.
constexpr unsigned kCounterOperand = 2;
constexpr unsigned kPresetWord = 6;
constexpr unsigned kPresetDword = 8;  // after the six-byte counter operand
constexpr unsigned kResetLength = instruction_set::length::RSTCA;

constexpr std::uint8_t kFlowSeen = 1u << 1;  // in cnt_edge
constexpr std::uint16_t kLimit16 = 32767;

// The counter number: the low byte of the counter operand's element number.
unsigned counter_number(const EXC_ENV* exc) { return exc->pc[kCounterOperand + 3]; }

bool rising(std::uint8_t edge, bool flow) { return flow && (edge & kFlowSeen) == 0; }

void record_flow(std::uint8_t& edge, bool flow) {
  edge = flow ? static_cast<std::uint8_t>(edge | kFlowSeen)
              : static_cast<std::uint8_t>(edge & ~kFlowSeen);
}

}  // namespace

// Counts up to 32767 and stays there; the contact comes on at the preset and
// only a reset clears it. The preset is read after the count, so a bad
// preset leaves the count made and the flow unrecorded: the next execution
// with the flow on counts again.
std::uint8_t CExecUCode::f_CI_CTU(EXC_ENV* exc) {
  const unsigned n = counter_number(exc);
  if (n >= CPLCElems::kFirstCounter32) return run_error::kBadElement;  // no 16-bit value
  const bool flow = flow_on(exc);
  std::uint8_t& edge = env_->cnt_edge[n];
  if (rising(edge, flow)) {
    const std::uint16_t count = elems_->Get_C_CV16(n);
    if (count != kLimit16) elems_->Set_C_CV16(n, static_cast<std::uint16_t>(count + 1));
    unsigned short preset = 0;
    if (const std::uint8_t error = get_word(exc->pc + kPresetWord, &preset, 0, 1)) return error;
    if (static_cast<std::int16_t>(elems_->Get_C_CV16(n)) >= static_cast<std::int16_t>(preset)) {
      elems_->Set_C(n, 1);
    }
  }
  record_flow(edge, flow);
  return kDone;
}

// Runs 1, 2, ..., preset with the contact on at the preset, and the next
// count starts again at 1 with the contact off.
std::uint8_t CExecUCode::f_CI_CTR(EXC_ENV* exc) {
  const unsigned n = counter_number(exc);
  if (n >= CPLCElems::kFirstCounter32) return run_error::kBadElement;  // no 16-bit value
  unsigned short preset_word = 0;
  if (const std::uint8_t error = get_word(exc->pc + kPresetWord, &preset_word, 0, 1)) return error;
  const bool flow = flow_on(exc);
  std::uint8_t& edge = env_->cnt_edge[n];
  if (rising(edge, flow)) {
    const std::uint16_t count = elems_->Get_C_CV16(n);
    const int preset = static_cast<std::int16_t>(preset_word);
    const auto next = static_cast<std::uint16_t>(count + 1);
    if (count == kLimit16 || (preset != kLimit16 && next > preset)) {
      elems_->Set_C(n, 0);
      elems_->Set_C_CV16(n, 1);
    } else {
      elems_->Set_C_CV16(n, next);
      if (next == preset) elems_->Set_C(n, 1);
    }
  }
  record_flow(edge, flow);
  return kDone;
}

// Counts up while SM of the counter's number is 0 and down otherwise,
// wrapping at the 32-bit limits; reaching the preset upwards switches the
// contact on, downwards off.
std::uint8_t CExecUCode::f_CI_DCNT(EXC_ENV* exc) {
  const unsigned n = counter_number(exc);
  if (n < CPLCElems::kFirstCounter32 || n >= CPLCElems::kFirstHighSpeedCounter) {
    return run_error::kBadElement;  // no C_CV32 entry
  }
  const bool flow = flow_on(exc);
  std::uint8_t& edge = env_->cnt_edge[n];
  if (rising(edge, flow)) {
    unsigned int preset = 0;
    if (const std::uint8_t error = get_dword(exc->pc + kPresetDword, &preset, 0, 1)) return error;
    const bool up = elems_->Get_SM(sm_count_direction(n)) == 0;
    const std::uint32_t count =
        elems_->Get_C_CV32(n - CPLCElems::kFirstCounter32) + (up ? 1u : ~0u);
    elems_->Set_C_CV32(n - CPLCElems::kFirstCounter32, count);
    if (count == preset) elems_->Set_C(n, up ? 1 : 0);
  }
  record_flow(edge, flow);
  return kDone;
}

// The high-speed counters C236-C255 lose their value and contact only; what
// counts their pulses is left as it is.
std::uint8_t CExecUCode::f_CI_RST_C(EXC_ENV* exc) {
  if (flow_on(exc)) rst_counter(counter_number(exc));
  exc->pc += kResetLength;
  return kDone;
}

void CExecUCode::rst_counter(unsigned n) {
  if (n < CPLCElems::kFirstCounter32) {
    elems_->Set_C_CV16(n, 0);
  } else if (n < CPLCElems::kFirstHighSpeedCounter) {
    elems_->Set_C_CV32(n - CPLCElems::kFirstCounter32, 0);
  } else {
    elems_->Set_C_HCD32(n - CPLCElems::kFirstHighSpeedCounter, 0);
  }
  elems_->Set_C(n, 0);
}

// After a change to RUN no counter counts before it has seen its flow off.
void CExecUCode::cnt_init() {
  for (std::uint8_t& edge : env_->cnt_edge) edge |= kFlowSeen;
}
