// The instruction descriptions of a model library promise the programming
// tool which operand kinds an instruction may write and which values an
// operand may hold. A tool that trusts them must never build a program the
// controller then stops or flags: so every written operand kind they offer
// is run through the engine, and every value minimum they give is run at
// the minimum (accepted) and one below it (where the engine refuses).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "model_document.h"
#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::document_operands_run_test {
namespace {

enum : int { kRead = 0, kWritten = 1, kReadWritten = 2, kPreset = 3 };
enum : int { kNoLimit = 0, kValueLimit = 1, kRepeatLimit = 2, kNumberLimit = 3 };

struct DocOperand {
  int data_type = 0;
  int io_type = 0;
  long kinds = 0;  // the descriptions' input_type
  int limit = kNoLimit;
  long min = 0;
  long max = 0;

  bool wide() const { return (data_type & (8 | 16 | 32)) != 0; }
  bool real() const { return (data_type & 32) != 0; }
  bool bit() const { return data_type == 1; }
  bool written() const { return io_type == kWritten || io_type == kReadWritten; }
};

struct DocInstruction {
  std::string mnemonic;
  std::uint16_t code = 0;
  std::vector<DocOperand> operands;
};

// The extended instructions of the RV30 library's descriptions.
const std::vector<DocInstruction>& documented() {
  static const std::vector<DocInstruction> list = [] {
    std::vector<DocInstruction> out;
    pugi::xml_document document;
    if (!LoadModelDocument(RV_MODEL_RV30_PATH, "ReadIstructionInfo", document)) return out;
    for (pugi::xml_node entry :
         document.child("INSTRUCTION_DESC").child("INSTRUCTION").children()) {
      DocInstruction d{entry.name(), static_cast<std::uint16_t>(entry.child("code").text().as_uint()),
                       {}};
      if (d.code < 0xF000 || d.code == 0xFFFF) continue;
      for (pugi::xml_node op : entry.children("operand")) {
        d.operands.push_back({op.child("data_type").text().as_int(),
                              op.child("io_type").text().as_int(),
                              static_cast<long>(op.child("input_type").text().as_llong()),
                              op.child("type").text().as_int(), op.child("nValueMin").text().as_int(),
                              op.child("nValueMax").text().as_int()});
      }
      out.push_back(std::move(d));
    }
    return out;
  }();
  return list;
}

// The descriptions' type bits of the kinds a program can name.
constexpr long kBitK = 1, kBitKnX = 2, kBitKnY = 4, kBitKnM = 8, kBitKnS = 16, kBitKnLM = 32,
               kBitKnSM = 64, kBitD = 128, kBitSD = 256, kBitC = 512, kBitT = 1024, kBitV = 2048,
               kBitZ = 4096, kBitX = 8192, kBitY = 16384, kBitM = 32768, kBitS = 65536,
               kBitLM = 131072, kBitSM = 262144;

// An operand record naming an element of the kind with type bit `type_bit`
// for an operand of `op`'s width, at a place no other operand uses
// (`slot`); none for kinds a program of this system cannot name.
std::optional<Operand> element(long type_bit, const DocOperand& op, unsigned slot) {
  const bool numbered = op.limit == kNumberLimit;
  auto number = [&](unsigned base) {
    return static_cast<std::uint16_t>(numbered ? op.min : base + slot);
  };
  // One digit for a word, so that a run of words (a clock's seven) still
  // fits the 64 local relays; a double word takes eight.
  const std::uint8_t nibbles = op.wide() ? 8 : 1;
  std::optional<Operand> record;
  switch (type_bit) {
    case kBitKnX:
      record = Op(kind::KnX, nibbles, 0);
      break;
    case kBitKnY:
      record = Op(kind::KnY, nibbles, 0);
      break;
    case kBitKnM:
      record = Op(kind::KnM, nibbles, number(1200 + 32 * slot));
      break;
    case kBitKnS:
      record = Op(kind::KnS, nibbles, number(32 * slot));
      break;
    case kBitKnLM:
      record = Op(kind::KnLM, nibbles, 0);
      break;
    case kBitKnSM:
      record = Op(kind::KnSM, nibbles, number(200 + 8 * slot));
      break;
    case kBitD:
      record = Op(kind::D, 0, number(1000 + 100 * slot));
      break;
    case kBitSD:
      record = Op(kind::SD, 0, number(200 + 4 * slot));
      break;
    case kBitV:
      record = Op(kind::V, 0, number(8 + 4 * slot));
      break;
    case kBitZ:
      record = Op(kind::Z, 0, number(0));
      break;
    case kBitC:
      record = op.bit()    ? Op(kind::C, 0, number(20 + slot))
               : op.wide() ? Op(kind::CV, 0, number(200 + slot))
                           : Op(kind::CV, 0, number(20 + slot));
      break;
    case kBitT:
      record = op.bit() ? Op(kind::T, 0, number(20 + slot)) : Op(kind::TV, 0, number(20 + slot));
      break;
    case kBitX:
      record = Op(kind::X, 0, number(slot));
      break;
    case kBitY:
      record = Op(kind::Y, 0, number(8 + slot));
      break;
    case kBitM:
      record = Op(kind::M, 0, number(1000 + 16 * slot));
      break;
    case kBitS:
      record = Op(kind::S, 0, number(16 * slot));
      break;
    case kBitLM:
      record = Op(kind::LM, 0, number(slot));
      break;
    case kBitSM:
      record = Op(kind::SM, 0, number(200 + slot));
      break;
    default:
      return std::nullopt;
  }
  return op.wide() ? record->Wide() : *record;
}

// The first high-speed counter, the one a compare command's ordinary form
// compares.
constexpr std::uint16_t kFirstFastCounter = 236;

// A constant operand holding `value`, in the form of the operand's width.
Operand constant(const DocOperand& op, long value) {
  if (op.real()) return KReal(static_cast<float>(value));
  if (op.wide()) return K32(static_cast<std::uint32_t>(value));
  return K(static_cast<std::uint16_t>(value));
}

// The value a constant takes in an ordinary program: 1, kept inside the
// described limits.
long ordinary_value(const DocOperand& op) {
  if (op.limit != kValueLimit) return 1;
  return std::min(std::max(1L, op.min), op.max);
}

// What an operand is when nothing about it is being tried: a constant
// where one is allowed, else the first kind the descriptions offer.
std::optional<Operand> ordinary(const DocOperand& op, unsigned slot) {
  if ((op.kinds & kBitK) != 0 && !op.written()) return constant(op, ordinary_value(op));
  for (long bit : {kBitD, kBitM, kBitC, kBitT, kBitY, kBitX, kBitS, kBitV, kBitKnM}) {
    if ((op.kinds & bit) != 0) return element(bit, op, slot);
  }
  return std::nullopt;
}

// What a run gives the instruction besides its operands: D registers set
// before it in every scan, and the scans it runs for.
struct Setting {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> d;
  int scans = 1;
};

// Runs the instruction with power flow for each operand list of
// `instances`, one after the other in each scan, each followed by
// `trailer` bytes (its instance number, counted from 1: an instance 0 of a
// high-speed compare keeps no command and so checks nothing), and answers
// the run error the scans leave (0: none).
int run_error(std::uint16_t code, const std::vector<std::vector<Operand>>& instances, int trailer,
              const Setting& setting = {}) {
  UcodeBuilder b;
  b.LDI(Area::M16, 1899);
  for (const auto& [n, value] : setting.d) b.MOV(K(value), D(n));
  std::uint8_t instance = 0;
  for (const std::vector<Operand>& operands : instances) {
    b.bytes({static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)});
    for (const Operand& op : operands) {
      UcodeBuilder record;
      record.ext(0, {op});
      for (std::size_t i = 2; i < record.stream().size(); ++i) b.bytes({record.stream()[i]});
    }
    ++instance;
    for (int i = 0; i < trailer; ++i) b.bytes({i + 1 == trailer ? instance : std::uint8_t{0}});
  }
  const std::vector<std::uint8_t> block = b.FEND().block();
  ProgramRig rig;
  EXPECT_TRUE(rig.opened());
  EXPECT_TRUE(rig.load(block));
  EXPECT_TRUE(rig.run(setting.scans));
  return rig.runError();
}

