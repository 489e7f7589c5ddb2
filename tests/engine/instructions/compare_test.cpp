// The compare instructions run in whole programs: contacts over 16-bit,
// 32-bit and real operands and how they stack the power flow, date and time
// compares with their validity rules, three-way compares and cam tables.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../corpus_seed.h"
#include "../program_rig.h"
#include "../ucode_builder.h"

namespace engine_test::compare_test {
namespace {

// M1899 stays 0: LDI turns the power flow on, LD turns it off.
constexpr std::uint16_t kOff = 1899;

std::uint16_t W(int v) { return static_cast<std::uint16_t>(v); }

namespace op {
// First opcodes of the six-relation families; the relations follow in the
// order =, >, <, <>, <=, >=.
inline constexpr std::uint16_t LD = 0xF039, AND = 0xF03F, OR = 0xF045;
inline constexpr std::uint16_t LDD = 0xF04B, ANDD = 0xF051, ORD = 0xF057;
inline constexpr std::uint16_t LDR = 0xF05D, ANDR = 0xF063, ORR = 0xF069;
inline constexpr std::uint16_t DCMP = 0xF0FC, TCMP = 0xF102;
inline constexpr std::uint16_t CMP = 0xF151, LCMP = 0xF152, RCMP = 0xF153;
inline constexpr std::uint16_t ABSD = 0xF155, DABSD = 0xF156;
}  // namespace op

enum Rel : std::uint16_t { kEq, kGt, kLt, kNe, kLe, kGe };
constexpr std::array<Rel, 6> kRelations{kEq, kGt, kLt, kNe, kLe, kGe};

Operand M(std::uint16_t n) { return Op(kind::M, 0, n); }
Operand Y(std::uint16_t n) { return Op(kind::Y, 0, n); }

// Runs a program for one scan and gives the rig to look at.
struct Ran {
  ProgramRig rig;
  explicit Ran(UcodeBuilder& b) {
    EXPECT_TRUE(rig.opened());
    EXPECT_TRUE(rig.load(b.FEND().block()));
    EXPECT_TRUE(rig.run(1));
  }
  int m(unsigned n) { return rig.elems().Get_M(n); }
};

// --- Contacts ----------------------------------------------------------------

// One pair of operands with what each of the six relations gives.
struct ContactCase {
  std::string name;
  std::uint16_t ld;  // first opcode of the LD family of this width
  Operand s1, s2;
  std::array<int, 6> expected;  // =, >, <, <>, <=, >=
};

class CompareContactTest : public ::testing::TestWithParam<ContactCase> {};

// Every relation as LD, as AND after a true flow and as OR after a false
// one: each puts the relation's result into the power flow.
TEST_P(CompareContactTest, EachRelationAsLoadAndAndOr) {
  const ContactCase& c = GetParam();
  UcodeBuilder b;
  for (Rel r : kRelations) {
    b.ext(c.ld + r, {c.s1, c.s2}).OUT(Area::M16, 100 + r);
    b.LDI(Area::M16, kOff).ext(c.ld + 6 + r, {c.s1, c.s2}).OUT(Area::M16, 200 + r);
    b.LD(Area::M16, kOff).ext(c.ld + 12 + r, {c.s1, c.s2}).OUT(Area::M16, 300 + r);
    // A false flow stays false through AND; a true one stays true through OR.
    b.LD(Area::M16, kOff).ext(c.ld + 6 + r, {c.s1, c.s2}).OUT(Area::M16, 400 + r);
    b.LDI(Area::M16, kOff).ext(c.ld + 12 + r, {c.s1, c.s2}).OUT(Area::M16, 500 + r);
  }
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  for (Rel r : kRelations) {
    EXPECT_EQ(ran.m(100 + r), c.expected[r]) << "LD relation " << r;
    EXPECT_EQ(ran.m(200 + r), c.expected[r]) << "AND relation " << r;
    EXPECT_EQ(ran.m(300 + r), c.expected[r]) << "OR relation " << r;
    EXPECT_EQ(ran.m(400 + r), 0) << "AND after a false flow, relation " << r;
    EXPECT_EQ(ran.m(500 + r), 1) << "OR after a true flow, relation " << r;
  }
}

constexpr std::array<int, 6> kLess{0, 0, 1, 1, 1, 0};
constexpr std::array<int, 6> kEqual{1, 0, 0, 0, 1, 1};
constexpr std::array<int, 6> kGreater{0, 1, 0, 1, 0, 1};
// Either side not a number: "=", "<" and "<=" hold.
constexpr std::array<int, 6> kNaN{1, 0, 1, 0, 1, 0};

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Compare, CompareContactTest,
    ::testing::Values(
        // Signed 16-bit.
        ContactCase{"WordMinusOneBelowOne", op::LD, K(W(-1)), K(1), kLess},
        ContactCase{"WordEqual", op::LD, K(1234), K(1234), kEqual},
        ContactCase{"WordLargestAboveSmallest", op::LD, K(32767), K(W(-32768)), kGreater},
        // Signed 32-bit, and the high half decides before the low one.
        ContactCase{"DwordNegativeBelowPositive", op::LDD, K32(static_cast<std::uint32_t>(-100000)),
                    K32(100000), kLess},
        ContactCase{"DwordHighHalfDecides", op::LDD, K32(0x00010000), K32(0x0000FFFF), kGreater},
        ContactCase{"DwordEqual", op::LDD, K32(0x12345678), K32(0x12345678), kEqual},
        ContactCase{"DwordSmallestBelowLargest", op::LDD, K32(0x80000000), K32(0x7FFFFFFF), kLess},
        // Reals.
        ContactCase{"RealLess", op::LDR, KReal(1.5f), KReal(2.5f), kLess},
        ContactCase{"RealSignedZerosEqual", op::LDR, KReal(-0.0f), KReal(0.0f), kEqual},
        ContactCase{"RealInfinityGreater", op::LDR, KReal(kInf), KReal(3e38f), kGreater},
        ContactCase{"RealNaNLeft", op::LDR, KReal(kNan), KReal(1.0f), kNaN},
        ContactCase{"RealNaNRight", op::LDR, KReal(1.0f), KReal(kNan), kNaN},
        ContactCase{"RealNaNBoth", op::LDR, KReal(kNan), KReal(kNan), kNaN}),
    [](const ::testing::TestParamInfo<ContactCase>& info) { return info.param.name; });

// Operands from element memory take the same ways as constants.
TEST(CompareContacts, ReadElementsOfEachWidth) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff)
      .MOV(K(W(-2)), D(0))
      .ext(opcode::DMOV, {K32(0xFFFE0000), D(10).Wide()})
      .ext(opcode::RMOV, {KReal(-2.5f), D(20).Wide()});
  b.ext(op::LD + kLt, {D(0), K(0)}).OUT(Area::M16, 10);
  b.ext(op::LDD + kLt, {D(10).Wide(), K32(0)}).OUT(Area::M16, 11);
  b.ext(op::LDR + kLt, {D(20).Wide(), KReal(-2.4f)}).OUT(Area::M16, 12);
  Ran ran(b);
  EXPECT_EQ(ran.m(10), 1);
  EXPECT_EQ(ran.m(11), 1);
  EXPECT_EQ(ran.m(12), 1);
}

