// The instruction dispatcher: runs one program unit (the main program, a
// subroutine or an interrupt program) instruction by instruction, acts on
// each handler's status, and between two instructions serves the interrupt
// queues and the watchdog.
#include <algorithm>

#include "cycle/task_helper.h"
#include "instructions/arithmetic.h"
#include "instructions/basic_instructions.h"
#include "instructions/compare_contacts.h"
#include "instructions/moves.h"
#include "instructions/real_arithmetic.h"
#include "interpreter/instruction_probe.h"
#include "interpreter/opcode_table.h"
#include "interpreter/ucode_stream.h"

namespace {

using basic::kNotBasic;
namespace opcode = instruction_set::opcode;
namespace length = instruction_set::length;
// The longest instruction the loop runs without the opcode table.
constexpr std::uint32_t kLongestInline = length::RADD;
static_assert(length::MOV <= kLongestInline && length::ADD <= kLongestInline);
static_assert(opcode::MOV >> 8 == ucode::kFirstExtendedByte &&
                  opcode::ADD >> 8 == ucode::kFirstExtendedByte &&
                  opcode::RADD >> 8 == ucode::kFirstExtendedByte &&
                  compare::Words::kLoadOpcode >> 8 == ucode::kFirstExtendedByte &&
                  (compare::Family<compare::Reals, compare::Contact::kOr>::kFirstOpcode + 5) >> 8 ==
                      ucode::kFirstExtendedByte,
              "the loop finds MOV, ADD, RADD and the compare contacts by their second byte");
static_assert(compare::Dwords::kLength <= kLongestInline);

// The compare-contact families the loop runs itself, one label each:
// X(arg, width, contact) for each.
// clang-format off
#define RV_COMPARE_FAMILIES(X, arg)                                       \
  X(arg, Words, Load)  X(arg, Words, And)  X(arg, Words, Or)              \
  X(arg, Dwords, Load) X(arg, Dwords, And) X(arg, Dwords, Or)             \
  X(arg, Reals, Load)  X(arg, Reals, And)  X(arg, Reals, Or)
// clang-format on
#define RV_COMPARE_FAMILY(width, contact) \
  compare::Family<compare::width, compare::Contact::k##contact>

// dispatch_other's answer for an instruction that cannot run.
constexpr int kRefused = -1;

// The watchdog's common case, tested inline: well inside its limit.
bool watchdog_quiet(const CExecEnv& env) {
  return env.ms_counter.load(std::memory_order_relaxed) - env.wdt_stamp < CExecUCode::kWatchdogMs;
}

// Whether a basic code may write SM20-SM22: OUT, SET and RST on SM0-SM255.
// The instruction's own write to them is cleared by the duties after it.
constexpr bool writes_system_relays(unsigned code) {
  const unsigned instruction = code >> 4;
  return (code & 0x0F) == 0x5 && instruction >= basic::kOUT && instruction <= basic::kRST;
}

// The offsets below which an instruction of `length` bytes lies wholly in a
// buffer of `size` bytes; 0 when none does.
std::uintptr_t fitting_below(std::uint32_t size, std::uint32_t length) {
  return size >= length ? std::uintptr_t{size} - length + 1 : 0;
}

}  // namespace

std::uint8_t CExecUCode::run_main_program() {
  bind_program();
  env_->level = 0;
  // Between scans SM20-SM22 may have been written (forces, the programming
  // tool) and the end of the last scan may have counted an overtime: the
  // duties after the first instruction look at the relays and the watchdog.
  env_->attend(CExecEnv::kRunErrorRelays | CExecEnv::kClockTicked);
  return pou_excuter(program_start());
}

void CExecUCode::bind_program() {
  areas_ = ElemAreas::of(*elems_);
  ucode_begin_ = nullptr;
  ucode_size_ = 0;
  if (flash_ != nullptr && flash_->buffer[stPLCFlash::kUCode] != nullptr) {
    ucode_begin_ = flash_->buffer[stPLCFlash::kUCode];
    ucode_size_ = flash_->capacity[stPLCFlash::kUCode];
  }
}

// An instruction that cannot run: an invalid or refused opcode, or one that
// does not lie wholly inside the compiled-program buffer. The program stops at once.
std::uint8_t CExecUCode::refuse_instruction() {
  ErrDisps(run_error::kBadCode);
  env_->ei.store(0, std::memory_order_relaxed);
  return run_error::kBadCode;
}

