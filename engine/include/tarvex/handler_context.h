#pragma once

#include <cstdint>

// The context of one running program unit (the main program, a subroutine
// or an interrupt program). The dispatcher keeps one per call on its own
// stack and hands its address to every instruction handler.
struct EXC_ENV {
  // Power-flow stack: bit 0 is the current result, bit 1 the most recently
  // saved one. Contacts write a false result by keeping only bits 1-15, so a
  // program can rely on fifteen saved levels.
  std::uint32_t flow;
  std::uint32_t reserved;
  // First byte of the next instruction to execute.
  unsigned char* pc;
};

// The current power flow: what an instruction acts on.
inline bool flow_on(const EXC_ENV* exc) { return (exc->flow & 1) != 0; }

// What an instruction handler reports to the dispatcher. Any value from
// kRunErrorFirst up is the number of a run error.
namespace handler_status {
inline constexpr std::uint8_t kDone = 0;
inline constexpr std::uint8_t kDoneOther = 1;
inline constexpr std::uint8_t kMainEnd = 2;        // FEND, CFEND
inline constexpr std::uint8_t kInterruptEnd = 3;   // IRET, CIRET
inline constexpr std::uint8_t kSubroutineEnd = 4;  // SRET, CSRET
inline constexpr std::uint8_t kStop = 5;           // STOP
inline constexpr std::uint8_t kRunErrorFirst = 6;
}  // namespace handler_status

// Run error numbers raised by the interpreter and its operand access.
namespace run_error {
inline constexpr std::uint8_t kCheckFailed = 60;    // the pre-run check refused the program
inline constexpr std::uint8_t kBadCode = 62;        // invalid opcode or basic code
inline constexpr std::uint8_t kBadKind = 63;        // operand kind not allowed
inline constexpr std::uint8_t kBadValue = 64;       // operand value or group size
inline constexpr std::uint8_t kBadElement = 65;     // element number out of range
inline constexpr std::uint8_t kNesting = 66;        // beyond the eight call levels
inline constexpr std::uint8_t kQueueFull = 67;      // an interrupt queue held eight requests
inline constexpr std::uint8_t kDivideByZero = 69;   // DIV, DDIV, RDIV
inline constexpr std::uint8_t kStackOverflow = 70;  // PUSH, FIFO, LIFO

// CALL of a subroutine that the last pre-run check did not find.
inline constexpr std::uint8_t kUndefinedSubroutine = 72;
}  // namespace run_error
