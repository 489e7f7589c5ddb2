// Feeds arbitrary bytes to the engine as its compiled-program block, on a
// fresh engine per input with a manual clock, driven synchronously on this
// thread (the host window's messages are handled inline). The block goes in
// twice, as the programming tool can put it:
//   - written while the controller is in RUN, so that the dispatcher runs
//     it without a pre-run check for a few scans;
//   - then at a change to RUN, where the pre-run check decides, and when it
//     passes a few more scans run.
// The buffer holding the block is exactly as long as the input, so any read
// beyond the block is a heap overflow for the sanitizer.
//
// The manual clock moves only between scans, but a scan that never ends (a
// jump to a label the program lacks, loops nested deep) ends only through
// the watchdog, which needs the clock to move during the scan. So while a
// scan has gone on for a whole millisecond of real time, far longer than a
// scan that is going to end takes here, a second thread lets the clock run
// until the scan ends. The two never tick at once, as the one timer thread
// of the controller would not.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_query.h"
#include "platform/multimedia_timer.h"
#include "platform/poll_event_loop.h"
#include "platform/window.h"
#include "tarvex/engine_messages.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/host_records.h"
#include "tarvex/plc_flash.h"

namespace {

// The RV30's flash sizes; the compiled-program buffer is replaced by the
// input.
constexpr std::array<std::uint32_t, stPLCFlash::kBufferCount> kFlashSizes = {24676, 5220, 9316, 0,
                                                                             4196,  4196, 1124};
constexpr std::size_t kInputs = 24;
constexpr std::size_t kOutputs = 16;

// The cycles of one input: what the host does at the start of each.
enum class Step { kRunDefault, kWriteInRun, kScan, kStop, kRunChecked, kEnd };
constexpr Step kPlan[] = {Step::kRunDefault, Step::kWriteInRun, Step::kScan, Step::kScan,
                          Step::kStop,       Step::kRunChecked, Step::kScan, Step::kScan,
                          Step::kScan,       Step::kEnd};

// Lets the clock run whenever the cycle count has stood still for a
// millisecond.
class StallClock {
 public:
  StallClock(const std::atomic<std::size_t>& cycles, std::function<void()> tick)
      : cycles_(cycles), tick_(std::move(tick)), thread_([this] { run(); }) {}
  ~StallClock() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      const std::size_t seen = cycles_.load();
      if (wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return done_; })) return;
      while (!done_ && cycles_.load() == seen) {
        lock.unlock();
        tick_();
        std::this_thread::yield();
        lock.lock();
      }
    }
  }

  const std::atomic<std::size_t>& cycles_;
  std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

class FuzzHost {
 public:
  FuzzHost(const std::uint8_t* data, std::size_t size)
      : block_(data, data + size),
        window_(loop_, [this](unsigned msg, platform::WPARAM w, platform::LPARAM l) {
          return onMessage(msg, w, l);
        }) {
    query_.AddShippedSeries();
    image_.allocate(kFlashSizes);
    in_.x.assign(kInputs, 0);
    out_.y.assign(kOutputs, 0);
    out_.copy_y = true;
    auto ticks = std::make_unique<platform::ManualTickSource>();
    ticks_ = ticks.get();
    engine_ = std::make_unique<CExecUCode>(std::move(ticks), sleeper_);
    engine_->Initialize(&query_, &image_.flash(), nullptr, 1, &window_, &in_, &out_, "RV30");
    stall_clock_ = std::make_unique<StallClock>(cycle_, [this] { advance(1); });
  }
  ~FuzzHost() {
    stall_clock_.reset();
    engine_.reset();
  }

  void run() { engine_->Execute(); }

 private:
  platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) {
    switch (msg) {
      case WM_SIM_INPUT:
        onInput();
        break;
      case WM_SIM_OUTPUT:
        cycle_.fetch_add(1);
        break;
      case WM_SIM_IOSIZE:
        *reinterpret_cast<std::uint32_t*>(w) = kInputs * 256 + kOutputs;
        *reinterpret_cast<std::uint32_t*>(l) = 0;
        break;
      default:
        break;
    }
    return 0;
  }

  void advance(unsigned ms) {
    const std::lock_guard<std::mutex> lock(tick_lock_);
    ticks_->advance(ms);
  }

  void command(RunCommand c) {
    in_.command = static_cast<std::uint8_t>(c);
    in_.seq += 1;
  }

  void onInput() {
    // The inputs follow the block's bytes, so that contacts see both values.
    for (std::size_t i = 0; i < kInputs; ++i) {
      in_.x[i] = block_.empty() ? 0 : (block_[(cycle_.load() + i) % block_.size()] >> (i % 8)) & 1;
    }
    const std::size_t cycle = cycle_.load();
    switch (kPlan[cycle < std::size(kPlan) ? cycle : std::size(kPlan) - 1]) {
      case Step::kRunDefault:
      case Step::kRunChecked:
        command(RunCommand::Run);
        break;
      case Step::kWriteInRun: {
        stPLCFlash& flash = image_.flash();
        flash.buffer[stPLCFlash::kUCode] = block_.data();
        flash.capacity[stPLCFlash::kUCode] = static_cast<std::uint32_t>(block_.size());
        break;
      }
      case Step::kStop:
        command(RunCommand::Stop);
        break;
      case Step::kScan:
        break;
      case Step::kEnd:
        engine_->Stop();
        break;
    }
  }

  std::vector<std::uint8_t> block_;
  platform::PollEventLoop loop_;
  platform::Window window_;
  engine_test::FakeQuery query_;
  PlcFlashStorage image_;
  stInputData in_;
  stOutputData out_;
  platform::ManualTickSource* ticks_ = nullptr;  // owned by the engine
  std::mutex tick_lock_;  // the worker's sleep and the stall clock tick in turn
  platform::NonSleepingSleeper sleeper_{[this](unsigned ms) { advance(ms); }};
  std::unique_ptr<CExecUCode> engine_;
  std::atomic<std::size_t> cycle_{0};
  std::unique_ptr<StallClock> stall_clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A block states its length in 16 bits.
  if (size > 0x10000) return 0;
  FuzzHost host(data, size);
  host.run();
  return 0;
}
