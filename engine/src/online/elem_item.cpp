/*
 * Decodes element items and reads or writes the element areas for them. A kind byte gives an
 * item's width and its header and value sizes, and parse takes the header fields from the item's
 * bytes. resolve_address adds the named Z register to indexed forms. Each read or write first
 * sizes the area, where 0 means the area has no such access and gives kUnreachable, then checks
 * the index and gives kOutOfRange, and only then dispatches on the area. In D, V and SD a 32-bit
 * value is two consecutive words with the high word first, while C keeps its 32-bit values in
 * separate counter arrays.
 */
#include "online/elem_item.h"

#include <algorithm>

#include "tarvex/plc_elems.h"

namespace elem_item {
namespace {

std::uint32_t size_of(int area_size) {
  // A range of zero or below counts as an empty area, which the callers treat as unreachable.
  return area_size > 0 ? static_cast<std::uint32_t>(area_size) : 0;
}

// The number of words in a word area; 0 for the areas without words.
std::uint32_t word_area_size(const CPLCElems& elems, std::uint8_t area) {
  switch (area) {
    case kT:
      return CPLCElems::kTimers;
    case kC:
      return CPLCElems::kCounters16;
    case kD:
      return size_of(elems.D_RANG());
    case kV:
      return CPLCElems::kLocalsPerLevel;
    case kZ:
      return size_of(elems.Z_RANG());
    case kSD:
      return size_of(elems.SD_RANG());
    default:
      return 0;
  }
}

// 32-bit counter values: C200-C235 count, C236-C255 are the high-speed
// counters; below C200 a counter has only a 16-bit value.
bool holds_counter_value32(const CPLCElems& elems, std::uint32_t n) {
  // Both the configured C range and kCounters bound the end, and any n below kFirstCounter32 is
  // refused.
  const std::uint32_t end = std::min(size_of(elems.C_RANG()), CPLCElems::kCounters);
  return n >= CPLCElems::kFirstCounter32 && n < end;
}

// A 32-bit value in two words (D, SD, V) needs both inside the area.
bool holds_word_pair(std::uint32_t area_size, std::uint32_t n) {
  // Requiring n < size - 1 keeps n + 1 in the area; the size >= 2 test stops size - 1 from
  // wrapping when size is 0. For example, with size 100, n = 98 fits and n = 99 does not.
  return area_size >= 2 && n < area_size - 1;
}

}  // namespace

Width width_of(std::uint8_t kind) {
  // Only the low nibble decides the width, so the same widths hold for every form.
  switch (kind & 0x0F) {
    case 1:
      return Width::Bit;
    case 2:
    case 3:
      return Width::Word;
    case 4:
    case 5:
    case 6:
      return Width::DWord;
    default:
      return Width::None;
  }
}

std::size_t value_size(std::uint8_t kind) {
  switch (width_of(kind)) {
    case Width::Bit:
      return 1;
    case Width::Word:
      return 2;
    case Width::DWord:
      return 4;
    case Width::None:
      break;
  }
  return 0;
}

// An unknown form gives 0, which write_item_size and items_fit treat as an item of unknown size.
std::size_t header_size(std::uint8_t kind) {
  switch (form_of(kind)) {
    case kSingle:
      return kSingleHeader;
    case kBitGroup:
    case kIndexed:
    case kIndexedGroup:
      return kGroupHeader;
    default:
      return 0;
  }
}

}  // namespace elem_item

stElemItem stElemItem::parse(const std::uint8_t* item) {
  using namespace elem_item;
  stElemItem header;
  header.kind = item[0];
  header.area = item[1];
  header.address = static_cast<std::uint16_t>(item[2] << 8 | item[3]);
  // Bytes 4 and 5 (nibble count and Z index) are read only for kinds with the group header.
  if (header_size(header.kind) == kGroupHeader) {
    header.nibbles = item[4];
    header.z = item[5];
  }
  return header;
}

