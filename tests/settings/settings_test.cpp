#include "settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The other programs of the suite read and write these same keys and values,
// so their spellings are pinned here, typed apart from the list the
// programs use: a slip there (the two language keys differ by a space) is
// caught here instead of leaving a user's settings unread.
TEST(SettingsKeys, KeepTheSpellingsTheSuiteShares) {
  struct Case {
    std::string_view used;
    std::string_view expected;
  };
  const Case cases[] = {
      {settings::kLinkKey, "Software\\wenrik"},
      {settings::kSocketPort.key, "Software\\wenrik"},
      {settings::kSocketPort.name, "SocketPort"},
      {settings::kListenAddress.key, "Software\\wenrik"},
      {settings::kListenAddress.name, "ListenAddress"},
      {settings::kListenAddress.fallback, "127.0.0.1"},
      {settings::kSimulatorSettingsKey, "Software\\wenrik\\Korvane\\Settings"},
      {settings::kSuiteSettingsKey, "Software\\wenrik\\Kor Vane\\Settings"},
      {settings::kSimulatorLanguage.key, "Software\\wenrik\\Korvane\\Settings"},
      {settings::kSimulatorLanguage.name, "Language"},
      {settings::kSuiteLanguage.key, "Software\\wenrik\\Kor Vane\\Settings"},
      {settings::kSuiteLanguage.name, "Language"},
      {settings::kIndexLanguage.key, "Software\\wenrik\\Kor Vane\\Settings"},
      {settings::kIndexLanguage.name, "IndexLanguage"},
      {settings::kLayoutKey, "Software\\wenrik\\Simulator\\BCGSettings"},
      {settings::kLayoutGeometry.key, "Software\\wenrik\\Simulator\\BCGSettings"},
      {settings::kLayoutGeometry.name, "Geometry"},
      {settings::kLayoutState.key, "Software\\wenrik\\Simulator\\BCGSettings"},
      {settings::kLayoutState.name, "State"},
      {settings::kRecentFilesKey, "Software\\wenrik\\Simulator\\Recent File List"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.used, c.expected);
  std::vector<std::string_view> recent_names;
  for (const auto& recent : settings::kRecentFiles) {
    EXPECT_EQ(std::string_view(recent.key), "Software\\wenrik\\Simulator\\Recent File List");
    recent_names.push_back(recent.name);
  }
  EXPECT_THAT(recent_names, ElementsAre("File1", "File2", "File3", "File4"));
  EXPECT_EQ(settings::kSocketPort.fallback, 62800u);
  EXPECT_EQ(settings::kSimulatorLanguage.fallback, 0u);
  EXPECT_EQ(settings::kSuiteLanguage.fallback, 0u);
  EXPECT_EQ(settings::kIndexLanguage.fallback, 0u);
}

// A settings file of the test's own; the registry's notices are recorded.
class SettingsReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rv-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    platform::Registry::setNoticeSink(
        [this](const std::string& line) { notices_.push_back(line); });
  }
  void TearDown() override {
    platform::Registry::setNoticeSink({});
    fs::remove_all(folder_);
  }

  std::string file() const { return (folder_ / "registry.ini").string(); }
  void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
  std::string readFile() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
  std::vector<std::string> notices_;
};

// A value is read as it is; an absent one, or one of another form (which
// is reported, once, and stays in the file), is the default, and nothing
// is written.
TEST_F(SettingsReadTest, ReadsTheValueOrElseItsDefault) {
  static constexpr char kKey[] = "Software\\wenrik\\Korvane\\Settings";
  constexpr settings::Setting<std::uint32_t> kDword{kKey, "D", 7};
  constexpr settings::Setting<std::string> kString{kKey, "S", "fallback"};
  constexpr settings::Setting<settings::Bytes> kBinary{kKey, "B"};
  struct Case {
    const char* name;
    std::string lines;
    std::uint32_t dword;
    std::string string;
    settings::Bytes binary;
    std::size_t notices;
  };
  const Case cases[] = {
      {"present",
       "\"D\"=dword:00000002\n\"S\"=string:\"s\"\n\"B\"=binary:0a0b\n",
       2,
       "s",
       {0x0a, 0x0b},
       0},
      {"present and empty",
       "\"D\"=dword:00000000\n\"S\"=string:\"\"\n\"B\"=binary:\n",
       0,
       "",
       {},
       0},
      {"absent", "", 7, "fallback", {}, 0},
      {"of another form",
       "\"D\"=string:\"2\"\n\"S\"=dword:00000001\n\"B\"=dword:00000001\n",
       7,
       "fallback",
       {},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    const std::string text = "[Software\\wenrik\\Korvane\\Settings]\n" + c.lines;
    writeFile(text);
    const platform::Registry registry(file());
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_EQ(settings::read(registry, kDword), c.dword);
      EXPECT_EQ(settings::read(registry, kString), c.string);
      EXPECT_EQ(settings::read(registry, kBinary), c.binary);
    }
    EXPECT_EQ(notices_.size(), c.notices);
    EXPECT_EQ(readFile(), text);
  }
}