// How the compare contacts stack the power flow, next to the basic contacts
// doing the same: a compare LD pushes without dropping saved flows, and a
// false compare AND drops every saved flow from the eighth on.
struct StackCase {
  std::string name;
  int pushes;                               // true flows pushed first
  std::function<void(UcodeBuilder&)> step;  // the contact under test, giving false
  int pops;                                 // MPP then, before reading bit 0
  int expected;
};

class CompareFlowStackTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(CompareFlowStackTest, SavedFlowAfterAFalseContact) {
  const StackCase& c = GetParam();
  UcodeBuilder b;
  for (int i = 0; i < c.pushes; ++i) b.LDI(Area::M16, kOff);
  c.step(b);
  for (int i = 0; i < c.pops; ++i) b.stack(Stack::MPP);
  b.OUT(Area::M16, 10);
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  EXPECT_EQ(ran.m(10), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Compare, CompareFlowStackTest,
    ::testing::Values(
        // Sixteen true flows, then a false LD: the first one moves to bit 16.
        StackCase{"CompareLoadKeepsBit16", 16,
                  [](UcodeBuilder& b) {
                    b.ext(op::LD + kEq, {K(1), K(2)});
                  },
                  16, 1},
        StackCase{"BasicLoadDropsBit16", 16, [](UcodeBuilder& b) { b.LD(Area::M16, kOff); }, 16, 0},
        // Nine true flows, then a false AND: bit 7 stays, bit 8 goes.
        StackCase{"CompareAndKeepsBit7", 9,
                  [](UcodeBuilder& b) {
                    b.ext(op::AND + kNe, {K(3), K(3)});
                  },
                  7, 1},
        StackCase{"CompareAndDropsBit8", 9,
                  [](UcodeBuilder& b) {
                    b.ext(op::AND + kNe, {K(3), K(3)});
                  },
                  8, 0},
        StackCase{"BasicAndKeepsBit8", 9, [](UcodeBuilder& b) { b.AND(Area::M16, kOff); }, 8, 1},
        StackCase{"RealAndDropsBit8", 9,
                  [](UcodeBuilder& b) {
                    b.ext(op::ANDR + kGt, {KReal(kNan), KReal(0)});
                  },
                  8, 0},
        // A true LD over a saved true flow, combined with ANB.
        StackCase{"CompareLoadPushes", 1,
                  [](UcodeBuilder& b) {
                    b.ext(op::LDD + kGe, {K32(5), K32(5)}).stack(Stack::ANB);
                  },
                  0, 1}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.name; });

// A failed read ends the contact at once: an LD has pushed a false flow,
// an AND or OR leaves the flow as it was.
TEST(CompareContacts, ReadErrorsAfterThePush) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).ext(op::LD + kEq, {D(65000), K(0)}).stack(Stack::ORB).OUT(Area::M16, 10);
  b.LDI(Area::M16, kOff).ext(op::LD + kEq, {D(65000), K(0)}).stack(Stack::ANB).OUT(Area::M16, 11);
  b.LDI(Area::M16, kOff).ext(op::AND + kNe, {K(0), D(65000)}).OUT(Area::M16, 12);
  b.LD(Area::M16, kOff).ext(op::ORD + kEq, {K32(0), D(65000).Wide()}).OUT(Area::M16, 13);
  Ran ran(b);
  EXPECT_EQ(ran.m(10), 1);
  EXPECT_EQ(ran.m(11), 0);
  EXPECT_EQ(ran.m(12), 1);
  EXPECT_EQ(ran.m(13), 0);
  EXPECT_EQ(ran.rig.runError(), 65);
  EXPECT_EQ(ran.rig.state(), EngineState::Run);
}

