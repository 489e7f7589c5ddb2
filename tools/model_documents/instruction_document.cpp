// The instruction descriptions of a build: one entry per instruction
// variant, generated from the engine's instruction set (so codes and
// mnemonics never drift from what the engine runs) with the operands of the
// operand table, the operand kinds, the M and SM pages, and the instruction
// groups.
#include <stdexcept>
#include <string>

#include "documents.h"
#include "instruction_families.h"
#include "instruction_operands.h"
#include "tarvex/basic_codes.h"
#include "tarvex/instruction_set.h"

namespace {

// One line of the INSTRUCTION section. The order of the vector matters: groups and description
// treat the first kBasicEntries entries as basic instructions and index kBasicDescriptions by
// position. base is empty except for the LM variants and the positioning forms.
struct Entry {
  std::string mnemonic;
  int code;
  std::string base;  // the base mnemonic of a variant
};

// The kinds that may carry a Z index: the element kinds of the kinds
// table that have an indexed form.
constexpr long kIndexableKinds = 257726;

// The basic instructions as the descriptions give them, first of all
// entries: the element instructions by their code byte with area 0, the
// stack instructions by their code byte as the high byte, and the program
// end.
constexpr std::size_t kBasicEntries =
    std::size(basic::kElementInstructions) + std::size(basic::kStackInstructions) + 1;

// Worked codes: an element instruction of 3 gives 3 << 4 = 48, and a stack code of 2 gives 2 << 8
// = 512. Reordering these pushes changes which kBasicDescriptions text each entry receives.
void add_basic_entries(std::vector<Entry>& entries) {
  for (const basic::NamedInstruction& element : basic::kElementInstructions) {
    entries.push_back({element.mnemonic, static_cast<int>(element.instruction << 4), {}});
  }
  for (const basic::NamedStackCode& stack : basic::kStackInstructions) {
    entries.push_back({stack.mnemonic, stack.code << 8, {}});
  }
  entries.push_back({"END", basic::kEND, {}});
}

// RV30 and RV30W drop the eight names of kRV30Lacks. RV30B drops those, its own list and the
// compares matched below. RV50 and RV50T keep every name. The lists compare whole names.
bool excluded(Model model, std::string_view mnemonic) {
  static const std::vector<std::string_view> kRV30Lacks = {"DSZR",  "DVIT", "PLSB", "MODRW",
                                                           "DFROM", "DTO",  "ABS",  "ZRN"};
  static const std::vector<std::string_view> kRV30BLacks = {
      "RADD",   "RSUB",  "RMUL",  "RDIV",   "RSQT",   "SIN",   "COS",    "TAN",      "LN",
      "EXP",    "RNEG",  "POWER", "RVABS",  "PID",    "RAMP",  "HACKLE", "TRIANGLE", "DHSCS",
      "DHSCR",  "DHSZ",  "DHST",  "DHSP",   "DHSCI",  "PLSR",  "PWM",    "PLS",      "FLT",
      "DFLT",   "INT",   "DINT",  "LCNV",   "RSUM",   "RCMP",  "RMOV",   "CCITT",    "CRC16",
      "LRC",    "TADD",  "TSUB",  "HOUR",   "MODBUS", "EVFWD", "EVREV",  "EVDFWD",   "EVDREV",
      "EVSTOP", "EVFRQ", "EVWRT", "EVRDST", "EVRD"};
  auto in = [mnemonic](const std::vector<std::string_view>& list) {
    for (std::string_view m : list) {
      if (m == mnemonic) return true;
    }
    return false;
  };
  // The real compare contacts and the date and time compares.
  auto real_or_clock_compare = [mnemonic] {
    // This is a prefix test, so for RV30B every mnemonic beginning with one of these five strings
    // is dropped, whatever follows.
    return mnemonic.starts_with("LDR") || mnemonic.starts_with("ANDR") ||
           mnemonic.starts_with("ORR") || mnemonic.starts_with("DCMP") ||
           mnemonic.starts_with("TCMP");
  };
  switch (model) {
    case Model::kRV30:
    case Model::kRV30W:
      return in(kRV30Lacks);
    case Model::kRV30B:
      return in(kRV30Lacks) || in(kRV30BLacks) || real_or_clock_compare();
    case Model::kRV50:
    case Model::kRV50T:
      return false;
  }
  return false;
}

// Gives the base of a basic element mnemonic followed by LM, and an empty string for anything
// else. The size check keeps a bare "LM" from being looked up with an empty base.
std::string local_relay_base(std::string_view mnemonic) {
  if (mnemonic.size() > 2 && mnemonic.ends_with("LM")) {
    const std::string base(mnemonic.substr(0, mnemonic.size() - 2));
    for (const basic::NamedInstruction& form : basic::kElementInstructions) {
      if (base == form.mnemonic) return base;
    }
  }
  return {};
}

// Codes run on from first_code: called with 0xF110, the first element instruction gets 0xF110, the
// next 0xF111, and so on. Each name is the element mnemonic plus DXY and the suffix. base keeps
// the element mnemonic, so the spec leaf is written.
void add_positioning_forms(std::vector<Entry>& entries, int first_code, const char* suffix) {
  // Each element instruction has a form, in the order of their codes.
  int code = first_code;
  for (const basic::NamedInstruction& form : basic::kElementInstructions) {
    entries.push_back({std::string(form.mnemonic) + "DXY" + suffix, code++, form.mnemonic});
  }
}

std::vector<Entry> instruction_entries(const ModelBuild& build) {
  std::vector<Entry> entries;
  add_basic_entries(entries);
  // Opcodes are walked in ascending order, skipping numbers the instruction set does not define
  // and names the build excludes. Each entry's code is the opcode itself.
  for (unsigned op = instruction_set::kFirstOpcode; op <= instruction_set::kLastOpcode; ++op) {
    const instruction_set::Instruction* opcode =
        instruction_set::find(static_cast<std::uint16_t>(op));
    if (opcode == nullptr || excluded(build.model, opcode->mnemonic)) continue;
    Entry entry{opcode->mnemonic, static_cast<int>(op), local_relay_base(opcode->mnemonic)};
    // The RV50T descriptions give the edge instructions in their basic form.
    if (build.model == Model::kRV50T && (entry.mnemonic == "EU" || entry.mnemonic == "ED")) {
      // Only the code changes here; the mnemonic and base stay as the instruction set gives them.
      entry.code = entry.mnemonic == "EU" ? 0xAA00 : 0xAB00;
    }
    entries.push_back(entry);
  }

  // Instructions of the larger models that the simulated controller does not
  // run (a program holding one fails the pre-run check).
  if (build.model == Model::kRV30W || build.model == Model::kRV50T) {
    // RV30W gets only the unsuffixed positioning forms. RV50T also gets the P forms, numbered from
    // 0xF230.
    add_positioning_forms(entries, 0xF110, "");
  }
  if (build.model == Model::kRV50T) add_positioning_forms(entries, 0xF230, "P");
  // Both RV50 models add the eight fixed codes. The last instruction family then supplies codes
  // from 0xF200 upward: only its first member for RV50, and all of its members for RV50T.
  if (build.model == Model::kRV50 || build.model == Model::kRV50T) {
    const std::pair<const char*, int> kFurther[] = {
        {"BON", 0xF0DE},  {"TPID", 0xF10F}, {"ASIN", 0xF170},  {"ACOS", 0xF171},
        {"ATAN", 0xF172}, {"MTR", 0xF173},  {"RLCNV", 0xF174}, {"MODLINK", 0xF19C}};
    for (const auto& [mnemonic, code] : kFurther) entries.push_back({mnemonic, code, {}});
    const InstructionFamily& strings = instruction_families().back();
    const std::size_t count = build.model == Model::kRV50T ? strings.members.size() : 1;
    for (std::size_t i = 0; i < count; ++i) {
      entries.push_back({std::string(strings.members[i]), 0xF200 + static_cast<int>(i), {}});
    }
  }
  return entries;
}

// input_type is the fact's kinds masked by the build's kind bits, so a kind the build does not
// list never appears. input_type_Z narrows that further to kIndexableKinds, or is 0 for an operand
// that takes no index.
void operand(XmlText& xml, const OperandFact& fact, int id, long build_kinds,
             DocLanguage language) {
  xml.open("operand", "id=\"" + std::to_string(id) + "\"");
  xml.leaf("oper_desc", fact.description.in(language));
  xml.leaf("data_type", fact.data_type);
  xml.leaf("io_type", static_cast<int>(fact.use));
  const long kinds = fact.kinds & build_kinds;
  xml.leaf("input_type", kinds);
  xml.leaf("input_type_Z", fact.indexable ? kinds & kIndexableKinds : 0);
  if (fact.limit.kind != LimitKind::kNone) {
    xml.leaf("type", static_cast<int>(fact.limit.kind));
    xml.leaf("nValueMax", fact.limit.max);
    xml.leaf("nValueMin", fact.limit.min);
  }
  xml.close("operand");
}

void instruction(XmlText& xml, const Entry& entry, long build_kinds, DocLanguage language) {
  const InstructionFamily* family = family_of(entry.mnemonic);
  // Every entry, including the hand-listed codes, needs a family and an operand list. The first
  // one missing stops the whole document with an exception.
  if (!family) throw std::runtime_error("no instruction group for " + entry.mnemonic);
  const InstructionOperands* operands = operands_of(entry.mnemonic);
  if (!operands) throw std::runtime_error("no operands listed for " + entry.mnemonic);
  xml.open(entry.mnemonic);
  // Folds the family type into the range 1-8: type 3 stays 3, type 9 gives (8 % 8) + 1 = 1, and
  // type 10 gives 2.
  xml.leaf("ins_type", (family->type - 1) % 8 + 1);
  // The document's tag for a variant's base mnemonic (LD for LDLM).
  if (!entry.base.empty()) xml.leaf("spec", entry.base);
  // Codes below 0xF000 get 0. Other codes get type % 11, so type 13 gives 2.
  xml.leaf("elem_type", entry.code < 0xF000 ? 0 : family->type % 11);
  // A code of 65535 is passed through as it is. Any other code gets type % 6, so type 8 gives 2.
  xml.leaf("scope", entry.code == 65535 ? 65535 : family->type % 6);
  xml.leaf("code", entry.code);
  xml.leaf("operand_num", operands->operands.size());
  for (std::size_t id = 0; id < operands->operands.size(); ++id) {
    operand(xml, operands->operands[id], static_cast<int>(id), build_kinds, language);
  }
  xml.close(entry.mnemonic);
}

// One entry of the CASTTYPE section. type is the kind's bit in the masks that operand() applies.
// Several kinds share a bit (T, TV, TZ and TVZ all use 1024), so the mask cannot tell them apart.
struct CastType {
  const char* kind;
  long type;  // 0: not given
  const char* element;
  int data_type;
  int data_size;
  long code;
  int cast;    // 0: not given
  int rwattr;  // -1: not given
};

constexpr CastType kCastTypes[] = {
    {"K", 1, nullptr, 62, 2, 0, 1, 0},      {"KNX", 2, "X", 30, 2, 12, 2, 0},
    {"KNY", 4, "Y", 30, 2, 13, 2, 2},       {"KNM", 8, "M", 30, 2, 14, 2, 2},
    {"KNS", 16, "S", 30, 2, 15, 2, 2},      {"KNLM", 32, "LM", 30, 2, 16, 2, 2},
    {"KNSM", 64, "SM", 30, 2, 23, 2, 0},    {"D", 128, nullptr, 62, 1, 17, 3, 2},
    {"V", 2048, nullptr, 62, 1, 22, 3, 2},  {"Z", 4096, nullptr, 6, 1, 18, 3, 2},
    {"SD", 256, nullptr, 30, 1, 19, 3, 2},  {"CV", 512, "C", 30, 1, 20, 3, 2},
    {"TV", 1024, "T", 6, 1, 21, 3, 2},      {"X", 8192, nullptr, 1, 1, 1, 3, 0},
    {"Y", 16384, nullptr, 1, 1, 2, 3, 2},   {"M", 32768, nullptr, 1, 1, 6, 3, 2},
    {"S", 65536, nullptr, 1, 1, 7, 3, 2},   {"LM", 131072, nullptr, 1, 1, 8, 3, 2},
    {"SM", 262144, nullptr, 1, 1, 5, 3, 2}, {"T", 1024, nullptr, 1, 1, 4, 3, 2},
    {"C", 512, nullptr, 1, 1, 3, 3, 2},     {"A", 4, nullptr, 32, 1, 40, 0, -1},
    {"P", 0, nullptr, 4, 1, 41, 0, -1},     {"DZ", 128, "D", 62, 1, 50, 5, 2},
    {"VZ", 2048, "V", 62, 1, 60, 5, 2},     {"CVZ", 512, "C", 30, 1, 51, 5, 2},
    {"TVZ", 1024, "T", 6, 1, 52, 5, 2},     {"XZ", 8192, "X", 1, 1, 53, 5, 2},
    {"YZ", 16384, "Y", 1, 1, 54, 5, 2},     {"MZ", 32768, "M", 1, 1, 55, 5, 2},
    {"SZ", 65536, "S", 1, 1, 56, 5, 2},     {"LMZ", 131072, "LM", 1, 1, 57, 5, 2},
    {"TZ", 1024, "T", 1, 1, 58, 5, 2},      {"CZ", 512, "C", 1, 1, 59, 5, 2},
    {"KNXZ", 2, "X", 30, 1, 70, 6, 0},      {"KNYZ", 4, "Y", 30, 1, 80, 6, 2},
    {"KNMZ", 8, "M", 30, 1, 90, 6, 2},      {"KNSZ", 16, "S", 30, 1, 100, 6, 2},
    {"KNLMZ", 32, "LM", 30, 1, 110, 6, 2},  {"SUB", 524288, "SBR", 2, 1, 65536, 1, 2},
};
// Listed only for RV30W and RV50T, the same builds that get the positioning forms.
constexpr CastType kPositioningCast = {"DXY", 2097152, nullptr, 1, 1, 9, 8, 2};
constexpr CastType kFileRegisterCasts[] = {
    {"R", 4194304, nullptr, 62, 1, 26, 3, 2},
    {"RZ", 4194304, "R", 62, 1, 49, 5, 2},
    {"STR", 8388608, nullptr, 30, 1, 130, 9, 0},
};

// The sentinels decide which leaves are written. Type 0 (only P) leaves out type, and a null
// element leaves out en. Cast 0 (A and P) leaves out cast, and rwattr -1 leaves out rwattr.
void cast_type(XmlText& xml, const CastType& kind) {
  xml.open(kind.kind);
  if (kind.type) xml.leaf("type", kind.type);
  if (kind.element) xml.leaf("en", kind.element);
  xml.leaf("data_type", kind.data_type);
  xml.leaf("data_size", kind.data_size);
  xml.leaf("code", kind.code);
  if (kind.cast) xml.leaf("cast", kind.cast);
  if (kind.rwattr >= 0) xml.leaf("rwattr", kind.rwattr);
  xml.close(kind.kind);
}

// The operand kinds a build's descriptions list.
std::vector<CastType> cast_types_of(const ModelBuild& build) {
  // The base table comes first, then the positioning kind, then the file-register kinds.
  // kind_bits_of reads this same list, so the masks written into operands match the kinds this
  // section lists.
  std::vector<CastType> kinds(std::begin(kCastTypes), std::end(kCastTypes));
  if (build.model == Model::kRV30W || build.model == Model::kRV50T) {
    kinds.push_back(kPositioningCast);
  }
  if (build.model == Model::kRV50T) {
    kinds.insert(kinds.end(), std::begin(kFileRegisterCasts), std::end(kFileRegisterCasts));
  }
  return kinds;
}

// The type bits of those kinds: an operand of the build accepts no others.
long kind_bits_of(const ModelBuild& build) {
  // Shared bits fold together. For RV50T, the extra kinds add 2097152, 4194304 and 8388608 to the
  // base table's bits.
  long bits = 0;
  for (const CastType& kind : cast_types_of(build)) bits |= kind.type;
  return bits;
}

void cast_types(XmlText& xml, const ModelBuild& build) {
  xml.open("CASTTYPE");
  for (const CastType& kind : cast_types_of(build)) cast_type(xml, kind);
  xml.close("CASTTYPE");
}

// Phase p covers M p*256 to p*256+255, so phase 2 gives Start 512, End 767 and Offset 10. With
// sm_pages, phases 0 and 1 appear a second time, for the special relays.
void phase_division(XmlText& xml, const ModelBuild& build) {
  xml.open("PhaseDiv");
  auto page = [&xml](int phase, int start, int offset) {
    xml.open("M", "phase=\"" + std::to_string(phase) + "\"");
    xml.leaf("Start", start);
    xml.leaf("End", start + 255);
    xml.leaf("Offset", offset);
    xml.close("M");
  };
  // M in pages of 256 for the basic instructions' areas 8 to 13.
  for (int phase = 0; phase < 6; ++phase) page(phase, phase * 256, 8 + phase);
  // The special relays' pages: areas 5 and 14.
  if (build.sm_pages) {
    page(0, 0, 5);
    page(1, 256, 14);
  }
  xml.close("PhaseDiv");
}

constexpr Text kBasicDescriptions[] = {
    {"NO contact power-flow loading", "常开触点能流装载"},
    {"NC contact power-flow loading", "常闭触点能流装载"},
    {"NO contact in series", "常开触点串联"},
    {"NC contact in series", "常闭触点串联"},
    {"NO contact in parallel", "常开触点并联"},
    {"NC contact in parallel", "常闭触点并联"},
    {"coil output", "线圈输出"},
    {"set element", "元件置位"},
    {"reset element", "元件复位"},
    {"invert power flow", "能流取反"},
    {"blocks in series", "块串联"},
    {"blocks in parallel", "块并联"},
    {"push power flow", "能流入栈"},
    {"read pushed power flow", "读栈顶能流"},
    {"pop power flow", "能流出栈"},
    {"no operation", "空操作"},
    {"end of program", "程序结束"},
};

// Entries at positions below the size of the fixed table use its text by position. Later entries
// get the family's description, the word "instruction" and the mnemonic. family_of is not checked
// here because instruction() has already thrown for any entry without a family before groups runs.
std::string description(const Entry& entry, std::size_t index, DocLanguage language) {
  if (index < std::size(kBasicDescriptions))
    return std::string(kBasicDescriptions[index].in(language));
  const InstructionFamily* family = family_of(entry.mnemonic);
  const std::string what(family->description.in(language));
  return language == DocLanguage::kChinese ? what + "指令 " + entry.mnemonic
                                           : what + " instruction " + entry.mnemonic;
}

void groups(XmlText& xml, const std::vector<Entry>& entries, DocLanguage language) {
  // A family member is written only when the build has an entry of that name, so excluded
  // instructions drop out of their groups too.
  auto listed = [&entries](std::string_view mnemonic) {
    for (const Entry& entry : entries) {
      if (entry.mnemonic == mnemonic) return true;
    }
    return false;
  };
  xml.open("FUNCTYPE");
  for (const InstructionFamily& family : instruction_families()) {
    xml.open("function", "type=\"" + std::to_string(family.type) + "\"");
    xml.leaf("caption", family.caption.in(language));
    for (std::string_view member : family.members) {
      if (listed(member)) xml.leaf(member, "");
    }
    xml.close("function");
  }
  xml.close("FUNCTYPE");

  xml.open("INSTRUCTTYPE");
  constexpr Text kKinds[] = {{"Basic Instruction", "基本指令"},
                             {"Application Instruction", "应用指令"}};
  // Type 1 takes the first kBasicEntries entries and type 2 all the others, each with its
  // description, in entry order.
  for (int kind = 0; kind < 2; ++kind) {
    xml.open("instruct", "type=\"" + std::to_string(kind + 1) + "\"");
    xml.leaf("caption", kKinds[kind].in(language));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const bool basic = i < kBasicEntries;
      if (basic == (kind == 0)) xml.leaf(entries[i].mnemonic, description(entries[i], i, language));
    }
    xml.close("instruct");
  }
  xml.close("INSTRUCTTYPE");

