// The compare instructions: contacts that put a comparison into the power
// flow (16-bit, 32-bit and real), date and time comparisons writing one
// bit, three-way comparisons writing three bits, and the cam tables ABSD
// and DABSD writing one bit per row.
#include <array>
#include <cmath>
#include <cstdint>

#include "cycle/civil_time.h"
#include "interpreter/operand_access.h"
#include "operand_places.h"

namespace {

// The relations of a six-opcode family, by the opcode's distance from the
// family's first one.
enum Relation : unsigned { kEqual, kGreater, kLess, kNotEqual, kLessEqual, kGreaterEqual };

// First opcodes of the six-opcode families.
constexpr std::uint16_t kOpLD = 0xF039;
constexpr std::uint16_t kOpAND = 0xF03F;
constexpr std::uint16_t kOpOR = 0xF045;
constexpr std::uint16_t kOpLDD = 0xF04B;
constexpr std::uint16_t kOpANDD = 0xF051;
constexpr std::uint16_t kOpORD = 0xF057;
constexpr std::uint16_t kOpLDR = 0xF05D;
constexpr std::uint16_t kOpANDR = 0xF063;
constexpr std::uint16_t kOpORR = 0xF069;
constexpr std::uint16_t kOpDCMP = 0xF0FC;
constexpr std::uint16_t kOpTCMP = 0xF102;

// Operand places, as byte offsets from the opcode.
using namespace operand_place;
constexpr unsigned kAbsdRows = 14;
constexpr unsigned kDabsdRows = 18;

// A false AND keeps the seven flows saved last and drops the deeper ones
// with the current one.
constexpr std::uint32_t kAndFalseKeeps = 0xFE;

constexpr unsigned kMaxCamRows = 64;

Relation relation_of(const EXC_ENV* env, std::uint16_t first_opcode) {
  return static_cast<Relation>(ucode_be16(env->pc) - first_opcode);
}

// Three-way order: -1 less, 0 equal, 1 greater.
template <typename T>
int order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool holds(Relation r, int ordered) {
  switch (r) {
    case kEqual:
      return ordered == 0;
    case kGreater:
      return ordered > 0;
    case kLess:
      return ordered < 0;
    case kNotEqual:
      return ordered != 0;
    case kLessEqual:
      return ordered <= 0;
    case kGreaterEqual:
      return ordered >= 0;
  }
  return false;
}

// A value that is not a number makes "=", "<" and "<=" true and the others
// false.
bool holds_real(Relation r, float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return r == kEqual || r == kLess || r == kLessEqual;
  return holds(r, order(a, b));
}

// How a contact puts its comparison into the power flow.
enum class Contact { kLoad, kAnd, kOr };

// Reads both operands and evaluates the opcode's relation. The power flow
// does not gate a contact; a load pushes a flow before it reads, so that a
// failed read leaves a false flow on the stack.
struct Words {
  static std::uint8_t compare(const COperandAccess& ops, const unsigned char* pc, Relation r,
                              bool& result) {
    unsigned short a = 0;
    unsigned short b = 0;
    if (const std::uint8_t error = ops.get_word(pc + kFirst, &a, 0, 1)) return error;
    if (const std::uint8_t error = ops.get_word(pc + kSecondWord, &b, 0, 1)) return error;
    result = holds(r, order(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)));
    return 0;
  }
};

