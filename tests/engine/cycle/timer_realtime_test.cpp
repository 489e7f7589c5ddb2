// The engine on the real 1 ms timer thread and a real Sleep(1): the timer
// thread ticks while the worker executes timer instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_harness.h"
#include "ucode_builder.h"

namespace engine_test::timer_realtime_test {
namespace {

using namespace opcode;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An engine with the real timer and sleeper under a scripted host that this
// thread serves.
class RealClockRig {
 public:
  RealClockRig() : query_(LoadLayoutQuery()), host_(loop_, *query_) {
    auto timer = std::make_unique<platform::MultimediaTimer>();
    timer_ = timer.get();
    opened_ =
        host_.open("RV30", "2416QXA", std::make_unique<CExecUCode>(std::move(timer), sleeper_));
  }
  ~RealClockRig() { host_.close(); }

  // Puts the program in between two cycles and turns to RUN; true once the
  // controller runs it.
  bool runProgram(const std::vector<std::uint8_t>& block) {
    stPLCFlash& flash = host_.flash();
    if (!opened_ || block.size() > flash.capacity[stPLCFlash::kUCode]) return false;
    if (!host_.atNextInput(
            [&] { std::memcpy(flash.buffer[stPLCFlash::kUCode], block.data(), block.size()); })) {
      return false;
    }
    host_.requestRun();
    return host_.runCycles(3) && engine().env().state() == EngineState::Run;
  }

  // Serves the host loop for about `duration`, calling `between` every few
  // cycles.
  template <typename Between>
  bool serveFor(std::chrono::milliseconds duration, Between between) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      if (!host_.runCycles(5)) return false;
      between();
    }
    return true;
  }

  ScriptedHost& host() { return host_; }
  CExecUCode& engine() { return *host_.engine(); }
  // Valid while the host has its engine.
  const platform::MultimediaTimer& timer() const { return *timer_; }

 private:
  platform::PollEventLoop loop_;
  platform::RealSleeper sleeper_;  // outlives the engine
  QueryPtr query_;
  ScriptedHost host_;
  platform::MultimediaTimer* timer_ = nullptr;  // owned by the engine
  bool opened_ = false;
};

// Every kind of timer at every resolution, driven by the 10 ms and 100 ms
// clock relays, with resets in between, and a counter.
std::vector<std::uint8_t> TimerWorkload() {
  UcodeBuilder b;
  b.LD(Area::SM, 10).timer(TON, 252, K(3)).timer(TOF, 253, K(7)).ext(CTU, {Counter(0), K(1000)});
  b.LD(Area::SM, 11).timer(TMON, 254, K(30)).timer(TONR, 255, K(40));
  b.LD(Area::SM, 12).ext(RSTTA, {Timer(255)});
  b.LDI(Area::M, 0).timer(TON, 215, K(20)).timer(TON, 5, K(5));
  b.LD(Area::T, 5).ext(RSTTA, {Timer(5)});
  return b.FEND().block();
}

std::uint32_t MsCounter(CExecUCode& engine) {
  return engine.env().ms_counter.load(std::memory_order_relaxed);
}

