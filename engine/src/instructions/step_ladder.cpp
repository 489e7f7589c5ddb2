// The step ladder (STL opens the block of a step, SETSA, OUTSA and RSTSA
// move, jump to and reset steps, RET closes the step section), the local
// relays LM of the running program unit's call level, and the edge
// instructions EU and ED. Every one of them moves pc itself.
//
// Step, LM and edge numbers come from the program: each is compared with its
// area or table first, and one outside is run error 65 that touches nothing
// outside them.
#include "basic_instructions.h"
#include "interpreter/ucode_stream.h"

namespace {

using namespace handler_status;

namespace op = instruction_set::opcode;
namespace length = instruction_set::length;

// STL, SETSA, OUTSA, RSTSA and the LM instructions: opcode and one operand,
// whose value (the step or relay number) is its last two bytes.
constexpr unsigned kOperandLength = length::STL;
static_assert(length::SETSA == kOperandLength && length::OUTSA == kOperandLength &&
              length::RSTSA == kOperandLength && length::LDLM == kOperandLength);
constexpr unsigned kOperandValue = 4;
constexpr unsigned kOperandLowByte = 5;
// EU, ED: opcode and the instance's edge index.
constexpr unsigned kEdgeLength = length::EU;
static_assert(length::ED == kEdgeLength);
constexpr unsigned kEdgeIndex = 2;
constexpr unsigned kRetLength = length::RET;

// An edge instruction's byte: bit 0 the power flow at its last execution,
// bit 1 not sampled since the last start or since a skip passed over it.
constexpr std::uint8_t kEdgeLastFlow = 0x01;
constexpr std::uint8_t kEdgeNotSampled = 0x02;

bool step_on(const ElemAreas& areas, std::uint32_t n) {
  return areas.s.holds(n) && areas.s.data[n] != 0;
}

// The LM relay n of a call level; null when the level or number lies
// outside the eight banks of 64.
char* local_bit(const ElemAreas& areas, std::uint8_t level, unsigned n) {
  if (level >= CPLCElems::kLevels || n >= CPLCElems::kLocalsPerLevel) return nullptr;
  const std::uint32_t index = level * CPLCElems::kLocalsPerLevel + n;
  return areas.lm.holds(index) ? &areas.lm.data[index] : nullptr;
}

// The edge byte of an EU or ED; null for an index outside the table.
std::uint8_t* edge_byte(std::array<std::uint8_t, 1000>& edges, const unsigned char* pc) {
  const auto index = static_cast<std::int16_t>(get_be16(pc + kEdgeIndex));
  if (index < 0 || static_cast<std::size_t>(index) >= edges.size()) return nullptr;
  return &edges[static_cast<std::size_t>(index)];
}

}  // namespace

// --- Step ladder -------------------------------------------------------------

bool CExecUCode::step_in_table(std::uint32_t n) const {
  return n < StepLadder::kSteps && areas_.s.holds(n);
}

std::uint8_t CExecUCode::p_bus_meet_analyse() {
  StepLadder& stl = stl_;
  const unsigned char* p = env_->scan_ptr;
  stl.join_list[0] = get_be16(p + kOperandValue);
  stl.join_count = 1;
  for (p += kOperandLength; static_cast<unsigned>(stl.join_count) < StepLadder::kJoinSteps;
       p += kOperandLength) {
    if (bytes_left(ucode_begin_, ucode_size_, p) < kOperandLength || get_be16(p) != op::STL) {
      break;
    }
    stl.join_list[static_cast<std::size_t>(stl.join_count)] = get_be16(p + kOperandValue);
    stl.join_count += 1;
  }
  return stl.join_count > 1 ? 1 : 0;
}

std::uint8_t CExecUCode::par_s_all_on() const {
  for (int i = 0; i < stl_.join_count; ++i) {
    if (!step_on(areas_, stl_.join_list[static_cast<std::size_t>(i)])) return 0;
  }
  return 1;
}

