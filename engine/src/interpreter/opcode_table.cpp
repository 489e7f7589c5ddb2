// The interpreter's view of the instruction set: each opcode's row of
// tarvex/instruction_set.h with its handler and what the dispatcher does
// with it.
#include "interpreter/opcode_table.h"

#include <stdexcept>

namespace {

using instruction_set::Kind;
using instruction_set::kInstructions;

// The handler of each row of the instruction set, in the same order.
#define RV_HANDLER(op, name, bytes, kind, family, runs, handler) &CExecUCode::f_CI_##handler,
#define RV_NO_HANDLER(...) InstructionHandler{nullptr},
// Whether each row has a handler, said by the row itself: a compare of a
// member-function pointer with null is no constant expression for every
// compiler setting (the undefined-behaviour sanitizer's among them).
#define RV_HAS_HANDLER(...) true,
#define RV_HAS_NO_HANDLER(...) false,

constexpr DispatchAction action_of(Kind kind) {
  switch (kind) {
    case Kind::kFixed:
      return DispatchAction::kRun;
    case Kind::kSelf:
      return DispatchAction::kRunSelf;
    case Kind::kCall:
      return DispatchAction::kRunCall;
    case Kind::kPassedOver:
    case Kind::kNoOp0:
    case Kind::kNoOp1:
      return DispatchAction::kSkip;
    case Kind::kInvalid:
    case Kind::kRefused:
      break;
  }
  return DispatchAction::kRefuse;
}

}  // namespace

constexpr std::array<OpcodeEntry, OpcodeTable::kSlots> OpcodeTable::build() {
  constexpr InstructionHandler kHandlers[] = {
      RV_INSTRUCTION_SET(RV_HANDLER, RV_HANDLER, RV_NO_HANDLER)};
  constexpr bool kHasHandler[] = {
      RV_INSTRUCTION_SET(RV_HAS_HANDLER, RV_HAS_HANDLER, RV_HAS_NO_HANDLER)};
  static_assert(std::size(kHandlers) == std::size(kInstructions));

  // The table is made while compiling: a slip in the instruction set (an
  // opcode twice, one missing, a handler on a kind that has none, a flow
  // guard on a handler that moves pc) stops the build.
  std::array<OpcodeEntry, kSlots> table{};
  for (std::size_t i = 0; i < std::size(kInstructions); ++i) {
    const instruction_set::Instruction& row = kInstructions[i];
    OpcodeEntry& entry = table[row.opcode - ucode::kFirstOpcode];
    if (entry.known()) {
      throw std::logic_error("an opcode is listed twice");
    }
    entry.action = action_of(row.kind);
    const bool runs_handler = entry.action == DispatchAction::kRun ||
                              entry.action == DispatchAction::kRunSelf ||
                              entry.action == DispatchAction::kRunCall;
    if (runs_handler != kHasHandler[i]) {
      throw std::logic_error("an opcode's handler does not fit its kind");
    }
    if (row.runs == instruction_set::Runs::kWhenOn && row.kind != Kind::kFixed) {
      throw std::logic_error("only an instruction of fixed length is stepped over unrun");
    }
    entry.handler = kHandlers[i];
    entry.length = row.length;
    entry.kind = row.kind;
    entry.status = row.kind == Kind::kNoOp1 ? handler_status::kDoneOther : handler_status::kDone;
    entry.runs_when_on = row.runs == instruction_set::Runs::kWhenOn;
    entry.mnemonic = row.mnemonic;
  }
  return table;
}

#undef RV_HANDLER
#undef RV_NO_HANDLER
#undef RV_HAS_HANDLER
#undef RV_HAS_NO_HANDLER

constinit const std::array<OpcodeEntry, OpcodeTable::kSlots> OpcodeTable::entries =
    OpcodeTable::build();
