#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "tarvex/byte_order.h"
#include "tarvex/engine_messages.h"
#include "tarvex/high_speed_state.h"
#include "tarvex/ms_timer_ticks.h"

class CDefaultBlocks;

// One of the two queues of interrupt requests: a ring of eight interrupt
// numbers. The engine's queue lock covers every field; `count` is also read
// without it, by the worker's test for waiting requests after every
// instruction, and is atomic for that.
struct UIQEUE {
  static constexpr std::int8_t kSlots = 8;

  std::uint8_t drain_all = 0;  // 1: one service runs every waiting request
  std::atomic<std::int8_t> count{0};
  std::int8_t head = 0;           // slot of the oldest request
  std::int8_t tail = kSlots - 1;  // slot of the newest request
  // A request found the queue full; later ones are dropped until the next
  // task pass clears it.
  std::uint8_t overflow = 0;
  std::array<std::uint8_t, kSlots> entries{};
};

// The state that the engine's parts share, one per engine. Unless a comment
// says otherwise a member belongs to the worker thread; the host thread
// reads it only while the worker waits in a SendMessage.
class CExecEnv {
 public:
  // err_flags bits that light the host's ERR lamp, byte by byte.
  static constexpr std::array<std::uint8_t, 4> kErrLampMask{0xFF, 0xFF, 0xC7, 0x0D};

  CExecEnv() = default;
  CExecEnv(const CExecEnv&) = delete;
  CExecEnv& operator=(const CExecEnv&) = delete;

  EngineState state() const { return run_state.load(std::memory_order_relaxed); }
  void set_state(EngineState s) { run_state.store(s, std::memory_order_relaxed); }

  // Written by the worker, read by the 1 ms tick on the timer thread.
  std::atomic<EngineState> run_state{EngineState::PowerOn};
  EngineState prev_state = EngineState::PowerOn;

  // The simulated RUN/STOP switch: 0 not yet set, 1 RUN, 2 STOP.
  std::uint8_t switch_pos = 0;
  std::uint8_t prev_switch = 1;

  std::array<std::uint8_t, 4> err_flags{};

  // An error bit: the byte of err_flags and the bit's mask in it.
  struct ErrorBit {
    std::uint8_t byte;
    std::uint8_t mask;
  };
  // Program-image blocks that failed verification at start-up. The POU table
  // and the data-block source share one bit.
  static constexpr ErrorBit kErrUCodeBlock{0, 1u << 5};
  static constexpr ErrorBit kErrSystemBlock{0, 1u << 6};
  static constexpr ErrorBit kErrDataBlock{0, 1u << 7};
  static constexpr ErrorBit kErrPouOrSourceBlock{2, 1u << 3};
  static constexpr ErrorBit kErrGlobalVarsBlock{2, 1u << 4};

  bool has_error(ErrorBit bit) const { return (err_flags[bit.byte] & bit.mask) != 0; }
  void set_error(ErrorBit bit, bool on) {
    if (on) {
      err_flags[bit.byte] |= bit.mask;
    } else {
      err_flags[bit.byte] &= static_cast<std::uint8_t>(~bit.mask);
    }
  }

  // Requests taken by the next state step, which clears both.
  bool remote_run_req = false;
  bool stop_req = false;

  // Interrupts enabled; read by the 1 ms tick.
  std::atomic<std::uint8_t> ei{0};

  // Advanced by the 1 ms tick (timer thread) while entering or in RUN;
  // wraps modulo 2^32.
  std::atomic<std::uint32_t> ms_counter{0};
  std::uint32_t scan_start = 0;  // ms_counter at the end of the previous scan
  std::uint32_t wdt_stamp = 0;   // ms_counter at the last watchdog reset

  // Potentiometer values of the current scan.
  std::uint16_t vr0 = 0;
  std::uint16_t vr1 = 0;

  // Option bits of the system block.
  std::uint32_t options = 0;
  static constexpr std::uint32_t kOptionKeepElements = 1u << 2;   // at STOP-to-RUN
  static constexpr std::uint32_t kOptionLoadDataBlock = 1u << 3;  // at STOP-to-RUN
  // The programming tool's restore and factory-reset commands are refused.
  static constexpr std::uint32_t kOptionLockDefaults = 1u << 4;
  static constexpr std::uint32_t kOptionSm7 = 1u << 5;  // mirrored in SM7

  // What the outputs do in STOP, set by the system block: 1 all Y off,
  // 2 the first 128 Y from stop_pattern (bit 7 of byte 0 is Y0), any other
  // value leaves Y as it is.
  std::uint8_t stop_mode = 0;
  std::array<std::uint8_t, 16> stop_pattern{};

