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
// Time is counted in instructions: the manual clock moves one millisecond
// for every kInstructionsPerMs instructions the dispatcher runs or a jump
// search steps over, and for every pause of the worker between cycles. So
// timers and timed interrupts move during a long scan, and a scan that
// never ends (a jump to a label the program lacks, loops nested deep) meets
// the watchdog after a fixed amount of work, all on this one thread: the
// target runs as fast on one core as on many and never depends on the
// scheduler.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fake_query.h"
#include "interpreter/instruction_probe.h"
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

// Instructions per millisecond of the manual clock: a runaway scan trips
// the watchdog after about this many thousand instructions.
constexpr unsigned kInstructionsPerMs = 32;
// A program that resets the watchdog (WDT) inside an endless loop never
// ends, on the controller as here; past this many instructions the input
// is ended as a stop request would end it.
constexpr std::uint64_t kInstructionBudget = std::uint64_t{1} << 20;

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
  }

  void run() {
    active = this;
    engine_->Execute();
    active = nullptr;
  }

  // Called by the dispatcher before each instruction.
  static void onInstruction() {
    if (active == nullptr) return;
    FuzzHost& host = *active;
    if (++host.instructions_ % kInstructionsPerMs == 0) {
      host.ticks_->advance(1);
    }
    if (host.instructions_ > kInstructionBudget) {
      host.engine_->env().stop_req = true;
      host.engine_->Stop();
    }
  }

 private:
  platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) {
    switch (msg) {
      case WM_SIM_INPUT:
        onInput();
        break;
      case WM_SIM_OUTPUT:
        cycle_ += 1;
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

  void command(RunCommand c) {
    in_.command = static_cast<std::uint8_t>(c);
    in_.seq += 1;
  }

  void onInput() {
    // The inputs follow the block's bytes, so that contacts see both values.
    for (std::size_t i = 0; i < kInputs; ++i) {
      in_.x[i] = block_.empty() ? 0 : (block_[(cycle_ + i) % block_.size()] >> (i % 8)) & 1;
    }
    const std::size_t cycle = cycle_;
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
  platform::NonSleepingSleeper sleeper_{[this](unsigned ms) { ticks_->advance(ms); }};
  std::unique_ptr<CExecUCode> engine_;
  std::size_t cycle_ = 0;
  std::uint64_t instructions_ = 0;
  static inline FuzzHost* active = nullptr;  // the host whose engine runs now
};

}  // namespace

void rv_instruction_probe() { FuzzHost::onInstruction(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A block states its length in 16 bits.
  if (size > 0x10000) return 0;
  FuzzHost host(data, size);
  host.run();
  return 0;
}
