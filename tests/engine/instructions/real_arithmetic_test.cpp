/*
 * Checks the engine's real instructions, which work on single-precision floats held in register
 * pairs. Each ArithCase row names an opcode, its operands, the destination words and flags
 * expected after it, the run error and, where needed, the flags set before and the words preset in
 * registers; CheckArithCase runs and checks the row. The rows fall into four groups: constants,
 * sums of data registers, roots and functions, and powers. A seed program that runs every real
 * instruction is registered for the fuzz target.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "../corpus_seed.h"
#include "arith_case.h"

namespace engine_test::real_arithmetic_test {
namespace {

namespace op {
// Opcodes of the real instructions, passed straight to the builder's ext() by the cases and the
// seed.
inline constexpr std::uint16_t RADD = 0xF083, RSUB = 0xF084, RMUL = 0xF085, RDIV = 0xF086;
inline constexpr std::uint16_t RSQT = 0xF087, SIN = 0xF088, COS = 0xF089, TAN = 0xF08A;
inline constexpr std::uint16_t LN = 0xF08B, EXP = 0xF08C, RNEG = 0xF08D, POWER = 0xF08E;
inline constexpr std::uint16_t RVABS = 0xF08F;
}  // namespace op

// NaN and infinity reach different paths: RADD of NaN sets carry, RSQT of NaN is a run error, TAN
// and LN of infinity set carry.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Wraps a float as a real constant operand, so case rows stay short.
Operand R(float v) { return KReal(v); }
// Every case writes its result to this 32-bit pair, and EReal or kKept checks it.
const Operand kOut = D(kDest).Wide();
// The destination as it was: both words 0x5555.
const Expect kKept = E32(kDest, 0x55555555);

// Flag triples are in the order zero, carry, borrow, as the names show.
constexpr ArithFlags kZero{1, 0, 0};
constexpr ArithFlags kCarry{0, 1, 0};
// Real instructions never touch the borrow flag.
constexpr ArithFlags kBorrowOnly{0, 0, 1};
// The flags after 1 + -1 starting from all three set: zero set, carry cleared, borrow left as it
// was.
constexpr ArithFlags kZeroBorrow{1, 0, 1};

// Each INSTANTIATE_TEST_SUITE_P below adds a group of rows to this one test under its own prefix.
class RealArithmeticTest : public ::testing::TestWithParam<ArithCase> {};

TEST_P(RealArithmeticTest, WritesItsResultAndFlags) { CheckArithCase(GetParam()); }

// Worked limits: 3e38 + 3e38 = 6e38 is above the single maximum of about 3.4e38, so it sets carry;
// 16777216 + 1 rounds back to 16777216; 1e-30 squared is 1e-60, which rounds to 0; 1 / 1e-39 =
// 1e39 overflows. In several rows the fifth field is the flags expected after and the seventh the
// flags set before, so RaddLeavesTheBorrow goes from all flags set to zero and borrow.
INSTANTIATE_TEST_SUITE_P(
    BasicOperations, RealArithmeticTest,
    ::testing::Values(
        ArithCase{"RaddSimple", op::RADD, {R(1.5f), R(2.25f), kOut}, {EReal(100, 3.75f)}},
        // Too large for a single: nothing written, the carry flag, no error.
        ArithCase{"RaddOverflows", op::RADD, {R(3.0e38f), R(3.0e38f), kOut}, {kKept}, kCarry},
        // Rounded to single before it is stored: 2^24 + 1 is not a single.
        ArithCase{"RaddRoundsToSingle",
                  op::RADD,
                  {R(16777216.0f), R(1.0f), kOut},
                  {EReal(100, 16777216.0f)}},
        ArithCase{"RaddLeavesTheBorrow",
                  op::RADD,
                  {R(1.0f), R(-1.0f), kOut},
                  {EReal(100, 0.0f)},
                  kZeroBorrow,
                  0,
                  kAllFlags},
        ArithCase{"RaddOfNaN", op::RADD, {R(kNaN), R(1.0f), kOut}, {kKept}, kCarry},
        ArithCase{"RsubToZero", op::RSUB, {R(1.5f), R(1.5f), kOut}, {EReal(100, 0.0f)}, kZero},
        // Rounds to 0: written, with the zero flag.
        ArithCase{"RmulUnderflows",
                  op::RMUL,
                  {R(1.0e-30f), R(1.0e-30f), kOut},
                  {EReal(100, 0.0f)},
                  kZero},
        ArithCase{"RmulFromDataRegisters",
                  op::RMUL,
                  {D(0).Wide(), R(-2.0f), kOut},
                  {EReal(100, -5.0f)},
                  kNoFlags,
                  0,
                  kNoFlags,
                  true,
                  {{0, 0x4020}, {1, 0}}},  // 2.5
        ArithCase{
            "RdivByZero", op::RDIV, {R(1.0f), R(0.0f), kOut}, {kKept}, kAllFlags, 69, kAllFlags},
        ArithCase{"RdivByMinusZero", op::RDIV, {R(1.0f), R(-0.0f), kOut}, {kKept}, kNoFlags, 69},
        // A NaN divisor compares equal to 0.
        ArithCase{"RdivByNaN", op::RDIV, {R(1.0f), R(kNaN), kOut}, {kKept}, kNoFlags, 69},
        ArithCase{"RdivOverflows", op::RDIV, {R(1.0f), R(1.0e-39f), kOut}, {kKept}, kCarry},
        ArithCase{"RdivSimple", op::RDIV, {R(1.0f), R(4.0f), kOut}, {EReal(100, 0.25f)}},
        // Only D and V hold reals.
        ArithCase{"RaddFromSpecialRegisters",
                  op::RADD,
                  {SD(0).Wide(), R(1.0f), kOut},
                  {kKept},
                  kNoFlags,
                  63},
        ArithCase{"RaddWithFlowOff",
                  op::RADD,
                  {R(1.0f), R(1.0f), kOut},
                  {kKept},
                  kAllFlags,
                  0,
                  kAllFlags,
                  false}),
    [](const auto& info) { return info.param.name; });

// A real in D`n` and D`n`+1, high half first, as a program writes it
// before the instruction.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Reals(
    std::initializer_list<std::pair<std::uint16_t, float>> reals) {
  // Each real becomes two (register, word) pairs, in the form the preset field of ArithCase takes.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> words;
  for (const auto& [n, v] : reals) {
    // bit_cast keeps the exact bits, so -0.0 and NaN payloads survive, e.g. -0.0f is 0x80000000.
    const auto bits = std::bit_cast<std::uint32_t>(v);
    // The high half goes to D n: 1.5f is 0x3FC00000, so D n gets 0x3FC0.
    words.push_back({n, static_cast<std::uint16_t>(bits >> 16)});
    // The cast keeps only the low 16 bits, so for 1.5f D n+1 gets 0.
    words.push_back({static_cast<std::uint16_t>(n + 1), static_cast<std::uint16_t>(bits)});
  }
  return words;
}

// RADD on data registers alone is run by the dispatcher itself, the other
// operand kinds by the general handler: both give the same values, flags
// and run errors.
const Operand kA = D(0).Wide();
// D2 starts right after kA's pair D0 and D1, so the two operands never overlap.
const Operand kB = D(2).Wide();
// The zero flag comes from comparing the value, not its bits: -0 + -0 stores 0x80000000 and still
// sets zero. An out-of-range source such as D9000 fails before any flag is written, so all three
// flags stay set.
INSTANTIATE_TEST_SUITE_P(
    SumsOfDataRegisters, RealArithmeticTest,
    ::testing::Values(ArithCase{"RaddRegisters",
                                op::RADD,
                                {kA, kB, kOut},
                                {EReal(100, 3.75f)},
                                kBorrowOnly,
                                0,
                                kAllFlags,
                                true,
                                Reals({{0, 1.5f}, {2, 2.25f}})},
                      ArithCase{"RaddRegistersOverflow",
                                op::RADD,
                                {kA, kB, kOut},
                                {kKept},
                                kCarry,
                                0,
                                kNoFlags,
                                true,
                                Reals({{0, 3.0e38f}, {2, 3.0e38f}})},
                      ArithCase{"RaddRegistersOfNaN",
                                op::RADD,
                                {kA, kB, kOut},
                                {kKept},
                                kCarry,
                                0,
                                kNoFlags,
                                true,
                                Reals({{0, kNaN}, {2, 1.0f}})},
                      ArithCase{"RaddRegistersToZero",
                                op::RADD,
                                {kA, kB, kOut},
                                {EReal(100, 0.0f)},
                                kZeroBorrow,
                                0,
                                kAllFlags,
                                true,
                                Reals({{0, 1.0f}, {2, -1.0f}})},
                      ArithCase{"RaddRegistersToMinusZero",
                                op::RADD,
                                {kA, kB, kOut},
                                {E32(100, 0x80000000)},
                                kZero,
                                0,
                                kNoFlags,
                                true,
                                Reals({{0, -0.0f}, {2, -0.0f}})},
                      ArithCase{"RaddRegisterOutOfRangeKeepsTheFlags",
                                op::RADD,
                                {kA, D(9000).Wide(), kOut},
                                {kKept},
                                kAllFlags,
                                65,
                                kAllFlags},
                      // The last data register holds only half a real. The flags are
                      // written before the destination is found missing.
                      ArithCase{"RaddIntoHalfAPair",
                                op::RADD,
                                {kA, kB, D(7999).Wide()},
                                {},
                                kZeroBorrow,
                                65,
                                kAllFlags,
                                true,
                                Reals({{0, 1.0f}, {2, -1.0f}})}),
    [](const auto& info) { return info.param.name; });

// Worked values: the square root of 2 rounds to 1.41421354 as a single; e^100 is about 2.7e43 and
// sets carry; e^-200 rounds to 0 with the zero flag. A refused LN of 0 keeps all flags, while TAN
// of 0, starting with carry, ends with zero only, so TAN clears carry where SIN keeps it.
INSTANTIATE_TEST_SUITE_P(
    RootsAndFunctions, RealArithmeticTest,
    ::testing::Values(
        ArithCase{"RsqtOfNegative", op::RSQT, {R(-4.0f), kOut}, {kKept}, kNoFlags, 64},
        ArithCase{"RsqtOfNaN", op::RSQT, {R(kNaN), kOut}, {kKept}, kNoFlags, 64},
        ArithCase{"RsqtOfZero", op::RSQT, {R(0.0f), kOut}, {EReal(100, 0.0f)}, kZero},
        ArithCase{"RsqtOfTwo", op::RSQT, {R(2.0f), kOut}, {EReal(100, 1.41421354f)}},
        ArithCase{"LnOfZero", op::LN, {R(0.0f), kOut}, {kKept}, kAllFlags, 64, kAllFlags},
        ArithCase{"LnOfMinusOne", op::LN, {R(-1.0f), kOut}, {kKept}, kNoFlags, 64},
        ArithCase{"LnOfOne", op::LN, {R(1.0f), kOut}, {EReal(100, 0.0f)}, kZero},
        ArithCase{"LnOfInfinity", op::LN, {R(kInf), kOut}, {kKept}, kCarry},
        ArithCase{"ExpOverflows", op::EXP, {R(100.0f), kOut}, {kKept}, kCarry},
        ArithCase{"ExpOfZero", op::EXP, {R(0.0f), kOut}, {EReal(100, 1.0f)}},
        ArithCase{"ExpRoundsToZero", op::EXP, {R(-200.0f), kOut}, {EReal(100, 0.0f)}, kZero},
        ArithCase{"SinOfZero", op::SIN, {R(0.0f), kOut}, {EReal(100, 0.0f)}, kZero},
        ArithCase{"CosOfZero", op::COS, {R(0.0f), kOut}, {EReal(100, 1.0f)}},
        // SIN and COS do not own the carry flag.
        ArithCase{"SinKeepsTheCarry",
                  op::SIN,
                  {R(0.0f), kOut},
                  {EReal(100, 0.0f)},
                  {1, 1, 0},
                  0,
                  {0, 1, 0}},
        ArithCase{"TanOfZero", op::TAN, {R(0.0f), kOut}, {EReal(100, 0.0f)}, kZero, 0, kCarry},
        ArithCase{"TanOfInfinity", op::TAN, {R(kInf), kOut}, {kKept}, kCarry},
        // Computed in double and rounded once.
        ArithCase{"SinOfOne", op::SIN, {R(1.0f), kOut}, {EReal(100, 0.84147098f)}},
        ArithCase{
            "RnegOfZero", op::RNEG, {R(0.0f), kOut}, {EReal(100, -0.0f)}, kAllFlags, 0, kAllFlags},
        ArithCase{"RnegOfNaNFlipsOnlyTheSign",
                  op::RNEG,
                  {R(std::bit_cast<float>(0x7FC01234u)), kOut},
                  {E32(100, 0xFFC01234u)}},
        ArithCase{"RvabsNegative", op::RVABS, {R(-2.5f), kOut}, {EReal(100, 2.5f)}},
        ArithCase{"RvabsOfMinusInfinity",
                  op::RVABS,
                  {R(-kInf), kOut},
                  {EReal(100, kInf)},
                  kBorrowOnly,
                  0,
                  kBorrowOnly}),
    [](const auto& info) { return info.param.name; });

// (-2)^3 = -8 and (-2)^-2 = 0.25 show a negative base accepted with a whole exponent; 10^39 is
// above the single maximum and sets carry; 0^0 and 0^-1 are refused with the flags left as they
// were.
INSTANTIATE_TEST_SUITE_P(
    Powers, RealArithmeticTest,
    ::testing::Values(
        ArithCase{"ZeroToTheZero",
                  op::POWER,
                  {R(0.0f), R(0.0f), kOut},
                  {kKept},
                  kAllFlags,
                  64,
                  kAllFlags},
        ArithCase{"ZeroToMinusOne", op::POWER, {R(0.0f), R(-1.0f), kOut}, {kKept}, kNoFlags, 64},
        ArithCase{"ZeroSquared", op::POWER, {R(0.0f), R(2.0f), kOut}, {EReal(100, 0.0f)}, kZero},
        ArithCase{
            "NegativeBaseWholeExponent", op::POWER, {R(-2.0f), R(3.0f), kOut}, {EReal(100, -8.0f)}},
        ArithCase{
            "NegativeBaseFraction", op::POWER, {R(-2.0f), R(0.5f), kOut}, {kKept}, kNoFlags, 64},
        // 65536 is whole, but its low 16 bits are 0.
        ArithCase{"NegativeBaseExponentBeyond16Bits",
                  op::POWER,
                  {R(-8.0f), R(65536.0f), kOut},
                  {kKept},
                  kNoFlags,
                  64},
        ArithCase{"NegativeBaseNegativeExponent",
                  op::POWER,
                  {R(-2.0f), R(-2.0f), kOut},
                  {EReal(100, 0.25f)}},
        ArithCase{"Overflows", op::POWER, {R(10.0f), R(39.0f), kOut}, {kKept}, kCarry},
        ArithCase{"PositiveBaseFraction",
                  op::POWER,
                  {R(2.0f), R(0.5f), kOut},
                  {EReal(100, 1.41421354f)}}),
    [](const auto& info) { return info.param.name; });

// Every real instruction on constants, data registers and V, with values
// that reach the zero, carry, domain and division errors.
std::vector<std::uint8_t> RealArithmeticSeed() {
  // Used only to preset the sources of the seed's other rows.
  constexpr std::uint16_t kRMOV = 0xF0F3;
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  // Sources: D0 = 2.5, D2 = -8.0, V0 = 3e38, D4 = 0.0.
  b.ext(kRMOV, {R(2.5f), D(0).Wide()}).ext(kRMOV, {R(-8.0f), D(2).Wide()});
  b.ext(kRMOV, {R(3.0e38f), V(0).Wide()}).ext(kRMOV, {R(0.0f), D(4).Wide()});
  b.ext(op::RADD, {D(0).Wide(), R(1.0f), D(10).Wide()});
  // 3e38 + 3e38 overflows, reaching carry from V operands.
  b.ext(op::RADD, {V(0).Wide(), V(0).Wide(), D(12).Wide()});
  // 2.5 - 2.5 gives 0 and sets the zero flag.
  b.ext(op::RSUB, {D(0).Wide(), D(0).Wide(), D(14).Wide()});
  b.ext(op::RMUL, {D(2).Wide(), R(1.0e-30f), D(16).Wide()});
  // 2.5 / 0 reaches the division error; the next row's NaN divisor compares equal to 0 and does
  // too.
  b.ext(op::RDIV, {D(0).Wide(), D(4).Wide(), D(18).Wide()});
  b.ext(op::RDIV, {D(2).Wide(), R(kNaN), D(20).Wide()});
  // The square root of 2.5 succeeds, while that of -8 is a domain error.
  b.ext(op::RSQT, {D(0).Wide(), D(22).Wide()}).ext(op::RSQT, {D(2).Wide(), D(24).Wide()});
  // The rows below are behind input X0 rather than SM0.
  b.LD(Area::X, 0);
  b.ext(op::SIN, {D(0).Wide(), D(30).Wide()}).ext(op::COS, {D(4).Wide(), D(32).Wide()});
  // TAN of infinity sets carry; LN of -8 is a domain error.
  b.ext(op::TAN, {R(kInf), D(34).Wide()}).ext(op::LN, {D(2).Wide(), D(36).Wide()});
  // e^100 sets carry; RNEG of 0.0 stores -0.0.
  b.ext(op::EXP, {R(100.0f), D(38).Wide()}).ext(op::RNEG, {D(4).Wide(), D(40).Wide()});
  // A negative base with a whole exponent: (-8)^3 = -512.
  b.ext(op::POWER, {D(2).Wide(), R(3.0f), D(42).Wide()});
  // 0 to the power -1 is refused as a domain error.
  b.ext(op::POWER, {D(4).Wide(), R(-1.0f), D(44).Wide()});
  // |-8| = 8 is written to a V pair, so V also appears as a destination.
  b.ext(op::RVABS, {D(2).Wide(), V(4).Wide()});
  // FEND closes the main program before block() turns it into the seed's bytes.
  return b.FEND().block();
}
// Registered under the name real_arithmetic with EngineState::Run and 64 as further fields.
const SeedRegistration kRealArithmeticSeed{
    {"real_arithmetic", RealArithmeticSeed, EngineState::Run, 64}};

}  // namespace
}  // namespace engine_test::real_arithmetic_test
