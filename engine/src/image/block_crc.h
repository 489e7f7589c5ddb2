#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/communication.h"

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final
// xor), the same check that protects the programming tool's frames: it also
// closes every program-image block and the retained-element area. The
// communication library offers it as an operation of its frame layer; it
// neither changes the bytes nor depends on the layer's state, so a fresh
// layer object computes it.
inline std::uint16_t block_crc(const std::uint8_t* data, std::size_t length) {
  CCommunication layer;
  return layer.crc_ccitt(const_cast<std::uint8_t*>(data), static_cast<unsigned int>(length));
}
