// Program-flow instructions: labels and jumps, master-control blocks, FOR
// loops, the starts and ends of program units, and the controller-level
// instructions STOP, WDT, EI and DI. CJ, MC and FOR search forward through
// the instruction stream with the step-over operations of the pre-run
// check; every search stays inside the compiled-program buffer and gives
// up after a fixed number of steps, so a program that names a label or
// block it does not hold executes the instruction again and again until
// the watchdog ends the scan.
#include <algorithm>

#include "basic_instructions.h"
#include "cycle/timer_bank.h"
#include "interpreter/instruction_probe.h"
#include "interpreter/opcode_table.h"
#include "interpreter/operand_access.h"
#include "interpreter/ucode_stream.h"

namespace {

using namespace handler_status;
using ForFrame = CExecEnv::ForFrame;

namespace op = instruction_set::opcode;
namespace length = instruction_set::length;

// Instruction lengths of the family.
// LBL, CJ, MC, MCR, FOR: opcode and one operand.
constexpr unsigned kOperandLength = length::LBL;
static_assert(length::CJ == kOperandLength && length::MC == kOperandLength &&
              length::MCR == kOperandLength && length::FOR == kOperandLength);
// SBR, INTR: opcode and a 16-bit number.
constexpr unsigned kUnitStartLength = length::SBR;
static_assert(length::INTR == kUnitStartLength);
// NEXT, the ends of program units, STOP, WDT, EI, DI: the opcode alone.
constexpr unsigned kBareLength = length::NEXT;
static_assert(length::SRET == kBareLength && length::IRET == kBareLength &&
              length::FEND == kBareLength && length::STOP == kBareLength);
// The single operand follows the opcode; its value is its last two bytes.
constexpr unsigned kOperand = 2;
constexpr unsigned kOperandValue = 4;
constexpr unsigned kOperandLowByte = 5;

// The ids of the program units at each call level: 0x100 + n while
// subroutine n runs, 0x200 + n while interrupt program n runs.
constexpr std::uint16_t kSubroutineUnit = 0x100;
constexpr std::uint16_t kInterruptUnit = 0x200;

// A jump, block or loop search gives up after this many steps.
constexpr std::uint16_t kFlowSearchSteps = 0x3000;

// An edge instruction's byte: not sampled since the last start or skip.
constexpr std::uint8_t kEdgeNotSampled = 0x02;

// The opcodes whose handler a master-control block runs with the power
// flow off when it passes over them, so that what they drive stops: the
// high-speed counter and compare instructions, the pulse outputs and BOUT.
constexpr std::uint16_t kStoppedWhenSkipped[] = {
    op::DHSCS, op::DHSCI, op::DHSCR, op::DHSZ, op::DHST, op::DHSP, op::SPD,
    op::HCNT,  op::PLSY,  op::PLSR,  op::PWM,  op::PLS,  op::BOUT};

// The loop depth after a jump passes a FOR (into a loop) or a NEXT (out of
// one); it never leaves 0-7 or "none".
std::uint8_t deeper(std::uint8_t index) {
  if (index == ForFrame::kNone) return 0;
  return static_cast<std::uint8_t>(std::min<unsigned>(index + 1u, ForFrame::kDepth - 1));
}
std::uint8_t shallower(std::uint8_t index) {
  return index == 0 || index == ForFrame::kNone ? ForFrame::kNone
                                                : static_cast<std::uint8_t>(index - 1);
}

}  // namespace

// --- Searching the stream -----------------------------------------------

bool CExecUCode::flow_search_step() {
  RV_ON_INSTRUCTION();
  CExecEnv& env = *env_;
  if (bytes_left(ucode_begin_, ucode_size_, env.scan_ptr) == 0) return false;
  const std::uint8_t refused =
      *env.scan_ptr >= ucode::kFirstExtendedByte ? ci_ins_jmp(0) : si_ins_jmp();
  if (refused != 0) return false;
  env.jump_steps += 1;
  return env.jump_steps <= kFlowSearchSteps;
}

// The opcode of the extended instruction at scan_ptr; 0 for a basic one or
// where the buffer ends.
std::uint16_t CExecUCode::opcode_at_scan() const {
  const unsigned char* const p = env_->scan_ptr;
  if (bytes_left(ucode_begin_, ucode_size_, p) < 2 || *p < ucode::kFirstExtendedByte) return 0;
  return get_be16(p);
}