// The programming tool's port is written with its default when it is
// absent, its key made where it is missing, so that the user finds it to
// change; one the user wrote in another form is reported and kept.
TEST_F(SettingsReadTest, TheSocketPortIsWrittenWhenAbsentAndOnlyThen) {
  struct Case {
    const char* name;
    const char* before;  // null: no file
    std::uint32_t port;
    const char* after;
    std::size_t notices;
  };
  const Case cases[] = {
      {"no file", nullptr, 62800,
       "; Settings of the wenrik programs, one section per key.\n\n[Software\\wenrik]\n"
       "\"SocketPort\"=dword:0000f550\n",
       0},
      {"no value", "[Software\\wenrik]\n\"ListenAddress\"=string:\"::1\"\n", 62800,
       "[Software\\wenrik]\n\"ListenAddress\"=string:\"::1\"\n\"SocketPort\"=dword:0000f550\n", 0},
      {"a value", "[Software\\wenrik]\n\"SocketPort\"=dword:00000000\n", 0,
       "[Software\\wenrik]\n\"SocketPort\"=dword:00000000\n", 0},
      {"a value of another form", "[Software\\wenrik]\n\"SocketPort\"=string:\"1234\"\n", 62800,
       "[Software\\wenrik]\n\"SocketPort\"=string:\"1234\"\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file());
    notices_.clear();
    if (c.before != nullptr) writeFile(c.before);
    platform::Registry registry(file());
    EXPECT_EQ(settings::read(registry, settings::kSocketPort), c.port);
    EXPECT_EQ(readFile(), c.after);
    ASSERT_EQ(notices_.size(), c.notices);
    for (const std::string& line : notices_) {
      EXPECT_THAT(line, HasSubstr("\"SocketPort\" under Software\\wenrik is not a dword value"));
    }
  }
  // A setting whose default is only taken leaves a missing file missing.
  fs::remove(file());
  EXPECT_EQ(settings::read(platform::Registry(file()), settings::kIndexLanguage), 0u);
  EXPECT_EQ(settings::read(platform::Registry(file()), settings::kListenAddress), "127.0.0.1");
  EXPECT_FALSE(fs::exists(file()));
}

// Written through its entry, a value reads back through it, in a key that
// exists.
TEST_F(SettingsReadTest, WrittenValuesReadBack) {
  platform::Registry registry(file());
  EXPECT_FALSE(settings::write(registry, settings::kRecentFiles[0], "/p/a.smp"));
  ASSERT_TRUE(registry.createKey(settings::kRecentFilesKey));
  ASSERT_TRUE(registry.createKey(settings::kLayoutKey));
  EXPECT_TRUE(settings::write(registry, settings::kRecentFiles[0], "/p/a.smp"));
  EXPECT_TRUE(settings::write(registry, settings::kLayoutState, {1, 2, 3}));
  EXPECT_EQ(settings::read(registry, settings::kRecentFiles[0]), "/p/a.smp");
  EXPECT_EQ(settings::read(registry, settings::kRecentFiles[1]), "");
  EXPECT_EQ(settings::read(registry, settings::kLayoutState), (settings::Bytes{1, 2, 3}));
  EXPECT_EQ(settings::read(registry, settings::kLayoutGeometry), settings::Bytes{});
}

}  // namespace
