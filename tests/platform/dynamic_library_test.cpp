/*
 * Checks programDirectory() against the kernel's view of the running executable. Also tests
 * DynamicLibrary's open, symbol lookup, close, error text and move operations on a test plugin
 * built beside the test program. isLoaded() shows whether the process still holds the plugin after
 * each step.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The plugin is built next to the test program, as the deliverables sit in
// one folder; RV_TEST_PLUGIN is its file name.
std::string pluginPath() { return programDirectory() + "/" RV_TEST_PLUGIN; }

using AnswerFunction = int (*)();

TEST(ProgramDirectoryTest, IsTheAbsoluteFolderOfTheRunningProgram) {
  const std::string folder = programDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_NE(folder.back(), '/');
  // canonical() resolves /proc/self/exe to the running executable's real path, so
  // programDirectory() must give the resolved folder and not a link.
  EXPECT_EQ(fs::path(folder), fs::canonical("/proc/self/exe").parent_path());
}

TEST(DynamicLibraryTest, LoadsFindsSymbolsAndUnloads) {
  DynamicLibrary library;
  EXPECT_FALSE(library.isOpen());
  ASSERT_TRUE(library.open(pluginPath())) << library.error();
  EXPECT_TRUE(library.error().empty());
  EXPECT_TRUE(DynamicLibrary::isLoaded(pluginPath()));

  const auto answer = reinterpret_cast<AnswerFunction>(library.symbol("rv_test_plugin_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library.symbol("no_such_symbol"), nullptr);

  library.close();
  EXPECT_FALSE(library.isOpen());
  EXPECT_EQ(library.symbol("rv_test_plugin_answer"), nullptr);
  // Only this one handle held the plugin, so closing it must leave the plugin unloaded.
  EXPECT_FALSE(DynamicLibrary::isLoaded(pluginPath()));
}

TEST(DynamicLibraryTest, AMissingLibraryGivesAnError) {
  DynamicLibrary library;
  EXPECT_FALSE(library.open(programDirectory() + "/libno_such_library.so"));
  EXPECT_FALSE(library.isOpen());
  EXPECT_NE(library.error().find("libno_such_library.so"), std::string::npos) << library.error();
  EXPECT_FALSE(DynamicLibrary::isLoaded(programDirectory() + "/libno_such_library.so"));
}

TEST(DynamicLibraryTest, MovingHandsTheLibraryOver) {
  DynamicLibrary first;
  ASSERT_TRUE(first.open(pluginPath()));
  DynamicLibrary second(std::move(first));
  EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_TRUE(second.isOpen());

  DynamicLibrary third;
  third = std::move(second);
  EXPECT_TRUE(third.isOpen());
  EXPECT_NE(third.symbol("rv_test_plugin_answer"), nullptr);
  // Two moves handed the single handle over without closing it, so the plugin stays loaded.
  EXPECT_TRUE(DynamicLibrary::isLoaded(pluginPath()));
}

}  // namespace
}  // namespace platform