// --- Contacts on every kind of operand -------------------------------------------

// The dispatcher runs a contact on data registers and constants itself and
// leaves every other operand to the contact's handler: both give each
// relation, each contact form and each way of stacking the flow alike.
enum class Width { kWord, kDword, kReal };

// The first opcode of the LD family of a width.
std::uint16_t LoadFamily(Width w) {
  return w == Width::kWord ? op::LD : (w == Width::kDword ? op::LDD : op::LDR);
}

// Two values of a width as their bits: a word in the low half.
struct ValuePair {
  std::uint32_t a, b;
};

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// What each relation gives for a pair, worked out here in plain C++.
std::array<int, 6> Truth(Width w, const ValuePair& p) {
  if (w == Width::kReal) {
    const float a = std::bit_cast<float>(p.a);
    const float b = std::bit_cast<float>(p.b);
    if (std::isnan(a) || std::isnan(b)) return {1, 0, 1, 0, 1, 0};
    return {a == b, a > b, a < b, a != b, a <= b, a >= b};
  }
  const std::int32_t a =
      w == Width::kWord ? static_cast<std::int16_t>(p.a) : static_cast<std::int32_t>(p.a);
  const std::int32_t b =
      w == Width::kWord ? static_cast<std::int16_t>(p.b) : static_cast<std::int32_t>(p.b);
  return {a == b, a > b, a < b, a != b, a <= b, a >= b};
}

// Less, equal and greater, at the ends of each range and across the sign
// (for reals also infinities, signed zeros and each side not a number);
// the first pair is less. Double words whose low halves are equal or
// ordered the other way show that the high half takes part.
std::vector<ValuePair> PairsOf(Width w) {
  constexpr auto kMin16 = std::numeric_limits<std::int16_t>::min();
  constexpr auto kMax16 = std::numeric_limits<std::int16_t>::max();
  constexpr auto kMin32 = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::min());
  constexpr auto kMax32 = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  constexpr float kMaxReal = std::numeric_limits<float>::max();
  switch (w) {
    case Width::kWord:
      return {{W(-1), 1},
              {1234, 1234},
              {W(kMax16), W(kMin16)},
              {W(kMin16), W(kMax16)},
              {W(kMin16), W(kMin16)},
              {W(-2), W(-1)},
              {0, W(-1)}};
    case Width::kDword:
      return {{static_cast<std::uint32_t>(-100000), 100000},
              {0x12345678, 0x12345678},
              {0x00010000, 0x0000FFFF},
              {0x00050000, 0x00070000},
              {0xFFFF0000, 0x0000FFFF},
              {kMin32, kMax32},
              {kMax32, kMin32},
              {kMin32, kMin32}};
    case Width::kReal:
      return {{Bits(1.5f), Bits(2.5f)},          {Bits(-0.0f), Bits(0.0f)},
              {Bits(kInf), Bits(3e38f)},         {Bits(-kInf), Bits(-kMaxReal)},
              {Bits(kMaxReal), Bits(-kMaxReal)}, {Bits(-1.0f), Bits(-1.0f)},
              {Bits(1e-45f), Bits(0.0f)},        {Bits(kNan), Bits(1.0f)},
              {Bits(1.0f), Bits(kNan)},          {Bits(kNan), Bits(kNan)}};
  }
  return {};
}