  // Queue of each of the 40 interrupts, set by the system block: 1 the
  // priority queue, any other value the normal queue. Written by the worker,
  // read by whichever thread raises the interrupt.
  static constexpr unsigned kInterrupts = 40;
  std::array<std::atomic<std::uint8_t>, kInterrupts> intr_priority{};

  // --- Interrupt requests (any thread) ------------------------------------

  // Interrupts 26-28: the timed interrupts 0-2.
  static constexpr unsigned kTimedInterrupts = 3;
  static constexpr std::uint8_t kFirstTimedInterrupt = 26;

  // Requests interrupt n from the host, timer or worker thread: 67 when its
  // queue was full, else 0, also when the request is dropped (interrupts
  // disabled, no such interrupt, or the queue overflowed since the last
  // task pass).
  unsigned char add_intr(unsigned char n);

  UIQEUE prio_queue;
  UIQEUE normal_queue;
  std::mutex queue_lock;

  // --- Attention between two instructions (any thread) ---------------------

  // While this word is 0 the worker goes from one instruction to the next
  // after testing it alone; whatever needs the worker between two
  // instructions makes it non-zero. The low byte counts the requests in
  // both queues (kept with their counts under the queue lock); each bit
  // above it is a reason that the worker looks at and clears.
  std::atomic<std::uint32_t> attention{0};
  static constexpr std::uint32_t kWaitingRequests = 0xFF;
  // The 1 ms tick moved ms_counter: the watchdog is to be tested.
  static constexpr std::uint32_t kClockTicked = 1u << 8;
  // SM20-SM22 may be set: the next instruction that completes clears them.
  static constexpr std::uint32_t kRunErrorRelays = 1u << 9;
  // The watchdog's limit has passed: every instruction counts an overtime.
  static constexpr std::uint32_t kOvertime = 1u << 10;
  static_assert(2 * UIQEUE::kSlots <= kWaitingRequests, "the requests of both queues fit");

  void attend(std::uint32_t reasons) { attention.fetch_or(reasons, std::memory_order_release); }
  // Set while the worker runs the programs of that queue (worker only).
  std::uint8_t prio_busy = 0;
  std::uint8_t normal_busy = 0;

  // What the host and timer threads read of the program's interrupt
  // settings, copied from the element memory by every task pass, so that
  // they never read the element memory the worker writes: bit n of
  // input_intr_enabled is SM(40 + n), bit k of tint_enabled SM(66 + k), and
  // tint_period[k] the period SD(66 + k) in ms.
  std::atomic<std::uint8_t> input_intr_enabled{0};
  std::atomic<std::uint8_t> tint_enabled{0};
  std::array<std::atomic<std::int16_t>, kTimedInterrupts> tint_period{};
  // Milliseconds counted towards each timed interrupt: advanced by the
  // tick, cleared by the worker (DI, STOP-to-RUN).
  std::array<std::atomic<std::int16_t>, kTimedInterrupts> tint_count{};
  void clear_tint_count() {
    for (std::atomic<std::int16_t>& c : tint_count) c.store(0, std::memory_order_relaxed);
  }

  // Inputs taken by high-speed counting or speed measurement, bit n for Xn.
  std::uint8_t capture_mask = 0;

  // --- High-speed counters, compare commands, pulse outputs (worker) -------

  static constexpr unsigned kCounterSlots = 6;
  std::array<hc_input_str, kCounterSlots> hc_slots{};
  SpeedMeasurement spd;
  HighSpeedCompare hs_compare;
  PulseOutputs pulse_outputs;
  // High-speed counting off: the counter slots, the speed measurements, the
  // inputs they took and every compare command.
  void clear_high_speed_counting() {
    hc_slots = {};
    spd.clear();
    capture_mask = 0;
    hs_compare.clear();
  }

  // --- The real-time clock (worker thread) --------------------------------

  // ms_counter when the task pass last toggled the 500 ms, 30 s and 30 min
  // clock sources (SM12-SM14).
  std::uint32_t stamp_500ms = 0;
  std::uint32_t stamp_30s = 0;
  std::uint32_t stamp_30min = 0;
  // How far the controller's clock runs ahead of the PC's local time; set
  // only by setting the clock.
  std::chrono::seconds clock_offset{0};

  // Selects the default program-image blocks of a model code.
  void InitDefaultFile(unsigned short model);
  // The selected default block of a flash type; nullptr when there is none.
  const std::uint8_t* default_block(std::uint16_t type) const;
  const CDefaultBlocks* default_blocks = nullptr;