// The millisecond counter keeps to the monotonic clock while the worker
// runs timer instructions. The counter's rate is measured between the best
// samples of the first and the last 100 ms, so that a tick thread held up at
// one sampling moment does not count as drift; ticks the clock dropped
// after being held up for longer than it catches up on are its declared
// behaviour on an overloaded machine, so they count as delivered. The
// figures are recorded.
TEST(RealClock, MsCounterKeepsToTheMonotonicClockWhileTheWorkerRuns) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's slowdown says nothing about the clock";
#endif
  RealClockRig rig;
  ASSERT_TRUE(rig.runProgram(TimerWorkload()));
  struct Sample {
    double at_ms;
    double counted;
  };
  std::vector<Sample> samples;
  samples.reserve(4096);
  const auto t0 = Clock::now();
  const std::uint32_t c0 = MsCounter(rig.engine());
  const std::uint64_t dropped0 = rig.timer().droppedTicks();
  const auto sample = [&] {
    const std::uint32_t c = MsCounter(rig.engine());
    const std::uint64_t dropped = rig.timer().droppedTicks() - dropped0;
    const std::chrono::duration<double, std::milli> at = Clock::now() - t0;
    samples.push_back({at.count(), static_cast<double>(c - c0) + static_cast<double>(dropped)});
  };
  sample();
  ASSERT_TRUE(rig.serveFor(3000ms, sample));
  sample();
  const std::uint64_t late = rig.timer().lateTicks();
  const std::uint64_t dropped = rig.timer().droppedTicks();

  const double span = samples.back().at_ms;
  const auto best_offset = [&](double from, double to) {
    double best = -1e9;
    for (const Sample& s : samples) {
      if (s.at_ms >= from && s.at_ms <= to) best = std::max(best, s.counted - s.at_ms);
    }
    return best;
  };
  double worst_lag = 0;
  const double best_overall = best_offset(0, span);
  for (const Sample& s : samples)
    worst_lag = std::max(worst_lag, best_overall - (s.counted - s.at_ms));
  const double drift = best_offset(span - 100, span) - best_offset(0, 100);

  std::printf(
      "real clock: %.1f ms elapsed, ms_counter +%.0f, drift %.2f ms (%.3f%%), worst lag %.1f ms, "
      "%zu samples, %u scans, %llu late ticks, %llu dropped\n",
      span, samples.back().counted, drift, 100 * drift / span, worst_lag, samples.size(),
      static_cast<unsigned>(rig.host().output().scan_count), static_cast<unsigned long long>(late),
      static_cast<unsigned long long>(dropped));
  ::testing::Test::RecordProperty("drift_ms", std::to_string(drift));
  ::testing::Test::RecordProperty("late_ticks", std::to_string(late));
  ::testing::Test::RecordProperty("dropped_ticks", std::to_string(dropped));
  EXPECT_LE(std::abs(drift), span / 100);
  EXPECT_EQ(rig.engine().env().state(), EngineState::Run);
  EXPECT_EQ(rig.engine().elems().Get_SD(20), 0);  // no run error
}

// With the tick on its own thread: a reset is never undone by a tick (D0
// reads TV252 right after the reset, Y0 its contact), no tick is lost or
// counted twice (T253 and T254 run side by side from the first scan), and
// ThreadSanitizer watches the two threads. Nothing here depends on timing.
TEST(RealClock, TicksNeverUndoAResetNorGetLost) {
  UcodeBuilder b;
  b.LDI(Area::M, 0).timer(TON, 252, K(30000)).ext(RSTTA, {Timer(252)}).MOV(TV(252), D(0));
  b.LD(Area::T, 252).OUT(Area::Y, 0);
  b.LDI(Area::M, 0).timer(TON, 253, K(30000)).timer(TON, 254, K(30000));
  b.LD(Area::SM, 10).timer(TMON, 255, K(3));
  RealClockRig rig;
  ASSERT_TRUE(rig.runProgram(b.FEND().block()));
  int undone = 0;
  rig.host().setOutputObserver([&](const stOutputData& out) {
    if (rig.engine().elems().Get_D(0) != 0 || out.y.at(0) != 0) ++undone;
  });
  ASSERT_TRUE(rig.serveFor(300ms, [] {}));
  rig.host().requestStop();
  ASSERT_TRUE(rig.host().runCycles(3));
  ASSERT_EQ(rig.engine().env().state(), EngineState::Stop);

  EXPECT_EQ(undone, 0);
  const CPLCElems& elems = rig.engine().elems();
  const int t253 = elems.Get_TV(253);
  const int t254 = elems.Get_TV(254);
  EXPECT_GT(t253, 0);
  EXPECT_LE(std::abs(t253 - t254), 1);
  EXPECT_LE(static_cast<std::uint32_t>(t253), MsCounter(rig.engine()));
}

}  // namespace
}  // namespace engine_test::timer_realtime_test
