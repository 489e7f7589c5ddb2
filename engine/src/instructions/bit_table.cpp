// The bit instructions: tests of one bit of a word that push or combine
// the power flow, writes of one bit of a word, counting, decoding and
// encoding bits, zone reset and set of bit elements (timers and counters
// reset whole), and the alternating bit. A bit number outside 0 to 15 is
// run error 64.
#include <bit>
#include <cstdint>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"

namespace {

using namespace handler_status;

// Operand places, as byte offsets from the opcode.
using namespace operand_place;

constexpr unsigned kBitsLength = instruction_set::length::BITS;
constexpr unsigned kDbitsLength = instruction_set::length::DBITS;
constexpr unsigned kHighestBit = 15;

// A bit test that clears the power flow also drops the flows saved above
// bit 7, as the AND comparisons do.
constexpr std::uint32_t kClearedFlowKeeps = 0xFE;

// The word at +2 and the bit number at +6; 64 for a bit number outside the
// word.
std::uint8_t word_and_bit(const COperandAccess& ops, const unsigned char* pc, unsigned short& word,
                          unsigned& bit) {
  if (const std::uint8_t error = ops.get_word(pc + kFirst, &word, 0, 1)) return error;
  unsigned short n = 0;
  if (const std::uint8_t error = ops.get_word(pc + kSecondWord, &n, 0, 1)) return error;
  if (n > kHighestBit) return run_error::kBadValue;
  bit = n;
  return 0;
}

// The bit tests; they run whatever the flow.
enum class BitTest { kLoad, kLoadInverse, kAnd, kAndInverse, kOr, kOrInverse };

std::uint8_t test_bit(const COperandAccess& ops, EXC_ENV* exc, BitTest how) {
  unsigned short word = 0;
  unsigned bit = 0;
  if (const std::uint8_t error = word_and_bit(ops, exc->pc, word, bit)) return error;
  const bool on = ((word >> bit) & 1) != 0;
  std::uint32_t& flow = exc->flow;
  switch (how) {
    case BitTest::kLoad:
      flow = (flow << 1) | (on ? 1u : 0u);
      break;
    case BitTest::kLoadInverse:
      flow = (flow << 1) | (on ? 0u : 1u);
      break;
    case BitTest::kAnd:
      if (!on) flow &= kClearedFlowKeeps;
      break;
    case BitTest::kAndInverse:
      if (on) flow &= kClearedFlowKeeps;
      break;
    case BitTest::kOr:
      if (on) flow |= 1;
      break;
    case BitTest::kOrInverse:
      if (!on) flow |= 1;
      break;
  }
  return 0;
}

// Sets bit n of the word at +2 to `on` and writes the word back through the
// same operand.
std::uint8_t write_bit(const COperandAccess& ops, const unsigned char* pc, bool on) {
  unsigned short word = 0;
  unsigned bit = 0;
  if (const std::uint8_t error = word_and_bit(ops, pc, word, bit)) return error;
  const auto mask = static_cast<unsigned short>(1u << bit);
  word = static_cast<unsigned short>(on ? word | mask : word & ~mask);
  return ops.save_word(pc + kFirst, &word, 0, 1);
}

// A single-word result whose destination lies beyond its area is simply
// not written.
std::uint8_t write_result(const COperandAccess& ops, const unsigned char* op,
                          unsigned short value) {
  const std::uint8_t error = ops.save_word(op, &value, 0, 1);
  return error == run_error::kBadElement ? 0 : error;
}

// The count of ZRST and ZSET: any 16-bit value.
std::uint8_t zone_count(const COperandAccess& ops, const unsigned char* pc, std::uint16_t& count) {
  return ops.get_word(pc + kSecondWord, &count, 0, 1);
}

// Writes `value` to `count` bit elements from the operand's first one,
// passing over those beyond the area; a kind that holds no bits is refused
// at once.
std::uint8_t fill_bits(const COperandAccess& ops, const unsigned char* first, std::uint16_t count,
                       unsigned char value) {
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t error = ops.save_char(first, &value, static_cast<unsigned short>(i), 1);
    if (error != 0 && error != run_error::kBadElement) return error;
  }
  return 0;
}

// ZRST of timers or counters: `reset` for each of `count` numbers from the
// operand's own (plus its Z register for the indexed kind), until one lies
// beyond the area, which is run error 65.
template <typename Reset>
std::uint8_t reset_range(const ElemAreas& areas, const unsigned char* first, std::uint16_t count,
                         std::uint32_t area_size, Reset reset) {
  std::uint16_t base = get_be16(first + 2);
  if (first[0] == kOpTZ || first[0] == kOpCZ) {
    const std::uint8_t z = first[1];
    if (!areas.z.holds(z)) return run_error::kBadElement;
    base = static_cast<std::uint16_t>(base + static_cast<std::int16_t>(areas.z.data[z]));
  }
  for (unsigned i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint16_t>(base + i);
    if (n >= area_size) return run_error::kBadElement;
    reset(n & 0xFFu);
  }
  return 0;
}

}  // namespace