  // Dividers of the 1 ms tick for the 10 ms and 100 ms clock sources
  // (timer thread; reset by the worker at STOP-to-RUN).
  std::atomic<std::uint8_t> clk_div_10ms{0};
  std::atomic<std::uint8_t> clk_div_100ms{0};

  // --- Timers and counters (worker thread, but for ms_timer_ticks) --------

  static constexpr unsigned kTimers = 256;
  static constexpr unsigned kCounters = 256;
  // Per timer: bit 0 running, bit 1 the power flow at the last execution
  // (TOF, TMON), bit 3 on-delay kind (TON, TONR), bit 4 off-delay kind (TOF,
  // TMON), bits 5-7 the resolution: 3 = 100 ms, 2 = 10 ms, 1 = 1 ms.
  std::array<std::uint8_t, kTimers> tmr_status{};
  // The preset as read at the timer instruction's last execution.
  std::array<std::int16_t, kTimers> tmr_preset{};
  // The ms_counter value up to which the timer's elapsed time is counted.
  std::array<std::uint32_t, kTimers> tmr_stamp{};
  // ms_counter as the last task pass saw it: the only time base of the 10 ms
  // and 100 ms timers, so it stands still however long a scan runs.
  std::uint32_t ms_snapshot = 0;
  // The ticks of the 1 ms timers, counted on the timer thread.
  MsTimerTicks ms_timer_ticks;
  // Per counter, bit 1: the power flow its instruction saw at the last
  // execution. Kept per engine, not once for every engine of the process:
  // engines that run side by side (the tests run many) must not see each
  // other's edges.
  std::array<std::uint8_t, kCounters> cnt_edge{};

  // --- The programming tool's monitor (worker thread) ----------------------

  // The program unit whose elements the monitor list names: 0 the main
  // program, else the id a subroutine reports at its return.
  std::uint16_t monitored_pou = 0;
  // False while a capture runs outside the monitored unit, whose local
  // relays and words are then out of reach.
  bool monitor_local_ok = true;

  // --- The running program (worker thread only) ---------------------------

  // The compiled program's 16-bit fields are big-endian: swapped on reading.
  static constexpr unsigned short HighToLow(unsigned short v) {
    return swap_bytes16(v);
  }

  static constexpr unsigned kCallLevels = 8;
  static constexpr unsigned kSubroutines = 64;
  // A subroutine entry that the last pre-run check did not find.
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

  // Call level of the running program unit: 0 for the main program, one
  // more for each subroutine or interrupt program entered on top of it.
  std::uint8_t level = 0;
  // The unit running at each level: 0x100 + n for subroutine n, 0x200 + n
  // for interrupt program n; 0 for the main program.
  std::array<std::uint16_t, kCallLevels> pou_id{};
  // Where each subroutine's SBR instruction and each interrupt program's
  // INTR instruction lie, as offsets in the compiled-program block. They are
  // positions, not pointers, so that whoever uses one can check it against
  // the block as it is then: a program written while in RUN is not checked
  // again. An interrupt without a program points at the block start, where
  // no INTR lies.
  std::array<std::uint32_t, kSubroutines> sbr_entry = no_entries<kSubroutines>();
  std::array<std::uint32_t, kInterrupts> intr_entry{};
  void init_struct_int() { intr_entry.fill(0); }

  // Position of the forward searches over the stream, and how many
  // instructions the current search has stepped over.
  unsigned char* scan_ptr = nullptr;
  std::uint16_t jump_steps = 0;

  // The open FOR loops of one call level, the innermost at for_index. A
  // program unit starts with none open, so no loop spans two scans or two
  // calls.
  struct ForFrame {
    static constexpr unsigned kDepth = 8;
    static constexpr std::uint8_t kNone = 0xFF;

    std::array<unsigned char*, kDepth> for_return{};  // the body's first instruction
    std::array<std::uint16_t, kDepth> for_count{};    // repetitions still to run
    std::uint8_t for_index = kNone;

    void empty() {
      for_index = kNone;
      for_count.fill(0);
    }
  };
  std::array<ForFrame, kCallLevels> for_frames{};
  ForFrame& for_frame() { return for_frames[level < kCallLevels ? level : kCallLevels - 1]; }

  // The CALL instruction being executed, null between calls; a pulse output
  // started inside a subroutine remembers it.
  unsigned char* cur_call = nullptr;

 private:
  template <std::size_t N>
  static constexpr std::array<std::uint32_t, N> no_entries() {
    std::array<std::uint32_t, N> entries{};
    entries.fill(kNoEntry);
    return entries;
  }
};
