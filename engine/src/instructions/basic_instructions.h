#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "interpreter/ucode_stream.h"
#include "tarvex/basic_codes.h"
#include "tarvex/elem_areas.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/handler_context.h"

// The basic instructions (their codes in tarvex/basic_codes.h): contacts,
// coils and the power-flow stack, the code byte followed by the element's
// number. They are most of what a ladder program executes, so each code
// value has a step of its own, which the dispatcher compiles into its loop
// with the power flow and pc kept in registers.

// Length in bytes of the basic instruction with this code; 0 when the code
// is not a valid one. Areas 6 (M) and 7 (S) carry a 16-bit number after a
// byte that is not read; every other basic instruction is two bytes.
constexpr std::uint8_t basic_length(std::uint8_t code) {
  const unsigned instruction = code >> 4;
  const unsigned area = code & 0x0F;
  bool valid = false;
  if (instruction >= basic::kLD && instruction <= basic::kORI) {
    valid = area >= 0x1 && area <= 0xE;
  } else if (instruction >= basic::kOUT && instruction <= basic::kRST) {  // Y, SM and M only
    valid = area == 0x2 || area == 0x5 || area == 0x6 || (area >= 0x8 && area <= 0xE);
  } else if (instruction == basic::kStack) {
    valid = area <= (basic::kNOP & 0x0F);
  }
  if (!valid) return 0;
  return instruction != basic::kStack && (area == 0x6 || area == 0x7) ? 4 : 2;
}

namespace basic {

// f_CI_SIMPLE's answer for a byte that begins no basic instruction.
inline constexpr std::uint8_t kNotBasic = 0xFF;

// A true result sets bit 0; a false one keeps only bits 1-15, so it also
// drops whatever was saved above bit 15.
constexpr std::uint32_t kFalseKeeps = 0xFFFE;

inline std::uint32_t written(std::uint32_t flow, bool value) {
  return value ? flow | 1u : flow & kFalseKeeps;
}

// A contact or coil on element `n` of the code's area. The number is
// compared with the area: an element the model does not have is run error
// 65, and the instruction is passed without touching the power flow.
template <unsigned kInstruction, unsigned kArea>
[[gnu::always_inline]] inline std::uint8_t element(const ElemAreas& areas, unsigned char*& pc,
                                                   std::uint32_t& flow) {
  constexpr std::uint8_t kLength = basic_length(kInstruction << 4 | kArea);
  static_assert(kLength != 0, "a valid basic code");
  const std::uint32_t n = kLength == 4 ? get_be16(pc + 2) : pc[1];
  pc += kLength;
  const AreaView<unsigned char>& area = areas.basic[kArea];
  if (!area.holds(n)) return run_error::kBadElement;
  unsigned char& e = area.data[n];
  const bool f = (flow & 1) != 0;
  switch (kInstruction) {
    case kLD:
      flow = written(flow << 1, e & 1);
      break;
    case kLDI:
      flow = written(flow << 1, !(e & 1));
      break;
    case kAND:
      flow = written(flow, f && (e & 1));
      break;
    case kANI:
      flow = written(flow, f && !(e & 1));
      break;
    case kOR:
      flow = written(flow, f || (e & 1));
      break;
    case kORI:
      flow = written(flow, f || !(e & 1));
      break;
    case kOUT:
      e = f ? 1 : 0;
      break;
    case kSET:
      if (f) e = 1;
      break;
    case kRST:
      if (f) e = 0;
      break;
  }
  return handler_status::kDoneOther;
}

template <std::uint8_t kCode>
[[gnu::always_inline]] inline std::uint8_t stack(unsigned char*& pc, std::uint32_t& flow) {
  const bool f = (flow & 1) != 0;
  pc += 2;
  switch (kCode) {
    case kINV:
      flow = written(flow, !f);
      break;
    case kANB:  // pop, and the popped result with the one now on top
      flow = written(flow >> 1, f && (flow & 2));
      break;
    case kORB:
      flow = written(flow >> 1, f || (flow & 2));
      break;
    case kMPS:  // push a copy of the current result
      flow = written(flow << 1, f);
      break;
    case kMRD:  // read the result saved by MPS
      flow = written(flow, (flow & 2) != 0);
      break;
    case kMPP:  // pop back to the saved result
      flow >>= 1;
      break;
    case kNOP:
      break;
  }
  return handler_status::kDoneOther;
}

// The step of one code value: advances pc over the instruction and answers
// 1, or 65 for an element the model does not have; an invalid basic code
// answers 62 and leaves pc where it is. A first byte of 0xF0 or more begins
// an extended instruction: the answer is kNotBasic, pc unchanged. The caller
// has made sure that four bytes (the longest basic instruction) lie in the
// buffer from pc on, or as many as the instruction needs.
template <unsigned kCode>
[[gnu::always_inline]] inline std::uint8_t step(const ElemAreas& areas, unsigned char*& pc,
                                                std::uint32_t& flow) {
  constexpr unsigned kInstruction = kCode >> 4;
  if constexpr (kCode >= ucode::kFirstExtendedByte) {
    return kNotBasic;
  } else if constexpr (basic_length(kCode) == 0) {
    return run_error::kBadCode;
  } else if constexpr (kInstruction == kStack) {
    return stack<kCode>(pc, flow);
  } else {
    return element<kInstruction, kCode & 0x0F>(areas, pc, flow);
  }
}

using Step = std::uint8_t (*)(const ElemAreas& areas, unsigned char*& pc, std::uint32_t& flow);

template <std::size_t... kCodes>
constexpr std::array<Step, sizeof...(kCodes)> steps_for(std::index_sequence<kCodes...>) {
  return {&step<kCodes>...};
}

// Every code value's step, for the instructions the dispatcher does not
// take on its fast path.
inline constexpr std::array<Step, 256> kSteps = steps_for(std::make_index_sequence<256>());

}  // namespace basic

// Expands X(0x00) X(0x01) ... X(0xFF): the dispatcher's fast path has a
// label per code value, taken straight from the code byte.
// clang-format off
#define RV_BASIC_ROW(X, h)                                                          \
  X(0x##h##0) X(0x##h##1) X(0x##h##2) X(0x##h##3) X(0x##h##4) X(0x##h##5)           \
  X(0x##h##6) X(0x##h##7) X(0x##h##8) X(0x##h##9) X(0x##h##A) X(0x##h##B)           \
  X(0x##h##C) X(0x##h##D) X(0x##h##E) X(0x##h##F)
#define RV_FOR_EACH_BYTE(X)                                                         \
  RV_BASIC_ROW(X, 0) RV_BASIC_ROW(X, 1) RV_BASIC_ROW(X, 2) RV_BASIC_ROW(X, 3)       \
  RV_BASIC_ROW(X, 4) RV_BASIC_ROW(X, 5) RV_BASIC_ROW(X, 6) RV_BASIC_ROW(X, 7)       \
  RV_BASIC_ROW(X, 8) RV_BASIC_ROW(X, 9) RV_BASIC_ROW(X, A) RV_BASIC_ROW(X, B)       \
  RV_BASIC_ROW(X, C) RV_BASIC_ROW(X, D) RV_BASIC_ROW(X, E) RV_BASIC_ROW(X, F)
// clang-format on

// Executes the basic instruction at pc, as basic::step says.
inline std::uint8_t CExecUCode::f_CI_SIMPLE(const ElemAreas& areas, unsigned char*& pc,
                                            std::uint32_t& flow) {
  return basic::kSteps[*pc](areas, pc, flow);
}
