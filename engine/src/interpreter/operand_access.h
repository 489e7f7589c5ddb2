#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "interpreter/ucode_stream.h"
#include "tarvex/elem_areas.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/handler_context.h"

// Operand kinds, the first byte of every operand record of an extended
// instruction, as the programming tool's instruction descriptions number
// them.
enum OperandKind : std::uint8_t {
  kOpK = 0,  // constant; the sub byte gives its width
  kOpX = 1,
  kOpY = 2,
  kOpC = 3,
  kOpT = 4,
  kOpSM = 5,
  kOpM = 6,
  kOpS = 7,
  kOpLM = 8,
  kOpKnX = 12,  // bit groups: the sub byte is the group size in nibbles
  kOpKnY = 13,
  kOpKnM = 14,
  kOpKnS = 15,
  kOpKnLM = 16,
  kOpD = 17,
  kOpZ = 18,
  kOpSD = 19,
  kOpCV = 20,
  kOpTV = 21,
  kOpV = 22,
  kOpKnSM = 23,
  kOpDZ = 50,  // indexed kinds: the sub byte names the Z register
  kOpCVZ = 51,
  kOpTVZ = 52,
  kOpXZ = 53,
  kOpYZ = 54,
  kOpMZ = 55,
  kOpSZ = 56,
  kOpLMZ = 57,
  kOpTZ = 58,
  kOpCZ = 59,
  kOpVZ = 60,
  kOpKnXZ = 70,  // indexed bit groups: sub byte = nibbles x 16 + Z register
  kOpKnYZ = 80,
  kOpKnMZ = 90,
  kOpKnSZ = 100,
  kOpKnLMZ = 110,
};

// The operand sub byte of a constant: its width.
enum ConstantWidth : std::uint8_t {
  kConst16 = 0,
  kConst16Signed = 1,
  kConst32 = 2,
  kConst32Signed = 3,
  kConstReal = 4,
};

// The data registers as the instructions that the dispatcher runs itself
// see them. An operand record that names a data register (for a real, a
// pair of them) inside the area gives its address; for any other record
// the caller takes the general way through COperandAccess, which gives the
// same value or run error. Made once for a program unit, it keeps
// the area in locals, where a view read through ElemAreas would be read
// again after every element store.
class DataRegisters {
 public:
  // A record numbers no register beyond the 65536th.
  explicit DataRegisters(const ElemAreas& areas)
      : d_{areas.d.data, std::min(areas.d.size, std::uint32_t{0x10000})} {}

  // Whether `op` names a data register in the area (for a real, a pair),
  // and where it is. The register is the common case, so the tests are
  // written for it to fall through.
  bool word(const unsigned char* op, unsigned short*& at) const {
    const std::uint32_t n = register_number(op);
    if (!__builtin_expect(d_.holds(n), 1)) return false;
    at = d_.data + n;
    return true;
  }
  bool pair(const unsigned char* op, unsigned short*& at) const {
    const std::uint32_t n = register_number(op);
    // In 64 bits, so that no record's number wraps to a pair that fits.
    if (!__builtin_expect(std::uint64_t{n} + 1 < d_.size, 1)) return false;
    at = d_.data + n;
    return true;
  }
  const AreaView<unsigned short>& area() const { return d_; }

  // A real in a pair: the high half in the lower-numbered register.
  static float real_at(const unsigned short* pair) {
    return std::bit_cast<float>(std::uint32_t{pair[0]} << 16 | pair[1]);
  }
  static void set_real(unsigned short* pair, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    pair[0] = static_cast<unsigned short>(bits >> 16);
    pair[1] = static_cast<unsigned short>(bits);
  }

 private:
  // The record's first four bytes (kind, sub byte, element number high
  // byte first) as one number, less that of D0 with sub byte 0: the
  // register's number for such a record, and 65536 or more for every
  // other one, which then fails the area's range test with it. The
  // general way serves a D record with another sub byte alike.
  static constexpr std::uint32_t kFirstRegisterRecord = std::uint32_t{kOpD} << 24;
  static std::uint32_t register_number(const unsigned char* op) {
    return get_be32(op) - kFirstRegisterRecord;
  }

  const AreaView<unsigned short> d_;
};