// Where the two operands come from: records of the 16-bit form (made wide
// for 32-bit and real values), into which the program moves the values, or
// constants (no record), which hold the values themselves.
struct SourceCase {
  std::string name;
  Width width;
  std::optional<Operand> s1, s2;
  std::function<void(UcodeBuilder&)> setup = nullptr;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// The contact's operand for one value, after the move that fills it.
Operand Place(UcodeBuilder& b, Width w, const std::optional<Operand>& at, std::uint32_t value) {
  if (!at) {
    switch (w) {
      case Width::kWord:
        return K(W(static_cast<int>(value)));
      case Width::kDword:
        return K32(value);
      case Width::kReal:
        return KReal(std::bit_cast<float>(value));
    }
  }
  if (w == Width::kWord) {
    b.MOV(K(W(static_cast<int>(value))), *at);
    return *at;
  }
  // A real's two words are moved as a double word: the same registers.
  b.ext(opcode::DMOV, {K32(value), at->Wide()});
  return at->Wide();
}

std::pair<Operand, Operand> Place(UcodeBuilder& b, const SourceCase& c, const ValuePair& p) {
  const Operand s1 = Place(b, c.width, c.s1, p.a);
  return {s1, Place(b, c.width, c.s2, p.b)};
}

class CompareSourceTest : public ::testing::TestWithParam<SourceCase> {};

// Results go to M1000 on, clear of the bit groups the operands may use.
constexpr std::uint16_t kResults = 1000;

TEST_P(CompareSourceTest, EveryRelationFormAndStacking) {
  const SourceCase& c = GetParam();
  const std::uint16_t ld = LoadFamily(c.width);
  const std::vector<ValuePair> pairs = PairsOf(c.width);
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  if (c.setup) c.setup(b);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    b.LDI(Area::M16, kOff);
    const auto [s1, s2] = Place(b, c, pairs[p]);
    const auto at = [&](Rel r, int form) { return W(kResults + 30 * p + 5 * r + form); };
    for (Rel r : kRelations) {
      b.LDI(Area::M16, kOff).ext(ld + r, {s1, s2}).OUT(Area::M16, at(r, 0));
      b.LDI(Area::M16, kOff).ext(ld + 6 + r, {s1, s2}).OUT(Area::M16, at(r, 1));
      b.LD(Area::M16, kOff).ext(ld + 12 + r, {s1, s2}).OUT(Area::M16, at(r, 2));
      b.LD(Area::M16, kOff).ext(ld + 6 + r, {s1, s2}).OUT(Area::M16, at(r, 3));
      b.LDI(Area::M16, kOff).ext(ld + 12 + r, {s1, s2}).OUT(Area::M16, at(r, 4));
    }
  }
  // The flow stack, with the first pair (less) under ">", which is false:
  // a load keeps the flow pushed sixteen levels down, a false AND keeps the
  // seven flows saved last and drops the eighth.
  const auto [s1, s2] = Place(b, c, pairs[0]);
  for (int i = 0; i < 16; ++i) b.LDI(Area::M16, kOff);
  b.ext(ld + kGt, {s1, s2});
  for (int i = 0; i < 16; ++i) b.stack(Stack::MPP);
  b.OUT(Area::M16, 900);
  for (int i = 0; i < 9; ++i) b.LDI(Area::M16, kOff);
  b.ext(ld + 6 + kGt, {s1, s2});
  for (int i = 0; i < 7; ++i) b.stack(Stack::MPP);
  b.OUT(Area::M16, 901).stack(Stack::MPP).OUT(Area::M16, 902);

  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const std::array<int, 6> truth = Truth(c.width, pairs[p]);
    for (Rel r : kRelations) {
      const unsigned at = kResults + 30 * p + 5 * r;
      const std::string where = " relation " + std::to_string(r) + ", pair " + std::to_string(p);
      EXPECT_EQ(ran.m(at), truth[r]) << "LD" << where;
      EXPECT_EQ(ran.m(at + 1), truth[r]) << "AND" << where;
      EXPECT_EQ(ran.m(at + 2), truth[r]) << "OR" << where;
      EXPECT_EQ(ran.m(at + 3), 0) << "AND after a false flow," << where;
      EXPECT_EQ(ran.m(at + 4), 1) << "OR after a true flow," << where;
    }
  }
  EXPECT_EQ(ran.m(900), 1) << "a load keeps the flow sixteen levels down";
  EXPECT_EQ(ran.m(901), 1) << "a false AND keeps the seventh saved flow";
  EXPECT_EQ(ran.m(902), 0) << "a false AND drops the eighth saved flow";
}

std::vector<SourceCase> SourcesOf(Width w, const std::string& width) {
  const bool wide = w != Width::kWord;
  const std::uint16_t last = wide ? 7998 : 7999;  // the RV30's last register (pair)
  const auto indexed = [](UcodeBuilder& b) { b.MOV(K(6), Z(3)); };
  std::vector<SourceCase> sources{
      {width + "Constants", w, std::nullopt, std::nullopt},
      {width + "DataRegisters", w, D(10), D(20)},
      {width + "LastDataRegisters", w, D(last), D(W(last - 2))},
      {width + "RegisterAndConstant", w, D(10), std::nullopt},
      {width + "ConstantAndRegister", w, std::nullopt, D(20)},
      {width + "RegistersWithASubByte", w, Op(kind::D, 1, 10), Op(kind::D, 1, 20)},
      {width + "IndexedRegisters", w, DZ(10, 3), DZ(20, 3), indexed},
      {width + "LocalRegisters", w, V(10), V(20)},
      // One operand the dispatcher reads itself, the other it cannot.
      {width + "RegisterAndLocal", w, D(10), V(20)},
      {width + "LocalAndRegister", w, V(10), D(20)},
      {width + "ConstantAndIndexed", w, std::nullopt, DZ(20, 3), indexed}};
  // Bit groups hold integers only: four nibbles, or eight for a double word.
  if (w != Width::kReal) {
    const auto nibbles = static_cast<std::uint8_t>(wide ? 8 : 4);
    sources.push_back({width + "BitGroups", w, KnM(nibbles, 100), KnM(nibbles, 200)});
  }
  return sources;
}