// A step block whose steps are not all active is passed over up to the next
// STL or RET, where the program goes on. When `clear` is set the step has
// just turned off, and what the block's instructions drive is reset on the
// way. A stream that ends first, or a block too long to search, is run
// error 62 with pc left on the STL.
std::uint8_t CExecUCode::pass_step_block(EXC_ENV* exc, unsigned char* from, bool clear,
                                         std::uint8_t status) {
  CExecEnv& env = *env_;
  env.jump_steps = 0;
  env.scan_ptr = from;
  for (;;) {
    if (clear) jmp_clear();
    const std::uint16_t opcode = opcode_at_scan();
    if (opcode == op::STL || opcode == op::RET) {
      exc->pc = env.scan_ptr;
      const std::uint16_t first = stl_.join_list[0];
      if (step_in_table(first)) stl_.step_was_active[first] = 0;
      return status;
    }
    if (one_ins_jmp() == 0) return run_error::kBadCode;
  }
}

// Runs the block of its step, or of the steps of a parallel join (STLs that
// follow one another directly, up to 16), with the power flow on when every
// step is active; otherwise passes the block over. A step the model does not
// have is never active, and is reported.
std::uint8_t CExecUCode::f_CI_STL(EXC_ENV* exc) {
  StepLadder& stl = stl_;
  env_->scan_ptr = exc->pc;
  stl.join_count = 0;
  stl.stl_active = 1;
  const bool join = p_bus_meet_analyse() != 0;
  std::uint8_t status = kDoneOther;
  for (int i = 0; i < stl.join_count; ++i) {
    if (!step_in_table(stl.join_list[static_cast<std::size_t>(i)])) status = run_error::kBadElement;
  }
  const std::uint16_t n = stl.join_list[0];
  if (!join) {
    if (step_in_table(n) && step_on(areas_, n)) {
      stl.step_was_active[n] = 1;
      exc->flow |= 1;
      exc->pc += kOperandLength;
      return status;
    }
    const bool turned_off = step_in_table(n) && stl.step_was_active[n] != 0;
    return pass_step_block(exc, exc->pc + kOperandLength, turned_off, status);
  }
  const unsigned joined = kOperandLength * static_cast<unsigned>(stl.join_count);
  if (status == kDoneOther && par_s_all_on() != 0) {
    exc->flow |= 1;
    exc->pc += joined;
    return status;
  }
  return pass_step_block(exc, exc->pc + joined, false, status);
}

// SETSA (set_on: turn the target on) and RSTSA (turn it off), with the
// power flow on, first turn off the steps of the block they stand in;
// OUTSA is SETSA that, with the power flow off outside a step section,
// turns its target off.
std::uint8_t CExecUCode::step_transfer(EXC_ENV* exc, bool set_on, bool reset_off) {
  const std::uint16_t m = get_be16(exc->pc + kOperandValue);
  exc->pc += kOperandLength;
  if (!areas_.s.holds(m)) return run_error::kBadElement;
  if (!flow_on(exc)) {
    if (reset_off && stl_.stl_active == 0) areas_.s.data[m] = 0;
    return kDoneOther;
  }
  if (stl_.stl_active == 1) {
    for (int i = 0; i < stl_.join_count; ++i) {
      const std::uint16_t step = stl_.join_list[static_cast<std::size_t>(i)];
      if (areas_.s.holds(step)) areas_.s.data[step] = 0;
    }
  }
  areas_.s.data[m] = set_on ? 1 : 0;
  return kDoneOther;
}

std::uint8_t CExecUCode::f_CI_SET_S(EXC_ENV* exc) { return step_transfer(exc, true, false); }
std::uint8_t CExecUCode::f_CI_OUT_S(EXC_ENV* exc) { return step_transfer(exc, true, true); }
std::uint8_t CExecUCode::f_CI_RST_S(EXC_ENV* exc) { return step_transfer(exc, false, false); }

std::uint8_t CExecUCode::f_CI_RET(EXC_ENV* exc) {
  stl_.stl_active = 0;
  exc->pc += kRetLength;
  return kDone;
}

// --- Local relays ------------------------------------------------------------