  xml.open("SFCINSTRUCTTYPE");
  xml.open("instruct", "type=\"2\"");
  xml.leaf("caption", Text{"Sequential Function Chart", "顺序功能图"}.in(language));
  for (const char* symbol : {"initial-step-symbol", "common-step-symbol", "ladder-chart-block",
                             "transfer-symbol", "jump-symbol", "reset-symbol"}) {
    xml.leaf(symbol, "");
  }
  xml.close("instruct");
  xml.close("SFCINSTRUCTTYPE");
}

}  // namespace

std::string instruction_document(const ModelBuild& build, DocLanguage language) {
  // The entries are built once and used both for the INSTRUCTION section and for groups, so the
  // group lists name exactly the instructions described.
  const std::vector<Entry> entries = instruction_entries(build);
  XmlText xml;
  xml.raw(document_head(language));
  xml.comment("Instruction descriptions of the " + std::string(build.identifier) + " controller.");
  xml.open("INSTRUCTION_DESC");
  xml.open("INSTRUCTION");
  // Computed once from the build's kind list and applied to every operand.
  const long build_kinds = kind_bits_of(build);
  for (const Entry& entry : entries) instruction(xml, entry, build_kinds, language);
  xml.close("INSTRUCTION");
  cast_types(xml, build);
  phase_division(xml, build);
  groups(xml, entries, language);
  xml.close("INSTRUCTION_DESC");
  return xml.text();
}