std::vector<SourceCase> AllSources() {
  std::vector<SourceCase> all;
  for (const auto& [w, name] : {std::pair{Width::kWord, "Word"}, std::pair{Width::kDword, "Dword"},
                                std::pair{Width::kReal, "Real"}}) {
    const std::vector<SourceCase> some = SourcesOf(w, name);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Compare, CompareSourceTest, ::testing::ValuesIn(AllSources()),
                         [](const ::testing::TestParamInfo<SourceCase>& info) {
                           return info.param.name;
                         });

// An operand that cannot be read stays a run error on every way to the
// contact: an error of value or range is reported and the program goes on
// (a load has pushed a false flow, an AND or OR leaves the flow), a bad
// kind stops the controller after the instruction.
struct BadOperandCase {
  std::string name;
  std::uint16_t opcode;
  Operand s1, s2;
  std::uint16_t run_error;
  int expected;  // the flow after the contact, which was true before it
};

class CompareBadOperandTest : public ::testing::TestWithParam<BadOperandCase> {};

TEST_P(CompareBadOperandTest, StaysARunError) {
  const BadOperandCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).ext(c.opcode, {c.s1, c.s2}).OUT(Area::M16, 10);
  Ran ran(b);
  ASSERT_TRUE(ran.rig.cycles(1));  // a stop is taken in the cycle after the scan
  EXPECT_EQ(ran.rig.runError(), c.run_error);
  const bool stops = c.run_error == 63;
  EXPECT_EQ(ran.rig.state(), stops ? EngineState::Stop : EngineState::Run);
  if (!stops) {
    EXPECT_EQ(ran.m(10), c.expected);
  }
}

// A record whose first four bytes come right below those of D0: kind 16
// with sub byte 255 and number 65535.
const Operand kBelowTheRegisters = Op(kind::KnLM, 0xFF, 0xFFFF);

INSTANTIATE_TEST_SUITE_P(
    Compare, CompareBadOperandTest,
    ::testing::Values(
        BadOperandCase{"WordPastTheArea", op::LD + kGe, D(8000), K(0), 65, 0},
        BadOperandCase{"WordSecondPastTheArea", op::AND + kNe, K(0), D(8000), 65, 1},
        BadOperandCase{"WordLastNumber", op::OR + kEq, D(65535), D(0), 65, 1},
        BadOperandCase{"WordConstantOf32Bits", op::LD + kEq, Op(kind::K, 2, 5), K(5), 63, 0},
        BadOperandCase{"WordGroupOfFiveNibbles", op::LD + kEq, KnM(5, 100), K(0), 64, 0},
        BadOperandCase{"WordRecordBelowTheRegisters", op::LD + kEq, kBelowTheRegisters, K(0), 64,
                       0},
        BadOperandCase{"PairFromTheLastRegister", op::LDD + kGe, D(7999).Wide(), K32(0), 65, 0},
        BadOperandCase{"PairPastTheArea", op::ANDD + kLe, K32(0), D(8000).Wide(), 65, 1},
        BadOperandCase{"DwordConstantOf16Bits", op::ORD + kEq, K(5).Wide(), K32(5), 63, 0},
        BadOperandCase{"DwordRecordBelowTheRegisters", op::LDD + kEq, kBelowTheRegisters.Wide(),
                       K32(0), 64, 0},
        BadOperandCase{"RealFromTheLastRegister", op::LDR + kLt, D(7999).Wide(), KReal(0), 65, 0},
        BadOperandCase{"RealPastTheArea", op::ORR + kGt, KReal(0), D(8000).Wide(), 65, 1},
        BadOperandCase{"RealFromSystemRegisters", op::ANDR + kEq, SD(0).Wide(), KReal(0), 63, 0},
        BadOperandCase{"RealConstantOf32Bits", op::LDR + kEq, K32(1), KReal(1), 63, 0},
        BadOperandCase{"RealRecordBelowTheRegisters", op::ANDR + kEq, kBelowTheRegisters.Wide(),
                       KReal(0), 63, 0}),
    [](const ::testing::TestParamInfo<BadOperandCase>& info) { return info.param.name; });

// --- Date and time compares ----------------------------------------------------

struct TripleCase {
  std::string name;
  std::uint16_t opcode;
  std::array<int, 3> a, b;
  int expected;  // the bit M50, which was 1 before
  std::uint16_t run_error = 0;
};

class DateTimeCompareTest : public ::testing::TestWithParam<TripleCase> {};

TEST_P(DateTimeCompareTest, WritesTheRelationOrRefusesABadValue) {
  const TripleCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).SET(Area::M16, 50);
  for (int i = 0; i < 3; ++i) {
    b.MOV(K(W(c.a[i])), D(W(10 + i))).MOV(K(W(c.b[i])), D(W(20 + i)));
  }
  b.ext(c.opcode, {D(10), D(20), M(50)});
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), c.run_error);
  EXPECT_EQ(ran.m(50), c.expected);
}

constexpr std::uint16_t kDcmpEq = op::DCMP + kEq, kDcmpLt = op::DCMP + kLt;
constexpr std::uint16_t kDcmpGt = op::DCMP + kGt, kTcmpGe = op::TCMP + kGe;
constexpr std::uint16_t kTcmpLt = op::TCMP + kLt, kTcmpNe = op::TCMP + kNe;

