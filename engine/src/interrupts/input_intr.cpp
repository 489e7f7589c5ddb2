/*
 * Turns input changes reported on the host thread into interrupt requests and edge flags. During
 * the pre-run check the worker records which interrupt number each input's program uses. On every
 * edge the host queues that number only when the input is registered and enabled and interrupts
 * are on, and it always marks the edge in a report mask. The worker later takes that mask and sets
 * the edge flags.
 */
#include "interrupts/input_intr.h"

#include "tarvex/exec_env.h"
#include "tarvex/plc_elems.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

// Interrupt numbers of the falling edges: 10 + n for Xn.
constexpr unsigned kFallingEdgeFirst = 10;
// X0-X5 may be taken by high-speed counting, which has their edges.
constexpr unsigned kCountingInputs = 6;

}  // namespace

void CInputIntr::on_input_edge(unsigned short input, int level) {
  if (input >= kInputs) return;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << input);
  // Acquire: a registration is seen with the interrupt number it stored.
  const bool armed = (registered_.load(std::memory_order_acquire) & bit) != 0 &&
                     (env_.input_intr_enabled.load(std::memory_order_relaxed) & bit) != 0 &&
                     env_.ei.load(std::memory_order_relaxed) != 0;
  if (armed) {
    // For example, X3 going off gives 13, which is queued only if X3 registered 13; an input with
    // only a rising-edge program ignores its falls.
    const unsigned n = level != 0 ? input : kFallingEdgeFirst + input;
    if (intr_no_[input].load(std::memory_order_relaxed) == n) {
      env_.add_intr(static_cast<unsigned char>(n));
    }
  }
  edge_reports_.fetch_or(bit, std::memory_order_relaxed);
}

void CInputIntr::register_input_intr(unsigned char n) {
  // 13 maps to input 3.
  const unsigned input = n % kFallingEdgeFirst;
  if (input >= kInputs) return;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << input);
  if ((registered_.load(std::memory_order_relaxed) & bit) != 0) return;
  intr_no_[input].store(n, std::memory_order_relaxed);
  // Release after the number's store, pairing with the acquire in on_input_edge.
  registered_.fetch_or(bit, std::memory_order_release);
}

void CInputIntr::reset_capture() {
  env_.capture_mask = 0;
  registered_.store(0, std::memory_order_relaxed);
  for (std::atomic<std::uint8_t>& n : intr_no_) n.store(0, std::memory_order_relaxed);
}

void CInputIntr::apply_edge_reports() {
  // Taking and clearing in one step leaves an edge reported during the loop for the next call.
  const std::uint8_t reported = edge_reports_.exchange(0, std::memory_order_relaxed);
  for (unsigned n = 0; n < kInputs; ++n) {
    const bool taken = n < kCountingInputs && (env_.capture_mask & (1u << n)) != 0;
    if ((reported & (1u << n)) != 0 && elems_.Get_X(n) == 1 && !taken) {
      elems_.Set_SM(SM_EDGE_SEEN_FIRST + n, 1);
    }
  }
}