// The loop keeps pc and the power flow in locals, so that the basic
// instructions, which are most of a ladder program, work on registers; the
// context that extended handlers receive is filled from them for each call.
// The instructions the loop runs itself (basic ones, MOV, ADD, RADD and the
// compare contacts) reach their operands and the arithmetic flags through
// objects made once for the program unit: the call level they carry does
// not change while it runs (a subroutine or interrupt program it starts
// restores it on return), and the element areas keep their place for the
// whole scan.
std::uint8_t CExecUCode::pou_excuter(std::uint32_t code) {
  using namespace handler_status;
  CExecEnv& env = *env_;
  const ElemAreas& areas = areas_;
  const COperandAccess operands(areas, env.level);
  const DataRegisters registers(areas);
  const ArithmeticFlags flags(areas);
  unsigned char* const begin = ucode_begin_;
  const std::uint32_t size = ucode_size_;
  // Below this position every instruction the loop runs itself lies wholly
  // inside the buffer; in the last bytes of the buffer every instruction
  // goes through dispatch_other, which checks its length. Only the handlers
  // that move pc themselves can put it anywhere else than after the
  // instruction they ran, and dispatch_other brings a pc they moved out of
  // the buffer to its end, so this one comparison is all the fast paths
  // need.
  const unsigned char* const inline_end = begin + fitting_below(size, kLongestInline);
  unsigned char no_relays[3];
  unsigned char* const relays = areas.run_error_relays ? areas.run_error_relays : no_relays;

  unsigned char* pc = begin + std::min(code, size);
  env.for_frame().empty();
  std::uint32_t flow = 0;
  EXC_ENV exc{0, 0, pc};
  // Basic instructions go from their code byte straight to the code of
  // their step through this table of label addresses (an extension of GCC
  // and Clang), one per byte value; byte F0, the first byte of MOV, ADD,
  // RADD and the compare contacts, leads straight to them, and the bytes
  // above to the opcode table.
#define RV_BASIC_LABEL(code) (code == ucode::kFirstExtendedByte ? &&first_page : &&basic_##code),
  static const void* const kBasicSteps[256] = {RV_FOR_EACH_BYTE(RV_BASIC_LABEL)};
#undef RV_BASIC_LABEL
  // The same by the second byte of an opcode F0xx.
  // clang-format off
#define RV_COMPARE_LABEL(code, width, contact) \
  RV_COMPARE_FAMILY(width, contact)::has(0xF000 | code) ? &&compare_##width##_##contact :
#define RV_FIRST_PAGE_LABEL(code)                            \
  (code == (opcode::MOV & 0xFF)    ? &&run_mov               \
   : code == (opcode::ADD & 0xFF)  ? &&run_add               \
   : code == (opcode::RADD & 0xFF) ? &&run_radd              \
   : RV_COMPARE_FAMILIES(RV_COMPARE_LABEL, code) &&extended),
  // clang-format on
  static const void* const kFirstPage[256] = {RV_FOR_EACH_BYTE(RV_FIRST_PAGE_LABEL)};
#undef RV_FIRST_PAGE_LABEL
#undef RV_COMPARE_LABEL
  for (;;) {
    RV_ON_INSTRUCTION();
    std::uint8_t status;
    if (pc < inline_end) {
    dispatch:
      goto* kBasicSteps[*pc];
#define RV_BASIC_STEP(code)                                   \
  basic_##code : status = basic::step<code>(areas, pc, flow); \
  if (status == kNotBasic) goto extended;                     \
  if (writes_system_relays(code)) goto tail;                  \
  goto quick_tail;
      RV_FOR_EACH_BYTE(RV_BASIC_STEP)
#undef RV_BASIC_STEP

    first_page:
      // The most frequent extended instructions run here without a call:
      // MOV to a data register, ADD and RADD of data registers for programs
      // that calculate, and the compare contacts on data registers and
      // constants. On other operands they go to their handlers in the
      // opcode table, with nothing read or written.
      goto* kFirstPage[pc[1]];
    run_mov:
      status = kDone;
      if ((flow & 1) != 0 && !move_to_register(registers, operands, pc, status)) goto extended;
      pc += length::MOV;
      goto quick_tail;
    run_add:
      if ((flow & 1) != 0 && !arithmetic::add_registers(registers, flags, pc)) goto extended;
      pc += length::ADD;
      goto completed;
    run_radd:
      if ((flow & 1) != 0 && !real_arithmetic::add_registers(registers, flags, pc)) goto extended;
      pc += length::RADD;
      goto completed;
      // clang-format off
#define RV_COMPARE_STEP(unused, width, contact)                                \
  compare_##width##_##contact:                                                 \
    if (!compare::quick_contact<compare::width, compare::Contact::k##contact>( \
            registers, pc, flow)) {                                            \
      goto extended;                                                           \
    }                                                                          \
    pc += compare::width::kLength;                                             \
    goto completed;
      // clang-format on
      RV_COMPARE_FAMILIES(RV_COMPARE_STEP, _)
#undef RV_COMPARE_STEP
    }
  extended:
    exc.flow = flow;
    exc.pc = pc;
    if (const int result = dispatch_other(exc); result == kRefused) {
      return refuse_instruction();
    } else {
      status = static_cast<std::uint8_t>(result);
    }
    flow = exc.flow;
    pc = exc.pc;
    goto tail;

  quick_tail:
    if (status > kDoneOther) goto tail;
  completed:
    // An instruction the loop ran itself that completes here cannot ask
    // for a stop nor write SM20-SM22 (the coils on SM go to the duties
    // below), so while nothing calls for attention (CExecEnv::attention: no
    // interrupt waiting, no clock tick since the watchdog was last tested,
    // SM20-SM22 clear, no overtime) those duties have nothing to do. The
    // next instruction is then dispatched from here, which spares the jump
    // to the loop head and gives each instruction its own prediction of
    // the next one.
    if (env.attention.load(std::memory_order_relaxed) != 0) {
      status = kDone;
      goto tail;
    }
    if (pc < inline_end) {
      RV_ON_INSTRUCTION();
      goto dispatch;
    }
    continue;

  tail:
    if (status <= kDoneOther) {
      // A program may test SM20-SM22 in the instruction right after one
      // that failed; the next one that completes clears them.
      relays[0] = relays[1] = relays[2] = 0;
    } else if (status < kStop) {
      return status;
    } else if (status == kStop) {
      env.stop_req = true;
      return kStop;
    } else {
      ErrDisps(status);
    }
    // Each reason for attention that the duties here look at is cleared
    // before they look, and given again where it still holds (ErrDisps
    // gives the relays' reason).
    env.attention.fetch_and(~(CExecEnv::kClockTicked | CExecEnv::kOvertime |
                              (status <= kDoneOther ? CExecEnv::kRunErrorRelays : 0)),
                            std::memory_order_acquire);
    task_->serve_priority_intr_queue();
    task_->serve_normal_intr_queue();
    if (watchdog_quiet(env)) {
      overtime_count = 0;
    } else {
      jdg_run_ovt();
      env.attend(CExecEnv::kOvertime);
    }
    if (env.stop_req) {
      env.ei.store(0, std::memory_order_relaxed);
      return kStop;
    }
  }
}

