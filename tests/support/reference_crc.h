#pragma once

#include <cstddef>
#include <cstdint>

namespace test_support {

// CRC-16/XMODEM worked out bit by bit, as the programming tool computes it,
// so that the tests do not take the system's own table-driven routine for
// its word.
inline std::uint16_t ReferenceCrc16Xmodem(const std::uint8_t* data, std::size_t length) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= static_cast<unsigned>(data[i]) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    }
  }
  return static_cast<std::uint16_t>(crc & 0xFFFF);
}

}  // namespace test_support
