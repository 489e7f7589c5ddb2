/*
 * Checks the word and double-word integer instructions (add, subtract, multiply, divide, square
 * root, absolute value, negation and steps by one) by giving each table row to CheckArithCase.
 * CheckArithCase runs the row's one instruction and compares the registers written, the zero,
 * carry and borrow flags and the run error with what the row expects. Operands are built through W
 * and DW, which wrap signed values to 16 and 32 bits, and each suite names its tests after the
 * row's name. A seed program at the end packs the same instructions into one compiled program and
 * registers it through corpus_seed.h.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "../corpus_seed.h"
#include "arith_case.h"

namespace engine_test::integer_arithmetic_test {
namespace {

namespace op {
// Opcodes of the extended instructions under test, given to each ArithCase and to
// UcodeBuilder::ext; those from DADD on work on 32-bit values held in two registers.
inline constexpr std::uint16_t ADD = 0xF06F, SUB = 0xF070, MUL = 0xF071, DIV = 0xF072;
inline constexpr std::uint16_t SQT = 0xF073, INC = 0xF074, DEC = 0xF075, VABS = 0xF076;
inline constexpr std::uint16_t NEG = 0xF077, DADD = 0xF079, DSUB = 0xF07A, DMUL = 0xF07B;
inline constexpr std::uint16_t DDIV = 0xF07C, DSQT = 0xF07D, DINC = 0xF07E, DDEC = 0xF07F;
inline constexpr std::uint16_t DVABS = 0xF080, DNEG = 0xF081;
}  // namespace op

// Bounds of the 32-bit rows: kMax32 + 1 and kMin32 - 1 are the wraps DADD and DSUB must flag, and
// kMin32 / -1 is the quotient that does not fit.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Keeps only the low 16 bits of v, so W(-1) is the word 0xFFFF and W(-32768) is 0x8000; DW does
// the same to 32 bits, DW(-1) giving 0xFFFFFFFF.
Operand W(int v) { return K(static_cast<std::uint16_t>(v)); }
Operand DW(std::int64_t v) { return K32(static_cast<std::uint32_t>(v)); }
// Word and double-word views of the shared destination; the rows expect results from it at
// register 100, with DIV's remainder at 101 and DDIV's at 102.
const Operand kOut = D(kDest);
const Operand kOut32 = D(kDest).Wide();
// D9000 lies beyond the RV30's data registers.
const Operand kMissing = D(9000);
// Wide form of the same missing register, for the double-word rows that must fail on their first
// read.
const Operand kMissing32 = D(9000).Wide();

// Flag sets in zero, carry, borrow order, so kZeroCarry is the pair SUB sets when it subtracts the
// smallest value from zero.
constexpr ArithFlags kZero{1, 0, 0};
constexpr ArithFlags kCarry{0, 1, 0};
constexpr ArithFlags kBorrow{0, 0, 1};
constexpr ArithFlags kZeroCarry{1, 1, 0};

// One parameterized test serves every suite below; as the rows use them, the fields are name,
// opcode, operands, expected writes, expected flags, run error, flags preset, whether the flow is
// on and registers preset, and a row may stop after any of them.
class IntegerArithmeticTest : public ::testing::TestWithParam<ArithCase> {};

// CheckArithCase reports each mismatch; the lambda every suite passes last turns the row's name
// into the test name.
TEST_P(IntegerArithmeticTest, WritesItsResultAndFlags) { CheckArithCase(GetParam()); }

// A result above the largest signed value wraps and sets the carry, and one below the smallest
// wraps and sets the borrow: 32767 + 1 writes -32768 with carry, and -32768 + -1 writes 32767 with
// borrow. Rows that preset kAllFlags and expect kNoFlags show the flags being cleared, and
// AddWithFlowOff expects no write and every flag kept. DaddAcrossTheWords carries 0xFFFF + 1 into
// the high word as 0x10000 with no flag. A constant destination gives run error 63 and no write.
INSTANTIATE_TEST_SUITE_P(
    Sums, IntegerArithmeticTest,
    ::testing::Values(
        ArithCase{
            "AddBeyondTheLargest", op::ADD, {W(32767), W(1), kOut}, {E16(100, -32768)}, kCarry},
        ArithCase{
            "AddBeyondTheSmallest", op::ADD, {W(-32768), W(-1), kOut}, {E16(100, 32767)}, kBorrow},
        // The wrapped sum is exactly 0: the zero flag only.
        ArithCase{"AddSmallestTwice", op::ADD, {W(-32768), W(-32768), kOut}, {E16(100, 0)}, kZero},
        ArithCase{"AddToZero", op::ADD, {W(5), W(-5), kOut}, {E16(100, 0)}, kZero},
        ArithCase{"AddClearsTheFlags",
                  op::ADD,
                  {W(1), W(2), kOut},
                  {E16(100, 3)},
                  kNoFlags,
                  0,
                  kAllFlags},
        // ADD clears its flags only once both operands are read.
        ArithCase{"AddFailingReadKeepsTheFlags",
                  op::ADD,
                  {kMissing, W(1), kOut},
                  {E16(100, kUntouched)},
                  kAllFlags,
                  65,
                  kAllFlags},
        ArithCase{"AddWithFlowOff",
                  op::ADD,
                  {W(1), W(2), kOut},
                  {E16(100, kUntouched)},
                  kAllFlags,
                  0,
                  kAllFlags,
                  false},
        ArithCase{"AddFromDataRegisters",
                  op::ADD,
                  {D(0), D(1), D(2)},
                  {E16(2, -300)},
                  kNoFlags,
                  0,
                  kNoFlags,
                  true,
                  {{0, 200}, {1, static_cast<std::uint16_t>(-500)}}},
        ArithCase{"AddIntoAConstant", op::ADD, {W(1), W(2), W(3)}, {}, kNoFlags, 63},
        // Subtracting the smallest value gives the minuend and the carry.
        ArithCase{"SubSmallestFromSeven", op::SUB, {W(7), W(-32768), kOut}, {E16(100, 7)}, kCarry},
        ArithCase{
            "SubSmallestFromZero", op::SUB, {W(0), W(-32768), kOut}, {E16(100, 0)}, kZeroCarry},
        ArithCase{
            "SubSmallestFromMinusFive", op::SUB, {W(-5), W(-32768), kOut}, {E16(100, -5)}, kCarry},
        ArithCase{
            "SubBeyondTheSmallest", op::SUB, {W(-32768), W(1), kOut}, {E16(100, 32767)}, kBorrow},
        ArithCase{
            "SubBeyondTheLargest", op::SUB, {W(32767), W(-1), kOut}, {E16(100, -32768)}, kCarry},
        ArithCase{"SubToZero", op::SUB, {W(3), W(3), kOut}, {E16(100, 0)}, kZero},
        ArithCase{"DaddBeyondTheLargest",
                  op::DADD,
                  {DW(kMax32), DW(1), kOut32},
                  {E32(100, kMin32)},
                  kCarry},
        ArithCase{"DaddBeyondTheSmallest",
                  op::DADD,
                  {DW(kMin32), DW(-1), kOut32},
                  {E32(100, kMax32)},
                  kBorrow},
        ArithCase{
            "DaddSmallestTwice", op::DADD, {DW(kMin32), DW(kMin32), kOut32}, {E32(100, 0)}, kZero},
        ArithCase{"DaddAcrossTheWords", op::DADD, {DW(0xFFFF), DW(1), kOut32}, {E32(100, 0x10000)}},
        // DADD clears its flags before it reads; DSUB, like ADD, after.
        ArithCase{"DaddFailingReadClearsTheFlags",
                  op::DADD,
                  {kMissing32, DW(1), kOut32},
                  {E32(100, 0x55555555)},
                  kNoFlags,
                  65,
                  kAllFlags},
        ArithCase{"DsubFailingReadKeepsTheFlags",
                  op::DSUB,
                  {kMissing32, DW(1), kOut32},
                  {E32(100, 0x55555555)},
                  kAllFlags,
                  65,
                  kAllFlags},
        ArithCase{
            "DsubSmallestFromSeven", op::DSUB, {DW(7), DW(kMin32), kOut32}, {E32(100, 7)}, kCarry},
        ArithCase{"DsubBeyondTheSmallest",
                  op::DSUB,
                  {DW(kMin32), DW(1), kOut32},
                  {E32(100, kMax32)},
                  kBorrow},
        ArithCase{"DsubToZero", op::DSUB, {DW(100000), DW(100000), kOut32}, {E32(100, 0)}, kZero}),
    [](const auto& info) { return info.param.name; });

// ADD on data registers alone is run by the dispatcher itself, the other
// operand kinds by the general handler: both give the same values, flags
// and run errors.
INSTANTIATE_TEST_SUITE_P(
    SumsOfDataRegisters, IntegerArithmeticTest,
    ::testing::Values(ArithCase{"AddRegistersBeyondTheLargest",
                                op::ADD,
                                {D(0), D(1), kOut},
                                {E16(100, -32768)},
                                kCarry,
                                0,
                                kNoFlags,
                                true,
                                {{0, 32767}, {1, 1}}},
                      ArithCase{"AddRegistersBeyondTheSmallest",
                                op::ADD,
                                {D(0), D(1), kOut},
                                {E16(100, 32767)},
                                kBorrow,
                                0,
                                kNoFlags,
                                true,
                                {{0, 0x8000}, {1, 0xFFFF}}},
                      ArithCase{"AddRegistersSmallestTwice",
                                op::ADD,
                                {D(0), D(1), kOut},
                                {E16(100, 0)},
                                kZero,
                                0,
                                kNoFlags,
                                true,
                                {{0, 0x8000}, {1, 0x8000}}},
                      ArithCase{"AddRegistersClearsTheFlags",
                                op::ADD,
                                {D(0), D(1), kOut},
                                {E16(100, 3)},
                                kNoFlags,
                                0,
                                kAllFlags,
                                true,
                                {{0, 1}, {1, 2}}},
                      // One register read and written: the sum is formed before it is
                      // stored.
                      ArithCase{"AddRegisterToItself",
                                op::ADD,
                                {D(0), D(0), D(0)},
                                {E16(0, 42)},
                                kNoFlags,
                                0,
                                kNoFlags,
                                true,
                                {{0, 21}}},
                      ArithCase{"AddRegisterOutOfRangeKeepsTheFlags",
                                op::ADD,
                                {D(0), kMissing, kOut},
                                {E16(100, kUntouched)},
                                kAllFlags,
                                65,
                                kAllFlags},
                      // The flags are written before the destination is found missing.
                      ArithCase{"AddIntoRegisterOutOfRange",
                                op::ADD,
                                {D(0), D(1), kMissing},
                                {},
                                kZero,
                                65,
                                kNoFlags,
                                true,
                                {{0, 5}, {1, 0xFFFB}}}),
    [](const auto& info) { return info.param.name; });

// MUL writes its product at double width: 300 * 300 = 90000 needs both words, and -32768 squared
// is 2^30, which still fits. DMUL keeps only the low 32 bits, so 65536 * 65536 = 2^32 writes 0.
// DIV writes the quotient and then the remainder in the next register, and DDIV uses the next
// pair: 7 / -2 gives -3 and 1, -7 / 2 gives -3 and -1, and -1000001 / 1000 gives -1000 and -1. A
// zero divisor gives run error 69 and no write. With D7999 as destination, the remainder would go
// to D8000.
INSTANTIATE_TEST_SUITE_P(
    ProductsAndQuotients, IntegerArithmeticTest,
    ::testing::Values(
        // Products and quotients keep the flags as they were.
        ArithCase{"MulFullProduct",
                  op::MUL,
                  {W(300), W(300), kOut32},
                  {E32(100, 90000)},
                  kAllFlags,
                  0,
                  kAllFlags},
        ArithCase{"MulNegative", op::MUL, {W(-300), W(300), kOut32}, {E32(100, -90000)}},
        ArithCase{
            "MulSmallestSquared", op::MUL, {W(-32768), W(-32768), kOut32}, {E32(100, 1073741824)}},
        ArithCase{"DmulKeepsTheLow32Bits", op::DMUL, {DW(65536), DW(65536), kOut32}, {E32(100, 0)}},
        ArithCase{"DmulNegative", op::DMUL, {DW(100000), DW(-3), kOut32}, {E32(100, -300000)}},
        // Quotient toward zero, remainder with the dividend's sign.
        ArithCase{"DivBySevenOverMinusTwo",
                  op::DIV,
                  {W(7), W(-2), kOut},
                  {E16(100, -3), E16(101, 1)},
                  kAllFlags,
                  0,
                  kAllFlags},
        ArithCase{
            "DivMinusSevenOverTwo", op::DIV, {W(-7), W(2), kOut}, {E16(100, -3), E16(101, -1)}},
        ArithCase{"DivByZero",
                  op::DIV,
                  {W(7), W(0), kOut},
                  {E16(100, kUntouched), E16(101, kUntouched)},
                  kNoFlags,
                  69},
        ArithCase{"DivSmallestByMinusOne",
                  op::DIV,
                  {W(-32768), W(-1), kOut},
                  {E16(100, -32768), E16(101, 0)}},
        ArithCase{"DdivSevenOverMinusTwo",
                  op::DDIV,
                  {DW(7), DW(-2), kOut32},
                  {E32(100, -3), E32(102, 1)}},
        ArithCase{"DdivLarge",
                  op::DDIV,
                  {DW(-1000001), DW(1000), kOut32},
                  {E32(100, -1000), E32(102, -1)}},
        ArithCase{"DdivByZero",
                  op::DDIV,
                  {DW(7), DW(0), kOut32},
                  {E32(100, 0x55555555), E32(102, 0x55555555)},
                  kNoFlags,
                  69},
        // The quotient 2^31 does not fit: it wraps, as DIV's does.
        ArithCase{"DdivSmallestByMinusOne",
                  op::DDIV,
                  {DW(kMin32), DW(-1), kOut32},
                  {E32(100, kMin32), E32(102, 0)}},
        // The quotient is written before the remainder fails.
        ArithCase{"DivRemainderBeyondTheArea",
                  op::DIV,
                  {W(7), W(2), D(7999)},
                  {E16(7999, 3)},
                  kNoFlags,
                  65}),
    [](const auto& info) { return info.param.name; });

// SQT and DSQT truncate and set the borrow when the root is inexact: 17 gives 4, 32767 gives 181
// since 181 * 181 = 32761, and 2147483647 gives 46340 since 46341 * 46341 = 2147488281 is larger.
// A negative argument gives run error 64 with no write, and so does VABS, NEG, DVABS or DNEG of
// the smallest value, whose magnitude has no positive form. In the step rows, the presets put a
// double word's high half in the lower register, so D100 = 0x7FFF with D101 = 0xFFFF is kMax32 and
// DINC wraps it to kMin32.
INSTANTIATE_TEST_SUITE_P(
    RootsSignsAndSteps, IntegerArithmeticTest,
    ::testing::Values(
        ArithCase{"SqtExact", op::SQT, {W(16), kOut}, {E16(100, 4)}},
        ArithCase{"SqtInexact", op::SQT, {W(17), kOut}, {E16(100, 4)}, kBorrow},
        ArithCase{"SqtOfZero", op::SQT, {W(0), kOut}, {E16(100, 0)}, kZero},
        ArithCase{"SqtOfMinusOne",
                  op::SQT,
                  {W(-1), kOut},
                  {E16(100, kUntouched)},
                  kAllFlags,
                  64,
                  kAllFlags},
        // The carry flag is not SQT's.
        ArithCase{"SqtLeavesTheCarry", op::SQT, {W(16), kOut}, {E16(100, 4)}, kCarry, 0, kAllFlags},
        ArithCase{"SqtLargest", op::SQT, {W(32767), kOut}, {E16(100, 181)}, kBorrow},
        ArithCase{"DsqtExact", op::DSQT, {DW(1000000), kOut32}, {E32(100, 1000)}},
        ArithCase{"DsqtInexact", op::DSQT, {DW(1000001), kOut32}, {E32(100, 1000)}, kBorrow},
        ArithCase{"DsqtLargest", op::DSQT, {DW(kMax32), kOut32}, {E32(100, 46340)}, kBorrow},
        ArithCase{"DsqtNegative", op::DSQT, {DW(-4), kOut32}, {E32(100, 0x55555555)}, kNoFlags, 64},
        ArithCase{
            "VabsOfSmallest", op::VABS, {W(-32768), kOut}, {E16(100, kUntouched)}, kNoFlags, 64},
        ArithCase{"VabsNegative", op::VABS, {W(-5), kOut}, {E16(100, 5)}},
        ArithCase{"VabsPositive", op::VABS, {W(5), kOut}, {E16(100, 5)}},
        ArithCase{
            "NegOfSmallest", op::NEG, {W(-32768), kOut}, {E16(100, kUntouched)}, kNoFlags, 64},
        ArithCase{"NegOfZero", op::NEG, {W(0), kOut}, {E16(100, 0)}},
        ArithCase{"NegOfLargest", op::NEG, {W(32767), kOut}, {E16(100, -32767)}},
        ArithCase{"DvabsOfSmallest",
                  op::DVABS,
                  {DW(kMin32), kOut32},
                  {E32(100, 0x55555555)},
                  kNoFlags,
                  64},
        ArithCase{"DvabsNegative", op::DVABS, {DW(-100000), kOut32}, {E32(100, 100000)}},
        ArithCase{
            "DnegOfSmallest", op::DNEG, {DW(kMin32), kOut32}, {E32(100, 0x55555555)}, kNoFlags, 64},
        ArithCase{"DnegOfLargest", op::DNEG, {DW(kMax32), kOut32}, {E32(100, -kMax32)}},
        // Steps by one wrap and keep the flags.
        ArithCase{"IncWraps",
                  op::INC,
                  {kOut},
                  {E16(100, -32768)},
                  kAllFlags,
                  0,
                  kAllFlags,
                  true,
                  {{100, 32767}}},
        ArithCase{"DecWraps",
                  op::DEC,
                  {kOut},
                  {E16(100, 32767)},
                  kNoFlags,
                  0,
                  kNoFlags,
                  true,
                  {{100, 0x8000}}},
        ArithCase{"DincWraps",
                  op::DINC,
                  {kOut32},
                  {E32(100, kMin32)},
                  kNoFlags,
                  0,
                  kNoFlags,
                  true,
                  {{100, 0x7FFF}, {101, 0xFFFF}}},
        ArithCase{"DdecWraps",
                  op::DDEC,
                  {kOut32},
                  {E32(100, kMax32)},
                  kNoFlags,
                  0,
                  kNoFlags,
                  true,
                  {{100, 0x8000}, {101, 0x0000}}},
        ArithCase{"DincCarriesIntoTheHighWord",
                  op::DINC,
                  {kOut32},
                  {E32(100, 0x10000)},
                  kNoFlags,
                  0,
                  kNoFlags,
                  true,
                  {{100, 0}, {101, 0xFFFF}}}),
    [](const auto& info) { return info.param.name; });

// Every integer instruction on the operand kinds a program uses, with the
// values that reach the flags and run errors; X0 gates a part of it.
std::vector<std::uint8_t> IntegerArithmeticSeed() {
  UcodeBuilder b;
  // Sets the condition for the word instructions that follow, up to the LD of X0, which starts the
  // double-word group.
  b.LD(Area::SM, 0);
  // Edge values for the word group: D0 largest, D1 smallest, D2 seven, D3 zero and D4 minus two.
  b.MOV(W(32767), D(0)).MOV(W(-32768), D(1)).MOV(W(7), D(2)).MOV(W(0), D(3)).MOV(W(-2), D(4));
  b.MOV(W(3), Z(0)).MOV(W(17), V(0));
  // D0 + 1 wraps with the carry, and D1 + D1 is -65536, which wraps to 0 with the zero flag.
  b.ext(op::ADD, {D(0), K(1), D(10)}).ext(op::ADD, {D(1), D(1), D(11)});
  // 7 minus the smallest value reaches SUB's carry case; the second SUB writes to a bit-group
  // destination.
  b.ext(op::SUB, {D(2), D(1), D(12)}).ext(op::SUB, {DZ(0, 0), V(0), KnM(4, 0)});
  // 32767 * 32767 needs the 32-bit destination D20-D21; 7 / -2 writes -3 to D22 and 1 to D23.
  b.ext(op::MUL, {D(0), D(0), D(20).Wide()}).ext(op::DIV, {D(2), D(4), D(22)});
  b.ext(op::DIV, {D(2), D(3), D(24)});  // by zero
  // SQT of 17 sets the borrow; SQT of the smallest word in D1 is the negative case that raises a
  // run error.
  b.ext(op::SQT, {V(0), D(26)}).ext(op::SQT, {D(1), D(27)});
  b.ext(op::INC, {D(28)}).ext(op::DEC, {D(29)});
  // VABS of the smallest word is a second error case; NEG of -2 writes 2.
  b.ext(op::VABS, {D(1), D(30)}).ext(op::NEG, {D(4), D(31)});
  b.LD(Area::X, 0);
  // Once the MUL has run, D20-D21 holds 1073676289, so adding kMax32 passes the largest value and
  // sets the carry.
  b.ext(op::DADD, {D(20).Wide(), DW(kMax32), D(40).Wide()});
  b.ext(op::DSUB, {DW(kMin32), D(40).Wide(), D(42).Wide()});
  // The product squared far exceeds 32 bits, so only its low 32 bits reach D44-D45.
  b.ext(op::DMUL, {D(20).Wide(), D(20).Wide(), D(44).Wide()});
  // The one quotient that does not fit, which wraps back to kMin32.
  b.ext(op::DDIV, {DW(kMin32), DW(-1), D(46).Wide()});
  // The MUL product is 32767 squared, so DSQT writes 32767 exactly.
  b.ext(op::DSQT, {D(20).Wide(), V(2).Wide()});
  b.ext(op::DINC, {D(50).Wide()}).ext(op::DDEC, {D(52).Wide()});
  // DVABS of kMin32 raises run error 64; DNEG reads the DMUL result.
  b.ext(op::DVABS, {DW(kMin32), D(54).Wide()}).ext(op::DNEG, {D(44).Wide(), D(56).Wide()});
  // FEND closes the program before the builder's bytes are taken as the seed.
  return b.FEND().block();
}
// A namespace-scope object, built during static initialization; besides the name and builder it
// passes EngineState::Run and 64.
const SeedRegistration kIntegerArithmeticSeed{
    {"integer_arithmetic", IntegerArithmeticSeed, EngineState::Run, 64}};

}  // namespace
}  // namespace engine_test::integer_arithmetic_test
