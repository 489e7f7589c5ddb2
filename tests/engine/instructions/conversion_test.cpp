/*
 * Checks the engine's conversion instructions (INT/DINT, FLT/DFLT, ITD/DTI, BCD/BIN, Gray, SEG,
 * ASC, ITA/ATI and LCNV) with table-driven DataCase parameters. Each case builds a DataProgram in
 * a lambda, and ExpectCase compares the register words, special flags and, for refused operands,
 * the reported code that the case lists. Destinations that must stay unwritten are preset to
 * kUntouched, so any stray write shows. A separate test runs a compiled BCD program scan by scan
 * through ProgramRig. A seed program that uses every conversion is registered for the
 * compiled-program fuzz target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "../corpus_seed.h"
#include "data_program.h"

namespace engine_test::conversion_test {
namespace {

using namespace data_op;

// Each DataCase parameter holds a program builder plus its expected words, flags and code, and all
// of them are checked by ExpectCase.
class ConversionTest : public ::testing::TestWithParam<DataCase> {};
TEST_P(ConversionTest, OneScan) { ExpectCase(GetParam()); }

// A marker the destinations hold before an instruction that must not write.
constexpr int kUntouched = 0x5A5A;

// The flags an instruction that touches none must leave on.
DataProgram FlagsOn() {
  DataProgram p;
  // With all three flags set first, a zero in an expected flag list proves the instruction cleared
  // that flag, and kFlagsKept proves it left them alone.
  p.Sm(SM_ZERO, true).Sm(SM_CARRY, true).Sm(SM_BORROW, true);
  return p;
}

// INT or DINT of a real constant into D10 (D10-D11), the flags on before.
DataProgram RealToInt(std::uint16_t op, float value) {
  DataProgram p = FlagsOn();
  // INT takes a one-word destination and DINT the pair D10-D11 through Wide(). -2147483648.0f fits
  // a DINT exactly, so DintMinusTwoTo31 sets no carry, while 2^31 saturates to 0x7FFFFFFF with
  // carry.
  return p.Ext(op, {KReal(value), op == INT ? D(10) : D(10).Wide()});
}

// Expected values in the order zero, carry, borrow. In the cases below, borrow goes with a dropped
// fraction (2.7 gives 2, 0.4 gives 0 with zero set) and carry with a saturated or NaN result.
std::vector<std::pair<unsigned, int>> Flags(int zero, int carry, int borrow) {
  return {{SM_ZERO, zero}, {SM_CARRY, carry}, {SM_BORROW, borrow}};
}

// The expected flags when an instruction leaves all three as FlagsOn set them.
const std::vector<std::pair<unsigned, int>> kFlagsKept = {
    {SM_ZERO, 1}, {SM_CARRY, 1}, {SM_BORROW, 1}};

// A DataCase is read as name, program builder, expected {register, value} words, expected {flag,
// value} pairs and, where given, a trailing code; 64 goes with every refused operand here.
INSTANTIATE_TEST_SUITE_P(
    WordsAndReals, ConversionTest,
    ::testing::Values(
        DataCase{"ItdSignExtends",
                 [] {
                   // W(-1) as a word sign-extends to -1 across both halves, so D10 and D11 both
                   // read 0xFFFF.
                   return FlagsOn().Ext(ITD, {K(W(-1)), D(10).Wide()});
                 },
                 {{10, 0xFFFF}, {11, 0xFFFF}},
                 kFlagsKept},
        DataCase{"DtiOutOfRange",
                 [] {
                   // 32768 is one above the word range, so DTI refuses it and D10 keeps the
                   // marker.
                   return DataProgram().Set(10, {kUntouched}).Ext(DTI, {K32(32768), D(10)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{"DtiSmallest",
                 [] {
                   // 0xFFFF8000 is -32768 as a 32-bit value, the smallest that still fits a word.
                   return DataProgram().Ext(DTI, {K32(0xFFFF8000), D(10)});
                 },
                 {{10, W(-32768)}}},
        DataCase{"FltSmallest",
                 [] {
                   // The expected halves come from Halves of the same float, so -32768 must
                   // convert exactly.
                   return DataProgram().Ext(FLT, {K(W(-32768)), D(10).Wide()});
                 },
                 {{10, Halves(-32768.0f).first}, {11, Halves(-32768.0f).second}}},
        DataCase{"DfltRoundsToNearestSingle",
                 [] {
                   // 16777217 lies halfway between the singles 16777216 and 16777218;
                   // round-to-nearest-even picks 16777216, which is what the expected words
                   // encode.
                   return DataProgram().Ext(DFLT, {K32((1u << 24) + 1), D(10).Wide()});
                 },
                 {{10, Halves(16777216.0f).first}, {11, Halves(16777216.0f).second}}},
        // Truncation toward zero, saturation at the limits.
        DataCase{"Int2Point7", [] { return RealToInt(INT, 2.7f); }, {{10, 2}}, Flags(0, 0, 1)},
        DataCase{"IntMinus2Point7", [] { return RealToInt(INT, -2.7f); }, {{10, -2}},
                 Flags(0, 0, 1)},
        DataCase{"Int0Point4", [] { return RealToInt(INT, 0.4f); }, {{10, 0}}, Flags(1, 0, 1)},
        DataCase{"IntWhole", [] { return RealToInt(INT, -3.0f); }, {{10, -3}}, Flags(0, 0, 0)},
        DataCase{"Int40000", [] { return RealToInt(INT, 40000.0f); }, {{10, 32767}},
                 Flags(0, 1, 0)},
        DataCase{"IntMinus40000", [] { return RealToInt(INT, -40000.0f); }, {{10, -32768}},
                 Flags(0, 1, 0)},
        DataCase{"Int32767Point5", [] { return RealToInt(INT, 32767.5f); }, {{10, 32767}},
                 Flags(0, 1, 0)},
        DataCase{"IntMinus32768Point5", [] { return RealToInt(INT, -32768.5f); }, {{10, -32768}},
                 Flags(0, 1, 0)},
        DataCase{"IntNaN",
                 [] { return RealToInt(INT, std::numeric_limits<float>::quiet_NaN()); },
                 {{10, -32768}}, Flags(0, 1, 0)},
        DataCase{"DintTwoTo31", [] { return RealToInt(DINT, 2147483648.0f); },
                 {{10, 0x7FFF}, {11, 0xFFFF}}, Flags(0, 1, 0)},
        DataCase{"DintMinusTwoTo31", [] { return RealToInt(DINT, -2147483648.0f); },
                 {{10, 0x8000}, {11, 0}}, Flags(0, 0, 0)},
        DataCase{"Dint3e9", [] { return RealToInt(DINT, 3.0e9f); }, {{10, 0x7FFF}, {11, 0xFFFF}},
                 Flags(0, 1, 0)},
        DataCase{"DintNaN",
                 [] { return RealToInt(DINT, std::numeric_limits<float>::quiet_NaN()); },
                 {{10, 0x8000}, {11, 0}}, Flags(0, 1, 0)},
        DataCase{"DintMinusInfinity",
                 [] { return RealToInt(DINT, -std::numeric_limits<float>::infinity()); },
                 {{10, 0x8000}, {11, 0}}, Flags(0, 1, 0)},
        DataCase{"DintFraction", [] { return RealToInt(DINT, -100000.5f); },
                 {{10, Halves(static_cast<std::uint32_t>(-100000)).first},
                  {11, Halves(static_cast<std::uint32_t>(-100000)).second}},
                 Flags(0, 0, 1)},
        DataCase{"FlowOffWritesNothing",
                 [] {
                   // Power flow is off before INT, so the 1.0e9 that would saturate and set carry
                   // writes nothing, and carry stays as cleared here.
                   return DataProgram()
                       .Set(10, {kUntouched})
                       .Sm(SM_CARRY, false)
                       .FlowOff()
                       .Ext(INT, {KReal(1.0e9f), D(10)});
                 },
                 {{10, kUntouched}},
                 {{SM_CARRY, 0}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Codes, ConversionTest,
    ::testing::Values(
        DataCase{"Bcd9999",
                 [] {
                   // kFlagsKept shows that BCD leaves the three flags as they were set.
                   return FlagsOn().Ext(BCD, {K(9999), D(10)});
                 },
                 {{10, 0x9999}},
                 kFlagsKept},
        DataCase{"Bcd10000Refused",
                 [] {
                   // 10000 needs a fifth decimal digit, which a BCD word cannot hold.
                   return DataProgram().Set(10, {kUntouched}).Ext(BCD, {K(10000), D(10)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{"BcdNegativeRefused",
                 [] {
                   // W(-1) is negative, so BCD refuses it just as it refuses an oversize value.
                   return DataProgram().Set(10, {kUntouched}).Ext(BCD, {K(W(-1)), D(10)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{"Bin1234",
                 [] {
                   return DataProgram().Ext(BIN, {K(0x1234), D(10)});
                 },
                 {{10, 1234}}},
        DataCase{"Bin12A4Refused",
                 [] {
                   // 0x12A4 holds the digit A, which is not decimal, so BIN refuses it.
                   return DataProgram().Set(10, {kUntouched}).Ext(BIN, {K(0x12A4), D(10)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{
            "BcdBinRoundTrip",
            [] {
              // The instructions chain through D1, so BIN reads the result BCD wrote earlier in
              // the same program.
              return DataProgram().Set(0, {4071}).Ext(BCD, {D(0), D(1)}).Ext(BIN, {D(1), D(2)});
            },
            {{1, 0x4071}, {2, 4071}}},
        DataCase{"Dbcd12345678",
                 [] {
                   // D10 gets 0x1234 and D11 gets 0x5678, so a wide value keeps its high word in
                   // the lower register; Halves(x).first is that high word.
                   return DataProgram().Ext(DBCD, {K32(12345678), D(10).Wide()});
                 },
                 {{10, 0x1234}, {11, 0x5678}}},
        DataCase{
            "DbcdRefused",
            [] {
              // 100000000 has nine digits, one more than the eight BCD digits of a pair.
              return DataProgram().Set(10, {kUntouched}).Ext(DBCD, {K32(100000000), D(10).Wide()});
            },
            {{10, kUntouched}},
            {},
            64},
        DataCase{"Dbin99999999",
                 [] {
                   return DataProgram().Ext(DBIN, {K32(0x99999999), D(10).Wide()});
                 },
                 {{10, Halves(99999999u).first}, {11, Halves(99999999u).second}}},
        DataCase{
            "DbinTopNibbleRefused",
            [] {
              // 0xA0000000 is refused for its top digit alone, since the other seven digits are
              // zero.
              return DataProgram().Set(10, {kUntouched}).Ext(DBIN, {K32(0xA0000000), D(10).Wide()});
            },
            {{10, kUntouched}},
            {},
            64},
        DataCase{"Gray",
                 [] {
                   // The Gray code of 5 is 5 ^ (5 >> 1) = 7, and GBIN of 7 gives back 5.
                   return DataProgram().Ext(GRY, {K(5), D(10)}).Ext(GBIN, {K(7), D(11)});
                 },
                 {{10, 7}, {11, 5}}},
        DataCase{"GrayRoundTrips",
                 [] {
                   // The expected values use x ^ (x >> 1) for both the word and the double, so the
                   // round trip also checks that DGBIN undoes DGRY across the word boundary.
                   return DataProgram()
                       .Ext(GRY, {K(0xB6F1), D(10)})
                       .Ext(GBIN, {D(10), D(11)})
                       .Ext(DGRY, {K32(0x89ABCDEF), D(12).Wide()})
                       .Ext(DGBIN, {D(12).Wide(), D(14).Wide()});
                 },
                 {{10, 0xB6F1 ^ (0xB6F1 >> 1)},
                  {11, 0xB6F1},
                  {12, Halves(0x89ABCDEFu ^ (0x89ABCDEFu >> 1)).first},
                  {13, Halves(0x89ABCDEFu ^ (0x89ABCDEFu >> 1)).second},
                  {14, 0x89AB},
                  {15, 0xCDEF}}},
        DataCase{"Seg",
                 [] {
                   // Digits 0, 7, 12 and 15 cover both ends of the range SEG accepts.
                   return DataProgram()
                       .Ext(SEG, {K(0), D(10)})
                       .Ext(SEG, {K(7), D(11)})
                       .Ext(SEG, {K(12), D(12)})
                       .Ext(SEG, {K(15), D(13)});
                 },
                 {{10, 0x3F}, {11, 0x27}, {12, 0x69}, {13, 0x71}}},
        DataCase{"Seg16Refused",
                 [] {
                   // 16 is one past the largest accepted digit, 15, so SEG refuses it.
                   return DataProgram().Set(10, {kUntouched}).Ext(SEG, {K(16), D(10)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{"SegNegativeRefused",
                 [] {
                   return DataProgram().Set(10, {kUntouched}).Ext(SEG, {K(W(-1)), D(10)});
                 },
                 {{10, kUntouched}},
                 {},
                 64}),
    CaseName);

// ASC with the characters 'A' to 'H'.
DataProgram AscAtoH(bool one_per_word) {
  DataProgram p;
  // kSmCharMode picks the layout. On stores one character per word. Off packs two per word with
  // the first in the low byte, so 'A','B' give 0x4241. The markers at D14 and D18 sit just past
  // the four and eight words the two layouts fill.
  return p.Sm(kSmCharMode, one_per_word)
      .Set(14, {kUntouched})
      .Set(18, {kUntouched})
      .Ext(ASC, {K('A'), K('B'), K('C'), K('D'), K('E'), K('F'), K('G'), K('H'), D(10)});
}

INSTANTIATE_TEST_SUITE_P(
    Text, ConversionTest,
    ::testing::Values(
        DataCase{"AscTwoPerWord",
                 [] { return AscAtoH(false); },
                 {{10, 0x4241}, {11, 0x4443}, {12, 0x4645}, {13, 0x4847}, {14, kUntouched}}},
        DataCase{"AscOnePerWord",
                 [] { return AscAtoH(true); },
                 {{10, 0x41}, {11, 0x42}, {14, 0x45}, {17, 0x48}, {18, kUntouched}}},
        DataCase{"ItaOnePerWord",
                 [] {
                   // 0x1A2F gives the characters '1','A','2','F' from its top digit down, one per
                   // word.
                   return DataProgram()
                       .Sm(kSmCharMode, true)
                       .Set(0, {0x1A2F})
                       .Ext(ITA, {D(0), D(10), K(4)});
                 },
                 {{10, 0x31}, {11, 0x41}, {12, 0x32}, {13, 0x46}}},
        DataCase{"ItaTwoPerWord",
                 [] {
                   // With two per word, the earlier character goes in the low byte, so '1','A'
                   // make 0x4131.
                   return DataProgram()
                       .Sm(kSmCharMode, false)
                       .Set(0, {0x1A2F})
                       .Ext(ITA, {D(0), D(10), K(4)});
                 },
                 {{10, 0x4131}, {11, 0x4632}}},
        DataCase{"ItaThreeDigitsTwoPerWord",
                 [] {
                   // An odd count puts the third character in the low byte of D11 and zeroes its
                   // high byte, while D12 keeps the marker.
                   return DataProgram()
                       .Sm(kSmCharMode, false)
                       .Set(0, {0x1A2F})
                       .Set(11, {kUntouched, kUntouched})
                       .Ext(ITA, {D(0), D(10), K(3)});
                 },
                 {{10, 0x4131}, {11, 0x0032}, {12, kUntouched}}},
        DataCase{"ItaSixDigitsFromTwoWords",
                 [] {
                   // Six digits run on from D0's four into the top two of D1, so 0xABCD
                   // contributes only 'A' and 'B'.
                   return DataProgram()
                       .Sm(kSmCharMode, false)
                       .Set(0, {0x1234, 0xABCD})
                       .Set(13, {kUntouched})
                       .Ext(ITA, {D(0), D(10), K(6)});
                 },
                 {{10, 0x3231}, {11, 0x3433}, {12, 0x4241}, {13, kUntouched}}},
        DataCase{"ItaConstantGivesFourDigits",
                 [] {
                   // A constant source is one word, so only its four digits are written even with
                   // a count of 8; D14 keeps the marker.
                   return DataProgram()
                       .Sm(kSmCharMode, true)
                       .Set(14, {kUntouched})
                       .Ext(ITA, {K(0xBEEF), D(10), K(8)});
                 },
                 {{10, 'B'}, {11, 'E'}, {12, 'E'}, {13, 'F'}, {14, kUntouched}}},
        DataCase{"ItaNoDigitsRefused",
                 [] {
                   return DataProgram().Set(10, {kUntouched}).Ext(ITA, {K(1), D(10), K(0)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{"ItaTooManyDigitsRefused",
                 [] {
                   // 257 is refused, as is a count of 0; both leave D10 unchanged and report 64.
                   return DataProgram().Set(10, {kUntouched}).Ext(ITA, {D(0), D(10), K(257)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        DataCase{"AtiOnePerWord",
                 [] {
                   return DataProgram()
                       .Sm(kSmCharMode, true)
                       .Set(0, {0x31, 0x41, 0x32, 0x46})
                       .Ext(ATI, {D(0), D(10), K(4)});
                 },
                 {{10, 0x1A2F}}},
        // The high byte of each word is not looked at.
        DataCase{"AtiShortGroup",
                 [] {
                   // Two characters fill the top two digits of the word and leave the rest zero,
                   // giving 0x1A00.
                   return DataProgram()
                       .Sm(kSmCharMode, true)
                       .Set(0, {0x7731, 0x41, 0x32, 0x46})
                       .Ext(ATI, {D(0), D(10), K(2)});
                 },
                 {{10, 0x1A00}}},
        DataCase{"AtiTwoPerWord",
                 [] {
                   // Six characters make one full word plus '0','0' at the top of D11, so D11 is
                   // written as 0x0000 rather than left untouched.
                   return DataProgram()
                       .Sm(kSmCharMode, false)
                       .Set(0, {0x4131, 0x4632, 0x3030})
                       .Ext(ATI, {D(0), D(10), K(6)});
                 },
                 {{10, 0x1A2F}, {11, 0x0000}}},
        DataCase{"AtiLowerCaseRefused",
                 [] {
                   // Lower-case 'a' is refused, so hex digits must be upper case.
                   return DataProgram()
                       .Sm(kSmCharMode, true)
                       .Set(0, {'1', 'a', '2', 'F'})
                       .Set(10, {kUntouched})
                       .Ext(ATI, {D(0), D(10), K(4)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        // The words of the first group stay written.
        DataCase{"AtiBadCharacterInTheSecondGroup",
                 [] {
                   // 0x4241 and 0x4443 give 'A' to 'D', which become 0xABCD. 0x4745 holds 'G',
                   // which stops the conversion with 64 after D10 is written.
                   return DataProgram()
                       .Sm(kSmCharMode, false)
                       .Set(0, {0x4241, 0x4443, 0x4745})
                       .Set(10, {kUntouched, kUntouched})
                       .Ext(ATI, {D(0), D(10), K(6)});
                 },
                 {{10, 0xABCD}, {11, kUntouched}},
                 {},
                 64},
        DataCase{"AtiNothingRefused",
                 [] {
                   return DataProgram().Set(10, {kUntouched}).Ext(ATI, {D(0), D(10), K(0)});
                 },
                 {{10, kUntouched}},
                 {},
                 64},
        // A whole group of four words is fetched, also for one character.
        DataCase{"AtiGroupPastTheArea",
                 [] {
                   // A group read from D7998 would reach D8001. The expected code is 65 rather
                   // than the 64 of a bad operand, and D10 keeps the marker.
                   return DataProgram()
                       .Sm(kSmCharMode, true)
                       .Set(7998, {'1', '2'})
                       .Set(10, {kUntouched})
                       .Ext(ATI, {D(7998), D(10), K(1)});
                 },
                 {{10, kUntouched}},
                 {},
                 65},
        DataCase{
            "ItaAtiRoundTrip",
            [] {
              // ITA writes the eight digits of D0-D1, 'B','E','E','F','0','9','0','7', two per
              // word, and ATI of the same eight restores both words in D20-D21.
              return DataProgram()
                  .Sm(kSmCharMode, false)
                  .Set(0, {0xBEEF, 0x0907})
                  .Ext(ITA, {D(0), D(10), K(8)})
                  .Ext(ATI, {D(10), D(20), K(8)});
            },
            {{10, 0x4542}, {11, 0x4645}, {12, 0x3930}, {13, 0x3730}, {20, 0xBEEF}, {21, 0x0907}}}),
    CaseName);

// LCNV of the words from D0 into D20, through the table at D10.
DataProgram Scale(std::initializer_list<int> table, std::initializer_list<int> sources) {
  DataProgram p;
  p.Set(10, table).Set(0, sources).Set(20, {kUntouched, kUntouched, kUntouched});
  // The table words are x1, x2, y1, y2, so {0, 100, 0, 1000} maps 50 to 500. D20-D22 start as
  // markers so that a refusal shows, and the count is the number of sources.
  return p.Ext(LCNV, {D(0), D(10), D(20), K(static_cast<std::uint16_t>(sources.size()))});
}

INSTANTIATE_TEST_SUITE_P(
    Scaling, ConversionTest,
    ::testing::Values(
        DataCase{"Line",
                 [] {
                   // -7 lies below the table's x range and is extrapolated along the line to -70.
                   return Scale({0, 100, 0, 1000}, {50, 100, -7});
                 },
                 {{20, 500}, {21, 1000}, {22, -70}}},
        // Worked out in double in the instruction's order: the slope
        // -10000000 / -9 = 1111111.11..., so 27 x slope x 0.0001 comes to
        // 2999.9999999999995 and 45 to 4999.999999999999, which truncate
        // one below the line's integer values.
        DataCase{"JustBelowAnInteger",
                 [] {
                   return Scale({0, 9, 0, 1000}, {27, 36, 45});
                 },
                 {{20, 2999}, {21, 4000}, {22, 4999}}},
        // Slope 3333.33...: base 2 - 3333.33... x 0.0001 = 1.6666666666666667,
        // and -2 lands at 0.9999999999999998.
        DataCase{"JustBelowOne",
                 [] {
                   return Scale({1, 4, 2, 3}, {-2, 4, 7});
                 },
                 {{20, 0}, {21, 3}, {22, 4}}},
        DataCase{"WholeRange",
                 [] {
                   // A table spanning the full word range on both axes maps each value to itself.
                   return Scale({-32768, 32767, -32768, 32767}, {-32768, 32767, 0});
                 },
                 {{20, -32768}, {21, 32767}, {22, 0}}},
        DataCase{"FallingTableRefused",
                 [] {
                   // Here y falls from 1000 to 0 across the table, and the instruction refuses it
                   // with 64.
                   return Scale({0, 100, 1000, 0}, {50});
                 },
                 {{20, kUntouched}},
                 {},
                 64},
        // One result beyond a word: none is written.
        DataCase{"AllOrNothing",
                 [] {
                   // 4000 would scale to 40000, which is beyond a word, so the 500 and 100 for the
                   // other sources are not written either.
                   return Scale({0, 100, 0, 1000}, {50, 4000, 10});
                 },
                 {{20, kUntouched}, {21, kUntouched}, {22, kUntouched}},
                 {},
                 64},
        DataCase{"ResultJustAboveTheRange",
                 [] {
                   // 295 scales to about 32777.8, just above 32767, so the valid 2000 from 18 is
                   // dropped as well.
                   return Scale({0, 9, 0, 1000}, {18, 295});
                 },
                 {{20, kUntouched}, {21, kUntouched}},
                 {},
                 64},
        DataCase{"Count65Refused",
                 [] {
                   // 65 is one more than the 64 words that SixtyFourWords shows are accepted.
                   return DataProgram()
                       .Set(10, {0, 100, 0, 1000})
                       .Set(20, {kUntouched})
                       .Ext(LCNV, {D(0), D(10), D(20), K(65)});
                 },
                 {{20, kUntouched}},
                 {},
                 64},
        DataCase{"CountZeroRefused",
                 [] {
                   return DataProgram()
                       .Set(10, {0, 100, 0, 1000})
                       .Set(20, {kUntouched})
                       .Ext(LCNV, {D(0), D(10), D(20), K(0)});
                 },
                 {{20, kUntouched}},
                 {},
                 64},
        // A constant source stands for every source value.
        DataCase{
            "ConstantSource",
            [] {
              // Both results are the constant 3 scaled by 10.
              return DataProgram().Set(10, {0, 100, 0, 1000}).Ext(LCNV, {K(3), D(10), D(20), K(2)});
            },
            {{20, 30}, {21, 30}}},
        DataCase{"SixtyFourWords",
                 [] {
                   // FMOV fills D100-D163 with 2, so all 64 results are 20, and D264, just past
                   // them, stays 0.
                   return DataProgram()
                       .Set(10, {0, 100, 0, 1000})
                       .Ext(opcode::FMOV, {K(2), D(100), K(64)})
                       .Ext(LCNV, {D(100), D(10), D(200), K(64)});
                 },
                 {{200, 20}, {263, 20}, {264, 0}}}),
    CaseName);

// A four-digit BCD display on Y0-Y15 of the binary value on X0-X15; a
// value beyond 9999 leaves the display as it was and reports 64.
TEST(BcdDisplayProgram, ShowsTheInputsInDecimal) {
  // Unlike the DataCase suites, this test drives a built program scan by scan, setting the X
  // inputs before each cycle and reading Y afterwards.
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  // Per the Scan fields below, KnX(4, 0) and KnY(4, 0) are sixteen bits each, starting at X0 and
  // Y0.
  b.LDI(Area::M16, kFlowOffRelay).ext(BCD, {KnX(4, 0), KnY(4, 0)}).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(0));
  struct Scan {
    unsigned x;      // X0-X15
    unsigned shown;  // Y0-Y15
    std::uint16_t run_error;
  };
  // 10000 leaves 0x9999 from the scan before and reports 64. At 40 the display updates again, but
  // runError still reads 64.
  const Scan scans[] = {
      {0, 0x0000, 0},      {9, 0x0009, 0},   {1234, 0x1234, 0}, {9999, 0x9999, 0},
      {10000, 0x9999, 64}, {40, 0x0040, 64},  // the last run error stays in the history
  };
  int scan_no = 0;
  for (const Scan& scan : scans) {
    ++scan_no;
    // Each bit of scan.x drives one input, with X0 as the lowest bit.
    for (unsigned i = 0; i < 16; ++i) rig.setInput(i, ((scan.x >> i) & 1) != 0);
    ASSERT_TRUE(rig.cycles(1));
    unsigned shown = 0;
    // Rebuilds the display value from Y0-Y15, with Y0 as bit 0.
    for (unsigned i = 0; i < 16; ++i) shown |= static_cast<unsigned>(rig.y(i) == 1) << i;
    EXPECT_EQ(shown, scan.shown) << "scan " << scan_no;
    EXPECT_EQ(rig.runError(), scan.run_error) << "scan " << scan_no;
  }
  // Run error 64 does not take the engine out of Run.
  EXPECT_EQ(rig.state(), EngineState::Run);
}

// --- Seed program of the compiled-program fuzz target ------------------------

// Every conversion once, with a real beyond the 32-bit range and the
// scaling of D0 by a table of two points.
std::vector<std::uint8_t> ConversionSeed() {
  DataProgram p;
  // BCD and BIN chain through D1-D2. SEG writes to KnY(2, 0), eight outputs by the same digit
  // count as the test above.
  p.Set(0, {1234}).Ext(BCD, {D(0), D(1)}).Ext(BIN, {D(1), D(2)}).Ext(SEG, {K(7), KnY(2, 0)});
  p.Ext(FLT, {D(0), D(4).Wide()}).Ext(INT, {D(4).Wide(), D(6)});
  // 2.5e9 is beyond the signed 32-bit range, so DINT saturates it as Dint3e9 shows, and DFLT
  // converts that result back.
  p.Ext(DINT, {KReal(2.5e9f), D(8).Wide()}).Ext(DFLT, {D(8).Wide(), D(10).Wide()});
  p.Ext(DBCD, {K32(12345678), D(12).Wide()}).Ext(DBIN, {D(12).Wide(), D(14).Wide()});
  p.Ext(GRY, {D(0), D(16)}).Ext(DGBIN, {D(12).Wide(), D(18).Wide()});
  p.Ext(ASC, {K('A'), K('B'), K('C'), K('D'), K('E'), K('F'), K('G'), K('H'), D(20)});
  // ATI reads back the eight characters ITA wrote from D0-D1 at D30.
  p.Ext(ITA, {D(0), D(30), K(8)}).Ext(ATI, {D(30), D(40), K(8)});
  p.Ext(ITD, {D(0), D(50).Wide()}).Ext(DTI, {D(50).Wide(), D(52)});
  // The two-point table at D60 scales D0 alone, with a count of 1.
  p.Set(60, {0, 100, 0, 1000}).Ext(LCNV, {D(0), D(60), D(70), K(1)});
  // FEND closes the block, and the block's bytes are the seed input.
  return p.builder().FEND().block();
}
// Constructed at namespace scope, so the seed is registered under "conversion" during static
// initialization.
const SeedRegistration kConversionSeed{{"conversion", ConversionSeed}};

}  // namespace
}  // namespace engine_test::conversion_test
