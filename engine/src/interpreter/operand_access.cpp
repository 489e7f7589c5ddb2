/*
 * Turns the element vectors of CPLCElems into views and resolves instruction operands against
 * them, so that bits, bit groups, words, 32-bit pairs, 32-bit counters and reals can be read or
 * written by number. ElemAreas::of builds the views, and COperandAccess combines them with a call
 * level that picks the LM and V bank of that level. Each access goes the same way: the kind byte
 * op[0] chooses an area, number(op) gives the base, and the Z kinds shift it with indexed(). A
 * loop then checks each element with holds() before it touches it. A failure returns kBadKind or
 * kBadElement, or kBadValue for a group size outside its range, and elements handled before an
 * out-of-range one keep what was written.
 */
#include "interpreter/operand_access.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "tarvex/plc_elems.h"

namespace {

using run_error::kBadElement;
using run_error::kBadKind;
using run_error::kBadValue;

// The view points into the vector's current storage, so it stays valid only while that vector is
// not resized.
template <typename T>
AreaView<T> view_of(std::vector<T>& area) {
  return {area.data(), static_cast<std::uint32_t>(area.size())};
}

// The part of an area from element `first` on, as a basic code's nibble
// addresses it; empty when the area ends before it.
AreaView<unsigned char> from(AreaView<unsigned char> area, std::uint32_t first) {
  // Example: with 1024 M elements, first = 768 gives M768 onward as 256 elements, while first =
  // 1536 gives an empty view that keeps the data pointer.
  if (first >= area.size) return {area.data, 0};
  return {area.data + first, area.size - first};
}

// Bits in a Kn group: K4 covers 4 × 4 = 16 elements.
constexpr unsigned kBitsPerNibble = 4;
// The run-error relays are SM20, SM21 and SM22.
constexpr std::uint32_t kFirstRunErrorRelay = 20;
constexpr std::uint32_t kRunErrorRelays = 3;

}  // namespace

// Builds all views in one call, so the same ElemAreas must be rebuilt if any element vector is
// reallocated.
ElemAreas ElemAreas::of(CPLCElems& e) {
  ElemAreas a;
  a.x = view_of(e.x_);
  a.y = view_of(e.y_);
  a.m = view_of(e.m_);
  a.sm = view_of(e.sm_);
  a.s = view_of(e.s_);
  a.t = view_of(e.t_);
  a.c = view_of(e.c_);
  a.lm = view_of(e.lm_);
  a.d = view_of(e.d_);
  a.sd = view_of(e.sd_);
  a.z = view_of(e.z_);
  a.v = view_of(e.v_);
  a.cv16 = view_of(e.c_cv16_);
  a.tv = {e.tv_.data(), static_cast<std::uint32_t>(e.tv_.size())};
  a.cv32 = view_of(e.c_cv32_);
  a.hcd32 = view_of(e.c_hcd32_);

  // Low nibbles 1-E of the basic codes; M and SM beyond the first 256
  // elements are reached in pages of 256.
  a.basic[0x1] = a.x;
  a.basic[0x2] = a.y;
  a.basic[0x3] = a.c;
  a.basic[0x4] = a.t;
  a.basic[0x5] = a.sm;
  a.basic[0x6] = a.m;
  a.basic[0x7] = a.s;
  // Page 0 starts at M0, so nibble 8 covers M0 onward, nibble 9 covers M256 onward, and so on up
  // to nibble D at M1280.
  for (std::uint32_t page = 0; page < 6; ++page) {
    a.basic[0x8 + page] = from(a.m, page * 256);
  }
  a.basic[0xE] = from(a.sm, 256);

  // Set only when SM reaches at least SM22, that is, 23 elements. Otherwise the field keeps its
  // default, and the dispatcher then writes to its own scratch bytes.
  if (a.sm.size >= kFirstRunErrorRelay + kRunErrorRelays) {
    a.run_error_relays = a.sm.data + kFirstRunErrorRelay;
  }
  return a;
}

// --- Areas --------------------------------------------------------------

