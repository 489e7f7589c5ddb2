#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvex/byte_order.h"

class CPLCElems;

// An element item as the programming tool names an element in its monitor,
// write and force requests: a kind byte (form in the high nibble, width in
// the low one), an area code and a 16-bit element number, and for the group
// and indexed forms a group size in digits and an index register. All
// numbers are big-endian.
namespace elem_item {

// The form, the high nibble of the kind byte.
enum Form : std::uint8_t {
  kSingle = 0,
  kBitGroup = 1,
  kIndexed = 2,       // the address plus the value of a Z register
  kIndexedGroup = 3,  // a bit group from an indexed address
};

// What the low nibble of the kind byte makes of an element.
enum class Width : std::uint8_t {
  None,   // 0 and 7-15: no value travels with the item
  Bit,    // 1
  Word,   // 2, 3
  DWord,  // 4, 5, 6
};

// Area codes.
enum Area : std::uint8_t {
  kX = 1,
  kY = 2,
  kM = 3,
  kLM = 4,  // local relays, read only
  kSM = 5,
  kS = 6,
  kT = 7,  // timer bits; as words the timer current values
  kC = 8,  // counter bits; as words and 32-bit values the counter values
  kD = 9,
  kV = 10,  // local words, read only
  kZ = 11,
  kSD = 12,
};

inline constexpr std::size_t kSingleHeader = 4;
inline constexpr std::size_t kGroupHeader = 6;  // forms 1 to 3

// Results of the element accessors below; the writers of a force or write
// request answer them as they stand.
inline constexpr std::uint8_t kDone = 0;
inline constexpr std::uint8_t kOutOfRange = 0x41;
inline constexpr std::uint8_t kUnreachable = 0x34;  // no such element, or read only

inline std::uint8_t form_of(std::uint8_t kind) { return kind >> 4; }
Width width_of(std::uint8_t kind);
// Bytes of the value that follows an item's header: 1, 2 or 4 by width,
// none for the widths that carry no value.
std::size_t value_size(std::uint8_t kind);
// Bytes of the header of a form; 0 for a form the protocol does not know.
std::size_t header_size(std::uint8_t kind);

}  // namespace elem_item

// An element item (`stElemItem`) as it travels in the monitor, write and
// force requests, its header taken apart; the value that follows it in a
// write or force request stays in the request.
struct stElemItem {
  std::uint8_t kind = 0;
  std::uint8_t area = 0;
  std::uint16_t address = 0;
  std::uint8_t nibbles = 0;  // forms 1 to 3: the group covers 4 * nibbles bits
  std::uint8_t z = 0;        // forms 2 and 3: the index register

  // The first elem_item::header_size(kind) bytes at `item` must be there.
  static stElemItem parse(const std::uint8_t* item);
  std::uint8_t form() const { return elem_item::form_of(kind); }
  elem_item::Width width() const { return elem_item::width_of(kind); }
};

namespace elem_item {

// The element number an item addresses: its address, plus Zz for the
// indexed forms. Deliberately the register's unsigned value added in 32
// bits: a negative Z cannot reach below the address, and a sum past the
// area is refused by the accessors, never wrapped back into it. False when
// z names no Z register.
bool resolve_address(const CPLCElems& elems, const stElemItem& item, std::uint32_t& address);

// The number of bits in a bit area (X, Y, M, SM, S, T, C, and LM with its
// 64 per call level); 0 for every other area.
std::uint32_t bit_area_size(const CPLCElems& elems, std::uint8_t area);

// Element access by area code. Each answers kDone (0) when done,
// kOutOfRange when the number lies outside what the area and width reach,
// kUnreachable when the area has no such element or is read only. `level`
// selects the call level of LM and V; the writers never reach them.
std::uint8_t read_bit(const CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                      std::uint8_t level, std::uint8_t& bit);
std::uint8_t read_word(const CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                       std::uint8_t level, std::uint16_t& value);
std::uint8_t read_dword(const CPLCElems& elems, std::uint8_t area, std::uint32_t n,
                        std::uint8_t level, std::uint32_t& value);
std::uint8_t write_bit(CPLCElems& elems, std::uint8_t area, std::uint32_t n, std::uint8_t bit);
std::uint8_t write_word(CPLCElems& elems, std::uint8_t area, std::uint32_t n, std::uint16_t value);
std::uint8_t write_dword(CPLCElems& elems, std::uint8_t area, std::uint32_t n, std::uint32_t value);

}  // namespace elem_item
