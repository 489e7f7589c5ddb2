#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "reference_crc.h"

namespace engine_test {

inline std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t length) {
  return test_support::ReferenceCrc16Xmodem(data, length);
}

// Builds a program-image block the way the programming tool writes one:
// start mark, index, version, 16 identification bytes, length, payload,
// CRC and end mark, all big-endian.
class BlockBuilder {
 public:
  enum class Ident { Numbered, Zero };  // 0x00..0x0F, or 16 zero bytes

  BlockBuilder(std::uint16_t index, std::uint16_t version, Ident ident = Ident::Numbered)
      : index_(index), version_(version), ident_(ident) {}

  BlockBuilder& Word(std::uint16_t w) {
    payload_.push_back(static_cast<std::uint8_t>(w >> 8));
    payload_.push_back(static_cast<std::uint8_t>(w));
    return *this;
  }
  BlockBuilder& Words(std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t w : words) Word(w);
    return *this;
  }
  BlockBuilder& Byte(std::uint8_t b) {
    payload_.push_back(b);
    return *this;
  }
  BlockBuilder& Bytes(const std::vector<std::uint8_t>& bytes) {
    payload_.insert(payload_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // The block states this total length instead of its true one.
  BlockBuilder& StatedLength(std::uint16_t length) {
    stated_length_ = length;
    return *this;
  }

  // The whole block; with `crc` that value goes into the CRC field instead
  // of the one computed here.
  std::vector<std::uint8_t> Build(std::optional<std::uint16_t> crc = std::nullopt) const {
    std::vector<std::uint8_t> b;
    const auto word = [&b](std::uint16_t w) {
      b.push_back(static_cast<std::uint8_t>(w >> 8));
      b.push_back(static_cast<std::uint8_t>(w));
    };

    word(0xAAAA);
    word(index_);
    word(version_);
    for (std::uint8_t i = 0; i < 16; ++i) b.push_back(ident_ == Ident::Numbered ? i : 0);
    word(stated_length_.value_or(static_cast<std::uint16_t>(24 + payload_.size() + 4)));
    b.insert(b.end(), payload_.begin(), payload_.end());
    word(crc.value_or(Crc16Xmodem(b.data(), b.size())));
    word(0x5555);
    return b;
  }

 private:
  std::uint16_t index_;
  std::uint16_t version_;
  Ident ident_;
  std::vector<std::uint8_t> payload_;
  std::optional<std::uint16_t> stated_length_;
};

}  // namespace engine_test
