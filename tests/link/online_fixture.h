#pragma once

// The fixture of the end-to-end tests of the online commands: a client over
// loopback against a running engine under the headless host, with helpers
// to build element items, run and stop the controller, set and read the
// monitor and look at what the host sees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "image_builder.h"
#include "link_host.h"
#include "tarvex/online_commands.h"
#include "tool_client.h"
#include "ucode_builder.h"

namespace link_test {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kPatience{5000};

inline Bytes Be16(unsigned v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Single element items: a bit or a word of an area.
enum ItemArea : std::uint8_t { kX = 1, kY = 2, kM = 3, kSM = 5, kD = 9, kV = 10, kSD = 12 };
inline Bytes Bit(ItemArea area, unsigned n) { return Join({{0x01, area}, Be16(n)}); }
inline Bytes Word(ItemArea area, unsigned n) { return Join({{0x02, area}, Be16(n)}); }

// Tests `condition` about every 2 ms until it holds; false on timeout.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = kPatience) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The RV30 defaults' retentive ranges.
inline constexpr engine_test::RetentiveRanges kRv30Ranges{
    800, 200, 0, 0, 256, 100, 0, 0, 236, 20, 0, 0, 0, 0, 0, 0, 3000, 140, 0, 0};

class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest() : OnlineTest(LinkHost::Options{}) {}
  explicit OnlineTest(LinkHost::Options options) : host_(std::move(options)), tool_(host_.port()) {}

  void SetUp() override {
    ASSERT_NE(host_.port(), 0) << "the host does not listen";
    ASSERT_TRUE(tool_.connected());
  }

  // SM0: whether the program runs.
  std::optional<std::uint8_t> running() {
    const Answer answer = tool_.request(CMD_READ_RUN);
    if (answer.code != CMD_READ_RUN || answer.data.size() != 1) return std::nullopt;
    return answer.data[0];
  }

  void runAndWait() {
    ASSERT_TRUE(tool_.request(CMD_RUN).accepted());
    ASSERT_TRUE(Eventually([&] { return running() == 1; }));
  }
  void stopAndWait() {
    ASSERT_TRUE(tool_.request(CMD_STOP).accepted());
    ASSERT_TRUE(Eventually([&] { return running() == 0; }));
  }

  void setMonitor(const std::vector<Bytes>& items) {
    Bytes list = Join({Be16(0), {static_cast<std::uint8_t>(items.size())}});
    for (const Bytes& item : items) list.insert(list.end(), item.begin(), item.end());
    ASSERT_TRUE(tool_.sendPackets(CMD_SET_MONITOR, list).accepted());
  }

  // The monitor's values by item header; nullopt when the read failed.
  // Single items only: a 4-byte header, then 1 byte for a bit, 2 for a word.
  std::optional<std::map<Bytes, unsigned>> capture() {
    const Answer answer = tool_.readPackets(CMD_READ_MONITOR);
    if (answer.code != 0x05 || answer.data.empty()) return std::nullopt;
    std::map<Bytes, unsigned> values;
    std::size_t pos = 1;
    for (unsigned i = 0; i < answer.data[0]; ++i) {
      const Bytes header(answer.data.begin() + pos, answer.data.begin() + pos + 4);
      const bool bit = header[0] == 0x01;
      values[header] =
          bit ? answer.data[pos + 4] : (answer.data[pos + 4] << 8 | answer.data[pos + 5]);
      pos += bit ? 5 : 6;
    }
    return values;
  }

  // Whether a capture soon shows every item with its value.
  bool monitorShows(const std::map<Bytes, unsigned>& wanted) {
    return Eventually([&] {
      const std::optional<std::map<Bytes, unsigned>> values = capture();
      if (!values) return false;
      for (const auto& [item, value] : wanted) {
        const auto found = values->find(item);
        if (found == values->end() || found->second != value) return false;
      }
      return true;
    });
  }

  // Whether the host soon sees Y`n` at `value` at the end of a cycle. The
  // output record is read while the worker waits for the next inputs.
  bool hostSeesY(unsigned n, std::uint8_t value) {
    return Eventually([&] {
      bool seen = false;
      const bool read = host_.atNextInput([&](HeadlessHost& host) {
        seen = n < host.output().y.size() && host.output().y[n] == value;
      });
      return read && seen;
    });
  }

  LinkHost host_;
  ToolClient tool_;
};

}  // namespace link_test
