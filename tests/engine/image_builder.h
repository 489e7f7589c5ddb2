#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "block_builder.h"
#include "fake_query.h"
#include "platform/multimedia_timer.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/host_records.h"
#include "tarvex/plc_flash.h"

namespace engine_test {

inline std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// The ten retentive ranges of record 1: first and count of M, M2, S, S2, C,
// C2, T, T2, D, D2.
using RetentiveRanges = std::array<std::uint16_t, 20>;

// A system block of record 1 with the given ranges, followed by `records`
// (each a list of words, id first).
inline std::vector<std::uint8_t> SystemBlock(
    const RetentiveRanges& ranges, std::initializer_list<std::vector<std::uint16_t>> records = {}) {
  BlockBuilder b(1, 1);
  b.Word(1);
  for (std::uint16_t w : ranges) b.Word(w);
  for (const std::vector<std::uint16_t>& record : records) {
    for (std::uint16_t w : record) b.Word(w);
  }
  return b.Build();
}

// Copies a block into a buffer of the image; the buffer must hold it.
inline void Store(stPLCFlash& flash, stPLCFlash::Buffer buffer,
                  const std::vector<std::uint8_t>& block) {
  ASSERT_LE(block.size(), flash.capacity[buffer]);
  std::copy(block.begin(), block.end(), flash.buffer[buffer]);
}

// Flash sizes of the shipped series.
inline constexpr std::array<std::uint32_t, stPLCFlash::kBufferCount> kRv30FlashSizes{
    24676, 5220, 9316, 0, 4196, 4196, 1124};
inline constexpr std::array<std::uint32_t, stPLCFlash::kBufferCount> kRv50FlashSizes{
    24100, 7268, 11364, 24676, 8292, 12388, 22628};

// An engine that is initialised but never started, for tests that call its
// parts directly on the test's own thread: a series with the given model
// code and element ranges, and a zero-filled program image of the given
// sizes. SD0 already holds the model code and the model's default blocks
// are selected.
class BenchEngine {
 public:
  explicit BenchEngine(
      int model, CSoftElemRangeMap ranges = Rv30Ranges(),
      const std::array<std::uint32_t, stPLCFlash::kBufferCount>& sizes = kRv30FlashSizes) {
    query_.AddSeries("BENCH", std::move(ranges), model);
    image_.allocate(sizes);
    engine_ =
        std::make_unique<CExecUCode>(std::make_unique<platform::ManualTickSource>(), sleeper_);
    engine_->Initialize(&query_, &image_.flash(), nullptr, 0, nullptr, &in_, &out_, "BENCH");
    engine_->elems().sm_sd_initial();
    engine_->env().InitDefaultFile(static_cast<unsigned short>(model));
  }

  CExecUCode& engine() { return *engine_; }
  CPLCElems& elems() { return engine_->elems(); }
  CExecEnv& env() { return engine_->env(); }
  stPLCFlash& flash() { return image_.flash(); }

 private:
  FakeQuery query_;
  PlcFlashStorage image_;
  stInputData in_;
  stOutputData out_;
  platform::NonSleepingSleeper sleeper_;
  std::unique_ptr<CExecUCode> engine_;
};

}  // namespace engine_test