std::uint8_t CExecUCode::f_CI_BLD(EXC_ENV* exc) {
  return test_bit(COperandAccess(areas_, env_->level), exc, BitTest::kLoad);
}
std::uint8_t CExecUCode::f_CI_BLDI(EXC_ENV* exc) {
  return test_bit(COperandAccess(areas_, env_->level), exc, BitTest::kLoadInverse);
}
std::uint8_t CExecUCode::f_CI_BAND(EXC_ENV* exc) {
  return test_bit(COperandAccess(areas_, env_->level), exc, BitTest::kAnd);
}
std::uint8_t CExecUCode::f_CI_BANDI(EXC_ENV* exc) {
  return test_bit(COperandAccess(areas_, env_->level), exc, BitTest::kAndInverse);
}
std::uint8_t CExecUCode::f_CI_BOR(EXC_ENV* exc) {
  return test_bit(COperandAccess(areas_, env_->level), exc, BitTest::kOr);
}
std::uint8_t CExecUCode::f_CI_BORI(EXC_ENV* exc) {
  return test_bit(COperandAccess(areas_, env_->level), exc, BitTest::kOrInverse);
}

std::uint8_t CExecUCode::f_CI_BSET(EXC_ENV* exc) {
  return write_bit(COperandAccess(areas_, env_->level), exc->pc, true);
}
std::uint8_t CExecUCode::f_CI_BRST(EXC_ENV* exc) {
  return write_bit(COperandAccess(areas_, env_->level), exc->pc, false);
}
// Runs with the flow off too, and when a jump passes over it, so that the
// bit follows the flow.
std::uint8_t CExecUCode::f_CI_BOUT(EXC_ENV* exc) {
  return write_bit(COperandAccess(areas_, env_->level), exc->pc, flow_on(exc));
}

// BITS and DBITS step over themselves in every case, the flow off and a
// failing read included.
std::uint8_t CExecUCode::f_CI_BITS(EXC_ENV* exc) {
  const unsigned char* const pc = exc->pc;
  exc->pc += kBitsLength;
  if (!flow_on(exc)) return kDone;
  const COperandAccess ops(areas_, env_->level);
  unsigned short s = 0;
  if (const std::uint8_t error = ops.get_word(pc + kFirst, &s, 0, 1)) return error;
  return write_result(ops, pc + kSecondWord, static_cast<unsigned short>(std::popcount(s)));
}

std::uint8_t CExecUCode::f_CI_DBITS(EXC_ENV* exc) {
  const unsigned char* const pc = exc->pc;
  exc->pc += kDbitsLength;
  if (!flow_on(exc)) return kDone;
  const COperandAccess ops(areas_, env_->level);
  unsigned int s = 0;
  if (const std::uint8_t error = ops.get_dword(pc + kFirst, &s, 0, 1)) return error;
  return write_result(ops, pc + kSecondDword, static_cast<unsigned short>(std::popcount(s)));
}

std::uint8_t CExecUCode::f_CI_DECO(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  unsigned short s = 0;
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, &s, 0, 1)) return error;
  if (s > kHighestBit) return run_error::kBadValue;
  return write_result(ops, exc->pc + kSecondWord, static_cast<unsigned short>(1u << s));
}

// The number of the lowest set bit; a source without one writes nothing.
std::uint8_t CExecUCode::f_CI_ENCO(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  unsigned short s = 0;
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, &s, 0, 1)) return error;
  if (s == 0) return kDone;
  return write_result(ops, exc->pc + kSecondWord, static_cast<unsigned short>(std::countr_zero(s)));
}

// Clears the bit elements; timers and counters in the range are reset
// whole, a timer also stopped, through the same resets as their own
// instructions use.
std::uint8_t CExecUCode::f_CI_ZRST(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const first = exc->pc + kFirst;
  std::uint16_t count = 0;
  if (const std::uint8_t error = zone_count(ops, exc->pc, count)) return error;
  if (const std::uint8_t error = fill_bits(ops, first, count, 0)) return error;
  switch (first[0]) {
    case kOpC:
    case kOpCZ:
      return reset_range(areas_, first, count, areas_.c.size,
                         [this](unsigned n) { rst_counter(n); });
    case kOpT:
    case kOpTZ:
      return reset_range(areas_, first, count, areas_.t.size, [this](unsigned n) { rst_timer(n); });
    default:
      return kDone;
  }
}

// Sets the bit elements only: no timer or counter value changes.
std::uint8_t CExecUCode::f_CI_ZSET(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  std::uint16_t count = 0;
  if (const std::uint8_t error = zone_count(ops, exc->pc, count)) return error;
  return fill_bits(ops, exc->pc + kFirst, count, 1);
}

// No edge is looked for: with the flow held on the bit changes in every
// execution.
std::uint8_t CExecUCode::f_CI_ALT(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  unsigned char bit = 0;
  if (const std::uint8_t error = ops.get_char(exc->pc + kFirst, &bit, 0, 1)) return error;
  bit ^= 1;
  return ops.save_char(exc->pc + kFirst, &bit, 0, 1);
}