int run_error(std::uint16_t code, const std::vector<Operand>& operands, int trailer,
              const Setting& setting = {}) {
  return run_error(code, std::vector<std::vector<Operand>>{operands}, trailer, setting);
}

// The instruction's ordinary operands, or none when one of them cannot be
// named (a subroutine, a repeated parameter list).
std::optional<std::vector<Operand>> ordinary_operands(const DocInstruction& d) {
  std::vector<Operand> operands;
  for (std::size_t i = 0; i < d.operands.size(); ++i) {
    if (d.operands[i].limit == kRepeatLimit) return std::nullopt;
    const std::optional<Operand> op = ordinary(d.operands[i], static_cast<unsigned>(i));
    if (!op) return std::nullopt;
    operands.push_back(*op);
  }
  return operands;
}

// An instruction the engine runs in its ordinary form, with the number of
// instance bytes that follow its operands (the descriptions do not give
// them: the ordinary form runs with exactly one of 0 or 2).
struct Runnable {
  std::vector<Operand> operands;
  int trailer = 0;
};

// None when the instruction stops or flags even in its ordinary form (one
// that needs a partner, such as FOR without NEXT): it tells nothing here.
std::optional<Runnable> runnable(const DocInstruction& d) {
  const std::optional<std::vector<Operand>> operands = ordinary_operands(d);
  if (!operands) return std::nullopt;
  for (int trailer : {0, 2}) {
    if (run_error(d.code, *operands, trailer) == 0) return Runnable{*operands, trailer};
  }
  return std::nullopt;
}

