// The timed interrupts 26-28, counted by the 1 ms tick, and the copy of the
// program's interrupt settings that the tick and the host's input edges
// read. The program writes its settings into the element memory on the
// worker; the other threads never read that memory but the copy, which
// every task pass refreshes, so a setting takes effect from the end of the
// scan that writes it.
#include "cycle/task_helper.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/plc_elems.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

// X0-X7, one enable relay each.
constexpr unsigned kInputInterrupts = SM_INPUT_INTR_LAST - SM_INPUT_INTR_FIRST + 1;
static_assert(SM_TIMED_INTR_LAST - SM_TIMED_INTR_FIRST + 1 == CExecEnv::kTimedInterrupts &&
                  SD_TIMED_INTR_LAST - SD_TIMED_INTR_FIRST + 1 == CExecEnv::kTimedInterrupts,
              "one enable relay and one period register per timed interrupt");

}  // namespace

// Timer thread, every tick while entering or in RUN. With interrupts
// disabled the counts keep their values. A count is written with a
// compare-and-swap, so that a reset by DI or at STOP-to-RUN on the worker
// is never undone by a tick that read the count before it.
void CExecUCode::tick_timed_interrupts() {
  CExecEnv& env = *env_;
  if (env.ei.load(std::memory_order_relaxed) == 0) return;
  const std::uint8_t enabled = env.tint_enabled.load(std::memory_order_relaxed);
  for (unsigned k = 0; k < CExecEnv::kTimedInterrupts; ++k) {
    std::atomic<std::int16_t>& count = env.tint_count[k];
    const std::int16_t period = env.tint_period[k].load(std::memory_order_relaxed);
    std::int16_t seen = count.load(std::memory_order_relaxed);
    if ((enabled & (1u << k)) == 0 || period <= 0) {
      count.compare_exchange_strong(seen, 0, std::memory_order_relaxed);
    } else if (seen >= period) {
      if (count.compare_exchange_strong(seen, 1, std::memory_order_relaxed)) {
        env.add_intr(static_cast<unsigned char>(CExecEnv::kFirstTimedInterrupt + k));
      }
    } else {
      count.compare_exchange_strong(seen, static_cast<std::int16_t>(seen + 1),
                                    std::memory_order_relaxed);
    }
  }
}

void CTaskHelper::share_interrupt_settings() {
  std::uint8_t inputs = 0;
  for (unsigned n = 0; n < kInputInterrupts; ++n) {
    inputs |= static_cast<std::uint8_t>((elems_.Get_SM(SM_INPUT_INTR_FIRST + n) & 1) << n);
  }
  env_.input_intr_enabled.store(inputs, std::memory_order_relaxed);
  std::uint8_t timed = 0;
  for (unsigned k = 0; k < CExecEnv::kTimedInterrupts; ++k) {
    timed |= static_cast<std::uint8_t>((elems_.Get_SM(SM_TIMED_INTR_FIRST + k) & 1) << k);
    env_.tint_period[k].store(static_cast<std::int16_t>(elems_.Get_SD(SD_TIMED_INTR_FIRST + k)),
                              std::memory_order_relaxed);
  }
  env_.tint_enabled.store(timed, std::memory_order_relaxed);
}
