// CALL: runs a subroutine one call level up, handing it its parameters in
// that level's local banks (bits in LM, words in V, in descriptor order) and
// copying the in/out and output parameters back when it returns. With the
// power flow off the subroutine does not run, but the pulse outputs it
// started under this call are stopped.
#include <bit>

#include "interpreter/opcode_table.h"
#include "interpreter/operand_access.h"
#include "interpreter/ucode_stream.h"

namespace {

using namespace handler_status;

namespace op = instruction_set::opcode;

// The head of CALL: the subroutine number's low byte, and the byte lengths
// of its input, in/out and output descriptor sections.
constexpr unsigned kSubroutineNumber = 3;
constexpr unsigned kInputBytes = 4;
constexpr unsigned kInOutBytes = 6;
constexpr unsigned kOutputBytes = 8;

// A parameter descriptor: a 16-bit data type, then the operand.
enum ParameterType : std::uint16_t {
  kBit = 1,
  kWord = 2,
  kWordAlso = 4,
  kDword = 8,
  kDwordAlso = 16,
  kReal = 32,
};
constexpr unsigned kTypeBytes = 2;
constexpr std::uint32_t kNarrowDescriptor = 6;  // type and a 4-byte operand
constexpr std::uint32_t kWideDescriptor = 8;    // type and a 6-byte operand

constexpr unsigned kBankSize = CPLCElems::kLocalsPerLevel;

struct Descriptor {
  std::uint16_t type;
  const unsigned char* operand;
  std::uint32_t bytes;
};

// The descriptor at `offset` of the CALL, which must end by `end`; false
// when its type is none of the six or it does not fit.
bool read_descriptor(const unsigned char* call, std::uint32_t offset, std::uint32_t end,
                     Descriptor& d) {
  if (end - offset < kTypeBytes) return false;
  d.type = get_be16(call + offset);
  d.operand = call + offset + kTypeBytes;
  switch (d.type) {
    case kBit:
    case kWord:
    case kWordAlso:
      d.bytes = kNarrowDescriptor;
      break;
    case kDword:
    case kDwordAlso:
    case kReal:
      d.bytes = kWideDescriptor;
      break;
    default:
      return false;
  }
  return end - offset >= d.bytes;
}

// The next free LM bit and V word of the callee's banks.
struct BankPosition {
  unsigned lm = 0;
  unsigned v = 0;
};

// A 32-bit parameter takes two V words, the high half in the lower-numbered
// one, as a 32-bit V operand reads them.
constexpr std::uint16_t high_half(std::uint32_t value) {
  return static_cast<std::uint16_t>(value >> 16);
}
constexpr std::uint16_t low_half(std::uint32_t value) { return static_cast<std::uint16_t>(value); }

}  // namespace

std::uint8_t CExecUCode::f_CI_CALL(EXC_ENV* exc) {
  CExecEnv& env = *env_;
  unsigned char* const call = exc->pc;
  env.cur_call = call;
  const std::uint8_t status = call_subroutine(exc);
  env.cur_call = nullptr;
  exc->pc = call + call_ins_len(call);
  return status;
}

std::uint8_t CExecUCode::call_subroutine(const EXC_ENV* exc) {
  CExecEnv& env = *env_;
  if (env.level + 1u >= CExecEnv::kCallLevels) return run_error::kNesting;
  unsigned char* const call = exc->pc;
  const unsigned n = call[kSubroutineNumber];
  const bool defined = n < CExecEnv::kSubroutines && entry_is(env.sbr_entry[n], op::SBR);
  if ((exc->flow & 1) == 0) {
    return defined ? stop_subroutine_pulses(env.sbr_entry[n]) : kDoneOther;
  }
  if (!defined) return run_error::kUndefinedSubroutine;

  unsigned char bits = 0;
  unsigned char words = 0;
  if (const std::uint8_t error = in_pass(&bits, &words, call)) return error;
  env.level += 1;
  pou_excuter(env.sbr_entry[n]);
  env.level -= 1;
  return out_pass(bits, words, call);
}

// Runs every PLS of the subroutine, up to its first SRET or IRET, with the
// power flow off: a pulse output started under this call stops. 1 when the
// end was reached, 0 when the walk was refused or went on too long.
std::uint8_t CExecUCode::stop_subroutine_pulses(std::uint32_t entry) {
  CExecEnv& env = *env_;
  const OpcodeEntry& pls = OpcodeTable::at(op::PLS);
  env.jump_steps = 0;
  env.scan_ptr = ucode_begin_ + entry;
  for (;;) {
    const std::uint16_t opcode = opcode_at_scan();
    if (opcode == op::SRET || opcode == op::IRET) return kDoneOther;
    if (opcode == op::PLS && pls.handler != nullptr && scan_holds(pls.length)) {
      EXC_ENV off{0, 0, env.scan_ptr};
      (this->*pls.handler)(&off);
    }
    if (!flow_search_step()) return kDone;
  }
}