// Reads and writes the values an operand record names: constants, single
// elements, runs of elements, bit groups, Z-indexed elements, 32-bit values
// and reals. Each operation transfers `count` consecutive values starting at
// value `start` of the operand and answers 0, or the run error of the first
// value it could not transfer (63 kind not allowed, 64 group size, 65
// element out of range); values before that one have been transferred.
// Every element number is checked against its area, so no operand reaches
// memory outside the element memory.
class COperandAccess {
 public:
  // `level` is the call level of the running program unit, which selects
  // the LM and V banks.
  COperandAccess(const ElemAreas& areas, std::uint8_t level)
      : areas_(areas), registers_(areas), level_(level) {}

  std::uint8_t get_char(const unsigned char* op, unsigned char* dst, unsigned short start,
                        unsigned short count) const;
  std::uint8_t save_char(const unsigned char* op, const unsigned char* src, unsigned short start,
                         unsigned short count) const;
  std::uint8_t get_word(const unsigned char* op, unsigned short* dst, unsigned short start,
                        unsigned short count) const;
  // A bit group consumes the caller's words: each is shifted right by the
  // bits written.
  std::uint8_t save_word(const unsigned char* op, unsigned short* src, unsigned short start,
                         unsigned short count) const;
  std::uint8_t get_dword(const unsigned char* op, unsigned int* dst, unsigned short start,
                         unsigned short count) const;
  std::uint8_t save_dword(const unsigned char* op, unsigned int* src, unsigned short start,
                          unsigned short count) const;
  std::uint8_t get_float(const unsigned char* op, float* dst, unsigned short start,
                         unsigned short count) const;
  std::uint8_t save_float(const unsigned char* op, const float* src, unsigned short start,
                          unsigned short count) const;

  // One value of the operand itself (start 0, count 1), as most
  // instructions transfer it: the value stays in a register unless the
  // operand is of a kind served out of line.
  std::uint8_t get_word(const unsigned char* op, unsigned short& value) const;
  std::uint8_t save_word(const unsigned char* op, unsigned short value) const;
  std::uint8_t get_float(const unsigned char* op, float& value) const;
  std::uint8_t save_float(const unsigned char* op, float value) const;

 private:
  // Which bit-group sizes an operation accepts: plain kinds name the size
  // in the sub byte, indexed kinds in its high nibble.
  struct GroupSizes {
    unsigned plain_min, plain_max;
    unsigned indexed_min, indexed_max;
  };
  static constexpr GroupSizes kWordGroups{1, 4, 1, 4};
  static constexpr GroupSizes kDwordReadGroups{5, 8, 1, 8};
  static constexpr GroupSizes kDwordWriteGroups{5, 8, 5, 8};

  // A bit group resolved to its area, first element and size.
  struct Group {
    AreaView<unsigned char> area;
    std::uint16_t base;
    unsigned bits;
  };

  static std::uint16_t number(const unsigned char* op) { return get_be16(op + 2); }
  static bool is_group(std::uint8_t kind);

  // The element number of an indexed operand: its number plus the signed
  // value of the Z register its sub byte names.
  std::uint8_t indexed(const unsigned char* op, std::uint8_t z, std::uint16_t& base) const {
    if (!areas_.z.holds(z)) return run_error::kBadElement;
    base = static_cast<std::uint16_t>(number(op) + static_cast<std::int16_t>(areas_.z.data[z]));
    return 0;
  }
  // The LM and V banks of the running program's call level; empty above
  // the eight levels, so that every access to them fails.
  AreaView<unsigned char> lm_bank() const;
  AreaView<unsigned short> v_bank() const;
  // The timer values that an indexed operand may reach: no further than the
  // T contacts go.
  AreaView<unsigned short> tv_indexed() const;

  std::uint8_t bit_run(const unsigned char* op, bool write, AreaView<unsigned char>& area,
                       std::uint16_t& base) const;
  std::uint8_t word_run(const unsigned char* op, AreaView<unsigned short>& area,
                        std::uint16_t& base) const;
  std::uint8_t pair_run(const unsigned char* op, bool real, AreaView<unsigned short>& area,
                        std::uint16_t& base) const;
  std::uint8_t group(const unsigned char* op, bool write, GroupSizes sizes, Group& g) const;

