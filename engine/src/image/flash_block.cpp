/*
 * Maps each flash block type to the buffer slot that holds it and verifies a block in place.
 * Checks run from cheapest to dearest: the length must fit the buffer before any mark or CRC is
 * read.
 */
#include "tarvex/flash_block.h"

#include "image/block_crc.h"

std::optional<stPLCFlash::Buffer> flash_buffer_of(std::uint16_t type) {
  switch (type) {
    case FLASH_UCODE:
      return stPLCFlash::kUCode;
    case FLASH_SYSTEM:
      return stPLCFlash::kSystemBlock;
    case FLASH_POU_TABLE:
      return stPLCFlash::kPouTable;
    case FLASH_DATA_BLOCK:
      return stPLCFlash::kDataBlock;
    case FLASH_GLOBAL_VARS:
      return stPLCFlash::kGlobalVars;
    case FLASH_DATA_SOURCE:
      return stPLCFlash::kDataBlockSource;
    default:
      return std::nullopt;
  }
}

std::uint32_t usable_block_length(const std::uint8_t* buffer, std::uint32_t capacity) {
  // The capacity check comes before block_length reads the header, so a buffer too small for a
  // header is never read.
  if (buffer == nullptr || capacity < stFlashBlock::kMinLength) {
    return 0;
  }
  const std::uint32_t length = block_length(buffer);
  return length >= stFlashBlock::kMinLength && length <= capacity ? length : 0;
}

bool block_is_good(const std::uint8_t* buffer, std::uint32_t capacity) {
  const std::uint32_t length = usable_block_length(buffer, capacity);
  if (length == 0) {
    return false;
  }
  // The CRC covers every byte before the trailer; the end mark fills the trailer's last two bytes.
  const std::uint32_t crc_at = length - stFlashBlock::kTrailerSize;
  return get_be16(buffer) == stFlashBlock::kStartMark &&
         get_be16(buffer + length - 2) == stFlashBlock::kEndMark &&
         get_be16(buffer + crc_at) == block_crc(buffer, crc_at);
}
