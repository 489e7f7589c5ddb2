// The monitor's reading of element items.
#include "tarvex/elem_reader.h"

#include <cstring>

#include "online/elem_item.h"
#include "tarvex/exec_env.h"
#include "tarvex/exec_ucode.h"

using namespace elem_item;

namespace {

// Answer when a record has been kept for the item.
constexpr std::uint8_t kRead = 0x33;
// Every failure, out of range and unreachable alike, is answered with this one code.
constexpr std::uint8_t kRefused = 0x34;

// LM and V belong to a call level, so reading them first needs local_level.
bool is_local(std::uint8_t area) { return area == kLM || area == kV; }

}  // namespace

// Must run before any read, since every reader goes through elems_ and env_.
void CElemReader::bind_elements(CExecUCode* engine) {
  elems_ = &engine->elems();
  env_ = &engine->env();
}

// The single form uses its address as it stands and keeps its 4-byte header.
std::uint8_t CElemReader::read_item(const std::uint8_t* item) {
  return read_at(item, kSingleHeader, stElemItem::parse(item).address);
}

std::uint8_t CElemReader::read_indexed(const std::uint8_t* item) {
  const stElemItem header = stElemItem::parse(item);
  std::uint32_t address = 0;
  if (!resolve_address(*elems_, header, address)) return kRefused;
  // An index register is not itself read through an index.
  if (header.width() == Width::Word && header.area == kZ) return kRefused;
  return read_at(item, kGroupHeader, address);
}

std::uint8_t CElemReader::read_bit_group(const std::uint8_t* item) { return read_group(item); }

std::uint8_t CElemReader::read_indexed_group(const std::uint8_t* item) { return read_group(item); }

// With no unit monitored, level 0 is used and allowed; otherwise the current level is used, and
// only while monitor_local_ok holds.
bool CElemReader::local_level(std::uint8_t& level) const {
  if (env_->monitored_pou == 0) {
    level = 0;
    return true;
  }
  level = env_->level;
  return env_->monitor_local_ok;
}

// Keeps the first header_bytes of the item followed by the value, so the record echoes the item it
// answers.
std::uint8_t CElemReader::read_at(const std::uint8_t* item, std::size_t header_bytes,
                                  std::uint32_t address) {
  const stElemItem header = stElemItem::parse(item);
  std::uint8_t level = 0;
  if (is_local(header.area) && !local_level(level)) return kRefused;
  switch (header.width()) {
    case Width::Bit: {
      std::uint8_t bit = 0;
      if (read_bit(*elems_, header.area, address, level, bit) != kDone) return kRefused;
      return keep_record(item, header_bytes, bit, 1);
    }
    case Width::Word: {
      std::uint16_t value = 0;
      if (read_word(*elems_, header.area, address, level, value) != kDone) return kRefused;
      return keep_record(item, header_bytes, value, 2);
    }
    case Width::DWord: {
      std::uint32_t value = 0;
      if (read_dword(*elems_, header.area, address, level, value) != kDone) return kRefused;
      return keep_record(item, header_bytes, value, 4);
    }
    case Width::None:
      break;
  }
  return kRefused;
}

// Packs consecutive bits into a word or dword, the first bit lowest: nibbles 2 with a word width
// reads bits first to first+7 into the low byte, and the high byte stays 0.
std::uint8_t CElemReader::read_group(const std::uint8_t* item) {
  const stElemItem header = stElemItem::parse(item);
  const Width width = header.width();
  const std::uint32_t area_size = bit_area_size(*elems_, header.area);
  if ((width != Width::Word && width != Width::DWord) || area_size == 0) return kRefused;
  std::uint8_t level = 0;
  if (is_local(header.area) && !local_level(level)) return kRefused;
  std::uint32_t first = 0;
  if (!resolve_address(*elems_, header, first)) return kRefused;
  const std::uint32_t bits = 4u * header.nibbles;
  // For example, first 10 with 8 bits in a 16-bit area needs bit 17 and is refused; nibbles 0
  // skips the check and yields 0.
  if (bits != 0 && first + bits - 1 >= area_size) return kRefused;
  const std::uint32_t value_bits = width == Width::Word ? 16 : 32;
  std::uint32_t value = 0;
  // Bits past the value's width are not read: nibbles 5 with a word width reads only 16.
  for (std::uint32_t i = 0; i < bits && i < value_bits; ++i) {
    std::uint8_t bit = 0;
    // Its result goes unchecked because the whole range was checked above.
    read_bit(*elems_, header.area, first + i, level, bit);
    value |= static_cast<std::uint32_t>(bit & 1) << i;
  }
  return keep_record(item, kGroupHeader, value, value_bits / 8);
}

// The value goes out big-endian in value_bytes bytes: 0x1234 in 2 bytes becomes 0x12, 0x34.
std::uint8_t CElemReader::keep_record(const std::uint8_t* item, std::size_t header_bytes,
                                      std::uint32_t value, std::size_t value_bytes) {
  std::memcpy(record_.data(), item, header_bytes);
  for (std::size_t i = 0; i < value_bytes; ++i) {
    record_[header_bytes + i] = static_cast<std::uint8_t>(value >> (8 * (value_bytes - 1 - i)));
  }
  record_size_ = header_bytes + value_bytes;
  return kRead;
}
