/*
 * Loads two layout libraries that hold one document with a Chinese series, module and picture
 * names, one stored in gb2312 and one in UTF-8. The test checks that the query object gives the
 * same answers, in UTF-8, for both. answers() gathers every query about the document's single
 * series into one struct, so both libraries meet the same expectations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "module_def_test_support.h"

namespace {

using definitions_test::createModuleDef;
using definitions_test::ModuleDefPtr;
using testing::ElementsAre;

// The expected texts are UTF-8 bytes whatever encoding the library stores, since the answers are
// always given in UTF-8.
constexpr char kSeries[] = "RV30\xE7\xB3\xBB\xE5\x88\x97";          // "RV30系列"
constexpr char kLeft[] = "\xE5\xB7\xA6\xE4\xBE\xA7";                // "左侧"
constexpr char kModule[] = "\xE4\xB8\xBB\xE6\xA8\xA1\xE5\x9D\x97";  // "主模块"

// What the query object answers about the one series of the document.
struct Answers {
  CStringList series;
  std::string pictures[5];
  CStringList mains;
  CStringList normal;
  CStringList special;
  int in = 0;
  int out = 0;
  int module_id = 0;
  bool valid_x = false;
};

Answers answers(IModuleDefSondrik& module_def) {
  Answers a;
  EXPECT_TRUE(module_def.GetSeriesNames(&a.series));
  // When a list comes back empty, the empty fallbacks keep the later queries running, where they
  // fail their EXPECTs, instead of calling front() on an empty list.
  const std::string series = a.series.empty() ? "" : a.series.front();
  EXPECT_TRUE(module_def.GetModulePictures(series, &a.pictures[0], &a.pictures[1], &a.pictures[2],
                                           &a.pictures[3]));
  EXPECT_TRUE(module_def.GetExtensionPicture(series, &a.pictures[4]));
  EXPECT_TRUE(module_def.GetMainModuleNames(series, &a.mains));
  EXPECT_TRUE(module_def.GetExtendModuleNames(series, &a.normal, &a.special));
  // The main module name comes from the list itself, so this lookup also checks that the decoded
  // name finds its node again.
  EXPECT_TRUE(module_def.GetModuleIOPoints(series, a.mains.empty() ? "" : a.mains.front(), true,
                                           &a.in, &a.out));
  EXPECT_TRUE(module_def.GetModuleID(series, &a.module_id));
  a.valid_x = module_def.IsSoftElementAddrValid(series, "X", 177);
  return a;
}

// The layout document is stored in gb2312, as it declares; read from that
// form or from UTF-8 it gives the same answers, all in UTF-8.
TEST(LayoutEncoding, ADocumentReadsTheSameFromGb2312AndUtf8) {
  const ModuleDefPtr gb2312 = createModuleDef(RV_GB2312_LAYOUT_PATH);
  const ModuleDefPtr utf8 = createModuleDef(RV_UTF8_LAYOUT_PATH);
  ASSERT_NE(gb2312, nullptr);
  ASSERT_NE(utf8, nullptr);
  for (IModuleDefSondrik* module_def : {gb2312.get(), utf8.get()}) {
    const Answers a = answers(*module_def);
    EXPECT_THAT(a.series, ElementsAre(kSeries));
    EXPECT_EQ(a.pictures[0], kLeft);
    EXPECT_EQ(a.pictures[4], std::string(kLeft) + "E");
    EXPECT_THAT(a.mains, ElementsAre(std::string("1410") + kModule));
    EXPECT_THAT(a.special, ElementsAre(std::string("0808") + kModule));
    EXPECT_TRUE(a.normal.empty());
    EXPECT_EQ(a.in, 14);
    EXPECT_EQ(a.out, 10);
    EXPECT_EQ(a.module_id, 110);
    EXPECT_TRUE(a.valid_x);
  }
}

}  // namespace