// Contacts and coils on the LM relay of the running unit's call level, as
// the basic instructions work on their elements: a relay outside the bank
// is run error 65 and leaves the power flow alone.
std::uint8_t CExecUCode::local_relay(EXC_ENV* exc, unsigned instruction) {
  using basic::written;
  char* const b = local_bit(areas_, env_->level, exc->pc[kOperandLowByte]);
  exc->pc += kOperandLength;
  if (b == nullptr) return run_error::kBadElement;
  std::uint32_t& flow = exc->flow;
  const bool f = (flow & 1) != 0;
  const bool on = (*b & 1) != 0;
  switch (instruction) {
    case basic::kLD:
      flow = written(flow << 1, on);
      break;
    case basic::kLDI:
      flow = written(flow << 1, !on);
      break;
    case basic::kAND:
      flow = written(flow, f && on);
      break;
    case basic::kANI:
      flow = written(flow, f && !on);
      break;
    case basic::kOR:
      flow = written(flow, f || on);
      break;
    case basic::kORI:
      flow = written(flow, f || !on);
      break;
    case basic::kOUT:
      *b = f ? 1 : 0;
      break;
    case basic::kSET:
      if (f) *b = 1;
      break;
    case basic::kRST:
      if (f) *b = 0;
      break;
    default:
      break;
  }
  return kDoneOther;
}

std::uint8_t CExecUCode::f_CI_LD_LM(EXC_ENV* exc) { return local_relay(exc, basic::kLD); }
std::uint8_t CExecUCode::f_CI_LDI_LM(EXC_ENV* exc) { return local_relay(exc, basic::kLDI); }
std::uint8_t CExecUCode::f_CI_AND_LM(EXC_ENV* exc) { return local_relay(exc, basic::kAND); }
std::uint8_t CExecUCode::f_CI_ANI_LM(EXC_ENV* exc) { return local_relay(exc, basic::kANI); }
std::uint8_t CExecUCode::f_CI_OR_LM(EXC_ENV* exc) { return local_relay(exc, basic::kOR); }
std::uint8_t CExecUCode::f_CI_ORI_LM(EXC_ENV* exc) { return local_relay(exc, basic::kORI); }
std::uint8_t CExecUCode::f_CI_OUT_LM(EXC_ENV* exc) { return local_relay(exc, basic::kOUT); }
std::uint8_t CExecUCode::f_CI_SET_LM(EXC_ENV* exc) { return local_relay(exc, basic::kSET); }
std::uint8_t CExecUCode::f_CI_RST_LM(EXC_ENV* exc) { return local_relay(exc, basic::kRST); }

// --- Edges -----------------------------------------------------------------

// Each EU and ED compares the power flow with its own previous execution,
// whenever that was. The first execution after a start, or after a skip
// passed over the instruction, only samples, and the result is false. An
// index outside the table gives false too, so that nothing fires on it.
std::uint8_t CExecUCode::f_CI_EU(EXC_ENV* exc) {
  using basic::written;
  std::uint8_t* const e = edge_byte(edge_flags, exc->pc);
  exc->pc += kEdgeLength;
  const bool f = flow_on(exc);
  if (e == nullptr) {
    exc->flow = written(exc->flow, false);
    return run_error::kBadElement;
  }
  if ((*e & kEdgeNotSampled) != 0) {
    exc->flow = written(exc->flow, false);
  } else if (f) {
    exc->flow = written(exc->flow, (*e & kEdgeLastFlow) == 0);
  }
  *e = f ? kEdgeLastFlow : 0;
  return kDoneOther;
}

std::uint8_t CExecUCode::f_CI_ED(EXC_ENV* exc) {
  using basic::written;
  std::uint8_t* const e = edge_byte(edge_flags, exc->pc);
  exc->pc += kEdgeLength;
  const bool f = flow_on(exc);
  if (e == nullptr) {
    exc->flow = written(exc->flow, false);
    return run_error::kBadElement;
  }
  if ((*e & kEdgeNotSampled) != 0 || f) {
    exc->flow = written(exc->flow, false);
  } else if ((*e & kEdgeLastFlow) != 0) {
    exc->flow = written(exc->flow, true);
  }
  *e = f ? kEdgeLastFlow : 0;
  return kDoneOther;
}
