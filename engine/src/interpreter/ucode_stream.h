#pragma once

#include <cstdint>

#include "tarvex/basic_codes.h"
#include "tarvex/byte_order.h"
#include "tarvex/exec_env.h"
#include "tarvex/instruction_set.h"

// The compiled program's instruction stream inside its block: where it
// starts and how it ends.
namespace ucode {

// The block's total length field; the stream's END mark must begin at least
// kEndMarkMargin bytes before the block's end, ahead of its CRC and end mark.
inline constexpr std::uint32_t kLengthOffset = 0x16;
inline constexpr std::uint32_t kEndMarkMargin = 5;

inline constexpr std::uint16_t kEndMark = basic::kEND;
// First bytes from here on begin an extended instruction; below, a basic one.
inline constexpr std::uint8_t kFirstExtendedByte = 0xF0;
inline constexpr std::uint16_t kFirstOpcode = instruction_set::kFirstOpcode;
inline constexpr std::uint16_t kLastOpcode = instruction_set::kLastOpcode;

// The head of CALL: opcode, subroutine number and the byte lengths of its
// three parameter sections.
inline constexpr std::uint32_t kCallHeadBytes = instruction_set::length::CALL;

}  // namespace ucode

// Bytes of the buffer [begin, begin + size) from `p` on; 0 when `p` lies
// outside it. Compared as addresses, so that a position a handler moved
// anywhere is caught before anything is read there.
inline std::uint32_t bytes_left(const unsigned char* begin, std::uint32_t size,
                                const unsigned char* p) {
  const std::uintptr_t offset =
      reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(begin);
  return offset < size ? static_cast<std::uint32_t>(size - offset) : 0;
}
