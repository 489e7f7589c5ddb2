// The force table and the single writes of element items.
#include "tarvex/elem_forcer.h"

#include <cstring>

#include "online/elem_item.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"

using namespace elem_item;

namespace {

// Reply bytes of the force and write list actions. kBitForceKind is the kind byte that marks a
// forced bit.
constexpr std::uint8_t kAccepted = 0x33;
constexpr std::uint8_t kRefused = 0x34;
constexpr std::uint8_t kBitForceKind = 1;

// A force request names single items and takes their kind byte whole: 1 a
// bit, 2 and 3 a word, anything else a 32-bit value.
std::size_t forced_value_size(std::uint8_t kind) {
  // The whole byte is compared, unlike width_of, which masks the low nibble: kind 0x12 gives 4
  // here, not 2.
  if (kind == kBitForceKind) return 1;
  return kind == 2 || kind == 3 ? 2 : 4;
}

// Whether the first `count` items at `items` lie wholly within `length`
// bytes, so that no item is read past what arrived. `size_of` gives an
// item's size from its kind byte; 0 marks an item the request ends at, whose
// size is unknown and which is refused when it is reached.
template <typename SizeOf>
bool items_fit(const std::uint8_t* items, std::size_t count, std::size_t length, SizeOf size_of) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A count larger than the items sent fails here. For example, count 2 with length 5 and 5-byte
    // items stops at pos 5 on the second pass.
    if (pos >= length) return false;
    const std::size_t size = size_of(items[pos]);
    if (size == 0) return true;
    // Subtracting from length, instead of adding to pos, keeps the comparison from wrapping.
    if (size > length - pos) return false;
    pos += size;
  }
  return true;
}

// The item's size is its header (by form) plus its value (by width). It is 0 when the form has no
// header, and items_fit stops there.
std::size_t write_item_size(std::uint8_t kind) {
  const std::size_t header = header_size(kind);
  return header == 0 ? 0 : header + value_size(kind);
}

// Finds the entry of a header in a list, and the last entry of the list.
template <typename Entry>
Entry* find_entry(Entry* head, const std::uint8_t* header, Entry** last) {
  *last = nullptr;
  // If nothing matches, the walk leaves the tail in last, so append_entry can link after it
  // without walking again.
  for (Entry* entry = head; entry != nullptr; entry = entry->next) {
    if (std::memcmp(entry->header.data(), header, CElemForcer::kHeaderBytes) == 0) return entry;
    *last = entry;
  }
  return nullptr;
}

// Puts a free entry of the pool at the end of the list; null when the pool
// is full.
template <typename Entry, std::size_t N>
Entry* append_entry(std::array<Entry, N>& pool, Entry*& head, Entry* last,
                    const std::uint8_t* header) {
  // Takes the first free slot in pool order. The list order is kept by the links, not by slot
  // position.
  for (Entry& entry : pool) {
    if (entry.in_use) continue;
    // The header is copied into the entry, so the entry does not point into the request buffer.
    std::memcpy(entry.header.data(), header, CElemForcer::kHeaderBytes);
    entry.in_use = true;
    entry.next = nullptr;
    (last != nullptr ? last->next : head) = &entry;
    return &entry;
  }
  return nullptr;
}

template <typename Entry>
void remove_entry(Entry*& head, const std::uint8_t* header) {
  // Walking through the link pointers removes the head without a special case. Only the first
  // match is unlinked, and a header that is not present is ignored.
  for (Entry** link = &head; *link != nullptr; link = &(*link)->next) {
    Entry* entry = *link;
    if (std::memcmp(entry->header.data(), header, CElemForcer::kHeaderBytes) == 0) {
      *link = entry->next;
      entry->in_use = false;
      entry->next = nullptr;
      return;
    }
  }
}

}  // namespace

// Must run before any write or group write, since those dereference elems_.
void CElemForcer::bind_elements(CExecUCode* engine) { elems_ = &engine->elems(); }

