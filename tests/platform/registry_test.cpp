#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr char kKey[] = "Software\\wenrik\\Korvane\\Settings";

// A fresh folder per test, removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rv-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string file() const { return (folder_ / "registry.ini").string(); }

  std::string readFile() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

  fs::path folder_;
};

// Sets an environment variable for one scope, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(RegistryTest, DwordsRoundTrip) {
  Registry writer(file());
  ASSERT_TRUE(writer.createKey(kKey));
  const std::uint32_t cases[] = {0, 1, 0xf550, 0x80000000, 0xffffffff};
  for (const std::uint32_t value : cases) {
    ASSERT_TRUE(writer.setDword(kKey, "SocketPort", value));
    std::uint32_t read = ~value;
    EXPECT_TRUE(Registry(file()).queryDword(kKey, "SocketPort", &read));
    EXPECT_EQ(read, value);
  }
}

TEST_F(RegistryTest, StringsRoundTripWhateverTheyHold) {
  Registry writer(file());
  ASSERT_TRUE(writer.createKey(kKey));
  const std::string cases[] = {
      "",
      "C:\\Program Files\\wenrik",
      "say \"hi\"",
      "two\nlines\r\nand\ttab",
      "control \x01\x1f\x7f and nul \0 inside"s,
      "\xe4\xb8\xad\xe6\x96\x87 UTF-8",
      "[Not\\A\\Section]",
      "\"Fake\"=dword:00000001",
      "trailing blanks  ",
  };
  for (const std::string& value : cases) {
    ASSERT_TRUE(writer.setString(kKey, "Name", value));
    std::string read = "stale";
    EXPECT_TRUE(Registry(file()).queryString(kKey, "Name", &read));
    EXPECT_EQ(read, value);
  }
}

TEST_F(RegistryTest, BinariesRoundTrip) {
  std::vector<std::uint8_t> every_byte(256);
  for (std::size_t i = 0; i < every_byte.size(); ++i) {
    every_byte[i] = static_cast<std::uint8_t>(i);
  }
  const std::vector<std::uint8_t> cases[] = {{}, {0x0a}, {0x00, 0xff, 0x10}, every_byte};
  Registry writer(file());
  ASSERT_TRUE(writer.createKey(kKey));
  for (const auto& value : cases) {
    ASSERT_TRUE(writer.setBinary(kKey, "BCGSettings", value));
    std::vector<std::uint8_t> read{0x55};
    EXPECT_TRUE(Registry(file()).queryBinary(kKey, "BCGSettings", &read));
    EXPECT_EQ(read, value);
  }
}

TEST_F(RegistryTest, ValueNamesAreEscapedToo) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  const std::string names[] = {"", "with \"quotes\" and \\", "line\nbreak", "a=b:c"};
  std::uint32_t n = 0;
  for (const std::string& name : names) {
    ASSERT_TRUE(registry.setDword(kKey, name, ++n));
  }
  n = 0;
  for (const std::string& name : names) {
    std::uint32_t read = 0;
    EXPECT_TRUE(registry.queryDword(kKey, name, &read)) << name;
    EXPECT_EQ(read, ++n);
  }
}

TEST_F(RegistryTest, KeysMustExistBeforeValuesAreSet) {
  Registry registry(file());
  EXPECT_FALSE(registry.openKey("Software\\wenrik"));
  EXPECT_FALSE(registry.setDword("Software\\wenrik", "SocketPort", 1));
  EXPECT_FALSE(fs::exists(file()));

  ASSERT_TRUE(registry.createKey("Software\\wenrik\\Kor Vane\\Settings"));
  EXPECT_TRUE(registry.createKey("Software\\wenrik\\Kor Vane\\Settings"));  // exists: fine
  for (const char* parent : {"Software", "Software\\wenrik", "Software\\wenrik\\Kor Vane"}) {
    EXPECT_TRUE(registry.openKey(parent)) << parent;
  }
  EXPECT_FALSE(registry.openKey("Software\\wen"));
  EXPECT_FALSE(registry.openKey("Software\\wenrik\\Kor"));

  // A parent created on the way takes values like any other key.
  EXPECT_TRUE(registry.setDword("Software\\wenrik", "SocketPort", 62800));
  std::uint32_t port = 0;
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "SocketPort", &port));
  EXPECT_EQ(port, 62800u);
}

