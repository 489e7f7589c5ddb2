/*
 * Opens the layout library and checks its ReadModuleDefine export. The returned text must equal
 * the layout source file, declare gb2312 and end in two zero bytes. Each call must return a new
 * buffer, and the library must unload when closed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dynamic_library.h"

namespace {

using ReadModuleDefineFunction = const char* (*)();

std::string fileContents(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(LayoutLibrary, GivesTheLayoutDocumentEndedByTwoZeroBytes) {
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.open(RV_SKELDA_PATH)) << library.error();
  const auto read = reinterpret_cast<ReadModuleDefineFunction>(library.symbol("ReadModuleDefine"));
  ASSERT_NE(read, nullptr);

  const char* text = read();
  ASSERT_NE(text, nullptr);
  const std::string expected = fileContents(RV_LAYOUT_SOURCE_PATH);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::string(text), expected);
  // text[expected.size()] is the first terminator, which std::string(text) already stopped at; the
  // byte after it must be the second zero.
  EXPECT_EQ(text[expected.size() + 1], '\0');
  EXPECT_TRUE(std::string(text).starts_with("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
}

TEST(LayoutLibrary, EveryCallGivesItsOwnCopyThatLastsUntilUnloaded) {
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.open(RV_SKELDA_PATH)) << library.error();
  const auto read = reinterpret_cast<ReadModuleDefineFunction>(library.symbol("ReadModuleDefine"));
  ASSERT_NE(read, nullptr);

  const char* first = read();
  const char* second = read();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Different pointers with equal text show that each call hands out its own buffer rather than a
  // shared one.
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, second);

  library.close();
  EXPECT_FALSE(platform::DynamicLibrary::isLoaded(RV_SKELDA_PATH));
}

}  // namespace