// Instructions whose operands name a place in the program (a label, a
// subroutine), not an element or a value: a lone instruction of these
// jumps nowhere.
bool names_a_place(const DocInstruction& d) {
  return d.mnemonic == "LBL" || d.mnemonic == "CJ" || d.mnemonic == "CALL";
}

// One tried operand list of an instruction, and what it tries.
struct Variant {
  std::vector<Operand> operands;
  std::string what;
};

// The variants the engine refuses, each with its run error. All run in one
// scan first; only when that scan ends in a run error is each run alone.
std::string refused_variants(const DocInstruction& d, const Runnable& base,
                             const std::vector<Variant>& variants) {
  if (variants.empty()) return "";
  std::vector<std::vector<Operand>> all;
  for (const Variant& v : variants) all.push_back(v.operands);
  if (run_error(d.code, all, base.trailer) == 0) return "";
  std::string refused;
  for (const Variant& v : variants) {
    if (const int error = run_error(d.code, v.operands, base.trailer); error != 0) {
      refused += " " + d.mnemonic + " " + v.what + ": run error " + std::to_string(error) + ";";
    }
  }
  return refused;
}

TEST(DocumentedOperandsRunTest, EveryWrittenKindOfferedIsOneTheEngineWrites) {
  ASSERT_FALSE(documented().empty());
  std::string refused;
  int tried = 0;
  for (const DocInstruction& d : documented()) {
    if (names_a_place(d)) continue;
    std::vector<Variant> variants;
    for (std::size_t i = 0; i < d.operands.size(); ++i) {
      const DocOperand& op = d.operands[i];
      if (!op.written()) continue;
      for (long bit = 1; bit <= kBitSM; bit <<= 1) {
        if ((op.kinds & bit) == 0) continue;
        std::optional<Operand> kind = element(bit, op, static_cast<unsigned>(i));
        // The counter a compare command resets is the one it compares.
        if (kind && d.mnemonic == "DHSCR" && bit == kBitC) kind = Op(kind::C, 0, kFirstFastCounter);
        if (kind) {
          variants.push_back(
              {{}, "operand " + std::to_string(i) + " as kind bit " + std::to_string(bit)});
          variants.back().operands.push_back(*kind);
        }
      }
    }
    if (variants.empty()) continue;
    const std::optional<Runnable> base = runnable(d);
    if (!base) continue;
    for (Variant& v : variants) {
      const Operand kind = v.operands.front();
      const std::size_t i = std::stoul(v.what.substr(8));
      v.operands = base->operands;
      v.operands[i] = kind;
    }
    tried += static_cast<int>(variants.size());
    refused += refused_variants(d, *base, variants);
  }
  EXPECT_GT(tried, 0);
  EXPECT_EQ(refused, "") << "written kinds the descriptions offer and the engine refuses";
}

