#pragma once

#include <array>
#include <cstdint>

// The last 4000 samples of one time-chart element, oldest first. A new
// sample drops the oldest; 0xFF marks a place without a sample. A ring, so
// taking a sample costs the same whatever the buffer's length.
class SampleBuffer {
 public:
  static constexpr int kLength = 4000;
  static constexpr std::uint8_t kNoSample = 0xFF;

  SampleBuffer() { clear(); }

  void clear() {
    data_.fill(kNoSample);
    head_ = 0;
  }
  void push(std::uint8_t value) {
    data_[head_] = value;
    head_ = head_ + 1 == kLength ? 0 : head_ + 1;
  }
  // Sample `index`: 0 is the oldest, kLength - 1 the newest.
  std::uint8_t at(int index) const {
    const int slot = head_ + index;
    return data_[static_cast<std::size_t>(slot >= kLength ? slot - kLength : slot)];
  }

 private:
  std::array<std::uint8_t, kLength> data_;
  int head_ = 0;  // the slot of the oldest sample, and of the next one taken
};
