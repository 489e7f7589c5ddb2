#pragma once

#include "tarvex/plc_elems.h"

// The special relays (SM) and special registers (SD) the engine itself
// reads or writes, by their element numbers: the controller's memory map
// in one place. A range is named by its first element, and by its last
// where a list of the ranges needs it.
namespace special_elements {

// State of the controller.
inline constexpr unsigned SM_RUNNING = 0;
inline constexpr unsigned SM_FIRST_SCAN = 1;
inline constexpr unsigned SM_KEPT_TO_RUN = 2;
inline constexpr unsigned SM_SYSTEM_ERROR = 3;
inline constexpr unsigned SM_STATUS_4 = 4;
inline constexpr unsigned SM_OPTION_BIT5 = 7;
inline constexpr unsigned SM_CONSTANT_SCAN = 8;
inline constexpr unsigned SM_STATE_STEP = 9;    // also record 8 of the system block
inline constexpr unsigned SM_CLOCK_FIRST = 10;  // SM10-SM14 from the clock sources
inline constexpr unsigned SM_SCAN_TOGGLE = 15;

// Run errors.
inline constexpr unsigned SM_RUN_ERROR = 20;
inline constexpr unsigned SM_RANGE_ERROR = 21;  // error 65
inline constexpr unsigned SM_VALUE_ERROR = 22;  // error 64

// Interrupts.
inline constexpr unsigned SM_INPUT_INTR_FIRST = 40;  // SM40-SM47: X0-X7 may interrupt
inline constexpr unsigned SM_INPUT_INTR_LAST = 47;
inline constexpr unsigned SM_COMPARE_INTERRUPTS = 65;
inline constexpr unsigned SM_TIMED_INTR_FIRST = 66;  // SM66-SM68: timed interrupt enabled
inline constexpr unsigned SM_TIMED_INTR_LAST = 68;

// Pulse outputs Y0 and Y1.
inline constexpr unsigned SM_PULSE_STOP_REQUEST = 80;  // SM80, SM81
inline constexpr unsigned SM_PULSE_STOP_REQUEST_LAST = 81;
inline constexpr unsigned SM_PULSE_BUSY = 82;  // SM82, SM83

// Inputs X0-X7 seen on since the last start.
inline constexpr unsigned SM_EDGE_SEEN_FIRST = 90;  // SM90-SM97
inline constexpr unsigned SM_EDGE_SEEN_LAST = 97;

// The flags of the data instructions.
inline constexpr unsigned SM_ZERO = 180;
inline constexpr unsigned SM_CARRY = 181;
inline constexpr unsigned SM_BORROW = 182;
inline constexpr unsigned SM_TABLE_WRAPPED = 185;
inline constexpr unsigned SM_CHAR_PER_WORD = 186;  // text one character per word
inline constexpr unsigned SM_CLOCK_ERROR = 193;

// Initialisation: every relay is cleared but the program's own one, and a
// few are set that the engine never reads.
inline constexpr unsigned SM_KEPT_FOR_PROGRAM = 190;
inline constexpr unsigned SM_SET_AT_INIT[] = {114, 124, 196};

// Counting direction, 0 up and 1 down, in the relay with the counter's own
// number. The program sets it for the 32-bit counters and for the
// high-speed counters on one input (C236-C245); the engine shows in it the
// direction in which a high-speed counter on two inputs last counted.
constexpr unsigned sm_count_direction(unsigned counter) { return counter; }
inline constexpr unsigned SM_COUNT_DIRECTION_32_FIRST =
    sm_count_direction(CPLCElems::kFirstCounter32);  // SM200-SM235
inline constexpr unsigned SM_COUNT_DIRECTION_32_LAST =
    sm_count_direction(CPLCElems::kFirstHighSpeedCounter - 1);
inline constexpr unsigned SM_COUNT_DIRECTION_ONE_INPUT_FIRST =
    sm_count_direction(CPLCElems::kFirstHighSpeedCounter);  // SM236-SM245
inline constexpr unsigned SM_COUNT_DIRECTION_ONE_INPUT_LAST = sm_count_direction(245);  // C245

// Registers.
inline constexpr unsigned SD_MODEL = 0;
inline constexpr unsigned SD_FIXED_1 = 1;  // a fixed word the controller reports
inline constexpr unsigned SD_FIXED_2 = 2;  // another one
inline constexpr unsigned SD_SYSTEM_ERROR = 3;
inline constexpr unsigned SD_STATUS_4 = 4;
inline constexpr unsigned SD_RECORD5 = 5;
inline constexpr unsigned SD_RECORD8 = 9;
inline constexpr unsigned SD_MAIN_IO = 10;
inline constexpr unsigned SD_EXT_IO = 11;
inline constexpr unsigned SD_STATUS_12 = 12;
inline constexpr unsigned SD_ERROR_HISTORY = 20;  // SD20-SD24, newest first
inline constexpr unsigned SD_SCAN_NOW = 30;
inline constexpr unsigned SD_SCAN_MIN = 31;
inline constexpr unsigned SD_SCAN_MAX = 32;
inline constexpr unsigned SD_CONSTANT_SCAN = 33;
inline constexpr unsigned SD_WATCHDOG = 34;
inline constexpr unsigned SD_RECORD6 = 35;
inline constexpr unsigned SD_TIMED_INTR_FIRST =
    66;  // SD66-SD68: the timed interrupts' periods in ms
inline constexpr unsigned SD_TIMED_INTR_LAST = 68;
// The pulse outputs' start frequency, maximum frequency (32 bits, high half
// first) and ramp time.
inline constexpr unsigned SD_PULSE_START_HZ = 84;
inline constexpr unsigned SD_PULSE_MAX_HZ_HIGH = 85;
inline constexpr unsigned SD_PULSE_MAX_HZ_LOW = 86;
inline constexpr unsigned SD_PULSE_RAMP_MS = 87;
inline constexpr unsigned SD_CLOCK_FIRST = 100;  // SD100-SD106: year ... day of the week
inline constexpr unsigned SD_CLOCK_MINUTE = 104;
inline constexpr unsigned SD_CLOCK_SECOND = 105;
inline constexpr unsigned SD_STATUS_120 = 120;
// The DHSP table's state.
inline constexpr unsigned SD_TABLE_A = 180;        // SD180-SD181: A of the row
inline constexpr unsigned SD_TABLE_CLEARED = 182;  // SD182, SD183
inline constexpr unsigned SD_TABLE_ROW = 184;      // current row + 1

}  // namespace special_elements
