#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "interpreter/ucode_stream.h"
#include "tarvex/exec_ucode.h"

using InstructionHandler = std::uint8_t (CExecUCode::*)(EXC_ENV*);

// What an extended opcode is to the controller.
enum class OpcodeKind : std::uint8_t {
  kInvalid,     // not an instruction
  kFixed,       // its handler runs, then the dispatcher steps over its length
  kSelf,        // its handler moves pc itself
  kCall,        // CALL: moves pc itself; its length follows from its head
  kPassedOver,  // stepped over without a handler (status 0)
  kNoOp0,       // accepted and does nothing (status 0)
  kNoOp1,       // accepted and does nothing (status 1)
  kRefused,     // passes the pre-run check, but is refused when executed
};

// What the dispatcher does with an opcode, derived from its kind and
// whether its handler exists yet.
enum class DispatchAction : std::uint8_t {
  kRefuse,  // run error 62: invalid, refused, or its instruction is not built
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
  const char* mnemonic = nullptr;

  // Known to the pre-run check: the check steps over it.
  constexpr bool known() const { return kind != OpcodeKind::kInvalid; }
  // Known, but executing it stops the controller with run error 62 until its
  // instruction family is built.
  constexpr bool awaiting_handler() const {
    return action == DispatchAction::kRefuse && kind != OpcodeKind::kInvalid &&
           kind != OpcodeKind::kRefused;
  }
};

// Every extended opcode from 0xF000 to 0xF160, indexed directly by
// opcode - 0xF000. An instruction family joins the interpreter by naming its
// handlers in the table; lengths and kinds of every opcode are there from
// the start, so the pre-run check knows each of them.
struct OpcodeTable {
  static constexpr std::size_t kSlots = ucode::kLastOpcode - ucode::kFirstOpcode + 1;
  // Opcodes a program may hold and run; PR is known besides them.
  static constexpr std::size_t kExecutableOpcodes = 273;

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