// Every instruction the loop does not run itself: the extended instructions
// by the opcode table, and every instruction in the last bytes of the
// buffer. Checks that the whole instruction lies in the
// buffer; kRefused when it cannot run.
int CExecUCode::dispatch_other(EXC_ENV& exc) {
  const std::uint32_t room = bytes_left(ucode_begin_, ucode_size_, exc.pc);
  if (room == 0) return kRefused;
  if (*exc.pc < ucode::kFirstExtendedByte) {
    const std::uint8_t length = basic_length(*exc.pc);
    if (length == 0 || room < length) return run_error::kBadCode;
    return f_CI_SIMPLE(areas_, exc.pc, exc.flow);
  }
  if (room < 2) return kRefused;
  const OpcodeEntry& entry = OpcodeTable::at(get_be16(exc.pc));
  const bool fits = entry.action == DispatchAction::kRunCall
                        ? room >= ucode::kCallHeadBytes && room >= call_ins_len(exc.pc)
                        : room >= entry.length;
  if (!fits) return kRefused;
  switch (entry.action) {
    case DispatchAction::kRun: {
      // The instructions that act only on a power flow are stepped over
      // here while it is off.
      const std::uint8_t status = entry.runs_when_on && (exc.flow & 1) == 0
                                      ? handler_status::kDone
                                      : (this->*entry.handler)(&exc);
      exc.pc += entry.length;
      return status;
    }
    case DispatchAction::kRunSelf:
    case DispatchAction::kRunCall: {
      const std::uint8_t status = (this->*entry.handler)(&exc);
      // A position outside the buffer becomes its end, where the next
      // instruction is refused before anything is read.
      const std::uintptr_t offset =
          reinterpret_cast<std::uintptr_t>(exc.pc) - reinterpret_cast<std::uintptr_t>(ucode_begin_);
      if (offset > ucode_size_) exc.pc = ucode_begin_ + ucode_size_;
      return status;
    }
    case DispatchAction::kSkip:
      exc.pc += entry.length;
      return entry.status;
    case DispatchAction::kRefuse:
      break;
  }
  return kRefused;
}
