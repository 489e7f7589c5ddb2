// The instruction descriptions of a model library, as the programming tool
// reads them, checked against what the engine does with each instruction:
// how many operands it has and how many bytes each takes (the instruction's
// length), which of them it reads and which it writes, and the width of
// each.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "interpreter/opcode_table.h"
#include "model_document.h"
#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::instruction_descriptions_test {
namespace {

// One operand as the description gives it.
struct DescribedOperand {
  int data_type = 0;
  int io_type = 0;
  long input_type = 0;
  long input_type_z = 0;
};

struct Description {
  std::uint16_t code = 0;
  std::vector<DescribedOperand> operands;
};

// The RV30 library's instruction descriptions, decoded from the encoding
// they declare.
const std::map<std::string, Description>& descriptions() {
  static const std::map<std::string, Description> by_mnemonic = [] {
    std::map<std::string, Description> map;
    pugi::xml_document document;
    if (!LoadModelDocument(RV_MODEL_RV30_PATH, "ReadIstructionInfo", document)) return map;
    for (pugi::xml_node entry :
         document.child("INSTRUCTION_DESC").child("INSTRUCTION").children()) {
      Description& d = map[entry.name()];
      d.code = static_cast<std::uint16_t>(entry.child("code").text().as_uint());
      for (pugi::xml_node op : entry.children("operand")) {
        d.operands.push_back(
            {op.child("data_type").text().as_int(), op.child("io_type").text().as_int(),
             op.child("input_type").text().as_llong(), op.child("input_type_Z").text().as_llong()});
      }
    }
    return map;
  }();
  return by_mnemonic;
}

// The bytes an operand of this data type takes in the compiled program.
int bytes_of(int data_type) { return (data_type & (8 | 16 | 32)) != 0 ? 6 : 4; }
bool is_wide(int data_type) { return bytes_of(data_type) == 6; }

// The Z-indexed form of an element kind, or 0.
std::uint8_t indexed_kind(std::uint8_t k) {
  switch (k) {
    case kind::D:
      return kind::DZ;
    case kind::T:
      return kind::TZ;
    case kind::C:
      return kind::CZ;
    case kind::CV:
      return kind::CVZ;
    case kind::TV:
      return kind::TVZ;
    case kind::M:
      return kind::MZ;
    case kind::Y:
      return kind::YZ;
    case kind::S:
      return kind::SZ;
    case kind::LM:
      return kind::LMZ;
    case kind::X:
      return kind::XZ;
  }
  return 0;
}

// The type bit of an operand kind in the descriptions' input_type.
long type_bit(std::uint8_t k) {
  switch (k) {
    case kind::K:
      return 1;
    case kind::KnX:
      return 2;
    case kind::KnY:
      return 4;
    case kind::KnM:
      return 8;
    case kind::KnS:
      return 16;
    case kind::KnLM:
      return 32;
    case kind::KnSM:
      return 64;
    case kind::D:
      return 128;
    case kind::SD:
      return 256;
    case kind::C:
    case kind::CV:
      return 512;
    case kind::T:
    case kind::TV:
      return 1024;
    case kind::V:
      return 2048;
    case kind::Z:
      return 4096;
    case kind::X:
      return 8192;
    case kind::Y:
      return 16384;
    case kind::M:
      return 32768;
    case kind::S:
      return 65536;
    case kind::LM:
      return 131072;
    case kind::SM:
      return 262144;
  }
  return 0;
}

constexpr std::uint16_t kFlowRelay = 1899;     // stays off: LDI turns the flow on
constexpr std::uint16_t kFlowResult = 1800;    // the power flow after the instruction
constexpr std::int64_t kFill = 0x5A5A;         // what an output holds before
constexpr std::uint16_t kLastRegister = 7999;  // of the RV30's data registers
constexpr std::uint8_t kIndexRegister = 1;     // Z1 holds 1 in every probe

std::int64_t real(float v) { return std::bit_cast<std::uint32_t>(v); }

// Where the probe puts one operand and what it holds before the
// instruction: a constant's value, or the values of an element run (words,
// double words or reals in D by the operand's width; bits; a timer's or
// counter's current value). `alternative` is a second start that tells
// whether the instruction reads the operand.
struct Place {
  std::uint8_t kind;
  std::uint16_t number;
  std::vector<std::int64_t> start;
  std::optional<std::vector<std::int64_t>> alternative = std::nullopt;
  // The instruction reaches further than the first value: no width probe.
  bool run = false;
};

Place Const(std::int64_t value, std::optional<std::int64_t> other = std::nullopt) {
  Place p{kind::K, 0, {value}};
  if (other) p.alternative = std::vector<std::int64_t>{*other};
  return p;
}
Place At(std::uint8_t k, std::uint16_t n, std::vector<std::int64_t> start,
         std::optional<std::vector<std::int64_t>> other = std::nullopt) {
  const bool run = start.size() > 1;
  return {k, n, std::move(start), std::move(other), run};
}
// An output: the fill before, and a second fill that it must not matter.
Place Out(std::uint8_t k, std::uint16_t n, std::size_t values = 1, std::int64_t fill = kFill) {
  return {k, n, std::vector<std::int64_t>(values, fill),
          std::vector<std::int64_t>(values, fill == 0 ? 1 : 0x1111), values > 1};
}

enum class Flow { kOn, kOff };

struct ProbeCase {
  std::string mnemonic;
  std::vector<Place> places;
  int trailer = 0;  // the instance number after the operands
  int scans = 1;
  Flow flow = Flow::kOn;
  // Reads and writes show only when a counter reaches a value: the layout
  // is checked, the uses are not.
  bool uses_visible = true;
  // Instructions after the one probed, and elements they change.
  std::function<void(UcodeBuilder&)> after = nullptr;
  std::vector<Place> watched = {};
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.mnemonic; }

// One run of a case: which places start how, and what the engine left.
class ProbeRun {
 public:
  ProbeRun(const ProbeCase& c, const Description& d) : case_(c), description_(d) {}

