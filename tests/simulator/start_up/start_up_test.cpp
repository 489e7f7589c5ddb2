// Start-up without a window: the command-line forms, the language check, the
// recent-file list and the hand-over to a running simulator.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system_language.h"
#include "project/recent_files.h"
#include "qt_free_test_support.h"
#include "scoped_env.h"
#include "settings/settings.h"
#include "start_up/command_line.h"
#include "start_up/instance_handover.h"
#include "start_up/language_check.h"

namespace {

using qt_free_test::ScratchFolder;
using test_support::ScopedEnv;
using testing::ElementsAre;
using testing::IsEmpty;
using Kind = CommandLine::Kind;

// The cases show the text handed over being upper-cased, with leading question marks and spaces
// dropped and separate arguments joined by one space. It splits at the first space only, so "?RV30
// 2416QXA X" gives the module "2416QXA X", while a text with no space or with nothing after the
// space gives no names.
TEST(CommandLineTest, QuestionMarkFormStartsANewSimulation) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;                         // handed to a running simulator
    std::optional<NewSimulationNames> names;  // as split
  };
  const Case cases[] = {
      {{"?rv30", "2416qxa"}, "RV30 2416QXA", NewSimulationNames{"RV30", "2416QXA"}},
      {{"??  rv30 2416qxa"}, "RV30 2416QXA", NewSimulationNames{"RV30", "2416QXA"}},
      {{"??", "rv30", "2416qxa"}, "RV30 2416QXA", NewSimulationNames{"RV30", "2416QXA"}},
      {{"RV30?2416QXA"}, "RV30?2416QXA", std::nullopt},
      {{"?RV30 2416QXA X"}, "RV30 2416QXA X", NewSimulationNames{"RV30", "2416QXA X"}},
      {{"?"}, "", std::nullopt},
      {{"?RV30"}, "RV30", std::nullopt},
      {{"?RV30 "}, "RV30 ", std::nullopt},
      {{"/home/a?b.smp"}, "/HOME/A?B.SMP", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every case here, even "/home/a?b.smp", parses as a new simulation, so a '?' anywhere in the
    // arguments wins over the path form.
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.kind, Kind::kNewSimulation);
    EXPECT_EQ(line.new_simulation, c.text);
    const auto names = splitNewSimulation(line.new_simulation);
    ASSERT_EQ(names.has_value(), c.names.has_value());
    if (names) {
      EXPECT_EQ(names->series, c.names->series);
      EXPECT_EQ(names->module, c.names->module);
    }
  }
}

// A relative path is made absolute against the current folder, "-p" (print) drops the whole line,
// and after other flags only the first path is kept.
TEST(CommandLineTest, PathsOpenAndFlagsDoNot) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    std::string path;
  };
  const Case cases[] = {
      {{}, Kind::kNothing, ""},
      {{"/Work/Plant.smp"}, Kind::kOpenFile, "/Work/Plant.smp"},  // '/' starts a path; case kept
      {{"Plant.smp"}, Kind::kOpenFile, here + "/Plant.smp"},      // made absolute
      {{"-p", "/Work/Plant.smp"}, Kind::kNothing, ""},            // print: ignored
      {{"--dde"}, Kind::kNothing, ""},
      {{"-x", "/a b/c.smp", "/second.smp"}, Kind::kOpenFile, "/a b/c.smp"},
      {{"-", "--"}, Kind::kNothing, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.kind, c.kind) << c.path;
    EXPECT_EQ(line.path, c.path);
  }
}

// Each test gets its own scratch folder, so the registry file starts empty.
class RegistryTest : public testing::Test {
 protected:
  ScratchFolder folder_;
  platform::Registry registry_{folder_.file("registry.ini")};
};

// A stored language value of 0, or none, defers to the system language; any other value decides
// alone. 0x10804 is allowed because its low word is 0x0804 (2052). 0x10000 is refused even on a
// 2052 system because its low word is 0.
TEST_F(RegistryTest, LanguageValueDecidesBeforeTheSystemLanguage) {
  struct Case {
    std::optional<std::uint32_t> value;
    std::uint16_t system;
    bool allowed;
  };
  const Case cases[] = {
      {std::nullopt, 2052, true}, {std::nullopt, 1033, false}, {0, 2052, true},
      {0, 1033, false},           {1033, 2052, false},         {2052, 1033, true},
      {0x10804, 1033, true},      {0x10000, 2052, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or(0xDEAD));
    // Cleared before each case so that a value set for an earlier case does not carry over into
    // one that expects none.
    registry_.deleteValue(settings::kSimulatorLanguage.key, settings::kSimulatorLanguage.name);
    if (c.value) {
      // The settings key is made first so that the value has somewhere to be written.
      ASSERT_TRUE(registry_.createKey(settings::kSimulatorSettingsKey));
      ASSERT_TRUE(registry_.setDword(settings::kSimulatorLanguage.key,
                                     settings::kSimulatorLanguage.name, *c.value));
    }
    EXPECT_EQ(language::startAllowed(registry_, c.system), c.allowed);
  }
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set decides, even when it is "C". Anything
// other than zh_CN, including zh_TW or nothing at all, gives 1033.
TEST(LanguageTest, SystemLanguageComesFromTheFirstLocaleVariableSet) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", 2052}, {nullptr, nullptr, "en_US.UTF-8", 1033},
      {"C", nullptr, "zh_CN.UTF-8", 1033},     {nullptr, "zh_CN", "C", 2052},
      {nullptr, nullptr, nullptr, 1033},       {"zh_TW", nullptr, nullptr, 1033},
  };
  for (const Case& c : cases) {
    const ScopedEnv all("LC_ALL", c.lc_all);
    const ScopedEnv messages("LC_MESSAGES", c.lc_messages);
    const ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(platform::systemDefaultLanguage(), c.expected);
  }
}