  template <typename T>
  static std::uint8_t read_group(const Group& g, T* dst, unsigned short start,
                                 unsigned short count);
  template <typename T>
  static std::uint8_t write_group(const Group& g, T* src, unsigned short start,
                                  unsigned short count);
  static std::uint8_t read_pairs(AreaView<unsigned short> area, std::uint16_t base,
                                 unsigned int* dst, unsigned short start, unsigned short count);
  static std::uint8_t write_pairs(AreaView<unsigned short> area, std::uint16_t base,
                                  const unsigned int* src, unsigned short start,
                                  unsigned short count);
  std::uint8_t read_counters32(std::uint16_t base, unsigned int* dst, unsigned short start,
                               unsigned short count) const;
  std::uint8_t write_counters32(std::uint16_t base, const unsigned int* src, unsigned short start,
                                unsigned short count) const;
  // The kinds the inline word access leaves to these. They are static, so
  // that the inline part never needs the object in memory.
  static std::uint8_t get_word_slow(const ElemAreas& areas, std::uint8_t level,
                                    const unsigned char* op, unsigned short* dst,
                                    unsigned short start, unsigned short count);
  static std::uint8_t save_word_slow(const ElemAreas& areas, std::uint8_t level,
                                     const unsigned char* op, unsigned short* src,
                                     unsigned short start, unsigned short count);
  std::uint8_t get_other_word(const unsigned char* op, unsigned short* dst, unsigned short start,
                              unsigned short count) const;
  std::uint8_t save_other_word(const unsigned char* op, unsigned short* src, unsigned short start,
                               unsigned short count) const;
  // The same for reals: the inline part serves data registers and
  // constants.
  static std::uint8_t get_float_slow(const ElemAreas& areas, std::uint8_t level,
                                     const unsigned char* op, float* dst, unsigned short start,
                                     unsigned short count);
  static std::uint8_t save_float_slow(const ElemAreas& areas, std::uint8_t level,
                                      const unsigned char* op, const float* src,
                                      unsigned short start, unsigned short count);
  std::uint8_t get_other_float(const unsigned char* op, float* dst, unsigned short start,
                               unsigned short count) const;
  std::uint8_t save_other_float(const unsigned char* op, const float* src, unsigned short start,
                                unsigned short count) const;

  // The single values of every other kind, out of line; the value is
  // passed in a register.
  static std::uint8_t save_word_slow(const ElemAreas& areas, std::uint8_t level,
                                     const unsigned char* op, unsigned short value);
  static std::uint8_t save_float_slow(const ElemAreas& areas, std::uint8_t level,
                                      const unsigned char* op, float value);

  const ElemAreas& areas_;
  const DataRegisters registers_;
  std::uint8_t level_;
};

// Word access is what most instructions do, so data registers and
// constants are served here; every other kind goes the longer way.
[[gnu::always_inline]] inline std::uint8_t COperandAccess::get_word(const unsigned char* op,
                                                                    unsigned short* dst,
                                                                    unsigned short start,
                                                                    unsigned short count) const {
  if (count == 0) return 0;
  if (op[0] == kOpD) {
    const AreaView<unsigned short>& d = registers_.area();
    const std::uint16_t base = number(op);
    for (unsigned i = 0; i < count; ++i) {
      const std::uint16_t n = static_cast<std::uint16_t>(base + start + i);
      if (!d.holds(n)) return run_error::kBadElement;
      dst[i] = d.data[n];
    }
    return 0;
  }
  if (op[0] == kOpK) {
    if (op[1] > kConst16Signed) return run_error::kBadKind;
    dst[0] = number(op);
    return 0;
  }
  return get_word_slow(areas_, level_, op, dst, start, count);
}

[[gnu::always_inline]] inline std::uint8_t COperandAccess::save_word(const unsigned char* op,
                                                                     unsigned short* src,
                                                                     unsigned short start,
                                                                     unsigned short count) const {
  if (count == 0) return 0;
  if (op[0] == kOpD) {
    const AreaView<unsigned short>& d = registers_.area();
    const std::uint16_t base = number(op);
    for (unsigned i = 0; i < count; ++i) {
      const std::uint16_t n = static_cast<std::uint16_t>(base + start + i);
      if (!d.holds(n)) return run_error::kBadElement;
      d.data[n] = src[i];
    }
    return 0;
  }
  return save_word_slow(areas_, level_, op, src, start, count);
}