  // Runs the case with `places` (the case's, or one changed) and returns
  // everything the probe observes, place by place.
  // `unset` names a place the program does not give its start; `indexed`
  // one that names its element through Z1, as element number - 1.
  std::vector<std::vector<std::int64_t>> run(const std::vector<Place>& places,
                                             std::optional<std::size_t> unset = std::nullopt,
                                             std::optional<std::size_t> indexed = std::nullopt) {
    ProgramRig rig;
    EXPECT_TRUE(rig.opened());
    EXPECT_TRUE(rig.load(program(places, unset, indexed)));
    EXPECT_TRUE(rig.run(case_.scans));
    std::vector<std::vector<std::int64_t>> seen;
    for (std::size_t i = 0; i < places.size(); ++i) seen.push_back(observe(rig, places[i], i));
    for (const Place& w : case_.watched) seen.push_back(observe(rig, w, places.size()));
    CPLCElems& e = rig.elems();
    seen.push_back({e.Get_M(kFlowResult), e.Get_SM(180), e.Get_SM(181), e.Get_SM(182), e.Get_SM(82),
                    rig.runError()});
    return seen;
  }

  // What a place holds before the instruction, as observe() gives it.
  std::vector<std::int64_t> before(const Place& p, std::size_t index) const {
    if (p.kind == kind::T || p.kind == kind::C || p.kind == kind::CV) {
      return {0, p.start.at(0)};  // bit off, value as set
    }
    if (p.kind == kind::D && wide(index)) {
      std::vector<std::int64_t> values;
      for (std::int64_t v : p.start) values.push_back(static_cast<std::uint32_t>(v));
      return values;
    }
    if (p.kind == kind::D) {
      std::vector<std::int64_t> values;
      for (std::int64_t v : p.start) values.push_back(static_cast<std::uint16_t>(v));
      return values;
    }
    return p.kind == kind::K || p.kind == kind::X ? std::vector<std::int64_t>{} : p.start;
  }

 private:
  bool wide(std::size_t index) const {
    return index < description_.operands.size() && is_wide(description_.operands[index].data_type);
  }