AreaView<unsigned char> COperandAccess::lm_bank() const {
  const AreaView<char>& lm = areas_.lm;
  // Each call level owns kLocalsPerLevel consecutive LM elements starting at level ×
  // kLocalsPerLevel.
  const std::uint32_t first = std::uint32_t{level_} * CPLCElems::kLocalsPerLevel;
  // A level past kLevels, or a bank that would end past the area, gives an empty view, so every
  // access through it fails with kBadElement.
  if (level_ >= CPLCElems::kLevels || first + CPLCElems::kLocalsPerLevel > lm.size) return {};
  return {reinterpret_cast<unsigned char*>(lm.data + first), CPLCElems::kLocalsPerLevel};
}

AreaView<unsigned short> COperandAccess::v_bank() const {
  const AreaView<unsigned short>& v = areas_.v;
  const std::uint32_t first = std::uint32_t{level_} * CPLCElems::kLocalsPerLevel;
  // V uses the same per-level layout as LM.
  if (level_ >= CPLCElems::kLevels || first + CPLCElems::kLocalsPerLevel > v.size) return {};
  return {v.data + first, CPLCElems::kLocalsPerLevel};
}

AreaView<unsigned short> COperandAccess::tv_indexed() const {
  // Indexed TV access is limited to as many values as there are timer bits, while plain TV (kOpTV)
  // reaches the whole tv area.
  return {areas_.tv.data, std::min(areas_.tv.size, areas_.t.size)};
}

bool COperandAccess::is_group(std::uint8_t kind) {
  switch (kind) {
    case kOpKnX:
    case kOpKnY:
    case kOpKnM:
    case kOpKnS:
    case kOpKnLM:
    case kOpKnSM:
    case kOpKnXZ:
    case kOpKnYZ:
    case kOpKnMZ:
    case kOpKnSZ:
    case kOpKnLMZ:
      return true;
    default:
      return false;
  }
}

// --- Bits -----------------------------------------------------------------

std::uint8_t COperandAccess::bit_run(const unsigned char* op, bool write,
                                     AreaView<unsigned char>& area, std::uint16_t& base) const {
  // Every kind takes its base from number(op), and the Z kinds then add their index register,
  // selected by op[1]. The area is set before indexed() can fail.
  base = number(op);
  switch (op[0]) {
    case kOpX:
      // X is input-only, so a write is refused before any element is touched.
      if (write) return kBadKind;
      area = areas_.x;
      return 0;
    case kOpY:
      area = areas_.y;
      return 0;
    case kOpC:
      area = areas_.c;
      return 0;
    case kOpT:
      area = areas_.t;
      return 0;
    case kOpSM:
      area = areas_.sm;
      return 0;
    case kOpM:
      area = areas_.m;
      return 0;
    case kOpS:
      area = areas_.s;
      return 0;
    case kOpLM:
      area = lm_bank();
      return 0;
    case kOpXZ:
      if (write) return kBadKind;
      area = areas_.x;
      return indexed(op, op[1], base);
    case kOpYZ:
      area = areas_.y;
      return indexed(op, op[1], base);
    case kOpMZ:
      area = areas_.m;
      return indexed(op, op[1], base);
    case kOpSZ:
      area = areas_.s;
      return indexed(op, op[1], base);
    case kOpLMZ:
      area = lm_bank();
      return indexed(op, op[1], base);
    case kOpTZ:
      area = areas_.t;
      return indexed(op, op[1], base);
    case kOpCZ:
      area = areas_.c;
      return indexed(op, op[1], base);
    default:
      return kBadKind;
  }
}

std::uint8_t COperandAccess::get_char(const unsigned char* op, unsigned char* dst,
                                      unsigned short start, unsigned short count) const {
  // A zero count returns before the operand is resolved, so even an unknown kind succeeds here.
  if (count == 0) return 0;
  AreaView<unsigned char> area;
  std::uint16_t base = 0;
  if (const std::uint8_t error = bit_run(op, false, area, base)) return error;
  for (unsigned i = 0; i < count; ++i) {
    // The element number is taken modulo 65536 before holds() checks it.
    const std::uint16_t n = static_cast<std::uint16_t>(base + start + i);
    if (!area.holds(n)) return kBadElement;
    // Only bit 0 of the element's byte is delivered; on write, only bit 0 of the source is stored.
    dst[i] = area.data[n] & 1;
  }
  return 0;
}