TEST_F(RegistryTest, MalformedKeyPathsAreRefused) {
  Registry registry(file());
  for (const char* key : {"", "\\Software", "Software\\", "Software\\\\wenrik", "Soft\nware"}) {
    EXPECT_FALSE(registry.createKey(key)) << key;
  }
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCase) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey("Software\\wenrik"));
  ASSERT_TRUE(registry.setDword("SOFTWARE\\Wenrik", "SocketPort", 7));
  ASSERT_TRUE(registry.setDword("software\\wenrik", "SOCKETPORT", 8));  // same value
  std::uint32_t value = 0;
  EXPECT_TRUE(registry.queryDword("Software\\WENRIK", "socketport", &value));
  EXPECT_EQ(value, 8u);
  EXPECT_TRUE(registry.openKey("SOFTWARE"));
  // The first spelling is kept, and there is one value.
  const std::string text = readFile();
  EXPECT_NE(text.find("[Software\\wenrik]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"SocketPort\"="), std::string::npos) << text;
  EXPECT_EQ(text.find("SOCKETPORT"), std::string::npos) << text;
}

TEST_F(RegistryTest, QueriesFailForMissingValuesAndOtherTypes) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  ASSERT_TRUE(registry.setDword(kKey, "Number", 1));
  ASSERT_TRUE(registry.setString(kKey, "Text", "t"));
  ASSERT_TRUE(registry.setBinary(kKey, "Bytes", {1}));

  std::uint32_t dword = 99;
  std::string text = "untouched";
  std::vector<std::uint8_t> bytes{9};
  EXPECT_FALSE(registry.queryDword(kKey, "Text", &dword));
  EXPECT_FALSE(registry.queryDword(kKey, "Missing", &dword));
  EXPECT_FALSE(registry.queryString(kKey, "Number", &text));
  EXPECT_FALSE(registry.queryString(kKey, "Bytes", &text));
  EXPECT_FALSE(registry.queryBinary(kKey, "Text", &bytes));
  EXPECT_FALSE(registry.queryBinary("Software\\Other", "Bytes", &bytes));
  EXPECT_EQ(dword, 99u);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});

  // Setting a value of another type replaces it.
  ASSERT_TRUE(registry.setString(kKey, "Number", "one"));
  EXPECT_FALSE(registry.queryDword(kKey, "Number", &dword));
  EXPECT_TRUE(registry.queryString(kKey, "Number", &text));
  EXPECT_EQ(text, "one");
}

TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  ASSERT_TRUE(registry.setDword(kKey, "A", 1));
  ASSERT_TRUE(registry.setDword(kKey, "B", 2));
  EXPECT_TRUE(registry.deleteValue(kKey, "a"));
  EXPECT_FALSE(registry.queryDword(kKey, "A", nullptr));
  EXPECT_TRUE(registry.queryDword(kKey, "B", nullptr));
  EXPECT_FALSE(registry.deleteValue(kKey, "A"));
  EXPECT_FALSE(registry.deleteValue("Software\\Other", "B"));
  EXPECT_TRUE(registry.openKey(kKey));  // the key stays
}