INSTANTIATE_TEST_SUITE_P(
    Compare, DateTimeCompareTest,
    ::testing::Values(
        TripleCase{"LeapDayEqualsItself", kDcmpEq, {2024, 2, 29}, {2024, 2, 29}, 1},
        TripleCase{"LeapDayOfACommonYearLeft", kDcmpEq, {2023, 2, 29}, {2024, 2, 29}, 1, 64},
        TripleCase{"LeapDayOfACommonYearRight", kDcmpLt, {2024, 2, 29}, {2023, 2, 29}, 1, 64},
        TripleCase{"CenturyNotALeapYear", kDcmpEq, {1900, 2, 29}, {1900, 2, 28}, 1, 64},
        TripleCase{"FourthCenturyALeapYear", kDcmpGt, {2000, 2, 29}, {2000, 2, 28}, 1},
        TripleCase{"DayZeroLeft", kDcmpLt, {2024, 3, 0}, {2024, 3, 1}, 1, 64},
        TripleCase{"DayZeroRight", kDcmpLt, {2024, 3, 1}, {2024, 1, 0}, 1, 64},
        TripleCase{"ThirtyFirstOfApril", kDcmpLt, {2024, 4, 31}, {2024, 5, 1}, 1, 64},
        TripleCase{"MonthThirteen", kDcmpLt, {2024, 13, 1}, {2024, 5, 1}, 1, 64},
        TripleCase{"NegativeYear", kDcmpLt, {-1, 1, 1}, {2024, 5, 1}, 1, 64},
        TripleCase{"YearEndBeforeNewYear", kDcmpLt, {2023, 12, 31}, {2024, 1, 1}, 1},
        TripleCase{"MonthBeforeDay", kDcmpGt, {2024, 1, 31}, {2024, 2, 1}, 0},
        TripleCase{"MidnightTwentyFour", kTcmpGe, {24, 0, 0}, {23, 59, 59}, 1, 64},
        TripleCase{"MinuteSixty", kTcmpGe, {12, 0, 0}, {12, 60, 0}, 1, 64},
        TripleCase{"NegativeSecond", kTcmpGe, {12, 0, -1}, {12, 0, 0}, 1, 64},
        TripleCase{"SecondSixty", kTcmpGe, {12, 0, 0}, {12, 0, 60}, 1, 64},
        TripleCase{"LastSecondNotBeforeMidnight", kTcmpLt, {23, 59, 59}, {0, 0, 0}, 0},
        TripleCase{"SecondsDecideLast", kTcmpGe, {8, 30, 1}, {8, 30, 0}, 1},
        TripleCase{"EqualTimes", kTcmpNe, {8, 30, 0}, {8, 30, 0}, 0}),
    [](const ::testing::TestParamInfo<TripleCase>& info) { return info.param.name; });

// With the power flow off nothing is read or written, not even a bad value.
TEST(DateCompare, FlowOffDoesNothing) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).SET(Area::M16, 50).MOV(K(2023), D(10)).MOV(K(2), D(11)).MOV(K(29), D(12));
  b.LD(Area::M16, kOff).ext(op::DCMP + kNe, {D(10), D(10), M(50)});
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  EXPECT_EQ(ran.m(50), 1);
}

// Each of the six relations, for dates and times before, equal to and
// after each other.
TEST(DateTimeCompare, EveryRelation) {
  const struct {
    std::uint16_t family;
    std::array<int, 3> a, b;
    std::array<int, 6> expected;
  } cases[] = {{op::DCMP, {2023, 12, 31}, {2024, 1, 1}, kLess},
               {op::DCMP, {2024, 2, 29}, {2024, 2, 29}, kEqual},
               {op::DCMP, {2024, 3, 1}, {2024, 2, 29}, kGreater},
               {op::TCMP, {8, 30, 0}, {8, 30, 1}, kLess},
               {op::TCMP, {23, 59, 59}, {23, 59, 59}, kEqual},
               {op::TCMP, {9, 0, 0}, {8, 59, 59}, kGreater}};
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto a = W(static_cast<int>(100 + 10 * i));
    for (std::uint16_t k = 0; k < 3; ++k) {
      b.MOV(K(W(cases[i].a[k])), D(W(a + k))).MOV(K(W(cases[i].b[k])), D(W(a + 5 + k)));
    }
    for (Rel r : kRelations) {
      b.ext(cases[i].family + r, {D(a), D(W(a + 5)), M(W(static_cast<int>(600 + 10 * i + r)))});
    }
  }
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (Rel r : kRelations) {
      EXPECT_EQ(ran.m(static_cast<unsigned>(600 + 10 * i + r)), cases[i].expected[r])
          << "case " << i << ", relation " << r;
    }
  }
}

// --- Three-way compares ----------------------------------------------------------

struct ThreeWayCase {
  std::string name;
  std::uint16_t opcode;
  Operand s1, s2;
  std::array<int, 3> expected;  // less, equal, greater
};

class ThreeWayCompareTest : public ::testing::TestWithParam<ThreeWayCase> {};

