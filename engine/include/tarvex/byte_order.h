#pragma once

#include <cstdint>

// The controller's multi-byte numbers are big-endian wherever they travel or
// are stored: the program image, the compiled instruction stream and its
// operands, and the programming tool's frames. These read and write them
// whatever the host's byte order; the compiler turns each into one load or
// store and a byte swap.

inline constexpr std::uint16_t swap_bytes16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v << 8) | (v >> 8));
}

inline constexpr std::uint16_t get_be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline constexpr std::uint32_t get_be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

inline constexpr void put_be16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}
