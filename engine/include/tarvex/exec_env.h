#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "tarvex/engine_messages.h"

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

  // What the outputs do in STOP, set by the system block: 1 all Y off,
  // 2 the first 128 Y from stop_pattern (bit 7 of byte 0 is Y0), any other
  // value leaves Y as it is.
  std::uint8_t stop_mode = 0;
  std::array<std::uint8_t, 16> stop_pattern{};

  // Dividers of the 1 ms tick for the 10 ms and 100 ms clock sources
  // (timer thread; reset by the worker at STOP-to-RUN).
  std::atomic<std::uint8_t> clk_div_10ms{0};
  std::atomic<std::uint8_t> clk_div_100ms{0};
};