// A real in data registers: two words, the high half in the lower-numbered
// one. Real arithmetic reads and writes little else.
[[gnu::always_inline]] inline std::uint8_t COperandAccess::get_float(const unsigned char* op,
                                                                     float* dst,
                                                                     unsigned short start,
                                                                     unsigned short count) const {
  if (count == 0) return 0;
  if (op[0] == kOpD) {
    const AreaView<unsigned short>& d = registers_.area();
    const std::uint16_t base = number(op);
    for (unsigned i = 0; i < count; ++i) {
      const auto w = static_cast<std::uint16_t>(base + (std::uint32_t{start} + i) * 2);
      if (!d.holds(std::uint32_t{w} + 1)) return run_error::kBadElement;
      dst[i] = DataRegisters::real_at(d.data + w);
    }
    return 0;
  }
  if (op[0] == kOpK && op[1] == kConstReal) {
    dst[0] = std::bit_cast<float>(get_be32(op + 2));
    return 0;
  }
  return get_float_slow(areas_, level_, op, dst, start, count);
}

[[gnu::always_inline]] inline std::uint8_t COperandAccess::save_float(const unsigned char* op,
                                                                      const float* src,
                                                                      unsigned short start,
                                                                      unsigned short count) const {
  if (count == 0) return 0;
  if (op[0] == kOpD) {
    const AreaView<unsigned short>& d = registers_.area();
    const std::uint16_t base = number(op);
    for (unsigned i = 0; i < count; ++i) {
      const auto w = static_cast<std::uint16_t>(base + (std::uint32_t{start} + i) * 2);
      if (!d.holds(std::uint32_t{w} + 1)) return run_error::kBadElement;
      DataRegisters::set_real(d.data + w, src[i]);
    }
    return 0;
  }
  return save_float_slow(areas_, level_, op, src, start, count);
}

// The single values: a data register in range is served first; every other
// kind, and a register out of range, takes the general path, which gives
// the same value or run error.
[[gnu::always_inline]] inline std::uint8_t COperandAccess::get_word(const unsigned char* op,
                                                                    unsigned short& value) const {
  if (unsigned short* p; registers_.word(op, p)) {
    value = *p;
    return 0;
  }
  unsigned short slow = 0;
  const std::uint8_t error = get_word(op, &slow, 0, 1);
  value = slow;
  return error;
}

[[gnu::always_inline]] inline std::uint8_t COperandAccess::save_word(const unsigned char* op,
                                                                     unsigned short value) const {
  if (unsigned short* p; registers_.word(op, p)) {
    *p = value;
    return 0;
  }
  return save_word_slow(areas_, level_, op, value);
}

[[gnu::always_inline]] inline std::uint8_t COperandAccess::get_float(const unsigned char* op,
                                                                     float& value) const {
  if (unsigned short* p; registers_.pair(op, p)) {
    value = DataRegisters::real_at(p);
    return 0;
  }
  float slow = 0;
  const std::uint8_t error = get_float(op, &slow, 0, 1);
  value = slow;
  return error;
}

[[gnu::always_inline]] inline std::uint8_t COperandAccess::save_float(const unsigned char* op,
                                                                      float value) const {
  if (unsigned short* p; registers_.pair(op, p)) {
    DataRegisters::set_real(p, value);
    return 0;
  }
  return save_float_slow(areas_, level_, op, value);
}

// The engine's handlers reach their operands through these, at the call
// level of the program unit that is running.
inline std::uint8_t CExecUCode::get_char(const unsigned char* op, unsigned char* dst,
                                         unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).get_char(op, dst, start, count);
}
inline std::uint8_t CExecUCode::save_char(const unsigned char* op, const unsigned char* src,
                                          unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).save_char(op, src, start, count);
}
inline std::uint8_t CExecUCode::get_word(const unsigned char* op, unsigned short* dst,
                                         unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).get_word(op, dst, start, count);
}
inline std::uint8_t CExecUCode::save_word(const unsigned char* op, unsigned short* src,
                                          unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).save_word(op, src, start, count);
}
inline std::uint8_t CExecUCode::get_dword(const unsigned char* op, unsigned int* dst,
                                          unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).get_dword(op, dst, start, count);
}
inline std::uint8_t CExecUCode::save_dword(const unsigned char* op, unsigned int* src,
                                           unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).save_dword(op, src, start, count);
}
inline std::uint8_t CExecUCode::get_float(const unsigned char* op, float* dst, unsigned short start,
                                          unsigned short count) const {
  return COperandAccess(areas_, env_->level).get_float(op, dst, start, count);
}
inline std::uint8_t CExecUCode::save_float(const unsigned char* op, const float* src,
                                           unsigned short start, unsigned short count) const {
  return COperandAccess(areas_, env_->level).save_float(op, src, start, count);
}