std::uint8_t CElemForcer::add_forces(const std::uint8_t* list, std::size_t length) {
  // A count of 0 is refused. With length at least 1, the length - 1 below cannot wrap.
  if (list == nullptr || length == 0 || list[0] == 0) return kRefused;
  const std::uint8_t count = list[0];
  const std::uint8_t* items = list + 1;
  // An item is its full header followed by its value, and the count byte is left out of the length
  // checked.
  const auto item_size = [](std::uint8_t kind) { return kHeaderBytes + forced_value_size(kind); };
  if (!items_fit(items, count, length - 1, item_size)) return kRefused;

  Stored last = Stored::Added;
  std::size_t pos = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* item = items + pos;
    const std::size_t size = forced_value_size(item[0]);
    // A bit force stores its single value byte; other kinds store 2 or 4 value bytes.
    last = item[0] == kBitForceKind ? force_bit(item, item[kHeaderBytes])
                                    : force_word(item, item + kHeaderBytes, size);
    pos += kHeaderBytes + size;
  }
  // The programming tool learns only about the last item of its request.
  return last == Stored::PoolFull ? kRefused : kAccepted;
}

// An existing force of the same header gets its value replaced and keeps its place in the list.
CElemForcer::Stored CElemForcer::force_bit(const std::uint8_t* header, std::uint8_t value) {
  BitEntry* last = nullptr;
  if (BitEntry* entry = find_entry(bit_head_, header, &last)) {
    entry->value = value;
    return Stored::Replaced;
  }
  BitEntry* entry = append_entry(bit_pool_, bit_head_, last, header);
  if (entry == nullptr) return Stored::PoolFull;
  entry->value = value;
  return Stored::Added;
}

// Returns PoolFull only when the header is new and no slot is free.
CElemForcer::Stored CElemForcer::force_word(const std::uint8_t* header, const std::uint8_t* value,
                                            std::size_t size) {
  WordEntry* last = nullptr;
  WordEntry* entry = find_entry(word_head_, header, &last);
  const Stored stored = entry != nullptr ? Stored::Replaced : Stored::Added;
  if (entry == nullptr) entry = append_entry(word_pool_, word_head_, last, header);
  if (entry == nullptr) return Stored::PoolFull;
  // Zeroing first means a 2-byte force leaves the rest of the stored value at 0.
  entry->value.fill(0);
  std::memcpy(entry->value.data(), value, size);
  return stored;
}

std::uint8_t CElemForcer::remove_forces(const std::uint8_t* list, std::size_t length) {
  if (list == nullptr || length == 0) return kRefused;
  const std::size_t count = list[0];
  // count is a size_t taken from one byte, so the product cannot overflow. A list too short for
  // count headers is refused before anything is removed.
  if (count * kHeaderBytes > length - 1) return kRefused;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* header = list + 1 + i * kHeaderBytes;
    // The list is chosen by the whole kind byte, as add_forces chose it. Removing a header that is
    // not forced is still accepted.
    if (header[0] == kBitForceKind) {
      remove_entry(bit_head_, header);
    } else {
      remove_entry(word_head_, header);
    }
  }
  return kAccepted;
}

// Resets every slot of both pools to its default, which frees them all, and empties both lists.
std::uint8_t CElemForcer::clear_forces() {
  bit_pool_.fill(BitEntry{});
  word_pool_.fill(WordEntry{});
  bit_head_ = nullptr;
  word_head_ = nullptr;
  return kAccepted;
}

// Bit forces are applied before word forces, each in list order. The first kUnreachable stops the
// pass and leaves the later forces unapplied; kOutOfRange does not stop it.
std::uint8_t CElemForcer::apply_forces() {
  for (const BitEntry* entry = bit_head_; entry != nullptr; entry = entry->next) {
    if (write_forced(entry->header.data(), &entry->value) == kUnreachable) return kRefused;
  }
  for (const WordEntry* entry = word_head_; entry != nullptr; entry = entry->next) {
    if (write_forced(entry->header.data(), entry->value.data()) == kUnreachable) return kRefused;
  }
  return kAccepted;
}