std::uint8_t COperandAccess::save_char(const unsigned char* op, const unsigned char* src,
                                       unsigned short start, unsigned short count) const {
  if (count == 0) return 0;
  AreaView<unsigned char> area;
  std::uint16_t base = 0;
  if (const std::uint8_t error = bit_run(op, true, area, base)) return error;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint16_t n = static_cast<std::uint16_t>(base + start + i);
    if (!area.holds(n)) return kBadElement;
    area.data[n] = src[i] & 1;
  }
  return 0;
}

// --- Bit groups -------------------------------------------------------------

std::uint8_t COperandAccess::group(const unsigned char* op, bool write, GroupSizes sizes,
                                   Group& g) const {
  // For plain Kn kinds the whole sub byte is the nibble count; for indexed kinds its high nibble
  // is the count and its low nibble selects the index.
  const std::uint8_t kind = op[0];
  const std::uint8_t sub = op[1];
  bool is_indexed = false;
  switch (kind) {
    case kOpKnX:
    case kOpKnXZ:
    case kOpKnSM:
      // KnX, KnXZ and KnSM can be read but not written.
      if (write) return kBadKind;
      g.area = kind == kOpKnSM ? areas_.sm : areas_.x;
      is_indexed = kind == kOpKnXZ;
      break;
    case kOpKnY:
    case kOpKnYZ:
      g.area = areas_.y;
      is_indexed = kind == kOpKnYZ;
      break;
    case kOpKnM:
    case kOpKnMZ:
      g.area = areas_.m;
      is_indexed = kind == kOpKnMZ;
      break;
    case kOpKnS:
    case kOpKnSZ:
      g.area = areas_.s;
      is_indexed = kind == kOpKnSZ;
      break;
    case kOpKnLM:
    case kOpKnLMZ:
      g.area = lm_bank();
      is_indexed = kind == kOpKnLMZ;
      break;
    default:
      return kBadKind;
  }
  // Example: an indexed sub byte 0x42 means 4 nibbles (16 bits) shifted by index selector 2.
  const unsigned nibbles = is_indexed ? sub >> 4 : sub;
  const unsigned min = is_indexed ? sizes.indexed_min : sizes.plain_min;
  const unsigned max = is_indexed ? sizes.indexed_max : sizes.plain_max;
  // The allowed sizes come from the caller, e.g. kWordGroups for 16-bit access, so a K8 group is
  // refused as a word.
  if (nibbles < min || nibbles > max) return kBadValue;
  g.bits = nibbles * kBitsPerNibble;
  g.base = number(op);
  return is_indexed ? indexed(op, sub & 0x0F, g.base) : 0;
}

template <typename T>
std::uint8_t COperandAccess::read_group(const Group& g, T* dst, unsigned short start,
                                        unsigned short count) {
  for (unsigned i = 0; i < count; ++i) {
    // Value i starts g.bits elements after value i−1. For K4M10 with start = 1, the value covers
    // M26 to M41.
    const std::uint32_t first = g.base + (std::uint32_t{start} + i) * g.bits;
    T value = 0;
    for (unsigned k = 0; k < g.bits; ++k) {
      const std::uint16_t n = static_cast<std::uint16_t>(first + k);
      if (!g.area.holds(n)) return kBadElement;
      // Element first + k gives bit k, so the lowest-numbered element is the least significant
      // bit.
      value |= static_cast<T>((g.area.data[n] & 1u) << k);
    }
    dst[i] = value;
  }
  return 0;
}

template <typename T>
std::uint8_t COperandAccess::write_group(const Group& g, T* src, unsigned short start,
                                         unsigned short count) {
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t first = g.base + (std::uint32_t{start} + i) * g.bits;
    // The source is changed in place: each value is shifted right once per bit written, which is
    // why src is not const.
    T& value = src[i];
    for (unsigned k = 0; k < g.bits; ++k) {
      const std::uint16_t n = static_cast<std::uint16_t>(first + k);
      if (!g.area.holds(n)) return kBadElement;
      g.area.data[n] = value & 1u;
      value = static_cast<T>(value >> 1);
    }
  }
  return 0;
}