// The operands whose values the descriptions limit, where a program may
// give a constant.
std::vector<std::size_t> limited_operands(const DocInstruction& d) {
  std::vector<std::size_t> limited;
  for (std::size_t i = 0; i < d.operands.size(); ++i) {
    const DocOperand& op = d.operands[i];
    if (op.limit == kValueLimit && (op.kinds & kBitK) != 0 && !op.written()) limited.push_back(i);
  }
  return limited;
}

// `operands` with each of the `limited` ones at its minimum.
std::vector<Operand> at_their_minima(const DocInstruction& d,
                                     const std::vector<std::size_t>& limited,
                                     std::vector<Operand> operands) {
  for (std::size_t i : limited) operands[i] = constant(d.operands[i], d.operands[i].min);
  return operands;
}

TEST(DocumentedOperandsRunTest, EveryValueMinimumIsAcceptedAndBelowItIsWhereTheEngineRefuses) {
  ASSERT_FALSE(documented().empty());
  std::string refused;
  int minima = 0;
  int refused_below = 0;
  for (const DocInstruction& d : documented()) {
    if (names_a_place(d)) continue;
    const std::vector<std::size_t> limited = limited_operands(d);
    if (limited.empty()) continue;
    const std::optional<Runnable> base = runnable(d);
    if (!base) continue;
    // All limited operands at their minima at once: one operand's minimum
    // may hold only with another's (a shift register of length 0 shifts 0
    // words).
    Variant at_minimum{at_their_minima(d, limited, base->operands), "at its minima"};
    for (std::size_t i : limited) {
      const DocOperand& op = d.operands[i];
      ++minima;
      at_minimum.what += " " + std::to_string(op.min);
      // One below the minimum, where the operand's type has such a value.
      const long lowest = op.wide() ? -2147483648L : op.data_type == 2 ? 0 : -32768;
      if (op.min > lowest) {
        std::vector<Operand> below = at_minimum.operands;
        below[i] = constant(op, op.min - 1);
        if (run_error(d.code, below, base->trailer) != 0) ++refused_below;
      }
    }
    refused += refused_variants(d, *base, {at_minimum});
  }
  EXPECT_GT(minima, 0);
  // The probe sees refusals: the pulse outputs refuse values below their
  // minima.
  EXPECT_GT(refused_below, 0);
  EXPECT_EQ(refused, "") << "minima the descriptions give and the engine refuses";
}

// The run errors of a value outside the engine's range: 64, and 70 for the
// size of a stack or queue.
bool out_of_range(int run_error) { return run_error == 64 || run_error == 70; }

// What an instruction's ordinary form (every constant 1) lacks for its
// value limits to show: constants in place of the ordinary ones (by
// operand) and what the run gives it besides.
struct Probe {
  std::map<std::size_t, long> values;
  Setting setting;
};