namespace elem_item {

bool resolve_address(const CPLCElems& elems, const stElemItem& header, std::uint32_t& address) {
  address = header.address;
  if (header.form() != kIndexed && header.form() != kIndexedGroup) {
    return true;
  }
  if (header.z >= size_of(elems.Z_RANG())) {
    return false;
  }
  // The 16-bit Z value is added in 32 bits, so the sum cannot wrap; the callers check the range
  // afterwards.
  address += elems.Get_Z(header.z);
  return true;
}

std::uint32_t bit_area_size(const CPLCElems& elems, std::uint8_t area) {
  switch (area) {
    case kX:
      return size_of(elems.X_RANG());
    case kY:
      return size_of(elems.Y_RANG());
    case kM:
      return size_of(elems.M_RANG());
    case kLM:
      return CPLCElems::kLocalsPerLevel;
    case kSM:
      return size_of(elems.SM_RANG());
    case kS:
      return size_of(elems.S_RANG());
    case kT:
      return size_of(elems.T_RANG());
    case kC:
      return size_of(elems.C_RANG());
    default:
      return 0;
  }
}

// level selects the LM level and is ignored by the other areas. C falls into the default case.
std::uint8_t read_bit(const CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                      std::uint8_t level, std::uint8_t& bit) {
  const std::uint32_t size = bit_area_size(elems, area);
  if (size == 0) return kUnreachable;
  if (n >= size) return kOutOfRange;
  switch (area) {
    case kX:
      bit = elems.Get_X(n);
      break;
    case kY:
      bit = elems.Get_Y(n);
      break;
    case kM:
      bit = elems.Get_M(n);
      break;
    case kLM:
      bit = static_cast<std::uint8_t>(elems.Get_LM(level, n));
      break;
    case kSM:
      bit = elems.Get_SM(n);
      break;
    case kS:
      bit = elems.Get_S(n);
      break;
    case kT:
      bit = elems.Get_T(n);
      break;
    default:
      bit = elems.Get_C(n);
      break;
  }
  return kDone;
}

// V is read at the given level; SD falls into the default case.
std::uint8_t read_word(const CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                       std::uint8_t level, std::uint16_t& value) {
  const std::uint32_t size = word_area_size(elems, area);
  if (size == 0) return kUnreachable;
  if (n >= size) return kOutOfRange;
  switch (area) {
    case kT:
      value = elems.Get_TV(n);
      break;
    case kC:
      value = elems.Get_C_CV16(n);
      break;
    case kD:
      value = elems.Get_D(n);
      break;
    case kV:
      value = elems.Get_V(level, n);
      break;
    case kZ:
      value = elems.Get_Z(n);
      break;
    default:
      value = elems.Get_SD(n);
      break;
  }
  return kDone;
}

std::uint8_t read_dword(const CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                        std::uint8_t level, std::uint32_t& value) {
  if (area == kC) {
    if (!holds_counter_value32(elems, n)) return kOutOfRange;
    // Counters from kFirstHighSpeedCounter on are indexed from it: kFirstHighSpeedCounter + 3
    // reads high-speed slot 3.
    value = n < CPLCElems::kFirstHighSpeedCounter
                ? elems.Get_C_CV32(n - CPLCElems::kFirstCounter32)
                : elems.Get_C_HCD32(n - CPLCElems::kFirstHighSpeedCounter);
    return kDone;
  }
  // V is readable as a 32-bit value here, but write_dword refuses it.
  if (area != kD && area != kV && area != kSD) return kUnreachable;
  if (!holds_word_pair(word_area_size(elems, area), n)) return kOutOfRange;
  std::uint16_t high = 0;
  std::uint16_t low = 0;
  // The results are ignored because holds_word_pair already put n and n + 1 inside the area.
  read_word(elems, area, n, level, high);
  read_word(elems, area, n + 1, level, low);
  // For example, high 0x1234 and low 0x5678 give 0x12345678.
  value = static_cast<std::uint32_t>(high) << 16 | low;
  return kDone;
}

std::uint8_t write_bit(CPLCElems& elems, std::uint8_t area, std::uint32_t n, std::uint8_t bit) {
  // LM bits are only read, never written.
  if (area == kLM) return kUnreachable;
  const std::uint32_t size = bit_area_size(elems, area);
  if (size == 0) return kUnreachable;
  if (n >= size) return kOutOfRange;
  switch (area) {
    case kX:
      elems.Set_X(n, bit);
      break;
    case kY:
      elems.Set_Y(n, bit);
      break;
    case kM:
      elems.Set_M(n, bit);
      break;
    case kSM:
      elems.Set_SM(n, bit);
      break;
    case kS:
      elems.Set_S(n, bit);
      break;
    case kT:
      elems.Set_T(n, bit);
      break;
    default:
      elems.Set_C(n, bit);
      break;
  }
  return kDone;
}

std::uint8_t write_word(CPLCElems& elems, std::uint8_t area, std::uint32_t n, std::uint16_t value) {
  // V words are only read, never written.
  if (area == kV) return kUnreachable;
  const std::uint32_t size = word_area_size(elems, area);
  if (size == 0) return kUnreachable;
  if (n >= size) return kOutOfRange;
  switch (area) {
    case kT:
      elems.Set_TV(n, value);
      break;
    case kC:
      elems.Set_C_CV16(n, value);
      break;
    case kD:
      elems.Set_D(n, value);
      break;
    case kZ:
      elems.Set_Z(n, value);
      break;
    default:
      elems.Set_SD(n, value);
      break;
  }
  return kDone;
}

std::uint8_t write_dword(CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                         std::uint32_t value) {
  if (area == kC) {
    if (!holds_counter_value32(elems, n)) return kOutOfRange;
    if (n < CPLCElems::kFirstHighSpeedCounter) {
      elems.Set_C_CV32(n - CPLCElems::kFirstCounter32, value);
    } else {
      elems.Set_C_HCD32(n - CPLCElems::kFirstHighSpeedCounter, value);
    }
    return kDone;
  }
  if (area != kD && area != kSD) return kUnreachable;
  if (!holds_word_pair(word_area_size(elems, area), n)) return kOutOfRange;
  // The high half goes to n and the low half to n + 1, matching the order read_dword uses.
  write_word(elems, area, n, static_cast<std::uint16_t>(value >> 16));
  write_word(elems, area, n + 1, static_cast<std::uint16_t>(value));
  return kDone;
}

}  // namespace elem_item
