#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "tarvex/engine_messages.h"

class CDefaultBlocks;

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
  static constexpr std::uint32_t kOptionKeepElements = 1u << 2;  // at STOP-to-RUN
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

  // Selects the default program-image blocks of a model code.
  void InitDefaultFile(unsigned short model);
  // The selected default block of a flash type; nullptr when there is none.
  const std::uint8_t* default_block(std::uint16_t type) const;
  const CDefaultBlocks* default_blocks = nullptr;

  // Dividers of the 1 ms tick for the 10 ms and 100 ms clock sources
  // (timer thread; reset by the worker at STOP-to-RUN).
  std::atomic<std::uint8_t> clk_div_10ms{0};
  std::atomic<std::uint8_t> clk_div_100ms{0};

  // --- The running program (worker thread only) ---------------------------

  // The compiled program's 16-bit fields are big-endian: swapped on reading.
  static constexpr unsigned short HighToLow(unsigned short v) {
    return static_cast<unsigned short>((v << 8) | (v >> 8));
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

 private:
  template <std::size_t N>
  static constexpr std::array<std::uint32_t, N> no_entries() {
    std::array<std::uint32_t, N> entries{};
    entries.fill(kNoEntry);
    return entries;
  }
};
