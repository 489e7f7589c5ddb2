#pragma once

#include <cstdint>
#include <optional>

#include "tarvex/byte_order.h"
#include "tarvex/plc_flash.h"

// The number by which the engine and the programming tool name a block of
// the program image.
enum FlashType : std::uint16_t {
  FLASH_UCODE = 1,
  FLASH_SYSTEM = 2,
  FLASH_POU_TABLE = 4,
  FLASH_DATA_BLOCK = 8,
  FLASH_GLOBAL_VARS = 16,
  FLASH_DATA_SOURCE = 31,
};

// The layout of one program-image block as the programming tool writes it:
// start mark, index, version, identification, total length, payload, CRC
// over everything before it, end mark. Every multi-byte field is big-endian.
struct stFlashBlock {
  static constexpr std::uint16_t kStartMark = 0xAAAA;
  static constexpr std::uint16_t kEndMark = 0x5555;
  static constexpr std::uint32_t kIndexOffset = 2;
  static constexpr std::uint32_t kVersionOffset = 4;
  static constexpr std::uint32_t kIdentOffset = 6;
  static constexpr std::uint32_t kIdentSize = 16;
  static constexpr std::uint32_t kLengthOffset = 22;
  static constexpr std::uint32_t kPayloadOffset = 24;
  static constexpr std::uint32_t kTrailerSize = 4;  // CRC and end mark
  // The smallest block: header, CRC and end mark around an empty payload.
  static constexpr std::uint32_t kMinLength = kPayloadOffset + kTrailerSize;
};

// The buffer of stPLCFlash that holds a flash type; nothing for an unknown type.
std::optional<stPLCFlash::Buffer> flash_buffer_of(std::uint16_t type);

// The total length a block states for itself. The block must hold at least
// its header.
inline std::uint32_t block_length(const std::uint8_t* block) {
  return get_be16(block + stFlashBlock::kLengthOffset);
}

// The length of the block in a buffer of `capacity` bytes when that length
// can be used at all (it holds the header and the trailer and stays inside
// the buffer); 0 otherwise.
std::uint32_t usable_block_length(const std::uint8_t* buffer, std::uint32_t capacity);

// True when the buffer holds a whole block with both marks and a matching
// CRC. A length field that points outside the buffer makes the block bad;
// nothing beyond `capacity` is read.
bool block_is_good(const std::uint8_t* buffer, std::uint32_t capacity);
