// The pre-run check of the compiled program and the operations that step
// over one instruction, which the check and the forward searches of the
// jump and step-ladder instructions share. The check only verifies that
// every instruction has a known code and that the walk reaches the END mark
// inside the block; on the way it records where each subroutine and
// interrupt program begins.
#include "instructions/basic_instructions.h"
#include "interpreter/opcode_table.h"
#include "interpreter/ucode_stream.h"

namespace {

// A forward search gives up after this many steps.
constexpr std::uint16_t kMaxSearchSteps = 0x8000;

// Interrupt numbers that belong to an input: rising edges of X0-X7, then
// falling edges.
bool is_input_interrupt(unsigned n) { return n <= 7 || (n >= 10 && n <= 17); }

}  // namespace

std::uint8_t CExecUCode::ucode_compiler() {
  constexpr std::uint8_t kRefused = 1;
  CExecEnv& env = *env_;
  bind_program();
  env.init_struct_int();
  stop_hour_meters();
  // A deliberate choice: every subroutine entry is cleared before the walk,
  // so an entry the check does not find again is gone. Kept, it would point
  // into the bytes of an older program (a CALL of a subroutine the new
  // program removed would run whatever now lies there); cleared, such a
  // CALL is run error 72.
  env.sbr_entry.fill(CExecEnv::kNoEntry);

  if (ucode_size_ < ucode::kLengthOffset + 2) return kRefused;
  const std::uint32_t length = get_be16(ucode_begin_ + ucode::kLengthOffset);
  const std::uint32_t start = program_start();
  // A length beyond the buffer cannot be walked; one that leaves no room
  // for the END mark after the stream's start cannot pass.
  if (length > ucode_size_ || length < start + ucode::kEndMarkMargin) return kRefused;
  const unsigned char* const limit = ucode_begin_ + length - ucode::kEndMarkMargin;

  env.scan_ptr = ucode_begin_ + start;
  for (;;) {
    if (*env.scan_ptr >= ucode::kFirstExtendedByte) {
      if (ci_ins_jmp(1) != 0) {
        return get_be16(env.scan_ptr) == ucode::kEndMark ? 0 : kRefused;
      }
    } else if (si_ins_jmp() != 0) {
      return kRefused;
    }
    if (env.scan_ptr > limit) return kRefused;
  }
}

std::uint8_t CExecUCode::si_ins_jmp() {
  unsigned char*& p = env_->scan_ptr;
  const std::uint32_t room = bytes_left(ucode_begin_, ucode_size_, p);
  if (room == 0) return 1;
  const std::uint8_t length = basic_length(*p);
  if (length == 0 || room < length) return 1;
  p += length;
  return 0;
}

std::uint8_t CExecUCode::ci_ins_jmp(int record) {
  CExecEnv& env = *env_;
  unsigned char*& p = env.scan_ptr;
  const std::uint32_t room = bytes_left(ucode_begin_, ucode_size_, p);
  if (room < 2) return 1;
  const std::uint16_t opcode = get_be16(p);
  const OpcodeEntry& entry = OpcodeTable::at(opcode);
  if (!entry.known()) return 1;
  std::uint32_t length = entry.length;
  if (entry.kind == OpcodeKind::kCall) {
    length = room >= ucode::kCallHeadBytes ? call_ins_len(p) : 0;
  }
  if (length == 0 || room < length) return 1;

  if (record != 0 &&
      (opcode == instruction_set::opcode::SBR || opcode == instruction_set::opcode::INTR)) {
    // The number's low byte; numbers beyond the tables refuse the program
    // rather than being recorded anywhere.
    const unsigned n = p[3];
    const auto offset = static_cast<std::uint32_t>(p - ucode_begin_);
    if (opcode == instruction_set::opcode::SBR) {
      if (n >= CExecEnv::kSubroutines) return 1;
      env.sbr_entry[n] = offset;
    } else {
      if (n >= CExecEnv::kInterrupts) return 1;
      env.intr_entry[n] = offset;
      if (is_input_interrupt(n)) register_input_intr(static_cast<unsigned char>(n));
    }
  }
  p += length;
  return 0;
}

std::uint32_t CExecUCode::call_ins_len(const unsigned char* call) const {
  return ucode::kCallHeadBytes + get_be16(call + 4) + get_be16(call + 6) + get_be16(call + 8);
}

std::uint8_t CExecUCode::one_ins_jmp() {
  CExecEnv& env = *env_;
  if (bytes_left(ucode_begin_, ucode_size_, env.scan_ptr) == 0) return 0;
  const std::uint8_t refused =
      *env.scan_ptr >= ucode::kFirstExtendedByte ? ci_ins_jmp(0) : si_ins_jmp();
  if (refused != 0) return 0;
  env.jump_steps += 1;
  return env.jump_steps > kMaxSearchSteps ? 0 : 1;
}
