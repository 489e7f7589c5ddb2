#pragma once

#include <cstdint>

// The retained-element area, the seventh buffer of the program image, which
// the project file keeps. Unlike the program blocks its fields are in host
// byte order: the start mark, the offset N of the end mark (0 while nothing
// has been saved), the values of the retentive ranges, a padding byte to an
// even offset where needed, the CRC-16/XMODEM of everything before it at
// N - 2 and the end mark at N.
struct stRetainArea {
  static constexpr std::uint16_t kStartMark = 0xAAAA;
  static constexpr std::uint16_t kEndMark = 0x5555;
  static constexpr std::uint32_t kEndOffsetField = 2;
  static constexpr std::uint32_t kValuesOffset = 4;
  static constexpr std::uint32_t kTrailerSize = 4;  // CRC and end mark
  // The clear-retained command zeroes this much of the area.
  static constexpr std::uint32_t kClearedBytes = 1024;
};