TEST_P(ThreeWayCompareTest, WritesThreeBits) {
  const ThreeWayCase& c = GetParam();
  UcodeBuilder b;
  // Bits preset to a pattern that no result has, and one bit after them
  // that must stay.
  b.LDI(Area::M16, kOff).SET(Area::M16, 61).SET(Area::M16, 62).SET(Area::M16, 63);
  b.ext(c.opcode, {c.s1, c.s2, M(60)});
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(ran.m(60 + i), c.expected[i]) << "M" << 60 + i;
  EXPECT_EQ(ran.m(63), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Compare, ThreeWayCompareTest,
    ::testing::Values(ThreeWayCase{"CmpLess", op::CMP, K(5), K(7), {1, 0, 0}},
                      ThreeWayCase{"CmpEqual", op::CMP, K(7), K(7), {0, 1, 0}},
                      ThreeWayCase{"CmpSigned", op::CMP, K(1), K(W(-1)), {0, 0, 1}},
                      ThreeWayCase{"LcmpSigned", op::LCMP, K32(0xFFFFFFFF), K32(0), {1, 0, 0}},
                      ThreeWayCase{"LcmpEqual", op::LCMP, K32(70000), K32(70000), {0, 1, 0}},
                      ThreeWayCase{"RcmpGreater", op::RCMP, KReal(0.25f), KReal(-0.25f), {0, 0, 1}},
                      ThreeWayCase{"RcmpNaNIsLess", op::RCMP, KReal(1.0f), KReal(kNan), {1, 0, 0}},
                      ThreeWayCase{
                          "RcmpNaNLeftIsLess", op::RCMP, KReal(kNan), KReal(1.0f), {1, 0, 0}}),
    [](const ::testing::TestParamInfo<ThreeWayCase>& info) { return info.param.name; });

TEST(ThreeWayCompare, FlowOffLeavesTheBits) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).SET(Area::M16, 61);
  b.LD(Area::M16, kOff).ext(op::CMP, {K(1), K(2), M(60)});
  Ran ran(b);
  EXPECT_EQ(ran.m(60), 0);
  EXPECT_EQ(ran.m(61), 1);
}

// --- Cam tables ------------------------------------------------------------------

// A 16-bit cam table at D100 (low, high per row) against the value in D90,
// output from M700.
struct CamCase {
  std::string name;
  std::vector<int> rows;  // low, high, low, high, ...
  int value;
  std::vector<int> expected;
};

class CamTableTest : public ::testing::TestWithParam<CamCase> {};

TEST_P(CamTableTest, OneBitPerRow) {
  const CamCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(K(W(c.value)), D(90));
  for (std::size_t i = 0; i < c.rows.size(); ++i) b.MOV(K(W(c.rows[i])), D(W(100 + i)));
  const auto n = static_cast<std::uint16_t>(c.rows.size() / 2);
  b.ext(op::ABSD, {D(100), D(90), M(700), K(n)});
  // The same rows as 32-bit values.
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    b.ext(opcode::DMOV, {K32(static_cast<std::uint32_t>(c.rows[i])), D(W(200 + 2 * i)).Wide()});
  }
  b.ext(opcode::DMOV, {K32(static_cast<std::uint32_t>(c.value)), D(190).Wide()});
  b.ext(op::DABSD, {D(200).Wide(), D(190).Wide(), M(800), K(n)});
  Ran ran(b);
  EXPECT_EQ(ran.rig.runError(), 0);
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(ran.m(W(700 + i)), c.expected[i]) << "ABSD row " << i;
    EXPECT_EQ(ran.m(W(800 + i)), c.expected[i]) << "DABSD row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compare, CamTableTest,
    ::testing::Values(CamCase{"WindowAcrossTheWrap", {300, 100}, 50, {1}},
                      CamCase{"PlainWindowBelow", {100, 300}, 50, {0}},
                      CamCase{"BothEndsInside", {100, 300, 50, 50, 300, 300}, 300, {1, 0, 1}},
                      CamCase{"SignedWindow", {-10, 10, 10, -10, 0, 32767}, -5, {1, 0, 0}},
                      CamCase{"WrapWindowAboveLow", {300, 100, 200, 150}, 400, {1, 1}}),
    [](const ::testing::TestParamInfo<CamCase>& info) { return info.param.name; });

// The row count and output are refused before anything is read or written.
struct CamRefusal {
  std::string name;
  std::function<void(UcodeBuilder&, std::uint16_t m_size)> instruction;
  std::uint16_t run_error;
};

class CamTableRefusalTest : public ::testing::TestWithParam<CamRefusal> {};