// Paths are compared exactly, so "/A.smp" and "/a.smp" are two entries. Adding "/b.smp" again
// moves it to the front, and the fifth distinct path pushes out the oldest, "/a.smp".
TEST_F(RegistryTest, RecentFilesKeepFourExactPathsLatestFirst) {
  RecentFiles recent;
  for (const char* path : {"/a.smp", "/b.smp", "/A.smp", "/c.smp", "/d.smp", "/b.smp"}) {
    recent.add(path);
  }
  EXPECT_THAT(recent.paths(), ElementsAre("/b.smp", "/d.smp", "/c.smp", "/A.smp"));
  ASSERT_TRUE(recent.save(registry_));
  RecentFiles again;
  again.load(registry_);
  EXPECT_EQ(again.paths(), recent.paths());
  // Index 1 is "/d.smp". Index 7 is past the end, and the list after the reload shows that it
  // removes nothing.
  again.remove(1);
  again.remove(7);
  ASSERT_TRUE(again.save(registry_));
  recent.load(registry_);
  EXPECT_THAT(recent.paths(), ElementsAre("/b.smp", "/c.smp", "/A.smp"));
}

// A request's header is two little-endian 32-bit words, its code and then its byte count. "RV30
// 2416QXA" has 12 characters, and the count of 13 includes its ending zero.
TEST(HandoverTest, RequestsArriveWholeFromAnyChunking) {
  std::vector<std::uint8_t> stream = instance::encodeRequest({1, "RV30 2416QXA"});
  const std::vector<std::uint8_t> second = instance::encodeRequest({0, "/home/u/Plant.smp"});
  stream.insert(stream.end(), second.begin(), second.end());
  EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 8),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 13, 0, 0, 0}));
  // Chunks from one byte up to larger than the stream check that the decoder buffers partial input
  // and yields only whole requests, and the inner loop drains every request one append completes.
  for (std::size_t chunk : {1u, 3u, 8u, 1000u}) {
    instance::RequestDecoder decoder;
    std::vector<instance::Request> got;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      decoder.append(stream.data() + at, std::min(chunk, stream.size() - at));
      while (auto request = decoder.next()) got.push_back(*request);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 1u);
    EXPECT_EQ(got[0].text, "RV30 2416QXA");
    EXPECT_EQ(got[1].code, 0u);
    EXPECT_EQ(got[1].text, "/home/u/Plant.smp");
  }
}

// A count of 3 with no zero yields "A B", leaving 'C' and 'D' unread. A zero before the count ends
// the text early.
TEST(HandoverTest, TextEndsAtItsFirstZeroOrItsCount) {
  instance::RequestDecoder decoder;
  const std::vector<std::uint8_t> no_zero = {1, 0, 0, 0, 3, 0, 0, 0, 'A', ' ', 'B', 'C', 'D'};
  decoder.append(no_zero.data(), no_zero.size());
  auto request = decoder.next();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->text, "A B");
  const std::vector<std::uint8_t> early_zero = {0, 0, 0, 0, 4, 0, 0, 0, 'x', 0, 'y', 0};
  instance::RequestDecoder fresh;
  fresh.append(early_zero.data(), early_zero.size());
  request = fresh.next();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->text, "x");

  instance::RequestDecoder huge;
  // A count of 0x7FFFFFFF makes the decoder fail at once instead of waiting for more bytes, and a
  // two-byte answer decodes to nothing.
  const std::vector<std::uint8_t> too_long = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  huge.append(too_long.data(), too_long.size());
  EXPECT_FALSE(huge.next());
  EXPECT_TRUE(huge.failed());
  EXPECT_EQ(instance::decodeAnswer(instance::encodeAnswer(1)), 1u);
  EXPECT_FALSE(instance::decodeAnswer({1, 0}));
}

// RV_INSTANCE_DIR picks the folder. While the first lock is held a second one is refused, even
// within this process, and leaving the scope frees it for the next.
TEST(HandoverTest, OneLockPerFolderAndOnlyPrivateFolders) {
  ScratchFolder folder;
  ::setenv("RV_INSTANCE_DIR", folder.path().c_str(), 1);
  EXPECT_EQ(instance::folder(), folder.path());
  {
    instance::Lock first;
    instance::Lock second;
    EXPECT_TRUE(first.tryAcquire(folder.path()));
    EXPECT_FALSE(second.tryAcquire(folder.path()));
  }
  instance::Lock again;
  EXPECT_TRUE(again.tryAcquire(folder.path()));

  // Group and other access make the folder "not private", so it is refused. A missing folder is
  // refused as well, and the variable is unset afterwards so that later tests do not see it.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(instance::folder(&error));
  EXPECT_THAT(error, testing::HasSubstr("not private"));
  ::setenv("RV_INSTANCE_DIR", folder.file("missing").c_str(), 1);
  EXPECT_FALSE(instance::folder());
  ::unsetenv("RV_INSTANCE_DIR");
}

}  // namespace
