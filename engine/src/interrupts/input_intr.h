#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class CExecEnv;
class CPLCElems;

// The input interrupts of X0-X7 and the edge flags SM90-SM97. The host
// reports every change of an input switch on its own thread, at any time;
// the request goes straight into an interrupt queue, while the edge flag,
// which depends on the input image in the element memory, is set by the
// worker before it takes the next image, as the image the report saw is
// still there then.
class CInputIntr {
 public:
  static constexpr unsigned kInputs = 8;

  CInputIntr(CPLCElems& elems, CExecEnv& env) : elems_(elems), env_(env) {}

  // Host thread: input X`input` (0-7) changed to `level` (not 0 = on).
  void on_input_edge(unsigned short input, int level);
  // Worker, in the pre-run check: interrupt n (0-7 rising, 10-17 falling
  // edge) has a program. The first one for an input counts; a second one
  // for the same input is ignored.
  void register_input_intr(unsigned char n);
  // Worker, at start-up and when RUN ends: no input interrupts, no input
  // taken by high-speed counting.
  void reset_capture();
  // Worker, before each new input image: sets SM(90 + n) for the inputs
  // reported since the last call that were on in the image.
  void apply_edge_reports();

 private:
  CPLCElems& elems_;
  CExecEnv& env_;
  // Written by the worker, read by the host thread.
  std::atomic<std::uint8_t> registered_{0};                   // bit n: Xn has an interrupt program
  std::array<std::atomic<std::uint8_t>, kInputs> intr_no_{};  // n or 10 + n
  // Written by the host thread, taken by the worker.
  std::atomic<std::uint8_t> edge_reports_{0};  // bit n: Xn was reported
};