struct Dwords {
  static std::uint8_t compare(const COperandAccess& ops, const unsigned char* pc, Relation r,
                              bool& result) {
    unsigned int a = 0;
    unsigned int b = 0;
    if (const std::uint8_t error = ops.get_dword(pc + kFirst, &a, 0, 1)) return error;
    if (const std::uint8_t error = ops.get_dword(pc + kSecondDword, &b, 0, 1)) return error;
    result = holds(r, order(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
    return 0;
  }
};

struct Reals {
  static std::uint8_t compare(const COperandAccess& ops, const unsigned char* pc, Relation r,
                              bool& result) {
    float a = 0;
    float b = 0;
    if (const std::uint8_t error = ops.get_float(pc + kFirst, &a, 0, 1)) return error;
    if (const std::uint8_t error = ops.get_float(pc + kSecondDword, &b, 0, 1)) return error;
    result = holds_real(r, a, b);
    return 0;
  }
};

template <typename Width, Contact kContact>
std::uint8_t contact(const ElemAreas& areas, std::uint8_t level, EXC_ENV* env,
                     std::uint16_t first_opcode) {
  if (kContact == Contact::kLoad) env->flow <<= 1;
  bool result = false;
  const COperandAccess ops(areas, level);
  if (const std::uint8_t error =
          Width::compare(ops, env->pc, relation_of(env, first_opcode), result)) {
    return error;
  }
  switch (kContact) {
    case Contact::kLoad:
    case Contact::kOr:
      if (result) env->flow |= 1;
      break;
    case Contact::kAnd:
      if (!result) env->flow &= kAndFalseKeeps;
      break;
  }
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
int order(const Triple& a, const Triple& b) {
  for (unsigned i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// DCMP and TCMP with the power flow on: both operands checked before the
// bit is written.
std::uint8_t compare_triples(const COperandAccess& ops, const EXC_ENV* env,
                             std::uint16_t first_opcode, bool (*valid)(const Triple&)) {
  Triple a{};
  Triple b{};
  if (const std::uint8_t error = read_triple(ops, env->pc + kFirst, valid, a)) return error;
  if (const std::uint8_t error = read_triple(ops, env->pc + kSecondWord, valid, b)) return error;
  const unsigned char bit = holds(relation_of(env, first_opcode), order(a, b)) ? 1 : 0;
  return ops.save_char(env->pc + kThirdWord, &bit, 0, 1);
}

// CMP, LCMP and RCMP: three bits from the output operand on, for less,
// equal and greater.
std::uint8_t write_order(const COperandAccess& ops, const unsigned char* out, int ordered) {
  const std::array<unsigned char, 3> bits{ordered<0, ordered == 0, ordered> 0};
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
  first = ucode_be16(op + 2);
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

std::uint8_t CExecUCode::f_CI_LD_C(EXC_ENV* env) {
  return contact<Words, Contact::kLoad>(areas_, env_->level, env, kOpLD);
}
std::uint8_t CExecUCode::f_CI_AND_C(EXC_ENV* env) {
  return contact<Words, Contact::kAnd>(areas_, env_->level, env, kOpAND);
}
std::uint8_t CExecUCode::f_CI_OR_C(EXC_ENV* env) {
  return contact<Words, Contact::kOr>(areas_, env_->level, env, kOpOR);
}
std::uint8_t CExecUCode::f_CI_LDD_C(EXC_ENV* env) {
  return contact<Dwords, Contact::kLoad>(areas_, env_->level, env, kOpLDD);
}
std::uint8_t CExecUCode::f_CI_ANDD_C(EXC_ENV* env) {
  return contact<Dwords, Contact::kAnd>(areas_, env_->level, env, kOpANDD);
}
std::uint8_t CExecUCode::f_CI_ORD_C(EXC_ENV* env) {
  return contact<Dwords, Contact::kOr>(areas_, env_->level, env, kOpORD);
}
std::uint8_t CExecUCode::f_CI_LDR_C(EXC_ENV* env) {
  return contact<Reals, Contact::kLoad>(areas_, env_->level, env, kOpLDR);
}
std::uint8_t CExecUCode::f_CI_ANDR_C(EXC_ENV* env) {
  return contact<Reals, Contact::kAnd>(areas_, env_->level, env, kOpANDR);
}
std::uint8_t CExecUCode::f_CI_ORR_C(EXC_ENV* env) {
  return contact<Reals, Contact::kOr>(areas_, env_->level, env, kOpORR);
}

std::uint8_t CExecUCode::f_CI_DCMP(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  return compare_triples(COperandAccess(areas_, env_->level), env, kOpDCMP, valid_date);
}

std::uint8_t CExecUCode::f_CI_TCMP(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  return compare_triples(COperandAccess(areas_, env_->level), env, kOpTCMP, valid_time);
}

std::uint8_t CExecUCode::f_CI_CMP(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  const COperandAccess ops(areas_, env_->level);
  unsigned short a = 0;
  unsigned short b = 0;
  if (const std::uint8_t error = ops.get_word(env->pc + kFirst, &a, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_word(env->pc + kSecondWord, &b, 0, 1)) return error;
  return write_order(ops, env->pc + kThirdWord,
                     order(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)));
}

std::uint8_t CExecUCode::f_CI_LCMP(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  const COperandAccess ops(areas_, env_->level);
  unsigned int a = 0;
  unsigned int b = 0;
  if (const std::uint8_t error = ops.get_dword(env->pc + kFirst, &a, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_dword(env->pc + kSecondDword, &b, 0, 1)) return error;
  return write_order(ops, env->pc + kThirdDword,
                     order(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
}

// A comparison with a value that is not a number counts as "less".
std::uint8_t CExecUCode::f_CI_RCMP(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  const COperandAccess ops(areas_, env_->level);
  float a = 0;
  float b = 0;
  if (const std::uint8_t error = ops.get_float(env->pc + kFirst, &a, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_float(env->pc + kSecondDword, &b, 0, 1)) return error;
  const int ordered = std::isnan(a) || std::isnan(b) ? -1 : order(a, b);
  return write_order(ops, env->pc + kThirdDword, ordered);
}

// The row count and the output are checked before any operand is read.
std::uint8_t CExecUCode::f_CI_ABSD(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  const int rows = cam_rows(env->pc + kAbsdRows);
  if (rows < 0) return run_error::kBadValue;
  AreaView<unsigned char> area;
  std::uint16_t first = 0;
  if (const std::uint8_t error =
          cam_output(areas_, env->pc + kThirdWord, static_cast<unsigned>(rows), area, first)) {
    return error;
  }
  const COperandAccess ops(areas_, env_->level);
  unsigned short value = 0;
  std::array<unsigned short, 2 * kMaxCamRows> table{};
  if (const std::uint8_t error = ops.get_word(env->pc + kSecondWord, &value, 0, 1)) return error;
  const auto words = static_cast<unsigned short>(2 * rows);
  if (const std::uint8_t error = ops.get_word(env->pc + kFirst, table.data(), 0, words)) {
    return error;
  }
  for (int i = 0; i < rows; ++i) {
    area.data[first + i] =
        in_window(static_cast<std::int16_t>(value), static_cast<std::int16_t>(table[2 * i]),
                  static_cast<std::int16_t>(table[2 * i + 1]));
  }
  return 0;
}

// As ABSD over signed 32-bit rows; a table of no rows is refused.
std::uint8_t CExecUCode::f_CI_DABSD(EXC_ENV* env) {
  if (!flow_on(env)) return 0;
  const int rows = cam_rows(env->pc + kDabsdRows);
  if (rows <= 0) return run_error::kBadValue;
  AreaView<unsigned char> area;
  std::uint16_t first = 0;
  if (const std::uint8_t error =
          cam_output(areas_, env->pc + kThirdDword, static_cast<unsigned>(rows), area, first)) {
    return error;
  }
  const COperandAccess ops(areas_, env_->level);
  unsigned int value = 0;
  std::array<unsigned int, 2 * kMaxCamRows> table{};
  if (const std::uint8_t error = ops.get_dword(env->pc + kSecondDword, &value, 0, 1)) return error;
  const auto words = static_cast<unsigned short>(2 * rows);
  if (const std::uint8_t error = ops.get_dword(env->pc + kFirst, table.data(), 0, words)) {
    return error;
  }
  for (int i = 0; i < rows; ++i) {
    area.data[first + i] =
        in_window(static_cast<std::int32_t>(value), static_cast<std::int32_t>(table[2 * i]),
                  static_cast<std::int32_t>(table[2 * i + 1]));
  }
  return 0;
}