TEST_F(RegistryTest, WritesReplaceTheFileWithAPrivateOne) {
  const std::string nested = (folder_ / "config" / "wenrik" / "registry.ini").string();
  Registry registry(nested);
  ASSERT_TRUE(registry.createKey(kKey));

  struct stat info {};
  ASSERT_EQ(::stat(nested.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((folder_ / "config").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A reader holding the old file keeps reading the old contents: the file
  // is replaced, never rewritten in place.
  ASSERT_EQ(::stat(nested.c_str(), &info), 0);
  const ino_t before = info.st_ino;
  std::ifstream old_reader(nested, std::ios::binary);
  ASSERT_TRUE(registry.setString(kKey, "Name", "new"));
  std::stringstream old_text;
  old_text << old_reader.rdbuf();
  EXPECT_EQ(old_text.str().find("new"), std::string::npos);

  ASSERT_EQ(::stat(nested.c_str(), &info), 0);
  EXPECT_NE(info.st_ino, before);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  const auto files = std::distance(fs::directory_iterator(folder_ / "config" / "wenrik"),
                                   fs::directory_iterator());
  EXPECT_EQ(files, 1);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverOverwritten) {
  fs::create_directory(file());  // a folder where the file should be
  Registry registry(file());
  EXPECT_FALSE(registry.createKey(kKey));
  EXPECT_FALSE(registry.openKey(kKey));
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(RegistryTest, DamagedLinesAreIgnoredAndTheRestIsRead) {
  writeFile(
      "\"Orphan\"=dword:00000001\n"  // before any section
      "[Software\\wenrik]\n"
      "\"Good\"=dword:0000f550\n"
      "  \"Spaced\"=string:\"ok\"  \r\n"
      "\"TooLong\"=dword:123456789\n"
      "\"NotHex\"=dword:12g4\n"
      "\"NoType\"=00000001\n"
      "\"Odd\"=binary:abc\n"
      "\"Open\"=string:\"never closed\n"
      "\"Tail\"=string:\"x\" junk\n"
      "\"BadEscape\"=string:\"\\q\"\n"
      "\"ShortHex\"=string:\"\\x4\"\n"
      "Unquoted=dword:00000001\n"
      "\x00\xff\xfe garbage\n"
      "[Software\\broken\n"
      "\"Lost\"=dword:00000001\n"
      "[Software\\wenrik]\n"
      "\"Blob\"=binary:0A1b\n"s);
  Registry registry(file());
  std::uint32_t dword = 0;
  std::string text;
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "Good", &dword));
  EXPECT_EQ(dword, 0xf550u);
  EXPECT_TRUE(registry.queryString("Software\\wenrik", "Spaced", &text));
  EXPECT_EQ(text, "ok");
  EXPECT_TRUE(registry.queryBinary("Software\\wenrik", "Blob", &bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x0a, 0x1b}));
  for (const char* name : {"Orphan", "TooLong", "NotHex", "NoType", "Unquoted", "Lost"}) {
    EXPECT_FALSE(registry.queryDword("Software\\wenrik", name, &dword)) << name;
  }
  for (const char* name : {"Open", "Tail", "BadEscape", "ShortHex"}) {
    EXPECT_FALSE(registry.queryString("Software\\wenrik", name, &text)) << name;
  }
  EXPECT_FALSE(registry.queryBinary("Software\\wenrik", "Odd", &bytes));
  EXPECT_FALSE(registry.openKey("Software\\broken"));

  // The next write keeps what could be read.
  ASSERT_TRUE(registry.setDword("Software\\wenrik", "Added", 5));
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "Good", &dword));
  EXPECT_EQ(dword, 0xf550u);
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry) {
  Registry registry(file());
  EXPECT_FALSE(registry.openKey("Software"));
  EXPECT_FALSE(registry.queryDword("Software", "Anything", nullptr));
  EXPECT_FALSE(registry.deleteValue("Software", "Anything"));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RegistryTest, DefaultPathFollowsTheEnvironment) {
  struct Case {
    const char* registry;
    const char* config_home;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/tmp/x/registry.ini", "/cfg", "/home/u", "/tmp/x/registry.ini"},
      {"", "/cfg", "/home/u", "/cfg/wenrik/registry.ini"},
      {nullptr, "/cfg", "/home/u", "/cfg/wenrik/registry.ini"},
      {nullptr, "", "/home/u", "/home/u/.config/wenrik/registry.ini"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/wenrik/registry.ini"},
  };
  for (const Case& c : cases) {
    ScopedEnv registry("RV_REGISTRY", c.registry);
    ScopedEnv config_home("XDG_CONFIG_HOME", c.config_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(Registry::defaultPath(), c.expected);
  }
}

TEST_F(RegistryTest, DefaultRegistryIsTheFileNamedByRvRegistry) {
  ScopedEnv env("RV_REGISTRY", file().c_str());
  Registry registry;
  EXPECT_EQ(registry.path(), file());
  ASSERT_TRUE(registry.createKey("Software\\wenrik"));
  EXPECT_TRUE(Registry(file()).openKey("Software\\wenrik"));
}

}  // namespace
}  // namespace platform