  std::vector<std::uint8_t> program(const std::vector<Place>& places,
                                    std::optional<std::size_t> unset,
                                    std::optional<std::size_t> indexed) const {
    UcodeBuilder b;
    b.LDI(Area::M16, kFlowRelay);
    b.MOV(K(1), Z(kIndexRegister));
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (i != unset) set(b, places[i], wide(i));
    }
    for (const Place& w : case_.watched) set(b, w, false);
    if (case_.flow == Flow::kOff) b.LD(Area::M16, kFlowRelay);
    const std::uint16_t code = description_.code;
    b.bytes({static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)});
    for (std::size_t i = 0; i < places.size(); ++i) operand(b, places[i], wide(i), i, i == indexed);
    for (int i = 0; i < case_.trailer; ++i) b.bytes({0});
    b.OUT(Area::M16, kFlowResult);
    if (case_.after) case_.after(b);
    return b.FEND().block();
  }

  // The operand record: 4 bytes, or 6 for a double word or real.
  void operand(UcodeBuilder& b, const Place& p, bool wide, std::size_t index, bool indexed) const {
    const int data_type =
        index < description_.operands.size() ? description_.operands[index].data_type : 2;
    std::uint8_t sub = 0;
    std::uint32_t value = p.number;
    if (p.kind == kind::K) {
      value = static_cast<std::uint32_t>(p.start.at(0));
      sub = (data_type & 32) != 0 ? 4 : (data_type & 24) != 0 ? 2 : 0;
    }
    std::uint8_t k = p.kind;
    if (indexed) {
      k = indexed_kind(p.kind);
      sub = kIndexRegister;
      value = p.number - 1u;
    }
    UcodeBuilder record;
    record.ext(0, {Operand{k, sub, wide && p.kind != kind::K ? value << 16 : value, wide}});
    for (std::size_t i = 2; i < record.stream().size(); ++i) b.bytes({record.stream()[i]});
  }

  // The instructions that give a place its start, before the one probed.
  static void set(UcodeBuilder& b, const Place& p, bool wide) {
    for (std::size_t i = 0; i < p.start.size(); ++i) {
      const std::int64_t v = p.start[i];
      const auto n = static_cast<std::uint16_t>(p.number + i * (wide ? 2 : 1));
      switch (p.kind) {
        case kind::D:
          if (wide) {
            b.ext(opcode::DMOV, {K32(static_cast<std::uint32_t>(v)), D(n).Wide()});
          } else {
            b.MOV(K(static_cast<std::uint16_t>(v)), D(n));
          }
          break;
        case kind::M:
        case kind::Y:
        case kind::SM: {
          const Area area = p.kind == kind::M ? Area::M16 : p.kind == kind::Y ? Area::Y : Area::SM;
          if (v != 0) {
            b.SET(area, n);
          } else {
            b.RST(area, n);
          }
          break;
        }
        case kind::S:
          b.ext(v != 0 ? kZSET : kZRST, {Op(kind::S, 0, n), K(1)});
          break;
        case kind::LM:
          b.ext(v != 0 ? kSETLM : kRSTLM, {Op(kind::LM, 0, n)});
          break;
        case kind::T:
          b.MOV(K(static_cast<std::uint16_t>(v)), TV(n));
          break;
        case kind::C:
        case kind::CV:
          if (n < 200) {
            b.MOV(K(static_cast<std::uint16_t>(v)), CV(n));
          } else {
            b.ext(opcode::DMOV, {K32(static_cast<std::uint32_t>(v)), CV(n).Wide()});
          }
          break;
        default:
          break;
      }
    }
  }

  std::vector<std::int64_t> observe(ProgramRig& rig, const Place& p, std::size_t index) const {
    CPLCElems& e = rig.elems();
    std::vector<std::int64_t> values;
    const bool w = index < description_.operands.size() && wide(index);
    for (std::size_t i = 0; i < p.start.size(); ++i) {
      const unsigned n = static_cast<unsigned>(p.number + i * (w ? 2 : 1));
      switch (p.kind) {
        case kind::D:
          values.push_back(w ? (std::uint32_t{e.Get_D(n)} << 16 | e.Get_D(n + 1)) : e.Get_D(n));
          break;
        case kind::M:
          values.push_back(e.Get_M(n));
          break;
        case kind::Y:
          values.push_back(e.Get_Y(n));
          break;
        case kind::SM:
          values.push_back(e.Get_SM(n));
          break;
        case kind::S:
          values.push_back(e.Get_S(n));
          break;
        case kind::LM:
          values.push_back(e.Get_LM(0, n));
          break;
        case kind::T:
          values.push_back(e.Get_T(n));
          values.push_back(e.Get_TV(n));
          break;
        case kind::C:
        case kind::CV:
          values.push_back(e.Get_C(n));
          values.push_back(n < 200   ? e.Get_C_CV16(n)
                           : n < 236 ? e.Get_C_CV32(n - 200)
                                     : e.Get_C_HCD32(n - 236));
          break;
        default:
          break;
      }
    }
    return values;
  }

  static constexpr std::uint16_t kZSET = 0xF0C4, kZRST = 0xF0C3;
  static constexpr std::uint16_t kSETLM = 0xF00A, kRSTLM = 0xF00B;

  const ProbeCase& case_;
  const Description& description_;
};