// Clears the callee's banks, then copies the input and in/out parameters
// into them; `bits` and `words` receive where the in/out parameters start.
// The first failing operand, an invalid descriptor (64) or a parameter
// beyond the banks (65) ends the copy with its error.
std::uint8_t CExecUCode::in_pass(unsigned char* bits, unsigned char* words, unsigned char* call) {
  CPLCElems& elems = *elems_;
  const auto callee = static_cast<unsigned char>(env_->level + 1);
  for (unsigned i = 0; i < kBankSize; ++i) {
    elems.Set_LM(callee, i, 0);
    elems.Set_V(callee, i, 0);
  }
  const std::uint32_t inputs_end = ucode::kCallHeadBytes + get_be16(call + kInputBytes);
  const std::uint32_t end = inputs_end + get_be16(call + kInOutBytes);
  BankPosition at;
  *bits = 0;
  *words = 0;
  std::uint32_t offset = ucode::kCallHeadBytes;
  while (offset < end) {
    Descriptor d{};
    if (!read_descriptor(call, offset, end, d)) return run_error::kBadValue;
    std::uint8_t status = 0;
    if (d.type == kBit) {
      if (at.lm >= kBankSize) return run_error::kBadElement;
      unsigned char bit = 0;
      status = get_char(d.operand, &bit, 0, 1);
      elems.Set_LM(callee, at.lm++, static_cast<char>(bit));
    } else if (d.type == kWord || d.type == kWordAlso) {
      if (at.v >= kBankSize) return run_error::kBadElement;
      unsigned short word = 0;
      status = get_word(d.operand, &word, 0, 1);
      elems.Set_V(callee, at.v++, word);
    } else {
      if (at.v + 2 > kBankSize) return run_error::kBadElement;
      std::uint32_t value = 0;
      if (d.type == kReal) {
        float real = 0;
        status = get_float(d.operand, &real, 0, 1);
        value = std::bit_cast<std::uint32_t>(real);
      } else {
        unsigned int dword = 0;
        status = get_dword(d.operand, &dword, 0, 1);
        value = dword;
      }
      elems.Set_V(callee, at.v++, high_half(value));
      elems.Set_V(callee, at.v++, low_half(value));
    }
    if (status != 0) return status;
    offset += d.bytes;
    if (offset == inputs_end) {
      *bits = static_cast<unsigned char>(at.lm);
      *words = static_cast<unsigned char>(at.v);
    }
  }
  return 0;
}

// Copies the in/out and output parameters back from the callee's banks,
// from where the in/out parameters start; the first failure ends the copy
// with its error.
std::uint8_t CExecUCode::out_pass(unsigned char bits, unsigned char words, unsigned char* call) {
  const CPLCElems& elems = *elems_;
  const auto callee = static_cast<unsigned char>(env_->level + 1);
  const std::uint32_t begin = ucode::kCallHeadBytes + get_be16(call + kInputBytes);
  const std::uint32_t end =
      begin + get_be16(call + kInOutBytes) + get_be16(call + kOutputBytes);
  BankPosition at{bits, words};
  std::uint32_t offset = begin;
  while (offset < end) {
    Descriptor d{};
    if (!read_descriptor(call, offset, end, d)) return run_error::kBadValue;
    std::uint8_t status = 0;
    if (d.type == kBit) {
      if (at.lm >= kBankSize) return run_error::kBadElement;
      const auto bit = static_cast<unsigned char>(elems.Get_LM(callee, at.lm++));
      status = save_char(d.operand, &bit, 0, 1);
    } else if (d.type == kWord || d.type == kWordAlso) {
      if (at.v >= kBankSize) return run_error::kBadElement;
      unsigned short word = elems.Get_V(callee, at.v++);
      status = save_word(d.operand, &word, 0, 1);
    } else {
      if (at.v + 2 > kBankSize) return run_error::kBadElement;
      const std::uint32_t high = elems.Get_V(callee, at.v++);
      unsigned int value = high << 16 | elems.Get_V(callee, at.v++);
      if (d.type == kReal) {
        const float real = std::bit_cast<float>(value);
        status = save_float(d.operand, &real, 0, 1);
      } else {
        status = save_dword(d.operand, &value, 0, 1);
      }
    }
    if (status != 0) return status;
    offset += d.bytes;
  }
  return 0;
}
