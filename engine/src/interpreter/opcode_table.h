#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "interpreter/ucode_stream.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/instruction_set.h"

using InstructionHandler = std::uint8_t (CExecUCode::*)(EXC_ENV*);
using OpcodeKind = instruction_set::Kind;

// What the dispatcher does with an opcode, derived from its kind.
enum class DispatchAction : std::uint8_t {
  kRefuse,  // run error 62: an invalid or a refused opcode
  kRun,
  kRunSelf,
  kRunCall,
  kSkip,  // step over the length; `status` is the result
};

struct OpcodeEntry {
  InstructionHandler handler = nullptr;
  std::uint8_t length = 0;  // bytes, opcode included; for CALL its head
  OpcodeKind kind = OpcodeKind::kInvalid;
  DispatchAction action = DispatchAction::kRefuse;
  std::uint8_t status = 0;  // for kSkip
  // kRun only: with the power flow off the handler is not called, and the
  // instruction completes with kDone.
  bool runs_when_on = false;
  const char* mnemonic = nullptr;

  // Known to the pre-run check: the check steps over it.
  constexpr bool known() const { return kind != OpcodeKind::kInvalid; }
};

// The opcodes a program may hold and run: every row of the instruction set
// but the refused ones (PR).
constexpr std::size_t executable_opcodes() {
  std::size_t count = 0;
  for (const instruction_set::Instruction& row : instruction_set::kInstructions) {
    count += row.kind != OpcodeKind::kInvalid && row.kind != OpcodeKind::kRefused ? 1 : 0;
  }
  return count;
}

// Every extended opcode from 0xF000 to 0xF160, indexed directly by
// opcode - 0xF000, as the instruction set (tarvex/instruction_set.h) lists
// them with their handlers.
struct OpcodeTable {
  static constexpr std::size_t kSlots = ucode::kLastOpcode - ucode::kFirstOpcode + 1;
  // Opcodes a program may hold and run; PR is known besides them.
  static constexpr std::size_t kExecutableOpcodes = executable_opcodes();

  // The entry of an opcode; the invalid entry for any value outside the
  // table's range.
  static const OpcodeEntry& at(std::uint16_t opcode) {
    const std::size_t slot = static_cast<std::uint16_t>(opcode - ucode::kFirstOpcode);
    return slot < kSlots ? entries[slot] : kInvalidEntry;
  }

  static const std::array<OpcodeEntry, kSlots> entries;
  static constexpr OpcodeEntry kInvalidEntry{};

 private:
  static constexpr std::array<OpcodeEntry, kSlots> build();
};