// Whether two runs differ, leaving out the elements of place `own` that
// neither run changed: an instruction that writes only some elements of a
// run does not read the others because they started differently.
bool differ(const std::vector<std::vector<std::int64_t>>& a,
            const std::vector<std::vector<std::int64_t>>& b, std::size_t own,
            const std::vector<std::int64_t>& own_before_a,
            const std::vector<std::int64_t>& own_before_b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < a[i].size(); ++j) {
      if (i == own && j < own_before_a.size() && a[i][j] == own_before_a[j] &&
          b[i][j] == own_before_b[j]) {
        continue;
      }
      if (a[i][j] != b[i][j]) return true;
    }
  }
  return false;
}

class InstructionDescriptionTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(InstructionDescriptionTest, OperandsAreWhatTheEngineReadsAndWrites) {
  const ProbeCase& c = GetParam();
  const auto found = descriptions().find(c.mnemonic);
  ASSERT_NE(found, descriptions().end()) << c.mnemonic << " is not described";
  const Description& d = found->second;

  // Count and layout: the operands fill the instruction's length.
  ASSERT_EQ(d.operands.size(), c.places.size()) << "operand_num";
  const OpcodeEntry& entry = OpcodeTable::at(d.code);
  ASSERT_TRUE(entry.known());
  EXPECT_STREQ(entry.mnemonic, c.mnemonic.c_str());
  int bytes = 2 + c.trailer;
  for (const DescribedOperand& op : d.operands) bytes += bytes_of(op.data_type);
  EXPECT_EQ(bytes, entry.length) << "the operands' bytes";

  // The kinds the probe uses are ones the description offers.
  for (std::size_t i = 0; i < c.places.size(); ++i) {
    EXPECT_NE(d.operands[i].input_type & type_bit(c.places[i].kind), 0)
        << "operand " << i << " does not offer kind " << int{c.places[i].kind};
  }

  ProbeRun probe(c, d);
  const auto baseline = probe.run(c.places);
  EXPECT_EQ(baseline.back().back(), 0) << "run error of the probe itself";
  if (!c.uses_visible) return;

  for (std::size_t i = 0; i < c.places.size(); ++i) {
    const Place& p = c.places[i];
    const int io = d.operands[i].io_type;
    const bool written = p.kind != kind::K && baseline[i] != probe.before(p, i);
    EXPECT_EQ(written, io == 1 || io == 2) << "operand " << i << " io_type " << io << ": written";
    if (p.alternative) {
      std::vector<Place> changed = c.places;
      changed[i].start = *p.alternative;
      const bool read =
          differ(baseline, probe.run(changed), i, probe.before(p, i), probe.before(changed[i], i));
      EXPECT_EQ(read, io != 1) << "operand " << i << " io_type " << io << ": read";
    }

    // Z index: an operand that may carry one reaches the same element
    // through it; one the controller takes as it stands does not.
    if (indexed_kind(p.kind) != 0 && p.number > 0) {
      const bool same = probe.run(c.places, std::nullopt, i) == baseline;
      EXPECT_EQ(same, (d.operands[i].input_type_z & type_bit(p.kind)) != 0)
          << "operand " << i << " input_type_Z " << d.operands[i].input_type_z;
    }

    // Width: a data register operand on the last register of the area
    // leaves it when it takes two words.
    if (p.kind == kind::D && !p.run) {
      std::vector<Place> last = c.places;
      last[i].number = kLastRegister;
      const auto at_end = probe.run(last, i);
      EXPECT_EQ(at_end.back().back() == run_error::kBadElement, is_wide(d.operands[i].data_type))
          << "operand " << i << " data_type " << d.operands[i].data_type << " on D7999";
    }
    // A constant of the other 6-byte width is refused: a double word is no
    // real, a real no double word.
    if (p.kind == kind::K && is_wide(d.operands[i].data_type)) {
      DescribedOperand other = d.operands[i];
      other.data_type = (other.data_type & 32) != 0 ? 24 : 32;
      Description swapped = d;
      swapped.operands[i] = other;
      ProbeRun swapped_probe(c, swapped);
      EXPECT_EQ(swapped_probe.run(c.places).back().back(), run_error::kBadKind)
          << "operand " << i << " as a constant of the other width";
    }
  }
}

