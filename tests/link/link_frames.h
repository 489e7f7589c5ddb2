#pragma once

#include <cstdint>
#include <vector>

#include "reference_crc.h"

namespace link_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
// Requests the programming tool sends: a single-frame one ("the project has
// changed", which the controller accepts with a reply of its own after the
// acknowledgement), the opening code of a multi-frame one (the monitor list)
// and that of a block download (the compiled program).
constexpr std::uint8_t kSingleRequest = 0x81;
constexpr std::uint8_t kMultiRequest = 0x48;
constexpr std::uint8_t kDownloadRequest = 0x5D;
// A single frame, or the first frame of a new count.
constexpr std::uint8_t kRestartSeq = 0xFF;
// The link's answers and the controller's acceptance are frames without data.
constexpr std::size_t kLinkCodeBytes = 7;

inline std::uint16_t toolCrc(const std::uint8_t* bytes, std::size_t count) {
  return test_support::ReferenceCrc16Xmodem(bytes, count);
}

// The wire bytes of a well-formed frame.
inline Bytes wire(std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {}) {
  Bytes out{0x01, static_cast<std::uint8_t>(data.size()), cmd, seq};
  out.insert(out.end(), data.begin(), data.end());
  const std::uint16_t crc = toolCrc(out.data() + 1, out.size() - 1);
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
  out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  out.push_back(0x04);
  return out;
}

// `frame` with its CRC damaged.
inline Bytes withBadCrc(Bytes frame) {
  frame[frame.size() - 2] ^= 0x01;
  return frame;
}

}  // namespace link_test
