/*
 * Checks COperandAccess, which reads and writes instruction operands against PLC element memory in
 * four units: bits, 16-bit words, 32-bit dwords and reals. The fixture initialises an RV30 element
 * memory and fills it with values derived from each element's number. Each table case encodes an
 * operand record, calls the matching get_ or save_ method with a start offset, a count and a
 * program level, and compares the returned result code with the transferred values or the
 * resulting memory. Result 0 goes with each completed transfer. The cases pair 63 with kinds the
 * operation refuses, 64 with group widths it refuses, and 65 with elements or levels beyond an
 * area, often after part of a run has already moved.
 */
#include "interpreter/operand_access.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "fake_query.h"
#include "tarvex/plc_elems.h"

namespace engine_test::operand_access_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Operand records: kind, sub byte, big-endian number; the 6-byte form adds
// a low half.
Bytes Op(std::uint8_t kind, std::uint8_t sub, std::uint16_t number) {
  // Four-byte record: kind, sub byte, then the number high byte first, so Op(D, 0, 100) is {17, 0,
  // 0x00, 0x64}. For K the sub byte gives the constant's width. For Kn kinds it gives the nibble
  // count, and for indexed kinds the Z register or a Group byte.
  return {kind, sub, static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
}
// Six-byte record carrying a 32-bit value high byte first. For K the value is the constant itself.
// For element kinds the cases put the element number in the high half, so Op6(D, 0, 100u << 16)
// addresses D100.
Bytes Op6(std::uint8_t kind, std::uint8_t sub, std::uint32_t value) {
  return {kind,
          sub,
          static_cast<std::uint8_t>(value >> 24),
          static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}
// Sub byte of a Kn...Z operand, with the nibble count in the high four bits and the Z register in
// the low four, so Group(4, 1) is 0x41; both must stay below 16 to fit.
std::uint8_t Group(unsigned nibbles, unsigned z) {
  return static_cast<std::uint8_t>(nibbles << 4 | z);
}

// The element memory of an RV30 (X, Y 128; M 2048; SM 256; S 1024; T, C 256;
// D 8000; Z 16; SD 256) filled with recognisable values.
class OperandFixture {
 protected:
  OperandFixture() {
    query_.AddShippedSeries();
    // The model name fixes the area sizes listed above, which the out-of-range cases probe, e.g.
    // D8000, X128 and S1024.
    elems_.init("RV30", &query_);
    // D[n] = 1000 + n, so D100 reads 1100 and the last word, D7999, reads 8999.
    for (unsigned n = 0; n < 8000; ++n) elems_.Set_D(n, static_cast<unsigned short>(1000 + n));
    for (unsigned n = 0; n < 256; ++n) elems_.Set_SD(n, static_cast<unsigned short>(2000 + n));
    // Counters 0 to 199 hold 16-bit values 100 + n, so C199 reads 299; a word read of counter 200
    // already returns 65.
    for (unsigned n = 0; n < 200; ++n) elems_.Set_C_CV16(n, static_cast<unsigned short>(100 + n));
    // The 32-bit counter store is indexed from 0: the cases reach index 0 (0x10000) as counter 200
    // and index 35 (0x10023) as counter 235.
    for (unsigned j = 0; j < 36; ++j) elems_.Set_C_CV32(j, 0x10000 + j);
    // The cases reach high-speed index 0 (0x20000) as counter 236 and index 19 as counter 255.
    for (unsigned j = 0; j < 20; ++j) elems_.Set_C_HCD32(j, 0x20000 + j);
    // TV[n] = 500 + n, so TV255 reads 755 and TVZ1 on 250 reaches it through Z1 = 5.
    for (unsigned n = 0; n < 256; ++n) elems_.Set_TV(n, static_cast<unsigned short>(500 + n));
    // Eight levels of 64 V words and 64 LM bits. V of level l, number n is l * 100 + n, so level 2
    // V5 is 205. LM follows the parity of n + l, so level 1 starts 1, 0, 1, 0 (KnLM1 reads 0x5)
    // and level 3 LM0 is 1.
    for (unsigned l = 0; l < 8; ++l) {
      for (unsigned n = 0; n < 64; ++n) {
        elems_.Set_V(static_cast<unsigned char>(l), n, static_cast<unsigned short>(l * 100 + n));
        elems_.Set_LM(static_cast<unsigned char>(l), n, static_cast<char>((n + l) % 2));
      }
    }
    // X[n] = n % 2, so X4..X6 read 0, 1, 0. Y and S are not set here, and the KnY and KnS cases
    // read 0 from them.
    for (unsigned n = 0; n < 128; ++n) elems_.Set_X(n, n % 2);
    // M is 1 on multiples of 3. M10..M25 as KnM4 sets bits 2, 5, 8, 11 and 14, giving 0x4924;
    // M0..M31 as KnM8 gives 0x49249249.
    for (unsigned n = 0; n < 2048; ++n) elems_.Set_M(n, n % 3 == 0);
    // SM is 1 on multiples of 4, so SM8 reads 1 and KnSM1 from SM0 reads 0x1.
    for (unsigned n = 0; n < 256; ++n) elems_.Set_SM(n, n % 4 == 0);
    // Z1 = 5 serves the forward indexed cases: DZ1 on 10 with start 1 reads D16 and D17.
    elems_.Set_Z(1, 5);
    // Z3 holds -5 as 0xFFFB. Added to 100 modulo 65536 it gives 95, so DZ3 on 100 reads 1095 and
    // MZ3 on 8 reads M3.
    elems_.Set_Z(3, static_cast<unsigned short>(-5));
    // Z4 holds -200 as 0xFF38, and 100 + 0xFF38 wraps to 65436, far past D's 8000 words, so DZ4 on
    // 100 returns 65.
    elems_.Set_Z(4, static_cast<unsigned short>(-200));
    areas_ = ElemAreas::of(elems_);
  }

  // Each case builds its own access object. The level picks the V and LM bank (0 to 7 here), and
  // levels 8 and 9 are answered with 65.
  COperandAccess Access(std::uint8_t level) const { return COperandAccess(areas_, level); }

  // Passed to init, after the shipped series have been added to it.
  FakeQuery query_;
  CPLCElems elems_;
  // View of elems_ handed to every COperandAccess; the write checks read their effects back
  // through elems_.
  ElemAreas areas_;
};

// --- Reads --------------------------------------------------------------------

enum class Unit { kBit, kWord, kDword, kReal };

// One read case: the operand record, the unit to read it in, the expected result code and values,
// plus the start, count and level passed to the access.
struct ReadCase {
  std::string name;
  Unit unit;
  Bytes op;
  std::uint8_t result;
  // The values transferred before the result (reals as their bit pattern).
  std::vector<std::uint32_t> values;
  // Number of elements requested, which is also the buffer size. Slots past the expected values
  // must keep their preset marker.
  unsigned short count = 1;
  // Added to the operand's number in units of the read. DRun starts at D12 from D10 with start 2,
  // DPairRun starts at D2 with start 1, and MBitsFromStart starts at M3.
  unsigned short start = 0;
  std::uint8_t level = 0;
};

class ReadTest : public OperandFixture, public ::testing::TestWithParam<ReadCase> {};

// Dispatches on the unit to the matching get_ method with a buffer of count slots. It then widens
// every slot into got, so that one comparison serves all four units.
TEST_P(ReadTest, ReadsTheValuesOrAnswersTheRunError) {
  const ReadCase& c = GetParam();
  const COperandAccess access = Access(c.level);
  // Every slot starts as 0xDEAD so that slots the read leaves alone can be told apart from written
  // ones.
  std::vector<std::uint32_t> got(c.count, 0xDEAD);
  std::uint8_t result = 0;
  switch (c.unit) {
    case Unit::kBit: {
      // A byte cannot hold 0xDEAD, so bit buffers use 0xAD, and the copy below turns an unwritten
      // 0xAD back into 0xDEAD.
      std::vector<unsigned char> dst(c.count, 0xAD);
      result = access.get_char(c.op.data(), dst.data(), c.start, c.count);
      for (unsigned i = 0; i < c.count; ++i) got[i] = dst[i] == 0xAD ? 0xDEAD : dst[i];
      break;
    }
    case Unit::kWord: {
      std::vector<unsigned short> dst(c.count, 0xDEAD);
      result = access.get_word(c.op.data(), dst.data(), c.start, c.count);
      for (unsigned i = 0; i < c.count; ++i) got[i] = dst[i];
      break;
    }
    case Unit::kDword:
      // Dword reads land in got itself, which is already preset.
      result = access.get_dword(c.op.data(), got.data(), c.start, c.count);
      break;
    case Unit::kReal: {
      // A float whose bit pattern is 0xDEAD. Comparing bit patterns afterwards avoids float
      // equality, which is why expected reals are given as their bits.
      std::vector<float> dst(c.count, std::bit_cast<float>(0xDEADu));
      result = access.get_float(c.op.data(), dst.data(), c.start, c.count);
      for (unsigned i = 0; i < c.count; ++i) got[i] = std::bit_cast<std::uint32_t>(dst[i]);
      break;
    }
  }
  // The result is checked even when values moved first: DRunPastTheEnd asks for 3 words from
  // D7998, gets 8998 and 8999, then returns 65.
  EXPECT_EQ(result, c.result);
  for (unsigned i = 0; i < c.values.size(); ++i) EXPECT_EQ(got[i], c.values[i]) << "value " << i;
  // Nothing beyond the transferred values is written.
  for (unsigned i = static_cast<unsigned>(c.values.size()); i < c.count; ++i) {
    // Constants move one value whatever the count, so K16 asked for 3 leaves slots 1 and 2 at
    // 0xDEAD.
    EXPECT_EQ(got[i], 0xDEADu) << "value " << i;
  }
}

// Kind bytes as the first byte of an operand record.
constexpr std::uint8_t K = 0, X = 1, Y = 2, C = 3, T = 4, SM = 5, M = 6, S = 7, LM = 8;
constexpr std::uint8_t KnX = 12, KnY = 13, KnM = 14, KnS = 15, KnLM = 16, D = 17, Zk = 18;
// The constants from DZ onward are indexed kinds. Their sub byte names the Z register, and
// register 16 returns 65 since Z has 16 entries; for Kn...Z kinds the sub byte is a Group byte
// instead.
constexpr std::uint8_t SD = 19, CV = 20, TV = 21, V = 22, KnSM = 23, DZ = 50, CVZ = 51, TVZ = 52;
constexpr std::uint8_t XZ = 53, YZ = 54, MZ = 55, LMZ = 57, VZ = 60, KnXZ = 70, KnYZ = 80;
constexpr std::uint8_t KnMZ = 90, KnLMZ = 110;

using U = Unit;

// Indexed reads add Z before the bounds test: CVZ1 on 195 reaches counter 200, past the 16-bit
// counters, and VZ1 on 60 reaches V65, past 64. Groups fill from bit 0, and a run steps by the
// group width: KnM2 from M0 yields 0x49, then M8..M15 yields 0x92. KnM0 and KnM5 in a word, and
// KnM4 and KnMZ with 9 nibbles in a dword, return 64. A zero count returns 0 even with X, which a
// word read of one element refuses with 63.
INSTANTIATE_TEST_SUITE_P(
    Operands, ReadTest,
    ::testing::Values(
        // Constants: one value whatever the count; the sub byte gives the width.
        ReadCase{"K16", U::kWord, Op(K, 0, 0x1234), 0, {0x1234}, 3},
        ReadCase{"K16Signed", U::kWord, Op(K, 1, 0xFFFE), 0, {0xFFFE}},
        ReadCase{"K32InAWord", U::kWord, Op6(K, 2, 0x12345678), 63, {}},
        ReadCase{"K32", U::kDword, Op6(K, 3, 0x12345678), 0, {0x12345678}},
        ReadCase{"K16InADword", U::kDword, Op(K, 0, 7), 63, {}},
        ReadCase{"KReal",
                 U::kReal,
                 Op6(K, 4, std::bit_cast<std::uint32_t>(1.5f)),
                 0,
                 {std::bit_cast<std::uint32_t>(1.5f)}},
        ReadCase{"KRealAsDword", U::kDword, Op6(K, 4, 1), 63, {}},
        ReadCase{"KAsBit", U::kBit, Op(K, 0, 1), 63, {}},
        // Words.
        ReadCase{"D", U::kWord, Op(D, 0, 100), 0, {1100}},
        ReadCase{"DRun", U::kWord, Op(D, 0, 10), 0, {1012, 1013, 1014}, 3, 2},
        ReadCase{"DLast", U::kWord, Op(D, 0, 7999), 0, {8999}},
        ReadCase{"DBeyond", U::kWord, Op(D, 0, 8000), 65, {}},
        ReadCase{"DRunPastTheEnd", U::kWord, Op(D, 0, 7998), 65, {8998, 8999}, 3},
        ReadCase{"Z", U::kWord, Op(Zk, 0, 1), 0, {5}},
        ReadCase{"ZBeyond", U::kWord, Op(Zk, 0, 16), 65, {}},
        ReadCase{"SD", U::kWord, Op(SD, 0, 5), 0, {2005}},
        ReadCase{"SDBeyond", U::kWord, Op(SD, 0, 256), 65, {}},
        ReadCase{"CV16", U::kWord, Op(CV, 0, 199), 0, {299}},
        ReadCase{"CV32InAWord", U::kWord, Op(CV, 0, 200), 65, {}},
        ReadCase{"TV", U::kWord, Op(TV, 0, 255), 0, {755}},
        ReadCase{"TVBeyond", U::kWord, Op(TV, 0, 256), 65, {}},
        ReadCase{"VOfTheLevel", U::kWord, Op(V, 0, 5), 0, {205}, 1, 0, 2},
        ReadCase{"VBeyond", U::kWord, Op(V, 0, 64), 65, {}},
        ReadCase{"VAboveTheLevels", U::kWord, Op(V, 0, 5), 65, {}, 1, 0, 8},
        // Indexed words: number + Z, modulo 65536.
        ReadCase{"DZBack", U::kWord, Op(DZ, 3, 100), 0, {1095}},
        ReadCase{"DZWraps", U::kWord, Op(DZ, 4, 100), 65, {}},
        ReadCase{"DZRegisterBeyond", U::kWord, Op(DZ, 16, 100), 65, {}},
        ReadCase{"DZRun", U::kWord, Op(DZ, 1, 10), 0, {1016, 1017}, 2, 1},
        ReadCase{"CVZ", U::kWord, Op(CVZ, 1, 190), 0, {295}},
        ReadCase{"CVZBeyond", U::kWord, Op(CVZ, 1, 195), 65, {}},
        ReadCase{"TVZ", U::kWord, Op(TVZ, 1, 250), 0, {755}},
        ReadCase{"TVZBeyondTheTimers", U::kWord, Op(TVZ, 1, 251), 65, {}},
        ReadCase{"VZ", U::kWord, Op(VZ, 1, 10), 0, {15}},
        ReadCase{"VZBeyond", U::kWord, Op(VZ, 1, 60), 65, {}},
        // Bit groups: the lowest element in bit 0. M[n] = 1 when n % 3 == 0,
        // X[n] = n % 2.
        ReadCase{"KnM4", U::kWord, Op(KnM, 4, 10), 0, {0x4924}},
        ReadCase{"KnX1Start2", U::kWord, Op(KnX, 1, 0), 0, {0xA}, 1, 2},
        ReadCase{"KnM2Run", U::kWord, Op(KnM, 2, 0), 0, {0x49, 0x92}, 2},
        ReadCase{"KnM5InAWord", U::kWord, Op(KnM, 5, 10), 64, {}},
        ReadCase{"KnM0", U::kWord, Op(KnM, 0, 10), 64, {}},
        ReadCase{"KnMPastTheEnd", U::kWord, Op(KnM, 4, 2040), 65, {}},
        ReadCase{"KnSM", U::kWord, Op(KnSM, 1, 0), 0, {0x1}},
        ReadCase{"KnS", U::kWord, Op(KnS, 1, 0), 0, {0}},
        ReadCase{"KnY", U::kWord, Op(KnY, 1, 0), 0, {0}},
        ReadCase{"KnLMOfTheLevel", U::kWord, Op(KnLM, 1, 0), 0, {0x5}, 1, 0, 1},
        ReadCase{"KnLMAboveTheLevels", U::kWord, Op(KnLM, 1, 0), 65, {}, 1, 0, 8},
        ReadCase{"KnMZ", U::kWord, Op(KnMZ, Group(4, 1), 10), 0, {0x9249}},
        ReadCase{"KnXZ", U::kWord, Op(KnXZ, Group(1, 1), 0), 0, {0x5}},
        ReadCase{"KnMZFiveNibblesInAWord", U::kWord, Op(KnMZ, Group(5, 1), 10), 64, {}},
        ReadCase{"KnMZNoNibbles", U::kWord, Op(KnMZ, Group(0, 1), 10), 64, {}},
        ReadCase{"KnLMZ", U::kWord, Op(KnLMZ, Group(1, 1), 0), 0, {0x5}},
        // Kinds a word operation does not know.
        ReadCase{"XAsWord", U::kWord, Op(X, 0, 0), 63, {}},
        ReadCase{"ProgramLabelKind", U::kWord, Op(41, 0, 0), 63, {}},
        ReadCase{"DXYKind", U::kWord, Op(9, 0, 0), 63, {}},
        // 32-bit values: two words, high half first.
        ReadCase{"DPair", U::kDword, Op6(D, 0, 100u << 16), 0, {1100u << 16 | 1101}},
        ReadCase{"DPairLast", U::kDword, Op6(D, 0, 7998u << 16), 0, {8998u << 16 | 8999}},
        ReadCase{"DPairBeyond", U::kDword, Op6(D, 0, 7999u << 16), 65, {}},
        ReadCase{
            "DPairRun", U::kDword, Op6(D, 0, 0), 0, {1002u << 16 | 1003, 1004u << 16 | 1005}, 2, 1},
        ReadCase{"SDPair", U::kDword, Op6(SD, 0, 0), 0, {2000u << 16 | 2001}},
        ReadCase{"VPairLast", U::kDword, Op6(V, 0, 62u << 16), 0, {62u << 16 | 63}},
        ReadCase{"VPairBeyond", U::kDword, Op6(V, 0, 63u << 16), 65, {}},
        ReadCase{"Counter200", U::kDword, Op6(CV, 0, 200u << 16), 0, {0x10000}},
        ReadCase{"Counter235", U::kDword, Op6(CV, 0, 235u << 16), 0, {0x10023}},
        ReadCase{"HighSpeedCounter236", U::kDword, Op6(CV, 0, 236u << 16), 0, {0x20000}},
        ReadCase{"Counter199AsDword", U::kDword, Op6(CV, 0, 199u << 16), 65, {}},
        ReadCase{"Counter256", U::kDword, Op6(CV, 0, 256u << 16), 65, {}},
        ReadCase{"CounterZ", U::kDword, Op6(CVZ, 1, 231u << 16), 0, {0x20000}},
        ReadCase{"KnM8", U::kDword, Op6(KnM, 8, 0), 0, {0x49249249}},
        ReadCase{"KnM4InADword", U::kDword, Op6(KnM, 4, 0), 64, {}},
        ReadCase{"KnMZOneNibbleInADword", U::kDword, Op6(KnMZ, Group(1, 0), 0), 0, {0x9}},
        ReadCase{"KnMZNineNibbles", U::kDword, Op6(KnMZ, Group(9, 0), 0), 64, {}},
        ReadCase{"ZAsDword", U::kDword, Op6(Zk, 0, 0), 63, {}},
        ReadCase{"TVAsDword", U::kDword, Op6(TV, 0, 0), 63, {}},
        // Reals.
        ReadCase{"DReal", U::kReal, Op6(D, 0, 10u << 16), 0, {1010u << 16 | 1011}},
        ReadCase{"DZReal", U::kReal, Op6(DZ, 1, 10u << 16), 0, {1015u << 16 | 1016}},
        ReadCase{"VReal", U::kReal, Op6(V, 0, 0), 0, {300u << 16 | 301}, 1, 0, 3},
        ReadCase{"SDReal", U::kReal, Op6(SD, 0, 0), 63, {}},
        ReadCase{"CounterReal", U::kReal, Op6(CV, 0, 200u << 16), 63, {}},
        ReadCase{"GroupReal", U::kReal, Op6(KnM, 8, 0), 63, {}},
        // Bits: one byte per element.
        ReadCase{"XBits", U::kBit, Op(X, 0, 4), 0, {0, 1, 0}, 3},
        ReadCase{"XBeyond", U::kBit, Op(X, 0, 128), 65, {}},
        ReadCase{"MBitsFromStart", U::kBit, Op(M, 0, 0), 0, {1, 0}, 2, 3},
        ReadCase{"SMBit", U::kBit, Op(SM, 0, 8), 0, {1}},
        ReadCase{"LMBitOfTheLevel", U::kBit, Op(LM, 0, 0), 0, {1}, 1, 0, 3},
        ReadCase{"LMAboveTheLevels", U::kBit, Op(LM, 0, 0), 65, {}, 1, 0, 8},
        ReadCase{"XZBit", U::kBit, Op(XZ, 1, 0), 0, {1}},
        ReadCase{"MZBitBack", U::kBit, Op(MZ, 3, 8), 0, {1}},
        ReadCase{"LMZBeyondTheBank", U::kBit, Op(LMZ, 1, 60), 65, {}},
        ReadCase{"DAsBit", U::kBit, Op(D, 0, 0), 63, {}},
        // A count of 0 transfers nothing, whatever the operand.
        ReadCase{"CountZero", U::kWord, Op(X, 0, 0), 0, {}, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// --- Writes -------------------------------------------------------------------

struct WriteCase {
  std::string name;
  Unit unit;
  Bytes op;
  // The caller's source values, whose number becomes the count passed to save_.
  std::vector<std::uint32_t> values;
  std::uint8_t result;
  // What the element memory holds afterwards.
  std::function<void(const CPLCElems&)> check;
  // The caller's values afterwards, when a write consumes them.
  std::vector<std::uint32_t> left = {};
  // Start offset, as in reads.
  unsigned short start = 0;
  // Level picks the V and LM bank written; level 9 is answered with 65.
  std::uint8_t level = 0;
};

class WriteTest : public OperandFixture, public ::testing::TestWithParam<WriteCase> {};

// Writes the case's values from a buffer in the unit's type. It then checks the result, the
// element memory through check, and the caller's buffer through left.
TEST_P(WriteTest, WritesTheElementsOrAnswersTheRunError) {
  const WriteCase& c = GetParam();
  const COperandAccess access = Access(c.level);
  // The count is the number of source values, so CountZero passes 0.
  const auto count = static_cast<unsigned short>(c.values.size());
  // Starts as a copy of the inputs. Word and dword writes replace it with the source buffer
  // afterwards, because the group cases expect the taken bits to be shifted out of it. Bit and
  // real buffers are not copied back.
  std::vector<std::uint32_t> left = c.values;
  std::uint8_t result = 0;
  switch (c.unit) {
    case Unit::kBit: {
      // Values narrow to one byte per bit element.
      std::vector<unsigned char> src(c.values.begin(), c.values.end());
      result = access.save_char(c.op.data(), src.data(), c.start, count);
      break;
    }
    case Unit::kWord: {
      std::vector<unsigned short> src(c.values.begin(), c.values.end());
      result = access.save_word(c.op.data(), src.data(), c.start, count);
      left.assign(src.begin(), src.end());
      break;
    }
    case Unit::kDword: {
      std::vector<unsigned int> src(c.values.begin(), c.values.end());
      result = access.save_dword(c.op.data(), src.data(), c.start, count);
      left.assign(src.begin(), src.end());
      break;
    }
    case Unit::kReal: {
      std::vector<float> src;
      // Each value is a bit pattern reinterpreted as a float, so reals are written bit for bit.
      for (std::uint32_t v : c.values) src.push_back(std::bit_cast<float>(v));
      result = access.save_float(c.op.data(), src.data(), c.start, count);
      break;
    }
  }
  EXPECT_EQ(result, c.result);
  // Cases whose check is nullptr test only the result.
  if (c.check) c.check(elems_);
  // Only cases that list left values compare the caller's buffer.
  if (!c.left.empty()) {
    EXPECT_EQ(left, c.left);
  }
}

// The fixture's untouched values, to show what a refused write left alone.
void DUnchanged(const CPLCElems& e) { EXPECT_EQ(e.Get_D(0), 1000); }

// A word or bit run writes element by element up to the end of the area, then returns 65:
// DPastTheEnd stores 7 in D7999 before refusing the 8, and SBit stores S1023 before S1024. A
// 32-bit value that does not fit moves neither half, so DPairBeyond leaves D7999 at 8999. KnX,
// KnXZ, KnSM and X or XZ bits are refused as targets with 63, as are K, and TV and K in a dword. A
// zero count with K returns 0 and leaves D0 alone.
INSTANTIATE_TEST_SUITE_P(
    Operands, WriteTest,
    ::testing::Values(WriteCase{"D",
                                U::kWord,
                                Op(D, 0, 20),
                                {7, 8},
                                0,
                                [](const CPLCElems& e) {
                                  // D20 and D21 take 7 and 8 in order, the run stepping one word
                                  // per value.
                                  EXPECT_EQ(e.Get_D(20), 7);
                                  EXPECT_EQ(e.Get_D(21), 8);
                                }},
                      WriteCase{"DPastTheEnd",
                                U::kWord,
                                Op(D, 0, 7999),
                                {7, 8},
                                65,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_D(7999), 7); }},
                      WriteCase{"DZ",
                                U::kWord,
                                Op(DZ, 3, 100),
                                {9},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_D(95), 9); }},
                      WriteCase{"Z",
                                U::kWord,
                                Op(Zk, 0, 2),
                                {9},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_Z(2), 9); }},
                      WriteCase{"SD",
                                U::kWord,
                                Op(SD, 0, 200),
                                {9},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_SD(200), 9); }},
                      WriteCase{"CV16",
                                U::kWord,
                                Op(CV, 0, 3),
                                {9},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_C_CV16(3), 9); }},
                      WriteCase{"TVZ",
                                U::kWord,
                                Op(TVZ, 1, 0),
                                {9},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_TV(5), 9); }},
                      WriteCase{"VOfTheLevel",
                                U::kWord,
                                Op(V, 0, 1),
                                {9},
                                0,
                                [](const CPLCElems& e) {
                                  // Level 4 writes its own bank: level 4 V1 becomes 9, while level
                                  // 0's V1 keeps its fixture value 0 * 100 + 1.
                                  EXPECT_EQ(e.Get_V(4, 1), 9);
                                  EXPECT_EQ(e.Get_V(0, 1), 1);
                                },
                                {},
                                0,
                                4},
                      // A bit group takes the low bits and consumes them from the caller's
                      // word.
                      WriteCase{"KnY2",
                                U::kWord,
                                Op(KnY, 2, 0),
                                {0x1234},
                                0,
                                [](const CPLCElems& e) {
                                  // Two nibbles take the low byte 0x34, binary 0011 0100, from bit
                                  // 0 upward onto Y0..Y7. The caller's word is left holding 0x12,
                                  // shifted down by the eight bits taken.
                                  const int bits[] = {0, 0, 1, 0, 1, 1, 0, 0};  // 0x34, Y0 first
                                  for (unsigned n = 0; n < 8; ++n)
                                    EXPECT_EQ(e.Get_Y(n), bits[n]) << "Y" << n;
                                  // Y8 lies beyond the two nibbles and stays 0.
                                  EXPECT_EQ(e.Get_Y(8), 0);
                                },
                                {0x12}},
                      WriteCase{"KnMZ",
                                U::kWord,
                                Op(KnMZ, Group(1, 1), 100),
                                {0xF},
                                0,
                                [](const CPLCElems& e) {
                                  // Z1 = 5 moves M100 to M105. The one nibble 0xF sets M105..M108
                                  // and leaves 0 in the caller's word.
                                  for (unsigned n = 105; n < 109; ++n)
                                    EXPECT_EQ(e.Get_M(n), 1) << "M" << n;
                                },
                                {0}},
                      WriteCase{"KnMPastTheEnd",
                                U::kWord,
                                Op(KnM, 1, 2046),
                                {0xF},
                                65,
                                [](const CPLCElems& e) {
                                  // M2046 and M2047 take the two low bits; the third element,
                                  // M2048, is out of range and 65 is returned.
                                  EXPECT_EQ(e.Get_M(2046), 1);
                                  EXPECT_EQ(e.Get_M(2047), 1);
                                }},
                      WriteCase{"KnLMAboveTheLevels",
                                U::kWord,
                                Op(KnLM, 1, 0),
                                {0xF},
                                65,
                                nullptr,
                                {},
                                0,
                                9},
                      WriteCase{"KAsTarget", U::kWord, Op(K, 0, 0), {1}, 63, DUnchanged},
                      WriteCase{"KnXAsTarget", U::kWord, Op(KnX, 1, 0), {1}, 63, nullptr},
                      WriteCase{
                          "KnXZAsTarget", U::kWord, Op(KnXZ, Group(1, 0), 0), {1}, 63, nullptr},
                      WriteCase{"KnSMAsTarget", U::kWord, Op(KnSM, 1, 0), {1}, 63, nullptr},
                      WriteCase{"CountZero", U::kWord, Op(K, 0, 0), {}, 0, DUnchanged},
                      // 32-bit values.
                      WriteCase{
                          "DPair",
                          U::kDword,
                          Op6(D, 0, 30u << 16),
                          {0x00070008},
                          0,
                          [](const CPLCElems& e) {
                            // 0x00070008 splits high half first: 7 into D30, 8 into D31.
                            EXPECT_EQ(e.Get_D(30), 7);
                            EXPECT_EQ(e.Get_D(31), 8);
                          }},
                      WriteCase{"DPairBeyond",
                                U::kDword,
                                Op6(D, 0, 7999u << 16),
                                {1},
                                65,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_D(7999), 8999); }},
                      WriteCase{
                          "Counter32",
                          U::kDword,
                          Op6(CV, 0, 210u << 16),
                          {77},
                          0,
                          [](const CPLCElems& e) { EXPECT_EQ(e.Get_C_CV32(10), 77u); }},
                      WriteCase{
                          "HighSpeedCounter",
                          U::kDword,
                          Op6(CV, 0, 255u << 16),
                          {77},
                          0,
                          [](const CPLCElems& e) { EXPECT_EQ(e.Get_C_HCD32(19), 77u); }},
                      WriteCase{"KnY8",
                                U::kDword,
                                Op6(KnY, 8, 0),
                                {0x80000001},
                                0,
                                [](const CPLCElems& e) {
                                  // Bit 0 goes to Y0 and bit 31 to Y31. All 32 bits are taken,
                                  // leaving 0 in the caller's word.
                                  EXPECT_EQ(e.Get_Y(0), 1);
                                  EXPECT_EQ(e.Get_Y(30), 0);
                                  EXPECT_EQ(e.Get_Y(31), 1);
                                },
                                {0}},
                      WriteCase{"KnYZFourNibblesInADword",
                                U::kDword,
                                Op6(KnYZ, Group(4, 0), 0),
                                {1},
                                64,
                                nullptr},
                      WriteCase{"KnYZFiveNibbles",
                                U::kDword,
                                Op6(KnYZ, Group(5, 0), 0),
                                {0x1F},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_Y(4), 1); }},
                      WriteCase{"TVAsDword", U::kDword, Op6(TV, 0, 0), {1}, 63, nullptr},
                      WriteCase{"KAsDword", U::kDword, Op6(K, 2, 0), {1}, 63, nullptr},
                      // Reals, bit for bit.
                      WriteCase{"DReal",
                                U::kReal,
                                Op6(D, 0, 40u << 16),
                                {std::bit_cast<std::uint32_t>(-2.5f)},
                                0,
                                [](const CPLCElems& e) {
                                  // The pattern of -2.5f is split like a dword, with the high 16
                                  // bits in D40 and the low 16 in D41.
                                  const std::uint32_t bits = std::bit_cast<std::uint32_t>(-2.5f);
                                  EXPECT_EQ(e.Get_D(40), bits >> 16);
                                  EXPECT_EQ(e.Get_D(41), bits & 0xFFFF);
                                }},
                      WriteCase{"SDReal", U::kReal, Op6(SD, 0, 0), {0}, 63, nullptr},
                      // Bits.
                      WriteCase{"YBits",
                                U::kBit,
                                Op(Y, 0, 10),
                                {1, 0, 1},
                                0,
                                [](const CPLCElems& e) {
                                  // One byte per element from Y10 upward, so the two 1s land on
                                  // Y10 and Y12.
                                  EXPECT_EQ(e.Get_Y(10), 1);
                                  EXPECT_EQ(e.Get_Y(12), 1);
                                }},
                      WriteCase{"CAndTContacts",
                                U::kBit,
                                Op(C, 0, 5),
                                {1},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_C(5), 1); }},
                      WriteCase{"TContact",
                                U::kBit,
                                Op(T, 0, 5),
                                {1},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_T(5), 1); }},
                      WriteCase{"SBit",
                                U::kBit,
                                Op(S, 0, 1023),
                                {1, 1},
                                65,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_S(1023), 1); }},
                      WriteCase{"YZBit",
                                U::kBit,
                                Op(YZ, 1, 0),
                                {1},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_Y(5), 1); }},
                      WriteCase{"LMOfTheLevel",
                                U::kBit,
                                Op(LM, 0, 3),
                                {1},
                                0,
                                [](const CPLCElems& e) { EXPECT_EQ(e.Get_LM(6, 3), 1); },
                                {},
                                0,
                                6},
                      WriteCase{"XAsTarget", U::kBit, Op(X, 0, 0), {1}, 63, nullptr},
                      WriteCase{"XZAsTarget", U::kBit, Op(XZ, 0, 0), {1}, 63, nullptr}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace engine_test::operand_access_test