// Every described instruction the engine runs: its operands fill its
// length, leaving at most the two bytes of an instance number.
TEST(InstructionDescriptions, EveryInstructionsOperandsFillItsLength) {
  ASSERT_FALSE(descriptions().empty());
  int checked = 0;
  for (const auto& [mnemonic, d] : descriptions()) {
    const OpcodeEntry& entry = OpcodeTable::at(d.code);
    if (!entry.known() || entry.kind == OpcodeKind::kCall) continue;
    EXPECT_STREQ(entry.mnemonic, mnemonic.c_str());
    int bytes = 2;
    for (const DescribedOperand& op : d.operands) bytes += bytes_of(op.data_type);
    EXPECT_TRUE(bytes == entry.length || bytes + 2 == entry.length)
        << mnemonic << ": operands take " << bytes << " of " << int{entry.length} << " bytes";
    ++checked;
  }
  // RV30 lists all but eight of the engine's instructions.
  EXPECT_EQ(checked, 274 - 8 - 1);
}

// The relations of the compare families by their digits: 0 "=", 2 ">", 1 "<".
std::vector<ProbeCase> Cases() {
  using k = std::vector<std::int64_t>;
  const auto f = [](float v) { return real(v); };
  return {
      // Program flow: the loop count decides how often the body runs.
      {.mnemonic = "FOR",
       .places = {At(kind::D, 10, {3}, k{2})},
       .after = [](UcodeBuilder& b) { b.ext(0xF074, {D(11)}).NEXT(); },
       .watched = {At(kind::D, 11, {0})}},
      // Step ladder, local relays and edges.
      {.mnemonic = "SETSA", .places = {At(kind::S, 5, {0}, k{1})}},
      {.mnemonic = "LDLM", .places = {At(kind::LM, 3, {1}, k{0})}},
      {.mnemonic = "OUTLM", .places = {At(kind::LM, 4, {0}, k{1})}},
      {.mnemonic = "EU", .places = {}, .trailer = 2},
      // Timers and counters.
      {.mnemonic = "TON", .places = {At(kind::T, 5, {100}, k{0}), At(kind::D, 12, {50}, k{200})}},
      {.mnemonic = "TMON",
       .places = {At(kind::T, 6, {0}, k{100}), At(kind::D, 14, {50}, k{0})},
       .trailer = 2,
       .scans = 2},
      {.mnemonic = "RSTCA", .places = {At(kind::C, 7, {5}, k{9})}},
      // Moves.
      {.mnemonic = "MOV", .places = {At(kind::D, 20, {1234}, k{4321}), Out(kind::D, 21)}},
      {.mnemonic = "DMOV", .places = {At(kind::D, 30, {0x12345678}, k{1}), Out(kind::D, 32)}},
      {.mnemonic = "RMOV", .places = {At(kind::D, 40, {f(1.5f)}, k{f(2.5f)}), Out(kind::D, 42)}},
      {.mnemonic = "BMOV",
       .places = {At(kind::D, 50, {1, 2}, k{3, 4}), Out(kind::D, 60, 2),
                  At(kind::D, 62, {2}, k{1})}},
      {.mnemonic = "XCH", .places = {At(kind::D, 70, {1}, k{2}), At(kind::D, 71, {3}, k{4})}},
      {.mnemonic = "PUSH",
       .places = {At(kind::D, 80, {7}, k{8}),
                  At(kind::D, 81, {0, kFill, kFill}, k{1, kFill, kFill}),
                  At(kind::D, 84, {2}, k{0})}},
      {.mnemonic = "FIFO",
       .places = {At(kind::D, 90, {2, 11, 12}, k{1, 11, 12}), Out(kind::D, 94),
                  At(kind::D, 95, {2}, k{0})}},
      // Integer arithmetic.
      {.mnemonic = "ADD",
       .places = {At(kind::D, 100, {5}, k{6}), At(kind::D, 101, {7}, k{8}), Out(kind::D, 102)}},
      {.mnemonic = "MUL",
       .places = {At(kind::D, 110, {300}, k{3}), At(kind::D, 111, {300}, k{2}), Out(kind::D, 112)}},
      {.mnemonic = "DIV",
       .places = {At(kind::D, 120, {7}, k{9}), At(kind::D, 121, {2}, k{4}), Out(kind::D, 122, 2)}},
      {.mnemonic = "INC", .places = {At(kind::D, 130, {5}, k{9})}},
      {.mnemonic = "DINC", .places = {At(kind::D, 132, {0x10000}, k{5})}},
      {.mnemonic = "DADD",
       .places = {At(kind::D, 140, {100000}, k{1}), At(kind::D, 142, {2}, k{3}),
                  Out(kind::D, 144)}},
      // Real-number arithmetic.
      {.mnemonic = "RADD",
       .places = {At(kind::D, 150, {f(1.5f)}, k{f(2.5f)}), At(kind::D, 152, {f(2.25f)}, k{f(1.0f)}),
                  Out(kind::D, 154)}},
      {.mnemonic = "SIN", .places = {At(kind::D, 160, {f(1.0f)}, k{f(0.5f)}), Out(kind::D, 162)}},
      {.mnemonic = "RADD",
       .places = {Const(f(1.5f), f(2.5f)), Const(f(2.0f), f(1.0f)), Out(kind::D, 164)}},
      // Logic, shift and sum.
      {.mnemonic = "WINV", .places = {At(kind::D, 170, {0x00FF}, k{0x0F0F}), Out(kind::D, 171)}},
      {.mnemonic = "ROR",
       .places = {At(kind::D, 180, {1}, k{2}), Out(kind::D, 181), At(kind::D, 182, {1}, k{2})}},
      {.mnemonic = "DROR",
       .places = {At(kind::D, 190, {1}, k{2}), Out(kind::D, 192), At(kind::D, 194, {1}, k{3})}},
      {.mnemonic = "SFTR",
       .places = {At(kind::M, 10, {1, 1, 0, 0}, k{0, 0, 1, 1}),
                  At(kind::M, 20, {1, 0, 0, 0, 0, 0, 0, 1}, k{0, 0, 0, 0, 0, 0, 0, 0}),
                  At(kind::D, 196, {8}, k{4}), At(kind::D, 197, {2}, k{1})}},
      {.mnemonic = "SUM",
       .places = {At(kind::D, 200, {1, 2, 3}, k{4, 5, 6}), At(kind::D, 203, {3}, k{2}),
                  Out(kind::D, 204)}},
      {.mnemonic = "RSUM",
       .places = {At(kind::D, 210, {f(1.5f), f(2.5f)}, k{f(1.0f), f(1.0f)}),
                  At(kind::D, 214, {2}, k{1}), Out(kind::D, 216)}},
      {.mnemonic = "DSUM", .places = {Const(100000, 7), Const(1, 0), Out(kind::D, 218)}},
      // Conversion.
      {.mnemonic = "ITD", .places = {At(kind::D, 220, {0xFFFF}, k{5}), Out(kind::D, 222)}},
      {.mnemonic = "DTI", .places = {At(kind::D, 224, {1000}, k{70000}), Out(kind::D, 226)}},
      {.mnemonic = "FLT", .places = {At(kind::D, 228, {3}, k{4}), Out(kind::D, 230)}},
      {.mnemonic = "INT", .places = {At(kind::D, 232, {f(2.7f)}, k{f(-3.5f)}), Out(kind::D, 234)}},
      {.mnemonic = "ASC",
       .places = {Const('A', 'Z'), Const('B', 'Z'), Const('C', 'Z'), Const('D', 'Z'),
                  Const('E', 'Z'), Const('F', 'Z'), Const('G', 'Z'), Const('H', 'Z'),
                  Out(kind::D, 240, 4)}},
      {.mnemonic = "LCNV",
       .places = {At(kind::D, 250, {50}, k{60}),
                  At(kind::D, 252, {0, 100, 0, 1000}, k{0, 100, 0, 500}), Out(kind::D, 256),
                  At(kind::D, 257, {1}, k{0})}},
      // Bit and table.
      {.mnemonic = "BLD",
       .places = {At(kind::D, 260, {0x8000}, k{0}), At(kind::D, 261, {15}, k{14})}},
      {.mnemonic = "BSET", .places = {At(kind::D, 262, {0}, k{1}), At(kind::D, 263, {3}, k{4})}},
      {.mnemonic = "DBITS", .places = {At(kind::D, 264, {0x80000001}, k{7}), Out(kind::D, 266)}},
      {.mnemonic = "ZRST",
       .places = {At(kind::M, 30, {1, 1, 1, 1}, k{0, 0, 0, 0}), At(kind::D, 270, {2}, k{3})}},
      {.mnemonic = "ALT", .places = {At(kind::M, 40, {0}, k{1})}},
      // Compare.
      {.mnemonic = "LD0", .places = {At(kind::D, 280, {5}, k{6}), At(kind::D, 281, {5}, k{7})}},
      {.mnemonic = "ANDD1", .places = {At(kind::D, 282, {1}, k{3}), At(kind::D, 284, {2}, k{0})}},
      {.mnemonic = "ORR2",
       .places = {At(kind::D, 286, {f(2.0f)}, k{f(0.5f)}), At(kind::D, 288, {f(1.0f)}, k{f(3.0f)})},
       .flow = Flow::kOff},
      {.mnemonic = "DCMP0",
       .places = {At(kind::D, 290, {2024, 2, 29}, k{2024, 3, 1}),
                  At(kind::D, 293, {2024, 2, 29}, k{2023, 2, 28}), Out(kind::M, 50, 1, 0)}},
      {.mnemonic = "CMP",
       .places = {At(kind::D, 300, {5}, k{7}), At(kind::D, 301, {7}, k{5}),
                  Out(kind::M, 60, 3, 0)}},
      {.mnemonic = "LCMP",
       .places = {At(kind::D, 302, {5}, k{7}), At(kind::D, 304, {5}, k{3}),
                  Out(kind::M, 63, 3, 0)}},
      {.mnemonic = "RCMP",
       .places = {At(kind::D, 306, {f(1.0f)}, k{f(2.0f)}), At(kind::D, 308, {f(1.0f)}, k{f(0.0f)}),
                  Out(kind::M, 66, 3, 0)}},
      {.mnemonic = "ABSD",
       .places = {At(kind::D, 310, {0, 100, 300, 100}, k{200, 300, 0, 10}),
                  At(kind::D, 314, {50}, k{250}), Out(kind::M, 70, 2, 0), Const(2, 1)}},
      // PID and waves: the output is read back from the second execution on.
      {.mnemonic = "RAMP",
       .places = {At(kind::D, 320, {0}, k{200}), At(kind::D, 321, {100}, k{0}),
                  At(kind::D, 322, {kFill}, k{0}), At(kind::D, 323, {4}, k{0}),
                  Out(kind::M, 80, 1, 0)},
       .trailer = 2,
       .scans = 2},
      // Checksums, potentiometers and clock.
      {.mnemonic = "CCITT",
       .places = {At(kind::D, 330, {0x31, 0x32, 0x33}, k{0x34, 0x35, 0x36}),
                  At(kind::D, 333, {3}, k{2}), At(kind::D, 334, {0}, k{0xFFFF})}},
      {.mnemonic = "VRRD", .places = {Const(0, 2), Out(kind::D, 336)}},
      {.mnemonic = "TRD", .places = {Out(kind::D, 340, 7)}},
      {.mnemonic = "TADD",
       .places = {At(kind::D, 350, {1, 2, 3}, k{2, 2, 3}), At(kind::D, 353, {4, 5, 6}, k{4, 5, 7}),
                  Out(kind::D, 356, 3)}},
      {.mnemonic = "HOUR",
       .places = {At(kind::D, 360, {3}, k{10}), At(kind::D, 361, {5, 3600}, k{1, 3600}),
                  Out(kind::M, 90, 1, 0)},
       .trailer = 2,
       .scans = 2},
      // High-speed counters and compare commands, pulse outputs.
      {.mnemonic = "SPD",
       .places = {{kind::X, 0, {0}}, At(kind::D, 370, {100}, k{0}), Out(kind::D, 371, 3)},
       .scans = 2},
      {.mnemonic = "HCNT", .places = {{kind::CV, 236, {0}}, Const(100)}, .uses_visible = false},
      {.mnemonic = "DHSCS",
       .places = {Const(100), {kind::CV, 236, {0}}, Out(kind::Y, 5, 1, 0)},
       .trailer = 2,
       .uses_visible = false},
      {.mnemonic = "PWM",
       .places = {At(kind::D, 390, {50}, k{0}), At(kind::D, 391, {100}, k{10}),
                  Out(kind::Y, 0, 1, 0)}},
  };
}

INSTANTIATE_TEST_SUITE_P(Instructions, InstructionDescriptionTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ProbeCase>& info) {
                           return info.param.mnemonic + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace engine_test::instruction_descriptions_test