const std::map<std::string, Probe>& probes() {
  // A wave that rises (its start and end differ) reads its step count at
  // its second execution; the first only starts it.
  const Probe rising{{{0, 0}, {1, 10}}, {{}, 2}};
  static const std::map<std::string, Probe> list = {
      // A pulse train the engine need not correct: enough pulses for the
      // ramp, a ramp long enough for the lowest frequency.
      {"PLSR", {{{0, 1000}, {1, 100000}, {2, 10000}}, {}}},
      {"RAMP", rising},
      {"HACKLE", rising},
      {"TRIANGLE", rising},
      // Text of hexadecimal digits ("00"), two characters a word.
      {"ATI", {{{0, 0x3030}}, {}}},
      // A table that scales (its ordinary place, D1101 on): x from 0 to 10
      // gives y from 0 to 10.
      {"LCNV", {{}, {{{1101, 0}, {1102, 10}, {1103, 0}, {1104, 10}}, 1}}},
  };
  return list;
}

// A value below the minimum that the engine corrects instead of refusing:
// a PLSR frequency below 10 runs at 10 (the 64 it leaves in SD20 is then
// replaced by the 77 of the too short ramp that such a frequency gives).
// The programming tool's document alone refuses it, and the documents'
// saved copies keep that minimum.
bool correctedBelowItsMinimum(const std::string& mnemonic, std::size_t operand) {
  return mnemonic == "PLSR" && operand == 0;
}

// The value limits the descriptions give are the engine's own: each
// minimum is a value the engine takes (with the other limited operands at
// their minima), and one below it is one the engine refuses as out of its
// range. A minimum below the engine's would let the programming tool
// build a program the controller flags; one above it, refuse a value the
// controller takes.
TEST(DocumentedOperandsRunTest, EachValueMinimumIsWhereTheEnginesRangeBegins) {
  ASSERT_FALSE(documented().empty());
  std::string wrong;
  int probed = 0;
  for (const DocInstruction& d : documented()) {
    if (names_a_place(d)) continue;
    std::optional<std::vector<Operand>> operands = ordinary_operands(d);
    if (!operands) continue;
    const auto probe = probes().find(d.mnemonic);
    const Setting setting = probe != probes().end() ? probe->second.setting : Setting{};
    if (probe != probes().end()) {
      for (const auto& [i, value] : probe->second.values) {
        (*operands)[i] = constant(d.operands[i], value);
      }
    }
    std::optional<int> trailer;
    for (int bytes : {0, 2}) {
      if (!trailer && run_error(d.code, *operands, bytes, setting) == 0) trailer = bytes;
    }
    // Every limited operand at its minimum: one operand's minimum may hold
    // only with another's (a shift register of length 0 shifts 0 words).
    const std::vector<std::size_t> limited = limited_operands(d);
    const std::vector<Operand> at_minima = at_their_minima(d, limited, *operands);
    for (std::size_t i : limited) {
      const DocOperand& op = d.operands[i];
      // The lowest value of the operand's type: a word whose limit reaches
      // beyond 32767 is read unsigned.
      const long lowest = op.wide()                             ? -2147483648L
                          : op.data_type == 2 || op.max > 32767 ? 0
                                                                : -32768;
      if (op.min <= lowest) continue;  // nothing below it to refuse
      const std::string what = " " + d.mnemonic + " operand " + std::to_string(i);
      if (!trailer) {
        wrong += what + ": no run of it without a run error to probe from;";
        continue;
      }
      ++probed;
      // At the minimum among the others' minima; below it among the values
      // the instruction runs with (a pulse train of frequency 0 reads no
      // pulse count).
      const bool corrected = correctedBelowItsMinimum(d.mnemonic, i);
      for (const long value : {op.min, op.min - 1}) {
        if (value < op.min && corrected) continue;
        std::vector<Operand> tried = value < op.min ? *operands : at_minima;
        tried[i] = constant(op, value);
        const int error = run_error(d.code, tried, *trailer, setting);
        if (out_of_range(error) != (value < op.min)) {
          wrong +=
              what + " at " + std::to_string(value) + ": run error " + std::to_string(error) + ";";
        }
      }
    }
  }
  EXPECT_GT(probed, 0);
  EXPECT_EQ(wrong, "") << "value minima the descriptions give that are not the engine's";
}

}  // namespace
}  // namespace engine_test::document_operands_run_test