// --- Words ------------------------------------------------------------------

std::uint8_t COperandAccess::word_run(const unsigned char* op, AreaView<unsigned short>& area,
                                      std::uint16_t& base) const {
  // Only D, CV, TV and V have indexed forms here; an indexed Z or SD kind falls to kBadKind.
  base = number(op);
  switch (op[0]) {
    case kOpD:
      area = areas_.d;
      return 0;
    case kOpZ:
      area = areas_.z;
      return 0;
    case kOpSD:
      area = areas_.sd;
      return 0;
    case kOpCV:  // C0-C199 only: the 32-bit counters have no 16-bit value
      area = areas_.cv16;
      return 0;
    case kOpTV:
      area = areas_.tv;
      return 0;
    case kOpV:
      area = v_bank();
      return 0;
    case kOpDZ:
      area = areas_.d;
      return indexed(op, op[1], base);
    case kOpCVZ:
      area = areas_.cv16;
      return indexed(op, op[1], base);
    case kOpTVZ:
      area = tv_indexed();
      return indexed(op, op[1], base);
    case kOpVZ:
      area = v_bank();
      return indexed(op, op[1], base);
    default:
      return kBadKind;
  }
}

std::uint8_t COperandAccess::get_word_slow(const ElemAreas& areas, std::uint8_t level,
                                           const unsigned char* op, unsigned short* dst,
                                           unsigned short start, unsigned short count) {
  // A temporary accessor is built on each call from the given areas and level.
  return COperandAccess(areas, level).get_other_word(op, dst, start, count);
}

std::uint8_t COperandAccess::save_word_slow(const ElemAreas& areas, std::uint8_t level,
                                            const unsigned char* op, unsigned short* src,
                                            unsigned short start, unsigned short count) {
  return COperandAccess(areas, level).save_other_word(op, src, start, count);
}

std::uint8_t COperandAccess::save_word_slow(const ElemAreas& areas, std::uint8_t level,
                                            const unsigned char* op, unsigned short value) {
  return COperandAccess(areas, level).save_word(op, &value, 0, 1);
}

std::uint8_t COperandAccess::get_other_word(const unsigned char* op, unsigned short* dst,
                                            unsigned short start, unsigned short count) const {
  // Group kinds are routed before word_run, which would refuse them.
  if (is_group(op[0])) {
    Group g;
    if (const std::uint8_t error = group(op, false, kWordGroups, g)) return error;
    return read_group(g, dst, start, count);
  }
  AreaView<unsigned short> area;
  std::uint16_t base = 0;
  if (const std::uint8_t error = word_run(op, area, base)) return error;
  // With count = 0 nothing is read, but an operand that fails to resolve still returns its error.
  for (unsigned i = 0; i < count; ++i) {
    const std::uint16_t n = static_cast<std::uint16_t>(base + start + i);
    if (!area.holds(n)) return kBadElement;
    dst[i] = area.data[n];
  }
  return 0;
}

std::uint8_t COperandAccess::save_other_word(const unsigned char* op, unsigned short* src,
                                             unsigned short start, unsigned short count) const {
  if (is_group(op[0])) {
    Group g;
    if (const std::uint8_t error = group(op, true, kWordGroups, g)) return error;
    return write_group(g, src, start, count);
  }
  AreaView<unsigned short> area;
  std::uint16_t base = 0;
  if (const std::uint8_t error = word_run(op, area, base)) return error;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint16_t n = static_cast<std::uint16_t>(base + start + i);
    if (!area.holds(n)) return kBadElement;
    area.data[n] = src[i];
  }
  return 0;
}

// --- 32-bit values and reals ---------------------------------------------

// A 32-bit value or a real kept in two words: the word areas that can hold
// one, high half in the lower-numbered word.
std::uint8_t COperandAccess::pair_run(const unsigned char* op, bool real,
                                      AreaView<unsigned short>& area, std::uint16_t& base) const {
  // Only D and V, with their indexed forms, can hold reals; SD holds only 32-bit integers.
  base = number(op);
  switch (op[0]) {
    case kOpD:
      area = areas_.d;
      return 0;
    case kOpSD:
      if (real) return kBadKind;
      area = areas_.sd;
      return 0;
    case kOpV:
      area = v_bank();
      return 0;
    case kOpDZ:
      area = areas_.d;
      return indexed(op, op[1], base);
    case kOpVZ:
      area = v_bank();
      return indexed(op, op[1], base);
    default:
      return kBadKind;
  }
}

