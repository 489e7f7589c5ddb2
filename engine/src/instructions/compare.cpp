// The compare instructions: contacts that put a comparison into the power
// flow (16-bit, 32-bit and real), date and time comparisons writing one
// bit, three-way comparisons writing three bits, and the cam tables ABSD
// and DABSD writing one bit per row.
#include <array>
#include <cstdint>

#include "compare_contacts.h"
#include "cycle/civil_time.h"
#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"

namespace {

using namespace handler_status;

using compare::Contact;
using compare::Outcome;

// First opcodes of the date and time families.
constexpr std::uint16_t kOpDCMP = instruction_set::opcode::DCMP0;
constexpr std::uint16_t kOpTCMP = instruction_set::opcode::TCMP0;

// Operand places, as byte offsets from the opcode.
using namespace operand_place;
constexpr unsigned kAbsdRows = 14;
constexpr unsigned kDabsdRows = 18;

constexpr unsigned kMaxCamRows = 64;

unsigned relation_of(const EXC_ENV* exc, std::uint16_t first_opcode) {
  return static_cast<unsigned>(get_be16(exc->pc) - first_opcode);
}

// A contact that the dispatcher did not run itself. The power flow does
// not gate it; a load pushes a flow before it reads, so that a failed read
// leaves a false flow on the stack.
template <typename Width, Contact kContact>
std::uint8_t contact(const ElemAreas& areas, std::uint8_t level, EXC_ENV* exc) {
  using Family = compare::Family<Width, kContact>;
  if (kContact == Contact::kLoad) exc->flow <<= 1;
  const COperandAccess ops(areas, level);
  typename Width::Value a{};
  typename Width::Value b{};
  using Operand = typename Width::Operand;
  if (const std::uint8_t error = Width::read(ops, exc->pc + Operand::kFirst, a)) return error;
  if (const std::uint8_t error = Width::read(ops, exc->pc + Operand::kSecond, b)) return error;
  compare::put<kContact>(exc->flow,
                         compare::holds(Family::relation(exc->pc), compare::outcome(a, b)));
  return 0;
}

// A date (year, month, day) or a time (hour, minute, second) as three
// signed words, checked field by field.
using Triple = std::array<int, 3>;

bool valid_date(const Triple& d) {
  const auto [year, month, day] = d;
  return year >= 0 && month >= 1 && month <= 12 && day >= 1 &&
         day <= static_cast<int>(civil_time::days_in_month(year, static_cast<unsigned>(month)));
}

bool valid_time(const Triple& t) {
  const auto [hour, minute, second] = t;
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::uint8_t read_triple(const COperandAccess& ops, const unsigned char* op,
                         bool (*valid)(const Triple&), Triple& out) {
  std::array<unsigned short, 3> words{};
  if (const std::uint8_t error = ops.get_word(op, words.data(), 0, 3)) return error;
  for (unsigned i = 0; i < 3; ++i) out[i] = static_cast<std::int16_t>(words[i]);
  return valid(out) ? 0 : run_error::kBadValue;
}

// Field by field, the first field deciding.
Outcome outcome(const Triple& a, const Triple& b) {
  for (unsigned i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? compare::kBelow : compare::kAbove;
  }
  return compare::kSame;
}

// DCMP and TCMP with the power flow on: both operands checked before the
// bit is written.
std::uint8_t compare_triples(const COperandAccess& ops, const EXC_ENV* exc,
                             std::uint16_t first_opcode, bool (*valid)(const Triple&)) {
  Triple a{};
  Triple b{};
  if (const std::uint8_t error = read_triple(ops, exc->pc + kFirst, valid, a)) return error;
  if (const std::uint8_t error = read_triple(ops, exc->pc + kSecondWord, valid, b)) return error;
  const unsigned char bit = compare::holds(relation_of(exc, first_opcode), outcome(a, b)) ? 1 : 0;
  return ops.save_char(exc->pc + kThirdWord, &bit, 0, 1);
}

// CMP, LCMP and RCMP: three bits from the output operand on, for less,
// equal and greater. A comparison with a value that is not a number counts
// as "less".
std::uint8_t write_order(const COperandAccess& ops, const unsigned char* out, Outcome o) {
  const std::array<unsigned char, 3> bits{o == compare::kBelow || o == compare::kUnordered,
                                          o == compare::kSame, o == compare::kAbove};
  return ops.save_char(out, bits.data(), 0, 3);
}

// The rows of a cam table, as its row-count operand holds them: the low
// byte of the operand's 16-bit field, whatever its kind, up to 64; -1 when
// the field holds no row count.
int cam_rows(const unsigned char* op) {
  if (op[2] != 0 || op[3] > kMaxCamRows) return -1;
  return op[3];
}

// The output bits of a cam table: a plain Y, M or S element, with room
// for every row in its area.
std::uint8_t cam_output(const ElemAreas& areas, const unsigned char* op, unsigned rows,
                        AreaView<unsigned char>& area, std::uint16_t& first) {
  if (op[1] != 0) return run_error::kBadValue;
  switch (op[0]) {
    case kOpY:
      area = areas.y;
      break;
    case kOpM:
      area = areas.m;
      break;
    case kOpS:
      area = areas.s;
      break;
    default:
      return run_error::kBadValue;
  }
  first = get_be16(op + 2);
  return std::uint32_t{first} + rows <= area.size ? 0 : run_error::kBadElement;
}

// A row's bit: inside [low, high], or, for a row whose low end lies above
// its high end, outside the gap between them (a window across the wrap).
template <typename T>
unsigned char in_window(T value, T low, T high) {
  const bool in = low <= high ? low <= value && value <= high : value <= high || value >= low;
  return in ? 1 : 0;
}

}  // namespace

std::uint8_t CExecUCode::f_CI_LD_C(EXC_ENV* exc) {
  return contact<compare::Words, Contact::kLoad>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_AND_C(EXC_ENV* exc) {
  return contact<compare::Words, Contact::kAnd>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_OR_C(EXC_ENV* exc) {
  return contact<compare::Words, Contact::kOr>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_LDD_C(EXC_ENV* exc) {
  return contact<compare::Dwords, Contact::kLoad>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_ANDD_C(EXC_ENV* exc) {
  return contact<compare::Dwords, Contact::kAnd>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_ORD_C(EXC_ENV* exc) {
  return contact<compare::Dwords, Contact::kOr>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_LDR_C(EXC_ENV* exc) {
  return contact<compare::Reals, Contact::kLoad>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_ANDR_C(EXC_ENV* exc) {
  return contact<compare::Reals, Contact::kAnd>(areas_, env_->level, exc);
}
std::uint8_t CExecUCode::f_CI_ORR_C(EXC_ENV* exc) {
  return contact<compare::Reals, Contact::kOr>(areas_, env_->level, exc);
}

std::uint8_t CExecUCode::f_CI_DCMP(EXC_ENV* exc) {
  return compare_triples(COperandAccess(areas_, env_->level), exc, kOpDCMP, valid_date);
}

std::uint8_t CExecUCode::f_CI_TCMP(EXC_ENV* exc) {
  return compare_triples(COperandAccess(areas_, env_->level), exc, kOpTCMP, valid_time);
}

std::uint8_t CExecUCode::f_CI_CMP(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  unsigned short a = 0;
  unsigned short b = 0;
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, &a, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_word(exc->pc + kSecondWord, &b, 0, 1)) return error;
  return write_order(ops, exc->pc + kThirdWord,
                     compare::outcome(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)));
}

std::uint8_t CExecUCode::f_CI_LCMP(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  unsigned int a = 0;
  unsigned int b = 0;
  if (const std::uint8_t error = ops.get_dword(exc->pc + kFirst, &a, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_dword(exc->pc + kSecondDword, &b, 0, 1)) return error;
  return write_order(ops, exc->pc + kThirdDword,
                     compare::outcome(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
}

std::uint8_t CExecUCode::f_CI_RCMP(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  float a = 0;
  float b = 0;
  if (const std::uint8_t error = ops.get_float(exc->pc + kFirst, &a, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_float(exc->pc + kSecondDword, &b, 0, 1)) return error;
  return write_order(ops, exc->pc + kThirdDword, compare::outcome(a, b));
}

// The row count and the output are checked before any operand is read.
std::uint8_t CExecUCode::f_CI_ABSD(EXC_ENV* exc) {
  const int rows = cam_rows(exc->pc + kAbsdRows);
  if (rows < 0) return run_error::kBadValue;
  AreaView<unsigned char> area;
  std::uint16_t first = 0;
  if (const std::uint8_t error =
          cam_output(areas_, exc->pc + kThirdWord, static_cast<unsigned>(rows), area, first)) {
    return error;
  }
  const COperandAccess ops(areas_, env_->level);
  unsigned short value = 0;
  std::array<unsigned short, 2 * kMaxCamRows> table{};
  if (const std::uint8_t error = ops.get_word(exc->pc + kSecondWord, &value, 0, 1)) return error;
  const auto words = static_cast<unsigned short>(2 * rows);
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, table.data(), 0, words)) {
    return error;
  }
  for (int i = 0; i < rows; ++i) {
    area.data[first + i] =
        in_window(static_cast<std::int16_t>(value), static_cast<std::int16_t>(table[2 * i]),
                  static_cast<std::int16_t>(table[2 * i + 1]));
  }
  return kDone;
}

// As ABSD over signed 32-bit rows; a table of no rows is refused.
std::uint8_t CExecUCode::f_CI_DABSD(EXC_ENV* exc) {
  const int rows = cam_rows(exc->pc + kDabsdRows);
  if (rows <= 0) return run_error::kBadValue;
  AreaView<unsigned char> area;
  std::uint16_t first = 0;
  if (const std::uint8_t error =
          cam_output(areas_, exc->pc + kThirdDword, static_cast<unsigned>(rows), area, first)) {
    return error;
  }
  const COperandAccess ops(areas_, env_->level);
  unsigned int value = 0;
  std::array<unsigned int, 2 * kMaxCamRows> table{};
  if (const std::uint8_t error = ops.get_dword(exc->pc + kSecondDword, &value, 0, 1)) return error;
  const auto words = static_cast<unsigned short>(2 * rows);
  if (const std::uint8_t error = ops.get_dword(exc->pc + kFirst, table.data(), 0, words)) {
    return error;
  }
  for (int i = 0; i < rows; ++i) {
    area.data[first + i] =
        in_window(static_cast<std::int32_t>(value), static_cast<std::int32_t>(table[2 * i]),
                  static_cast<std::int32_t>(table[2 * i + 1]));
  }
  return kDone;
}