bool CExecUCode::scan_holds(std::uint32_t bytes) const {
  return bytes_left(ucode_begin_, ucode_size_, env_->scan_ptr) >= bytes;
}

// An entry recorded by the last pre-run check still holds its SBR or INTR:
// a program written while in RUN is not checked again.
bool CExecUCode::entry_is(std::uint32_t offset, std::uint16_t opcode) const {
  return offset < ucode_size_ && ucode_size_ - offset >= kUnitStartLength &&
         get_be16(ucode_begin_ + offset) == opcode;
}

// A search that runs past the end of the running subroutine (SRET) or
// interrupt program (IRET) goes on from its start. False when no such unit
// runs at this level: the main program has none, and an id or entry that
// does not name one is not used.
bool CExecUCode::scan_from_unit_start(std::uint16_t end_opcode) {
  CExecEnv& env = *env_;
  if (env.level == 0 || env.level >= CExecEnv::kCallLevels) return false;
  const unsigned pou = env.pou_id[env.level];
  const bool subroutine = end_opcode == op::SRET;
  const unsigned first = subroutine ? kSubroutineUnit : kInterruptUnit;
  const unsigned units = subroutine ? CExecEnv::kSubroutines : CExecEnv::kInterrupts;
  if (pou < first || pou - first >= units) return false;
  const std::uint32_t entry = subroutine ? env.sbr_entry[pou - first] : env.intr_entry[pou - first];
  if (!entry_is(entry, subroutine ? op::SBR : op::INTR)) return false;
  env.scan_ptr = ucode_begin_ + entry;
  return true;
}

// --- Labels and jumps ----------------------------------------------------

// LBL and MCR only mark a place for the searches of CJ and MC.
std::uint8_t CExecUCode::f_CI_LBL(EXC_ENV* exc) {
  exc->pc += kOperandLength;
  return kDoneOther;
}

// Searches the running program unit for the label: forward to the unit's
// end, then from its start. Passing a FOR or NEXT enters or leaves a loop.
// When the label is not found pc stays on the CJ, which runs again.
std::uint8_t CExecUCode::f_CI_CJ(EXC_ENV* exc) {
  if (!flow_on(exc)) {
    exc->pc += kOperandLength;
    return kDoneOther;
  }
  CExecEnv& env = *env_;
  const std::uint16_t label = get_be16(exc->pc + kOperandValue);
  ForFrame& loops = env.for_frame();
  // Taken over only when the jump is made: a search that gives up leaves
  // the loops as they were.
  std::uint8_t depth = loops.for_index;
  unsigned ends = 0;
  env.jump_steps = 0;
  env.scan_ptr = exc->pc + kOperandLength;
  for (;;) {
    switch (opcode_at_scan()) {
      case op::FOR:
        depth = deeper(depth);
        break;
      case op::NEXT:
        depth = shallower(depth);
        break;
      case op::SRET:
      case op::IRET:
        ends += 1;
        if (!scan_from_unit_start(opcode_at_scan())) return kDone;
        break;
      case op::FEND:
        ends += 1;
        env.scan_ptr = ucode_begin_ + std::min(program_start(), ucode_size_);
        break;
      default:
        break;
    }
    if (ends >= 2) return kDone;
    if (opcode_at_scan() == op::LBL && scan_holds(kOperandLength) &&
        get_be16(env.scan_ptr + kOperandValue) == label) {
      loops.for_index = depth;
      exc->pc = env.scan_ptr;
      return kDoneOther;
    }
    if (!flow_search_step()) return kDone;
  }
}

// --- Master control ------------------------------------------------------

// With the power flow off the block up to the MCR of the same number is
// passed over, and what its instructions drive is reset on the way.
std::uint8_t CExecUCode::f_CI_MC(EXC_ENV* exc) {
  if (flow_on(exc)) {
    exc->pc += kOperandLength;
    return kDoneOther;
  }
  CExecEnv& env = *env_;
  env.jump_steps = 0;
  unsigned short block = 0;
  if (const std::uint8_t error = get_word(exc->pc + kOperand, &block, 0, 1)) {
    // Without its number the block's end cannot be found: it runs.
    exc->pc += kOperandLength;
    return error;
  }
  env.scan_ptr = exc->pc + kOperandLength;
  for (;;) {
    jmp_clear();
    unsigned short number = 0;
    if (opcode_at_scan() == op::MCR && scan_holds(kOperandLength) &&
        get_word(env.scan_ptr + kOperand, &number, 0, 1) == 0 && number == block) {
      exc->pc = env.scan_ptr;
      return kDoneOther;
    }
    if (!flow_search_step()) return kDone;
  }
}