std::uint8_t COperandAccess::read_pairs(AreaView<unsigned short> area, std::uint16_t base,
                                        unsigned int* dst, unsigned short start,
                                        unsigned short count) {
  for (unsigned i = 0; i < count; ++i) {
    // Pair i starts at word base + 2 × (start + i). Checking w + 1 covers both words, because
    // holds() is checked only on the second one.
    const std::uint16_t w = static_cast<std::uint16_t>(base + (std::uint32_t{start} + i) * 2);
    if (!area.holds(std::uint32_t{w} + 1)) return kBadElement;
    // Example: D102 = 0x0001 and D103 = 0x2345 read as 0x00012345.
    dst[i] = (std::uint32_t{area.data[w]} << 16) | area.data[w + 1];
  }
  return 0;
}

std::uint8_t COperandAccess::write_pairs(AreaView<unsigned short> area, std::uint16_t base,
                                         const unsigned int* src, unsigned short start,
                                         unsigned short count) {
  for (unsigned i = 0; i < count; ++i) {
    const std::uint16_t w = static_cast<std::uint16_t>(base + (std::uint32_t{start} + i) * 2);
    if (!area.holds(std::uint32_t{w} + 1)) return kBadElement;
    area.data[w] = static_cast<unsigned short>(src[i] >> 16);
    area.data[w + 1] = static_cast<unsigned short>(src[i]);
  }
  return 0;
}

// C200-C235 and the high-speed counters C236-C255 hold their values in two
// 32-bit areas one after the other; every other counter number is out of
// range for a 32-bit access.
std::uint8_t COperandAccess::read_counters32(std::uint16_t base, unsigned int* dst,
                                             unsigned short start, unsigned short count) const {
  // Example: with cv32 holding C200-C235, C240 gives j = 40, which is past cv32, so it reads
  // hcd32[40 − 36] = hcd32[4].
  for (unsigned i = 0; i < count; ++i) {
    // Below C200 the index wraps to a huge value that no area holds.
    const std::uint32_t j =
        static_cast<std::uint16_t>(base + start + i) - CPLCElems::kFirstCounter32;
    if (areas_.cv32.holds(j)) {
      dst[i] = areas_.cv32.data[j];
    } else if (areas_.hcd32.holds(j - areas_.cv32.size)) {
      dst[i] = areas_.hcd32.data[j - areas_.cv32.size];
    } else {
      return kBadElement;
    }
  }
  return 0;
}

std::uint8_t COperandAccess::write_counters32(std::uint16_t base, const unsigned int* src,
                                              unsigned short start, unsigned short count) const {
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t j =
        static_cast<std::uint16_t>(base + start + i) - CPLCElems::kFirstCounter32;
    if (areas_.cv32.holds(j)) {
      areas_.cv32.data[j] = src[i];
    } else if (areas_.hcd32.holds(j - areas_.cv32.size)) {
      areas_.hcd32.data[j - areas_.cv32.size] = src[i];
    } else {
      return kBadElement;
    }
  }
  return 0;
}

std::uint8_t COperandAccess::get_dword(const unsigned char* op, unsigned int* dst,
                                       unsigned short start, unsigned short count) const {
  if (count == 0) return 0;
  const std::uint8_t kind = op[0];
  if (kind == kOpK) {
    // Only the 32-bit constant forms, signed or not, are accepted; a 16-bit K constant is refused.
    if (op[1] != kConst32 && op[1] != kConst32Signed) return kBadKind;
    // A constant fills only dst[0], whatever count asks for, and its value is the big-endian 32
    // bits after the two kind bytes.
    dst[0] = get_be32(op + 2);
    return 0;
  }
  if (is_group(kind)) {
    Group g;
    if (const std::uint8_t error = group(op, false, kDwordReadGroups, g)) return error;
    return read_group(g, dst, start, count);
  }
  std::uint16_t base = number(op);
  // The counter value comes from the 32-bit counter areas, never from cv16.
  if (kind == kOpCV) return read_counters32(base, dst, start, count);
  if (kind == kOpCVZ) {
    if (const std::uint8_t error = indexed(op, op[1], base)) return error;
    return read_counters32(base, dst, start, count);
  }
  AreaView<unsigned short> area;
  if (const std::uint8_t error = pair_run(op, false, area, base)) return error;
  return read_pairs(area, base, dst, start, count);
}

