/*
 * Checks that createModuleDef turns a library path into a working query object, that the library
 * at that path is no longer loaded once the object exists, and that two objects made from one path
 * stay independent. Each library or path in the failure table, null included, must give null and
 * leave nothing loaded under that path.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "module_def_test_support.h"
#include "platform/dynamic_library.h"

namespace {

using definitions_test::createModuleDef;

TEST(SondrikCreater, MakesAQueryObjectAndLeavesTheLayoutLibraryUnloaded) {
  auto module_def = createModuleDef(RV_SKELDA_PATH);
  ASSERT_NE(module_def, nullptr);
  EXPECT_FALSE(platform::DynamicLibrary::isLoaded(RV_SKELDA_PATH));

  CStringList series;
  EXPECT_TRUE(module_def->GetSeriesNames(&series));
  EXPECT_FALSE(series.empty());
}

TEST(SondrikCreater, TwoQueryObjectsAreIndependent) {
  auto first = createModuleDef(RV_SKELDA_PATH);
  auto second = createModuleDef(RV_SKELDA_PATH);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first object is destroyed before the second is queried, so the second must not rely on
  // anything released with the first.
  first.reset();

  int module_id = 0;
  EXPECT_TRUE(second->GetModuleID("RV30", &module_id));
  EXPECT_EQ(module_id, 110);
}

// One failure case: what names the test instance and must stay a unique identifier, and path goes
// straight to createModuleDef and may be null.
struct FailingLibrary {
  const char* what;
  const char* path;
};

std::ostream& operator<<(std::ostream& out, const FailingLibrary& library) {
  return out << library.what;
}

class SondrikCreaterFailure : public testing::TestWithParam<FailingLibrary> {};

TEST_P(SondrikCreaterFailure, GivesNullAndLeavesNothingLoaded) {
  const FailingLibrary& library = GetParam();
  EXPECT_EQ(createModuleDef(library.path), nullptr);
  // An empty path names the program itself to the loader, which is always loaded.
  if (library.path != nullptr && library.path[0] != '\0') {
    EXPECT_FALSE(platform::DynamicLibrary::isLoaded(library.path));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, SondrikCreaterFailure,
    testing::Values(FailingLibrary{"NoExport", RV_NO_EXPORT_PATH},
                    FailingLibrary{"NullText", RV_NULL_LAYOUT_PATH},
                    FailingLibrary{"TextThatDoesNotParse", RV_UNPARSABLE_LAYOUT_PATH},
                    FailingLibrary{"NoSuchFile", "/nonexistent/libSkelda.so"},
                    FailingLibrary{"NotALibrary", "/dev/null"},
                    FailingLibrary{"RelativePath", "libSkelda.so"}, FailingLibrary{"EmptyPath", ""},
                    FailingLibrary{"NullPath", nullptr}),
    [](const testing::TestParamInfo<FailingLibrary>& info) { return info.param.what; });

}  // namespace
