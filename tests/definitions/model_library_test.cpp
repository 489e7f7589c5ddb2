/*
 * Loads each model library build and checks its four exports: GetModuleIdentifier and the
 * hardware, instruction and module documents, whose encoding follows the IndexLanguage registry
 * value. kBuilds drives the parameterized tests. IndexLanguage points the registry at a
 * per-process file for the scope of one setting, ModelLibrary wraps the loaded library, and load()
 * parses a document from the encoding it declares. Tests outside the parameter set compare
 * operands across builds and languages, fixed RV30 texts and codes, the layout document's ranges
 * and model codes, and each build's stated capacities.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "settings/settings.h"

namespace {

using IdentifierFunction = const char* (*)(int*);
using DocumentFunction = const char* (*)();

// There is one row per model build: the name used for test names, the path, what
// GetModuleIdentifier must return, the element counts of its documents, its run error codes given
// as differences from kRV30RunErrors, and its special module counts in the English and Chinese
// documents.
struct BuildCase {
  const char* library;
  const char* path;
  const char* identifier;
  int number;
  // AgreeWithTheLayoutDocument skips every build whose series is null.
  const char* series;  // the layout document's series, or null
  int instructions;
  int interrupts;
  std::set<int> extra_run_errors;    // beyond the RV30 set
  std::set<int> missing_run_errors;  // of the RV30 set
  int cast_types;
  int pages;
  int special_modules_en;
  int special_modules_zh;
};

// These are the run error codes of the RV30 hardware document. Other builds are derived from this
// set; for example, RV50 drops 10 to 14 and 25 and adds 73, 74, 78 and 81.
const std::set<int> kRV30RunErrors = {0,  10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 25, 26,
                                      40, 41, 42, 43, 44, 45, 60, 61, 62, 63, 64, 65, 66,
                                      67, 68, 69, 70, 72, 75, 76, 77, 79, 80};

// The RV30K build identifies itself and finds its layout series as RV30W; its library name serves
// only to name tests and failure messages.
const BuildCase kBuilds[] = {
    {"RV30", RV_MODEL_RV30_PATH, "RV30", 111, "RV30", 283, 40, {}, {}, 40, 6, 9, 9},
    {"RV30B", RV_MODEL_RV30B_PATH, "RV30B", 100, nullptr, 203, 40, {}, {}, 40, 6, 0, 0},
    {"RV50T", RV_MODEL_RV50T_PATH, "RV50T", 28, nullptr, 353, 60, {73, 74, 78, 81, 82, 83},
     {14, 25}, 44, 8, 12, 12},
    {"RV50", RV_MODEL_RV50_PATH, "RV50", 201, "RV50", 300, 50, {73, 74, 78, 81},
     {10, 11, 12, 13, 14, 25}, 40, 8, 16, 14},
    {"RV30K", RV_MODEL_RV30K_PATH, "RV30W", 112, "RV30W", 292, 40, {}, {}, 41, 8, 10, 10},
};

// Sets "IndexLanguage" for the lifetime of the guard (absent with nullopt),
// in a registry file of this process's own: ctest runs other tests at the
// same time, and they must not see the value change under them.
class IndexLanguage {
 public:
  // Any RV_REGISTRY already set is kept so the destructor can restore it, and the file name
  // carries the process id so that test processes running at the same time each get their own
  // file.
  explicit IndexLanguage(std::optional<std::uint32_t> value) {
    if (const char* old = std::getenv("RV_REGISTRY")) previous_ = old;
    path_ = testing::TempDir() + "model-library-registry-" + std::to_string(::getpid()) + ".ini";
    ::setenv("RV_REGISTRY", path_.c_str(), 1);
    // The Registry is opened only after RV_REGISTRY points at the per-process file, and the suite
    // key is created before the value is written under it.
    platform::Registry registry;
    registry.createKey(settings::kSuiteSettingsKey);
    if (value) {
      registry.setDword(settings::kIndexLanguage.key, settings::kIndexLanguage.name, *value);
    } else {
      // With nullopt the value is deleted, so the library runs with the setting absent, which is
      // the default case in the tests below.
      registry.deleteValue(settings::kIndexLanguage.key, settings::kIndexLanguage.name);
    }
  }
  // The file is removed and the variable restored when the guard ends, so each loop iteration of a
  // test starts from its own setting only.
  ~IndexLanguage() {
    std::remove(path_.c_str());
    if (previous_) {
      ::setenv("RV_REGISTRY", previous_->c_str(), 1);
    } else {
      ::unsetenv("RV_REGISTRY");
    }
  }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};

class ModelLibrary {
 public:
  // The library is opened in the constructor and the result kept, so each test asserts loaded()
  // before looking up any symbol.
  explicit ModelLibrary(const char* path) { loaded_ = library_.open(path); }
  bool loaded() const { return loaded_; }
  // The library fills number with the model number; one test also passes null here to check the
  // text alone.
  const char* identifier(int* number) const {
    return reinterpret_cast<IdentifierFunction>(library_.symbol("GetModuleIdentifier"))(number);
  }
  // A missing export yields null instead of a call, and load() then reports a failed load.
  const char* document(const char* name) const {
    auto read = reinterpret_cast<DocumentFunction>(library_.symbol(name));
    return read ? read() : nullptr;
  }

 private:
  platform::DynamicLibrary library_;
  bool loaded_ = false;
};

struct Document {
  std::string declared;
  pugi::xml_document xml;
};

// Reads a document as its readers do: decoded from the encoding it
// declares.
bool load(const char* text, Document& document) {
  if (!text) return false;
  // The declared encoding is recorded before conversion, and a null text, a failed conversion to
  // UTF-8 or a failed parse all return false.
  document.declared = platform::declaredXmlEncoding(text);
  const std::optional<std::string> utf8 = platform::xmlDocumentAsUtf8(text);
  return utf8 && document.xml.load_string(utf8->c_str());
}

// Only element children count, so comments and text between elements never add to a name list or
// count.
std::vector<std::string> child_names(pugi::xml_node node) {
  std::vector<std::string> names;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element) names.push_back(child.name());
  }
  return names;
}

std::size_t element_count(pugi::xml_node node) { return child_names(node).size(); }

class ModelLibraryTest : public testing::TestWithParam<BuildCase> {};

TEST_P(ModelLibraryTest, IdentifiesItsModelInEveryLanguage) {
  const BuildCase& build = GetParam();
  ModelLibrary library(build.path);
  ASSERT_TRUE(library.loaded());
  // Each identifier check runs once with IndexLanguage absent and once set to 1, since the
  // identifier must be the same in every language.
  for (std::optional<std::uint32_t> language : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{1}}) {
    const IndexLanguage set(language);
    int number = 0;
    const char* first = library.identifier(&number);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, build.identifier);
    EXPECT_EQ(number, build.number);
    // The second call passes null for the number; it must still give a separate buffer with the
    // same text.
    const char* second = library.identifier(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, second);
  }
}

TEST_P(ModelLibraryTest, IndexLanguageChoosesTheDocuments) {
  const BuildCase& build = GetParam();
  ModelLibrary library(build.path);
  ASSERT_TRUE(library.loaded());
  const std::pair<std::optional<std::uint32_t>, const char*> cases[] = {
      {std::nullopt, "iso-8859-1"}, {0u, "iso-8859-1"}, {1u, "gb2312"}, {2052u, "gb2312"}};
  // Under each setting all three documents are loaded, and each must declare the encoding paired
  // with that setting.
  for (const auto& [language, encoding] : cases) {
    const IndexLanguage set(language);
    for (const char* read : {"ReadHardwareInfo", "ReadIstructionInfo", "ReadSpecModalInfo"}) {
      Document document;
      ASSERT_TRUE(load(library.document(read), document)) << read << " " << encoding;
      EXPECT_EQ(document.declared, encoding) << read;
    }
  }
  // Two calls give two buffers with the same text.
  const char* first = library.document("ReadHardwareInfo");
  const char* second = library.document("ReadHardwareInfo");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, second);
}

TEST_P(ModelLibraryTest, HardwareDocumentHasTheSectionsAndCounts) {
  const BuildCase& build = GetParam();
  ModelLibrary library(build.path);
  ASSERT_TRUE(library.loaded());
  for (std::uint32_t language : {0u, 1u}) {
    const IndexLanguage set(language);
    Document document;
    ASSERT_TRUE(load(library.document("ReadHardwareInfo"), document));
    const pugi::xml_node root = document.xml.document_element();
    EXPECT_STREQ(root.name(), "HARDWAREDEF");
    EXPECT_EQ(child_names(root),
              (std::vector<std::string>{"ModuleName", "DefMainModule", "CPUVersion",
                                        "GcmCapability", "SoftElement", "ProgLimit",
                                        "ReadOnlyElement", "SpecRegisterRange", "IntTable",
                                        "GcmRunInfoCode", "ModCharacter"}));
    EXPECT_STREQ(root.child_value("CPUVersion"), "RT2.0");
    EXPECT_STREQ(root.child("ProgLimit").child_value("MaxCallDepth"), "6");
    // The read-only count differs between builds, so only bounds are checked here; the exact
    // membership is tested below.
    const std::size_t read_only = element_count(root.child("ReadOnlyElement"));
    EXPECT_GE(read_only, 347u);
    EXPECT_LE(read_only, 761u);
    // IntTable has one element more than the build's interrupt count, for example 41 elements for
    // RV30's 40.
    EXPECT_EQ(element_count(root.child("IntTable")), static_cast<std::size_t>(build.interrupts) + 1);
    EXPECT_EQ(element_count(root.child("ModCharacter")), 39u);

    std::set<int> codes;
    for (pugi::xml_node error : root.child("GcmRunInfoCode").child("RunError").children()) {
      // Run error elements are named ID_ followed by the code, as ID_61 below, so substr(3) leaves
      // the number.
      codes.insert(std::stoi(std::string(error.name()).substr(3)));
    }
    // For RV50 the expected set is the RV30 set without 10 to 14 and 25, plus 73, 74, 78 and 81.
    std::set<int> expected = kRV30RunErrors;
    for (int code : build.missing_run_errors) expected.erase(code);
    expected.insert(build.extra_run_errors.begin(), build.extra_run_errors.end());
    EXPECT_EQ(codes, expected);
  }
}

TEST_P(ModelLibraryTest, InstructionAndModuleDocumentsHaveTheCounts) {
  const BuildCase& build = GetParam();
  ModelLibrary library(build.path);
  ASSERT_TRUE(library.loaded());
  for (std::uint32_t language : {0u, 1u}) {
    const IndexLanguage set(language);
    Document instructions;
    ASSERT_TRUE(load(library.document("ReadIstructionInfo"), instructions));
    const pugi::xml_node root = instructions.xml.document_element();
    EXPECT_STREQ(root.name(), "INSTRUCTION_DESC");
    EXPECT_EQ(child_names(root),
              (std::vector<std::string>{"INSTRUCTION", "CASTTYPE", "PhaseDiv", "FUNCTYPE",
                                        "INSTRUCTTYPE", "SFCINSTRUCTTYPE"}));
    EXPECT_EQ(element_count(root.child("INSTRUCTION")), static_cast<std::size_t>(build.instructions));
    EXPECT_EQ(element_count(root.child("CASTTYPE")), static_cast<std::size_t>(build.cast_types));
    EXPECT_EQ(element_count(root.child("PhaseDiv")), static_cast<std::size_t>(build.pages));
    // Each entry's operands are as many as it says.
    for (pugi::xml_node entry : root.child("INSTRUCTION").children()) {
      int operands = 0;
      for (pugi::xml_node op : entry.children("operand")) {
        EXPECT_EQ(op.attribute("id").as_int(), operands) << entry.name();
        ++operands;
      }
      EXPECT_EQ(operands, entry.child("operand_num").text().as_int()) << entry.name();
    }

    Document modules;
    ASSERT_TRUE(load(library.document("ReadSpecModalInfo"), modules));
    EXPECT_STREQ(modules.xml.document_element().name(), "Modules");
    // The special module count may depend on the language, as with RV50's 16 English and 14
    // Chinese entries; here language is only 0 or 1.
    EXPECT_EQ(element_count(modules.xml.document_element().child("ModuleDefine")),
              static_cast<std::size_t>(language ? build.special_modules_zh : build.special_modules_en));
  }
}

// The element names a list of ranges covers: "SM40-47" is SM40 to SM47.
std::vector<std::string> Names(std::initializer_list<std::string_view> ranges) {
  // The area is always the first two characters, so this handles SM and SD names only. For
  // example, "SD9-11" gives SD9, SD10 and SD11. With no dash, as in "SM181", the rest of the text
  // is both first and last.
  std::vector<std::string> names;
  for (std::string_view range : ranges) {
    const std::string area(range.substr(0, 2));
    const std::size_t dash = range.find('-');
    const int first = std::stoi(std::string(range.substr(2, dash - 2)));
    const int last =
        dash == std::string_view::npos ? first : std::stoi(std::string(range.substr(dash + 1)));
    for (int n = first; n <= last; ++n) names.push_back(area + std::to_string(n));
  }
  return names;
}

// The special relays and registers a program sets are never read-only; the
// ones the engine alone writes always are.
TEST_P(ModelLibraryTest, ReadOnlyElementsAreTheOnesTheProgramDoesNotSet) {
  const BuildCase& build = GetParam();
  ModelLibrary library(build.path);
  ASSERT_TRUE(library.loaded());
  const std::vector<std::string> set_by_program =
      Names({"SM40-47", "SM65-68", "SM80-81", "SM90-97", "SM181", "SM186", "SM190", "SM200-245",
             "SD66-68", "SD84-87"});
  const std::vector<std::string> written_by_the_engine =
      Names({"SM0-3", "SM8-15", "SM20-22", "SM82-83", "SM114", "SM124", "SM180", "SM182", "SM185",
             "SM193", "SM196", "SM246-255", "SD0-3", "SD5", "SD9-11", "SD20-24", "SD30-35",
             "SD100-106", "SD180-184"});
  // The read-only sets of both languages are kept, so the check below can confirm that the
  // language changes only texts, not which elements are read-only.
  std::vector<std::set<std::string>> languages;
  for (std::uint32_t language : {0u, 1u}) {
    const IndexLanguage set(language);
    Document hardware;
    ASSERT_TRUE(load(library.document("ReadHardwareInfo"), hardware));
    std::set<std::string> read_only;
    for (pugi::xml_node e : hardware.xml.document_element().child("ReadOnlyElement").children()) {
      read_only.insert(e.name());
    }
    for (const std::string& name : set_by_program) EXPECT_FALSE(read_only.count(name)) << name;
    for (const std::string& name : written_by_the_engine)
      EXPECT_TRUE(read_only.count(name)) << name;
    languages.push_back(std::move(read_only));
  }
  EXPECT_EQ(languages[0], languages[1]);
}

// A document handed out lives until its library unloads, and the library
// does unload at its last close, freeing its documents: nothing in it (such
// as a symbol the loader binds for the whole process) keeps it loaded.
TEST_P(ModelLibraryTest, UnloadsAtItsLastClose) {
  const BuildCase& build = GetParam();
  // RTLD_NOLOAD returns null unless the library is already loaded; a load left over from before
  // would hide whether the close below really unloads it.
  ASSERT_EQ(::dlopen(build.path, RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before the test";
  void* handle = ::dlopen(build.path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  const auto read = reinterpret_cast<DocumentFunction>(::dlsym(handle, "ReadIstructionInfo"));
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read(), nullptr);
  // dlclose returns 0 on success, after which a NOLOAD open that still succeeds means the library
  // stayed mapped.
  ASSERT_EQ(::dlclose(handle), 0) << ::dlerror();
  void* still = ::dlopen(build.path, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, nullptr);
  // The probing open adds a reference of its own, so it is closed again.
  if (still != nullptr) ::dlclose(still);
}

// The names a shared library exports, as the system's nm lists its dynamic
// symbol table.
std::set<std::string> exported_names(const char* path) {
  std::set<std::string> names;
  // With -P, nm prints one symbol per line with the name first and fields separated by spaces, so
  // the text before the first space is the name.
  const std::string command = std::string("nm -D --defined-only -P '") + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string_view text(line);
    names.emplace(text.substr(0, text.find(' ')));
  }
  // pclose returns nm's exit status; a nonzero status, such as when nm is missing, fails the test
  // instead of quietly comparing an incomplete set.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return names;
}

// A model library exports its four functions and nothing else: not the
// platform layer it reads its settings and resources with, nor the
// standard library's code it was built with.
TEST_P(ModelLibraryTest, ExportsOnlyItsFunctions) {
  const BuildCase& build = GetParam();
  EXPECT_EQ(exported_names(build.path),
            (std::set<std::string>{"GetModuleIdentifier", "ReadHardwareInfo", "ReadIstructionInfo",
                                   "ReadSpecModalInfo"}));
}

// What an operand is does not depend on the language of the document, nor
// on the build: only the kinds a build lacks are left out of its masks.
TEST(ModelDocumentsTest, OperandsAreTheSameInEveryBuildAndLanguage) {
  // seen keeps the first operand list met for each mnemonic across all builds and languages.
  std::map<std::string, std::vector<std::string>> seen;  // mnemonic: operands as text
  for (const BuildCase& build : kBuilds) {
    ModelLibrary library(build.path);
    ASSERT_TRUE(library.loaded());
    for (std::uint32_t language : {0u, 1u}) {
      const IndexLanguage set(language);
      Document instructions;
      ASSERT_TRUE(load(library.document("ReadIstructionInfo"), instructions));
      for (pugi::xml_node entry :
           instructions.xml.document_element().child("INSTRUCTION").children()) {
        std::vector<std::string> operands;
        for (pugi::xml_node op : entry.children("operand")) {
          // Every operand carries its data types and use, and kinds to take.
          EXPECT_GT(op.child("data_type").text().as_int(), 0) << entry.name();
          EXPECT_LE(op.child("io_type").text().as_int(), 3) << entry.name();
          EXPECT_NE(op.child("input_type").text().as_llong(), 0) << entry.name();
          operands.push_back(std::string(op.child_value("data_type")) + "/" +
                             op.child_value("io_type") + "/" + op.child_value("type") + "/" +
                             op.child_value("nValueMin") + "/" + op.child_value("nValueMax"));
        }
        // emplace leaves an existing entry in place, so every later occurrence of a mnemonic is
        // compared with its first.
        const auto [it, first] = seen.emplace(entry.name(), operands);
        EXPECT_EQ(it->second, operands) << entry.name() << " in " << build.library;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ModelLibraryTest, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<BuildCase>& info) {
                           // Test names come from the library field, so the RV30K build runs under
                           // that name, not under RV30W.
                           return std::string(info.param.library);
                         });

// The documents record what the engine implements: these are checked
// against the engine's own numbers and texts.
TEST(ModelDocumentsTest, RV30DocumentsCarryTheStatedTextsAndCodes) {
  ModelLibrary library(RV_MODEL_RV30_PATH);
  ASSERT_TRUE(library.loaded());
  {
    const IndexLanguage english(std::nullopt);
    Document hardware;
    ASSERT_TRUE(load(library.document("ReadHardwareInfo"), hardware));
    const pugi::xml_node errors =
        hardware.xml.document_element().child("GcmRunInfoCode").child("RunError");
    EXPECT_STREQ(errors.child("ID_61").child_value("level"), " execution error ");
    EXPECT_STREQ(errors.child("ID_63").child_value("desc"), "illegal element type of instruciton operand");
    EXPECT_STREQ(errors.child("ID_75").child_value("desc"),
                 " cannot set real time clock time correctly using TWR");
    EXPECT_STREQ(errors.child("ID_0").child_value("level"), "normal");
    const pugi::xml_node interrupts = hardware.xml.document_element().child("IntTable");
    // Each interrupt id maps to its expected InUse and Priority values; ids not listed here are
    // not checked.
    const std::map<int, std::pair<int, int>> in_use_priority = {
        {0, {1, 0}}, {7, {1, 0}}, {8, {0, 255}}, {10, {1, 0}}, {18, {1, 1}},
        {26, {1, 0}}, {29, {1, 1}}, {30, {1, 1}}, {39, {0, 255}}};
    for (pugi::xml_node entry : interrupts.children("Int")) {
      const auto it = in_use_priority.find(entry.attribute("id").as_int());
      if (it == in_use_priority.end()) continue;
      EXPECT_EQ(entry.child("InUse").text().as_int(), it->second.first) << it->first;
      EXPECT_EQ(entry.child("Priority").text().as_int(), it->second.second) << it->first;
    }

    Document instructions;
    ASSERT_TRUE(load(library.document("ReadIstructionInfo"), instructions));
    const pugi::xml_node entries = instructions.xml.document_element().child("INSTRUCTION");
    const std::map<std::string, int> codes = {{"LD", 16},       {"OUT", 112},  {"TON", 61460},
                                              {"CALL", 61473},  {"MOV", 61485}, {"ADD", 61551},
                                              {"END", 65535},   {"ANB", 0xA100}};
    for (const auto& [mnemonic, code] : codes) {
      // A mnemonic missing from the document has no code text, so as_int gives 0 and the
      // comparison fails.
      EXPECT_EQ(entries.child(mnemonic.c_str()).child("code").text().as_int(), code) << mnemonic;
    }
    EXPECT_STREQ(entries.child("LDLM").child_value("spec"), "LD");
    EXPECT_STREQ(instructions.xml.document_element().child("INSTRUCTTYPE").find_child_by_attribute(
                     "instruct", "type", "1").child_value("LD"),
                 "NO contact power-flow loading");
    const pugi::xml_node k = instructions.xml.document_element().child("CASTTYPE").child("K");
    EXPECT_STREQ(k.child_value("code"), "0");
    EXPECT_STREQ(k.child_value("cast"), "1");
  }
  {
    // A setting of 1 selects the gb2312 document, which load() converts so that the state text
    // compares as UTF-8.
    const IndexLanguage chinese(1);
    Document hardware;
    ASSERT_TRUE(load(library.document("ReadHardwareInfo"), hardware));
    EXPECT_STREQ(hardware.xml.document_element()
                     .child("GcmRunInfoCode")
                     .child("RunState")
                     .child_value("State_1"),
                 "运行");
  }
}

// The layout document the simulator reads and the model documents agree on
// element ranges and model numbers, apart from the differences the two are
// known to have.
TEST(ModelDocumentsTest, AgreeWithTheLayoutDocument) {
  platform::DynamicLibrary skelda;
  ASSERT_TRUE(skelda.open(RV_SKELDA_PATH));
  auto read_layout = reinterpret_cast<DocumentFunction>(skelda.symbol("ReadModuleDefine"));
  ASSERT_NE(read_layout, nullptr);
  pugi::xml_document layout;
  // The layout text is parsed directly by pugixml, not through load(), since only its element
  // names and numbers are read here.
  ASSERT_TRUE(layout.load_string(read_layout()));

  const IndexLanguage english(std::nullopt);
  // These are the areas whose EndAddr may differ, for each series, between the layout and the
  // model documents; an empty set means every EndAddr must match, and StartAddr must match for
  // every area.
  const std::map<std::string, std::set<std::string>> known_range_differences = {
      {"RV30", {}}, {"RV30W", {"SM", "C", "SD"}}, {"RV50", {"SD"}}};
  for (const BuildCase& build : kBuilds) {
    if (!build.series) continue;
    ModelLibrary library(build.path);
    ASSERT_TRUE(library.loaded());
    Document hardware;
    ASSERT_TRUE(load(library.document("ReadHardwareInfo"), hardware));
    const pugi::xml_node model = hardware.xml.document_element().child("SoftElement");
    const pugi::xml_node series = layout.document_element().child(build.series);
    std::set<std::string> differences;
    for (pugi::xml_node range : series.child("SoftElement").children()) {
      const pugi::xml_node other = model.child(range.name());
      // Every area of the layout series must exist in the model document, while areas found only
      // in the model document are not checked.
      ASSERT_TRUE(other) << build.series << " " << range.name();
      if (std::string(range.child_value("EndAddr")) != other.child_value("EndAddr")) {
        differences.insert(range.name());
      }
      EXPECT_STREQ(other.child_value("StartAddr"), range.child_value("StartAddr"));
    }
    EXPECT_EQ(differences, known_range_differences.at(build.series)) << build.series;

    // The layout document gives the RV30 series the model code 110; its
    // library reports 111.
    const int module_id = series.child("Specials").child("ModuleID").text().as_int();
    if (std::string(build.series) == "RV30") {
      EXPECT_EQ(module_id, 110);
      EXPECT_EQ(build.number, 111);
    } else {
      EXPECT_EQ(module_id, build.number) << build.series;
    }
  }
}

// The capacities and element ranges each build states, value by value, as
// the controller's documentation lists them. Every range starts at 0.
TEST(ModelDocumentsTest, EveryBuildStatesItsCapacitiesAndElementRanges) {
  struct Stated {
    const char* path;
    std::vector<int> capacities;  // Ucd, Sbk, Dbk, DbkWordCount, Pou, Gvt, Dbs
    std::vector<std::pair<std::string, int>> ranges;
  };
  // The names are paired in order with the given ends. With file_registers, R and RR follow DD
  // directly; for example, RV50T lists DD 7998, then R 32767 and RR 32766, then Z 15.
  const auto ranges = [](std::vector<int> ends, bool file_registers = false) {
    const char* names[] = {"X", "Y", "M", "LM", "SM", "S", "T", "C", "D", "DD", "Z", "V", "SD"};
    std::vector<std::pair<std::string, int>> list;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      list.emplace_back(names[i], ends[i]);
      if (file_registers && std::string(names[i]) == "DD") {
        list.emplace_back("R", 32767);
        list.emplace_back("RR", 32766);
      }
    }
    return list;
  };
  const Stated builds[] = {
      {RV_MODEL_RV30_PATH,
       {16384, 5120, 9216, 4000, 4096, 4096, 0},
       ranges({127, 127, 2047, 63, 255, 1023, 255, 255, 7999, 7998, 15, 63, 255})},
      {RV_MODEL_RV30B_PATH,
       {6144, 5120, 9216, 4000, 4096, 4096, 0},
       ranges({63, 63, 1023, 63, 255, 511, 255, 255, 3999, 3998, 15, 63, 255})},
      {RV_MODEL_RV50T_PATH,
       {32000, 5120, 65536, 40768, 4096, 40960, 0},
       ranges({255, 255, 10239, 63, 511, 4095, 511, 306, 7999, 7998, 15, 63, 511}, true)},
      {RV_MODEL_RV50_PATH,
       {12000, 7168, 11264, 5000, 8192, 12288, 24576},
       ranges({255, 255, 1999, 63, 511, 991, 255, 255, 7999, 7998, 15, 63, 511})},
      {RV_MODEL_RV30K_PATH,
       {16384, 5120, 9216, 4000, 4096, 4096, 0},
       ranges({127, 127, 2047, 63, 511, 1023, 255, 306, 7999, 7998, 15, 63, 511})},
  };
  // Every build is checked under both languages, since capacities and ranges must not change with
  // the language of the document.
  for (const std::uint32_t language : {0u, 1u}) {
    const IndexLanguage set(language);
    for (const Stated& build : builds) {
      ModelLibrary library(build.path);
      ASSERT_TRUE(library.loaded()) << build.path;
      Document hardware;
      ASSERT_TRUE(load(library.document("ReadHardwareInfo"), hardware)) << build.path;
      const pugi::xml_node root = hardware.xml.document_element();
      std::vector<int> capacities;
      // GcmCapability values are read in document order and compared with the seven stated ones; a
      // missing or extra value changes the vector's size and fails.
      for (pugi::xml_node value : root.child("GcmCapability").children()) {
        capacities.push_back(value.text().as_int());
      }
      EXPECT_EQ(capacities, build.capacities) << build.path;
      std::vector<std::pair<std::string, int>> stated;
      for (pugi::xml_node range : root.child("SoftElement").children()) {
        EXPECT_STREQ(range.child_value("StartAddr"), "0") << build.path << " " << range.name();
        // A range without EndAddr reads as 0 through as_int, so it fails against its stated end.
        stated.emplace_back(range.name(), range.child("EndAddr").text().as_int());
      }
      EXPECT_EQ(stated, build.ranges) << build.path;
    }
  }
}

}  // namespace
