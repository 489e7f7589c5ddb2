#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The per-scan exchange between the engine and its host. The host owns both
// records and touches them only inside its handlers of WM_SIM_INPUT and
// WM_SIM_OUTPUT, while the worker waits in SendMessage; so they need no lock.

// Filled by the host on WM_SIM_INPUT, read by the engine right after.
struct stInputData {
  // Input image, one byte (0/1) per X element from X0 up to the last point
  // the host's modules hold; every X past it reads 0.
  std::vector<std::uint8_t> x;
  std::int32_t vr0 = 0;  // potentiometers; the engine takes the low 16 bits
  std::int32_t vr1 = 0;
  std::uint8_t command = 0;              // RunCommand; other values are taken and ignored
  std::uint16_t step_n = 0;              // scans for a step command
  std::int32_t seq = 0;                  // the engine acts on command only when this changed
  std::array<std::int32_t, 6> pulses{};  // pulses on X0-X5 since the last scan
};

// One element the host wants sampled for its time chart.
struct SampleRecord {
  std::uint32_t code = 0;   // element type << 16 | element number
  std::uint32_t value = 0;  // 0, 1, or 2 for a pulse train running on Y0/Y1
};

// Filled by the engine before WM_SIM_OUTPUT, read by the host.
struct stOutputData {
  // Output image from Y0 up to the last point the host's modules hold,
  // filled only while copy_y is set.
  std::vector<std::uint8_t> y;
  std::uint8_t indicator = 0;  // Indicator
  std::int32_t err = 0;        // 1 while an error lights the ERR lamp
  std::uint32_t scan_ms = 0;
  std::uint32_t scan_count = 0;
  std::vector<SampleRecord*> samples;  // owned by the host
  bool copy_y = false;                 // host: copy the Y image in the next scans
  bool take_samples = false;           // host: fill the samples in the next scans
  bool samples_taken = false;          // engine: samples filled; the host clears it
};

// Element types of a sample code.
enum class ElementType : std::uint16_t {
  X = 1,
  Y = 2,
  M = 4,
  SM = 8,
  T = 16,
  C = 32,
  S = 64,
};