std::uint8_t COperandAccess::save_dword(const unsigned char* op, unsigned int* src,
                                        unsigned short start, unsigned short count) const {
  if (count == 0) return 0;
  const std::uint8_t kind = op[0];
  // There is no K case here: a constant as destination reaches pair_run and gets kBadKind.
  if (is_group(kind)) {
    Group g;
    // Writable 32-bit groups have their own size range, kDwordWriteGroups, separate from the read
    // range.
    if (const std::uint8_t error = group(op, true, kDwordWriteGroups, g)) return error;
    return write_group(g, src, start, count);
  }
  std::uint16_t base = number(op);
  if (kind == kOpCV) return write_counters32(base, src, start, count);
  if (kind == kOpCVZ) {
    if (const std::uint8_t error = indexed(op, op[1], base)) return error;
    return write_counters32(base, src, start, count);
  }
  AreaView<unsigned short> area;
  if (const std::uint8_t error = pair_run(op, false, area, base)) return error;
  return write_pairs(area, base, src, start, count);
}

std::uint8_t COperandAccess::get_float_slow(const ElemAreas& areas, std::uint8_t level,
                                            const unsigned char* op, float* dst,
                                            unsigned short start, unsigned short count) {
  return COperandAccess(areas, level).get_other_float(op, dst, start, count);
}

std::uint8_t COperandAccess::save_float_slow(const ElemAreas& areas, std::uint8_t level,
                                             const unsigned char* op, const float* src,
                                             unsigned short start, unsigned short count) {
  return COperandAccess(areas, level).save_other_float(op, src, start, count);
}

std::uint8_t COperandAccess::save_float_slow(const ElemAreas& areas, std::uint8_t level,
                                             const unsigned char* op, float value) {
  // The value is passed by address to a local copy, so nothing the caller holds is touched.
  return COperandAccess(areas, level).save_float(op, &value, 0, 1);
}

std::uint8_t COperandAccess::get_other_float(const unsigned char* op, float* dst,
                                             unsigned short start, unsigned short count) const {
  if (count == 0) return 0;
  if (op[0] == kOpK) {
    if (op[1] != kConstReal) return kBadKind;
    // The real's 32 bits are taken as they are, big-endian, with no conversion of value.
    dst[0] = std::bit_cast<float>(get_be32(op + 2));
    return 0;
  }
  AreaView<unsigned short> area;
  std::uint16_t base = 0;
  // Passing real = true refuses SD as a real operand.
  if (const std::uint8_t error = pair_run(op, true, area, base)) return error;
  for (unsigned i = 0; i < count; ++i) {
    unsigned int bits = 0;
    const auto at = static_cast<unsigned short>(start + i);
    // Reading one pair at a time means an out-of-range element stops the loop with the earlier
    // reals already in dst.
    if (const std::uint8_t error = read_pairs(area, base, &bits, at, 1)) return error;
    dst[i] = std::bit_cast<float>(bits);
  }
  return 0;
}

std::uint8_t COperandAccess::save_other_float(const unsigned char* op, const float* src,
                                              unsigned short start, unsigned short count) const {
  if (count == 0) return 0;
  AreaView<unsigned short> area;
  std::uint16_t base = 0;
  if (const std::uint8_t error = pair_run(op, true, area, base)) return error;
  for (unsigned i = 0; i < count; ++i) {
    // The float's bits go to the pair as they are: the high half to the lower-numbered word.
    const unsigned int bits = std::bit_cast<unsigned int>(src[i]);
    const auto at = static_cast<unsigned short>(start + i);
    if (const std::uint8_t error = write_pairs(area, base, &bits, at, 1)) return error;
  }
  return 0;
}