TEST_P(CamTableRefusalTest, RefusedBeforeWriting) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  const auto m_size = static_cast<std::uint16_t>(rig.elems().M_RANG());
  UcodeBuilder b;
  // Rows that would set every bit, and the last four relays set to 0.
  b.LDI(Area::M16, kOff).ext(opcode::FMOV, {K(0), D(100), K(8)}).MOV(K(W(-1)), D(101));
  b.MOV(K(W(-1)), D(103)).MOV(K(W(-1)), D(105)).MOV(K(W(-1)), D(107));
  GetParam().instruction(b, m_size);
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), GetParam().run_error);
  for (unsigned i = 1; i <= 4; ++i) EXPECT_EQ(rig.elems().Get_M(m_size - i), 0);
  EXPECT_EQ(rig.elems().Get_Y(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Compare, CamTableRefusalTest,
    ::testing::Values(CamRefusal{"OutputPastTheArea",
                                 [](UcodeBuilder& b, std::uint16_t m) {
                                   b.ext(op::ABSD, {D(100), K(5), M(W(m - 3)), K(4)});
                                 },
                                 65},
                      CamRefusal{"SixtyFiveRows",
                                 [](UcodeBuilder& b, std::uint16_t m) {
                                   b.ext(op::ABSD, {D(100), K(5), M(W(m - 4)), K(65)});
                                 },
                                 64},
                      CamRefusal{"RowCountHighByte",
                                 [](UcodeBuilder& b, std::uint16_t m) {
                                   b.ext(op::ABSD, {D(100), K(5), M(W(m - 4)), K(0x0104)});
                                 },
                                 64},
                      CamRefusal{"OutputNotABitElement",
                                 [](UcodeBuilder& b, std::uint16_t) {
                                   b.ext(op::ABSD, {D(100), K(5), D(0), K(1)});
                                 },
                                 64},
                      CamRefusal{"OutputWithASubByte",
                                 [](UcodeBuilder& b, std::uint16_t) {
                                   b.ext(op::ABSD, {D(100), K(5), Op(kind::Y, 1, 0), K(1)});
                                 },
                                 64},
                      CamRefusal{"NoRowsOfDoubleWords",
                                 [](UcodeBuilder& b, std::uint16_t m) {
                                   b.ext(op::DABSD, {D(100).Wide(), K32(5), M(W(m - 4)), K(0)});
                                 },
                                 64},
                      // Sixteen-bit tables may have no rows: nothing happens.
                      CamRefusal{"NoRowsOfWords",
                                 [](UcodeBuilder& b, std::uint16_t m) {
                                   b.ext(op::ABSD, {D(100), K(5), M(W(m - 4)), K(0)});
                                 },
                                 0}),
    [](const ::testing::TestParamInfo<CamRefusal>& info) { return info.param.name; });

// Four rows ending at the last relay, and outputs on Y.
TEST(CamTable, FillsTheAreaToItsLastElement) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  const auto m_size = static_cast<std::uint16_t>(rig.elems().M_RANG());
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).ext(opcode::FMOV, {K(0), D(100), K(8)});
  b.MOV(K(W(-1)), D(101)).MOV(K(W(-1)), D(105));  // rows 0 and 2 hold 0
  b.ext(op::ABSD, {D(100), K(5), M(W(m_size - 4)), K(4)});
  b.ext(op::ABSD, {D(100), K(5), Y(0), K(4)});
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), 0);
  const std::array<int, 4> expected{1, 0, 1, 0};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(rig.elems().Get_M(m_size - 4 + i), expected[i]);
    EXPECT_EQ(rig.y(i), expected[i]);
  }
}

// --- Seed program of the compiled-program fuzz target ------------------------

// Every relation of the word, double-word and real contacts (the real
// against NaN), the date and time compares with an indexed operand and a
// second of 60, the three-way compares and cam tables.
std::vector<std::uint8_t> CompareSeed() {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  b.MOV(K(0xFFFF), D(0)).ext(opcode::DMOV, {K32(0xFFFE0000), D(10).Wide()});
  b.ext(opcode::RMOV, {KReal(std::numeric_limits<float>::quiet_NaN()), D(20).Wide()});
  for (const Rel rel : kRelations) {
    b.ext(op::LD + rel, {D(0), K(1)}).ext(op::AND + rel, {K(5), D(0)});
    b.ext(op::OR + rel, {D(0), K(0)}).OUT(Area::M16, 100 + rel);
    b.ext(op::LDD + rel, {D(10).Wide(), K32(7)}).ext(op::ANDD + rel, {K32(1), D(10).Wide()});
    b.ext(op::ORD + rel, {D(10).Wide(), K32(0)}).OUT(Area::M16, 110 + rel);
    b.ext(op::LDR + rel, {D(20).Wide(), KReal(1.0f)});
    b.ext(op::ANDR + rel, {KReal(2.0f), D(20).Wide()});
    b.ext(op::ORR + rel, {D(20).Wide(), KReal(0.0f)});
    b.stack(Stack::ANB).OUT(Area::M16, 120 + rel);
  }
  b.LDI(Area::M16, kOff);
  b.MOV(K(2024), D(30)).MOV(K(2), D(31)).MOV(K(29), D(32));
  b.MOV(K(23), D(33)).MOV(K(59), D(34)).MOV(K(60), D(35));
  for (const Rel rel : kRelations) {
    b.ext(op::DCMP + rel, {D(30), D(31), M(W(200 + rel))});
    b.ext(op::TCMP + rel, {D(33), DZ(33, 1), M(W(210 + rel))});
  }
  b.ext(op::CMP, {D(0), K(3), M(220)}).ext(op::LCMP, {D(10).Wide(), K32(3), M(223)});
  b.ext(op::RCMP, {D(20).Wide(), KReal(3.0f), Y(0)});
  b.MOV(K(300), D(40)).MOV(K(100), D(41)).MOV(K(10), D(42)).MOV(K(20), D(43));
  b.ext(op::ABSD, {D(40), K(50), M(300), K(2)}).ext(op::ABSD, {D(40), D(0), M(2046), K(4)});
  b.ext(op::DABSD, {D(40).Wide(), K32(50), Y(0), K(1)});
  b.ext(op::DABSD, {D(40).Wide(), K32(5), M(300), K(0)});
  return b.FEND().block();
}
const SeedRegistration kCompareSeed{{"compare", CompareSeed, EngineState::Run, 64}};

}  // namespace
}  // namespace engine_test::compare_test
