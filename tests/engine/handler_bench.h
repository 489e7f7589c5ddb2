#pragma once

// The command handler of an engine that is initialised but not started,
// fed the programming tool's frames one at a time on the test's thread, and
// the small helpers its tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "image_builder.h"
#include "tarvex/default_blocks.h"
#include "tarvex/exec_env.h"
#include "tarvex/prog_cmd.h"

namespace engine_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kSingle = 0xFF;

struct Reply {
  std::uint8_t cmd = 0;
  std::uint8_t seq = 0;
  Bytes data;

  bool operator==(const Reply&) const = default;
};

inline void PrintTo(const Reply& r, std::ostream* out) {
  *out << "{cmd 0x" << std::hex << unsigned{r.cmd} << ", seq 0x" << unsigned{r.seq} << std::dec
       << ", " << r.data.size() << " bytes}";
}

inline Reply Verdict(std::uint8_t code) { return {code, kSingle, {}}; }

// A 16-bit value as the link sends it, high byte first.
inline Bytes WordBytes(unsigned v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A block of exactly `length` bytes (at least 28) of a kind, with its
// payload counting up from `seed`.
inline Bytes BlockOfLength(std::uint16_t index, std::size_t length, std::uint8_t seed = 0) {
  BlockBuilder b(index, 1);
  for (std::size_t i = 0; i + 28 < length; ++i) b.Byte(static_cast<std::uint8_t>(seed + i));
  return b.Build();
}

// The handler of an engine that is initialised but not started, fed one
// frame at a time on the test's thread.
class HandlerBench {
 public:
  explicit HandlerBench(int model = 110) : bench_(model) {}
  HandlerBench(int model, CSoftElemRangeMap ranges,
               const std::array<std::uint32_t, stPLCFlash::kBufferCount>& sizes)
      : bench_(model, std::move(ranges), sizes) {}

  std::optional<Reply> frame(std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {}) {
    S_FRAME_SHEET f{};
    f.head = 0x01;
    f.len = static_cast<std::uint8_t>(data.size());
    f.cmd = cmd;
    f.seq = seq;
    std::copy(data.begin(), data.end(), f.data);
    f.tail = 0x04;
    const S_FRAME_SHEET* reply = handler().handle_frame(&f);
    if (reply == nullptr) return std::nullopt;
    EXPECT_EQ(reply->head, 0x01);
    EXPECT_EQ(reply->tail, 0x04);
    return Reply{reply->cmd, reply->seq, Bytes(reply->data, reply->data + reply->len)};
  }

  // A single-frame request with sequence 0xFF.
  std::optional<Reply> single(std::uint8_t cmd, const Bytes& data = {}) {
    return frame(cmd, kSingle, data);
  }

  // A reply in packets, all of it: the opening request and an
  // acknowledgement of every packet until the closing frame.
  std::optional<Bytes> readAll(std::uint8_t cmd, const Bytes& data = {}) {
    std::optional<Reply> reply = frame(cmd, 0, data);
    Bytes all;
    while (reply && reply->cmd == cmd) {
      all.insert(all.end(), reply->data.begin(), reply->data.end());
      reply = frame(kAck, reply->seq);
    }
    if (!reply || reply->cmd != kEnq) return std::nullopt;
    return all;
  }

  // A request in data frames of `chunk` bytes, closed by ENQ: the answer
  // to the closing frame (nullopt for none), and every answer the data
  // frames drew.
  std::optional<Reply> transfer(std::uint8_t cmd, const Bytes& payload, std::size_t chunk = 240,
                                std::vector<Reply>* midway = nullptr) {
    EXPECT_EQ(frame(cmd, 0), std::nullopt);
    std::uint8_t seq = 0;
    for (std::size_t offset = 0; offset < payload.size(); offset += chunk) {
      seq = seq == 0xFF ? 1 : static_cast<std::uint8_t>(seq + 1);
      const auto end =
          payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), offset + chunk));
      const std::optional<Reply> answer =
          frame(cmd, seq, Bytes(payload.begin() + static_cast<std::ptrdiff_t>(offset), end));
      if (answer && midway != nullptr) midway->push_back(*answer);
    }
    seq = seq == 0xFF ? 1 : static_cast<std::uint8_t>(seq + 1);
    return frame(kEnq, seq);
  }

  CProgCmd& handler() { return bench_.engine().prog_cmd(); }
  BenchEngine& bench() { return bench_; }
  CPLCElems& elems() { return bench_.elems(); }
  CExecEnv& env() { return bench_.env(); }

  Bytes stored(stPLCFlash::Buffer buffer, std::size_t length) {
    const std::uint8_t* b = bench_.flash().buffer[buffer];
    return Bytes(b, b + length);
  }
  Bytes storedBlock(stPLCFlash::Buffer buffer) {
    return stored(buffer, Be16Value(bench_.flash().buffer[buffer] + 22));
  }
  void store(stPLCFlash::Buffer buffer, const Bytes& block) {
    Store(bench_.flash(), buffer, block);
  }
  const std::uint8_t* defaultBlock(std::uint16_t type) {
    return CDefaultBlocks::of_model(bench_.elems().Get_SD(0)).block(type);
  }
  Bytes defaultBytes(std::uint16_t type) {
    const std::uint8_t* b = defaultBlock(type);
    return Bytes(b, b + Be16Value(b + 22));
  }

  static std::size_t Be16Value(const std::uint8_t* p) {
    return static_cast<std::size_t>(p[0] << 8 | p[1]);
  }

 private:
  BenchEngine bench_;
};

}  // namespace engine_test