// Resets what the instruction at scan_ptr drives, as a master-control block
// or an inactive step passes over it without executing it.
void CExecUCode::jmp_clear() {
  unsigned char* const p = env_->scan_ptr;
  const std::uint32_t room = bytes_left(ucode_begin_, ucode_size_, p);
  if (room == 0) return;
  if (*p < ucode::kFirstExtendedByte) {
    clear_skipped_coil(p, room);
    return;
  }
  if (room < 2) return;
  const std::uint16_t opcode = get_be16(p);
  const OpcodeEntry& entry = OpcodeTable::at(opcode);
  if (!entry.known() || room < entry.length) return;
  switch (opcode) {
    case op::OUTLM:
      elems_->Set_LM(env_->level, p[kOperandLowByte], 0);
      return;
    case op::TON:
    case op::TOF:
      rst_timer(p[kOperandLowByte]);
      return;
    case op::TONR: {
      // A retentive timer stops and keeps its value.
      TimerBank timers(*elems_, *env_);
      const unsigned n = p[kOperandLowByte];
      timers.change(n, [&timers, n] { timers.set_bits(n, timer_status::kRunning, false); });
      return;
    }
    case op::EU:
    case op::ED: {
      const auto index = static_cast<std::int16_t>(get_be16(p + kOperand));
      if (index >= 0 && static_cast<std::size_t>(index) < edge_flags.size()) {
        edge_flags[static_cast<std::size_t>(index)] |= kEdgeNotSampled;
      }
      return;
    }
    default:
      break;
  }
  if (entry.handler != nullptr &&
      std::ranges::find(kStoppedWhenSkipped, opcode) != std::end(kStoppedWhenSkipped)) {
    EXC_ENV off{0, 0, p};
    (this->*entry.handler)(&off);
  }
}

// A skipped OUT coil goes off; SET and RST coils keep their elements.
void CExecUCode::clear_skipped_coil(const unsigned char* p, std::uint32_t room) {
  const std::uint8_t code = *p;
  const std::uint8_t length = basic_length(code);
  if ((code >> 4) != basic::kOUT || length == 0 || room < length) return;
  const std::uint32_t n = length == 4 ? get_be16(p + 2) : p[1];
  const AreaView<unsigned char>& area = areas_.basic[code & 0x0F];
  if (area.holds(n)) area.data[n] = 0;
}

// --- Loops -----------------------------------------------------------------

// Opens a loop whose body runs `count` times in this scan. A count that
// cannot be read or is not positive skips the body; so does a ninth loop
// inside eight open ones, which reports the nesting error.
std::uint8_t CExecUCode::f_CI_FOR(EXC_ENV* exc) {
  CExecEnv& env = *env_;
  env.jump_steps = 0;
  unsigned short raw = 0;
  std::uint8_t status = get_word(exc->pc + kOperand, &raw, 0, 1);
  const auto count = static_cast<std::int16_t>(raw);
  if (status == 0 && flow_on(exc) && count > 0) {
    ForFrame& loops = env.for_frame();
    if (loops.for_index == ForFrame::kNone || loops.for_index + 1u < ForFrame::kDepth) {
      loops.for_index = deeper(loops.for_index);
      loops.for_return[loops.for_index] = exc->pc + kOperandLength;
      loops.for_count[loops.for_index] = static_cast<std::uint16_t>(count);
      exc->pc += kOperandLength;
      return kDoneOther;
    }
    status = run_error::kNesting;
  }
  return skip_loop(exc, status);
}

// Moves pc past the NEXT that closes the loop of the FOR at pc, counting
// the loops nested in it. Answers `status`, or 1 when it is 0; when the
// NEXT is not found pc stays on the FOR and the answer is `status`, or 62.
std::uint8_t CExecUCode::skip_loop(EXC_ENV* exc, std::uint8_t status) {
  CExecEnv& env = *env_;
  env.scan_ptr = exc->pc + kOperandLength;
  unsigned nested = 0;
  for (;;) {
    const std::uint16_t opcode = opcode_at_scan();
    if (opcode == op::NEXT) {
      if (nested == 0) {
        exc->pc = env.scan_ptr + kBareLength;
        return status != 0 ? status : kDoneOther;
      }
      nested -= 1;
    } else if (opcode == op::FOR) {
      nested += 1;
    }
    if (!flow_search_step()) return status != 0 ? status : run_error::kBadCode;
  }
}

