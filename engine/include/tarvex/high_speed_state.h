#pragma once

#include <array>
#include <cstdint>

// The per-engine records of the high-speed functions: the counter slots of
// C236-C255 and the speed measurements on X0-X5, the compare commands
// attached to the counters, and the pulse outputs on Y0 and Y1. All of them
// belong to the worker thread.

// --- High-speed counters and speed measurement ------------------------------

// One counting input group. The counters of a group share it: the last HCNT
// executed names the counter it follows.
struct hc_input_str {
  static constexpr std::uint8_t kCounting = 1u << 0;
  // The HCNT rung is on; a counter with a start input may be armed and not
  // yet counting.
  static constexpr std::uint8_t kArmed = 1u << 1;

  std::uint8_t counter = 0;  // 236-255, 0 = none
  std::uint8_t index = 0;    // counter - 236
  std::int32_t preset = 0;
  std::uint8_t flags = 0;

  bool counting() const { return (flags & kCounting) != 0; }
  bool armed() const { return (flags & kArmed) != 0; }
};

// SPD on one of X0-X5: W0 the pulses of the last completed window, W1 those
// counted so far in the current one, W2 the milliseconds left in it.
struct spd_str {
  // The three result words, resolved when the measurement starts. They lie
  // in the element memory, whose areas keep their place from the engine's
  // initialisation on.
  unsigned short* result = nullptr;
  std::uint32_t window = 0;   // ms
  std::uint32_t elapsed = 0;  // ms counted in the current window
};

struct SpeedMeasurement {
  static constexpr unsigned kInputs = 6;
  std::array<spd_str, kInputs> inputs{};
  std::uint8_t active = 0;  // bit n: SPD on Xn runs

  void clear() { *this = SpeedMeasurement{}; }
};

// --- High-speed compare commands -----------------------------------------

// One compare command, as its instruction saved it.
struct cmd_copy_str {
  enum Kind : std::uint8_t { kSet = 1, kReset = 2, kZone = 3, kOutputTable = 4, kValueTable = 5 };
  // Zones of a zone command; 0 before the first evaluation.
  enum Zone : std::uint8_t { kBelow = 1, kInside = 2, kAbove = 3 };

  std::uint8_t id = 0;  // instance number's low byte; 0 marks a free slot
  std::uint8_t kind = 0;
  std::uint8_t index = 0;  // compared counter - 236
  std::uint8_t zone = 0;
  // Kinds 1, 2, 4, 5: the value the counter must equal; kind 3 the lower
  // limit.
  std::int32_t cmp_value = 0;
  // By kind: 1, 2 a bit target; 3 the upper limit; 4 a Y number in the low
  // half and the action (1 set, 0 reset) in the high half; 5 the row's A.
  std::uint32_t target = 0;
  std::uint32_t zone_target = 0;  // kind 3: the bit target of the pattern
};

// A bit target packed into 32 bits: the type in the low byte, the element
// number in the high half.
struct BitTarget {
  enum Type : std::uint8_t { kY = 1, kM = 2, kS = 3, kSpecial = 5 };

  std::uint8_t type = 0;
  std::uint16_t number = 0;

  std::uint32_t packed() const { return type | std::uint32_t{number} << 16; }
  static BitTarget unpack(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint16_t>(v >> 16)};
  }
};

// A match found while counting, acted on in the task pass.
struct CompareEvent {
  enum : std::uint8_t { kMatch = 0, kTableMatch = 4 };  // 1-3: the new zone

  std::uint8_t event = 0;
  std::uint8_t slot = 0;
  std::uint8_t row = 0;
};

struct HighSpeedCompare {
  static constexpr unsigned kSlots = 6;
  static constexpr unsigned kCounterSlots = 6;
  // At most kRing - 1 events wait; a further one drops the oldest.
  static constexpr unsigned kRing = 19;
  static constexpr unsigned kMaxRows = 128;

  std::array<cmd_copy_str, kSlots> cmds{};
  std::uint8_t cmd_count = 0;

  // Per counter slot: the command slots compared with its counter.
  struct List {
    std::uint8_t count = 0;
    std::array<std::uint8_t, kSlots> command_slots{};
  };
  std::array<List, kCounterSlots> lists{};

  std::array<CompareEvent, kRing> ring{};
  std::uint8_t ring_head = 0;  // next entry written
  std::uint8_t ring_tail = 0;  // oldest entry waiting
  std::uint8_t pending = 0;

  // The one active DHST or DHSP table: rows of four D registers.
  std::uint8_t table_id = 0;  // 0 = none
  std::uint8_t row = 0;
  std::uint8_t rows = 0;
  std::uint16_t table_base = 0;

  void clear() { *this = HighSpeedCompare{}; }
  void clear_table() {
    table_id = 0;
    row = 0;
    rows = 0;
    table_base = 0;
  }
};

// --- Pulse outputs ----------------------------------------------------------

// What drives Y0 or Y1. No pulses are produced: the train's duration is
// worked out when it starts and counted down by the scan time.
struct pto_str {
  enum State : std::uint8_t { kIdle = 0, kPlsyOrPls = 1, kPwm = 2, kPlsr = 3 };
  enum Phase : std::uint8_t { kNone = 0, kRunning = 1, kRunningLong = 2, kDone = 3 };

  std::uint8_t state = kIdle;
  std::uint8_t phase = kNone;
  // The instruction that started the function: only it may change or stop
  // it. Compared, never read through.
  const unsigned char* owner = nullptr;
  // PLSY: the frequency. PWM: the cycle and the width. PLSR: the adjusted
  // frequency and ramp time.
  std::uint32_t freq = 0;
  std::uint16_t cycle = 0;
  std::uint16_t width = 0;
  std::uint16_t ramp_ms = 0;
  std::uint32_t count = 0;     // pulses of PLSY and PLSR
  std::int64_t remaining = 0;  // ms until the train ends

  // Neither idle nor done: the time chart shows the output as 2.
  bool busy() const { return state != kIdle && phase != kDone; }
};

// PLS's own part of an output: the CALL it was started under, so that only
// an execution under the same call stops it.
struct pls_str {
  std::uint16_t table_base = 0;
  std::uint16_t rows = 0;
  const unsigned char* call_ctx = nullptr;
};

struct PulseOutputs {
  static constexpr unsigned kOutputs = 2;
  std::array<pto_str, kOutputs> pto{};
  std::array<pls_str, kOutputs> pls{};

  void clear() { *this = PulseOutputs{}; }
};