std::uint8_t CElemForcer::write_forced(const std::uint8_t* header, const std::uint8_t* value) {
  const std::uint8_t kind = header[0];
  // Only single-form items of a known width are written. Byte 1 of the header is the area and
  // bytes 2 to 3 are the big-endian address.
  if (form_of(kind) != kSingle || width_of(kind) == Width::None) return kUnreachable;
  return write_single(kind, header[1], get_be16(header + 2), value);
}

std::uint8_t CElemForcer::write_items(const std::uint8_t* items, std::uint8_t count,
                                      std::size_t length) {
  // A truncated list is refused before any write. Once writing starts, a failing item stops the
  // loop with the earlier items already written.
  if (!items_fit(items, count, length, write_item_size)) return kRefused;
  std::size_t pos = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* item = items + pos;
    if (write_item(item) != kDone) return kRefused;
    pos += write_item_size(item[0]);
  }
  return kAccepted;
}

std::uint8_t CElemForcer::write_item(const std::uint8_t* item) {
  const stElemItem header = stElemItem::parse(item);
  switch (header.form()) {
    case kSingle:
      return write_single(header.kind, header.area, header.address, item + kSingleHeader);
    case kIndexed: {
      std::uint32_t address = 0;
      // The address is the item's base plus the Z register it names; a Z index beyond the Z area
      // is out of range.
      if (!resolve_address(*elems_, header, address)) return kOutOfRange;
      // Indexed, neither an index register nor a 32-bit special register
      // can be written.
      if ((header.width() == Width::Word && header.area == kZ) ||
          (header.width() == Width::DWord && header.area == kSD)) {
        return kUnreachable;
      }
      return write_single(header.kind, header.area, address, item + kGroupHeader);
    }
    case kBitGroup:
    case kIndexedGroup:
      return write_group(item);
    default:
      return kUnreachable;
  }
}

std::uint8_t CElemForcer::write_single(std::uint8_t kind, std::uint8_t area, std::uint32_t address,
                                       const std::uint8_t* value) {
  switch (width_of(kind)) {
    case Width::Bit:
      return write_bit(*elems_, area, address, value[0]);
    case Width::Word:
      return write_word(*elems_, area, address, get_be16(value));
    case Width::DWord:
      return write_dword(*elems_, area, address, get_be32(value));
    case Width::None:
      break;
  }
  return kUnreachable;
}

std::uint8_t CElemForcer::write_group(const std::uint8_t* item) {
  const stElemItem header = stElemItem::parse(item);
  const Width width = header.width();
  const std::uint32_t area_size = bit_area_size(*elems_, header.area);
  // A group spreads a word or 32-bit value over consecutive bits of a bit area. A word area or an
  // unknown area has size 0 and is refused, as is LM.
  if ((width != Width::Word && width != Width::DWord) || header.area == kLM || area_size == 0) {
    return kUnreachable;
  }
  std::uint32_t first = 0;
  if (!resolve_address(*elems_, header, first)) return kOutOfRange;
  const std::uint8_t* value_bytes = item + kGroupHeader;
  const std::uint32_t value = width == Width::Word ? get_be16(value_bytes) : get_be32(value_bytes);
  const std::uint32_t value_bits = width == Width::Word ? 16 : 32;
  // Each nibble is 4 bits. For example, 4 nibbles at first 10 write bits 10 to 25, so 25 must be
  // below the area size.
  const std::uint32_t bits = 4u * header.nibbles;
  if (bits == 0) return kDone;
  // The whole range is checked before any bit is written, so a group is never written in part.
  if (first + bits - 1 >= area_size) return kOutOfRange;
  for (std::uint32_t i = 0; i < bits; ++i) {
    // A group wider than its value takes zeros beyond the value's top bit.
    const std::uint8_t bit = i < value_bits ? (value >> i) & 1 : 0;
    // The result is ignored, because the area and range were already checked above.
    write_bit(*elems_, header.area, first + i, bit);
  }
  return kDone;
}