// Runs the innermost loop's body again while repetitions remain. A NEXT
// without an open loop, which a jump into a loop body can reach, is passed.
std::uint8_t CExecUCode::f_CI_NEXT(EXC_ENV* exc) {
  ForFrame& loops = env_->for_frame();
  const std::uint8_t k = loops.for_index;
  if (k < ForFrame::kDepth) {
    if (loops.for_count[k] > 1) {
      loops.for_count[k] -= 1;
      exc->pc = loops.for_return[k];
      return kDoneOther;
    }
    loops.for_count[k] = 0;
    loops.for_index = shallower(k);
  }
  exc->pc += kBareLength;
  return kDoneOther;
}

// --- Program units ---------------------------------------------------------

std::uint8_t CExecUCode::f_CI_SBR(EXC_ENV* exc) {
  CExecEnv& env = *env_;
  if (env.level < CExecEnv::kCallLevels) {
    env.pou_id[env.level] = static_cast<std::uint16_t>(kSubroutineUnit + exc->pc[3]);
  }
  exc->pc += kUnitStartLength;
  return kDoneOther;
}

std::uint8_t CExecUCode::f_CI_INTR(EXC_ENV* exc) {
  CExecEnv& env = *env_;
  if (env.level < CExecEnv::kCallLevels) {
    env.pou_id[env.level] = static_cast<std::uint16_t>(kInterruptUnit + exc->pc[3]);
  }
  exc->pc += kUnitStartLength;
  return kDoneOther;
}

// A returning subroutine may be the one whose elements the programming
// tool monitors.
std::uint8_t CExecUCode::f_CI_SRET(EXC_ENV* /*exc*/) {
  const CExecEnv& env = *env_;
  on_pou_exit(env.level < CExecEnv::kCallLevels ? env.pou_id[env.level] : 0);
  return kSubroutineEnd;
}

std::uint8_t CExecUCode::f_CI_CSRET(EXC_ENV* exc) {
  if (flow_on(exc)) return f_CI_SRET(exc);
  exc->pc += kBareLength;
  return kDoneOther;
}

std::uint8_t CExecUCode::f_CI_IRET(EXC_ENV* /*exc*/) { return kInterruptEnd; }

std::uint8_t CExecUCode::f_CI_CIRET(EXC_ENV* exc) {
  return flow_on(exc) ? kInterruptEnd : kDoneOther;
}

// The end of the main program: the scan's program pass is over.
std::uint8_t CExecUCode::f_CI_FEND(EXC_ENV* /*exc*/) { return kMainEnd; }

std::uint8_t CExecUCode::f_CI_CFEND(EXC_ENV* exc) {
  if (flow_on(exc)) return kMainEnd;
  exc->pc += kBareLength;
  return kDoneOther;
}

// --- The controller --------------------------------------------------------

// The outputs take their STOP state at once, in the middle of the scan; the
// change to STOP follows.
std::uint8_t CExecUCode::f_CI_STOP(EXC_ENV* exc) {
  exc->pc += kBareLength;
  if (!flow_on(exc)) return kDoneOther;
  env_->stop_req = true;
  stop_output();
  return kStop;
}

// The watchdog measures from here: a long program may restart it.
std::uint8_t CExecUCode::f_CI_WDT(EXC_ENV* exc) {
  if (flow_on(exc)) {
    CExecEnv& env = *env_;
    env.wdt_stamp = env.ms_counter.load(std::memory_order_relaxed);
  }
  return kDoneOther;
}

std::uint8_t CExecUCode::f_CI_EI(EXC_ENV* exc) {
  if (flow_on(exc)) env_->ei.store(1, std::memory_order_relaxed);
  return kDoneOther;
}

// The timed interrupts count from zero once enabled again.
std::uint8_t CExecUCode::f_CI_DI(EXC_ENV* exc) {
  if (flow_on(exc)) {
    env_->ei.store(0, std::memory_order_relaxed);
    env_->clear_tint_count();
  }
  return kDoneOther;
}
