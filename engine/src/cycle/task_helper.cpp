#include "cycle/task_helper.h"

#include <array>

#include "tarvex/exec_env.h"
#include "tarvex/plc_elems.h"
#include "tarvex/special_elements.h"

namespace {

// One row of the system error table, tested in this order.
struct ErrorCodeRow {
  std::uint8_t byte;
  std::uint8_t bit;
  std::uint16_t code;
  bool stops;
};

constexpr std::array<ErrorCodeRow, 17> kErrorCodes{{
    {0, 6, 41, true},  // system block bad at start-up
    {0, 7, 42, true},  // data block bad at start-up
    {0, 5, 40, true},  // compiled program bad at start-up
    {0, 4, 14, true},  // hardware faults
    {0, 3, 13, true},
    {0, 2, 12, true},
    {0, 1, 11, true},
    {0, 0, 10, true},
    {1, 4, 20, true},
    {2, 0, 23, false},  // bad clock value
    {3, 0, 24, false},
    {2, 1, 43, false},
    {2, 6, 21, false},
    {2, 7, 22, false},
    {2, 3, 45, false},  // POU table or data-block source bad at start-up
    {3, 2, 25, false},
    {3, 3, 26, false},
}};

}  // namespace

bool CTaskHelper::elapsed_at_least(std::uint32_t stamp, std::uint32_t limit) const {
  return env_.ms_counter.load(std::memory_order_relaxed) - stamp >= limit;
}

void CTaskHelper::update_error_code() {
  for (const ErrorCodeRow& row : kErrorCodes) {
    if (env_.err_flags[row.byte] & (1u << row.bit)) {
      elems_.Set_SD(special_elements::SD_SYSTEM_ERROR, row.code);
      elems_.Set_SM(special_elements::SM_SYSTEM_ERROR, 1);
      if (row.stops) {
        env_.stop_req = true;
      }
      return;
    }
  }
  elems_.Set_SD(special_elements::SD_SYSTEM_ERROR, 0);
  elems_.Set_SM(special_elements::SM_SYSTEM_ERROR, 0);
}

void CTaskHelper::inter_task_manage() {
  update_10ms_timers();
  clear_intr_overflow();
  update_error_code();
  update_clock();
  share_interrupt_settings();
}
