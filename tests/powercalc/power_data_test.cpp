#include "sondrik/power_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "power_documents.h"

namespace {

struct Release {
  void operator()(IDuvessaSondrik* query) const { query->Release(); }
};
using Query = std::unique_ptr<IDuvessaSondrik, Release>;

Query make(const char* text) { return Query(ISondrikCreater().CreateDuvessaSondrik(text)); }

constexpr char kSmallDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- two series -->
<Modules>
  <RV30-Series>
    <MainModule>
      <PRE_1410QXA><GND_5V>500</GND_5V><GND_24V>300</GND_24V><COM_24V>400</COM_24V><Power>8000</Power></PRE_1410QXA>
      <PRE_NOPOWER><GND_5V>500</GND_5V><GND_24V>300</GND_24V><COM_24V>400</COM_24V></PRE_NOPOWER>
    </MainModule>
    <ExtendModule>
      <PRE_0808QXA><GND_5V> 60 </GND_5V><GND_24V>40</GND_24V><COM_24V>50</COM_24V></PRE_0808QXA>
      <PRE_PS24><GND_5V>-800</GND_5V><GND_24V>-600</GND_24V><COM_24V>-500</COM_24V></PRE_PS24>
      <PRE_BAD><GND_5V>6x</GND_5V><GND_24V>40</GND_24V><COM_24V>50</COM_24V></PRE_BAD>
    </ExtendModule>
  </RV30-Series>
  <RV50系列>
    <MainModule/>
    <ExtendModule/>
  </RV50系列>
</Modules>)";

TEST(PowerDataTest, NamesComeWithoutSuffixAndPrefix) {
  Query query = make(kSmallDocument);
  ASSERT_TRUE(query);
  std::vector<std::string> names;
  ASSERT_TRUE(query->GetSeriesNames(&names));
  EXPECT_EQ(names, (std::vector<std::string>{"RV30", "RV50"}));
  ASSERT_TRUE(query->GetMainModuleNames("RV30", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"1410QXA", "NOPOWER"}));
  std::string list;
  ASSERT_TRUE(query->GetExtendModuleList("RV30", &list));
  EXPECT_EQ(list, "0808QXA|PS24|BAD");
  ASSERT_TRUE(query->GetExtendModuleList("RV50", &list));
  EXPECT_EQ(list, "");
  EXPECT_FALSE(query->GetMainModuleNames("RV30-Series", &names));
  EXPECT_FALSE(query->GetExtendModuleList("RV99", &list));
}

TEST(PowerDataTest, SupplyOfMainAndExtensionModules) {
  Query query = make(kSmallDocument);
  ASSERT_TRUE(query);
  int g5 = 0, g24 = 0, c24 = 0, power = 0;
  ASSERT_TRUE(query->GetModuleSupply(true, "RV30", "1410QXA", &g5, &g24, &c24, &power));
  EXPECT_EQ((std::vector<int>{g5, g24, c24, power}), (std::vector<int>{500, 300, 400, 8000}));
  power = 7;
  ASSERT_TRUE(query->GetModuleSupply(false, "RV30", "PS24", &g5, &g24, &c24, &power));
  EXPECT_EQ((std::vector<int>{g5, g24, c24, power}), (std::vector<int>{-800, -600, -500, 7}));
  ASSERT_TRUE(query->GetModuleSupply(false, "RV30", "0808QXA", &g5, &g24, &c24, nullptr));
  EXPECT_EQ(g5, 60);
}

TEST(PowerDataTest, UnknownSeriesModuleOrValueFailsAndLeavesTheOutputs) {
  Query query = make(kSmallDocument);
  ASSERT_TRUE(query);
  struct Case {
    bool is_main;
    const char* series;
    const char* module;
  };
  const Case cases[] = {
      {true, "RV99", "1410QXA"},      // unknown series
      {true, "RV30", "9999QXA"},      // unknown module
      {false, "RV30", "1410QXA"},     // a main module is not an extension module
      {true, "RV30", "NOPOWER"},      // absent power value
      {false, "RV30", "BAD"},         // not a number
      {true, "RV30", "PRE_1410QXA"},  // names are given without the prefix
      {true, "RV30", "*"},
      {true, "RV30\"]|//*", "1410QXA"},
      {true, "", ""},
  };
  for (const Case& c : cases) {
    int g5 = -1, g24 = -1, c24 = -1, power = -1;
    EXPECT_FALSE(query->GetModuleSupply(c.is_main, c.series, c.module, &g5, &g24, &c24, &power))
        << c.series << " " << c.module;
    EXPECT_EQ((std::vector<int>{g5, g24, c24, power}), (std::vector<int>{-1, -1, -1, -1}));
  }
}

TEST(PowerDataTest, UnusableTextsGiveNoQueryObject) {
  const char* texts[] = {nullptr, "", "not xml", "<Modules><RV30>", "<Other/>",
                         "<?xml version=\"1.0\"?><!-- only a comment -->"};
  for (const char* text : texts) EXPECT_FALSE(make(text)) << (text ? text : "null");
}

TEST(PowerDataTest, CarriedDocumentsAgreeInBothLanguages) {
  for (CalcLanguage language : {CalcLanguage::kEnglish, CalcLanguage::kChinese}) {
    Query query = make(power_document(language));
    ASSERT_TRUE(query);
    std::vector<std::string> names;
    ASSERT_TRUE(query->GetSeriesNames(&names));
    EXPECT_EQ(names, (std::vector<std::string>{"RV30", "RV50T", "RV50", "RV30W"}));
    for (const std::string& series : names) {
      std::vector<std::string> mains;
      ASSERT_TRUE(query->GetMainModuleNames(series, &mains));
      ASSERT_FALSE(mains.empty());
      for (const std::string& main : mains) {
        int g5 = 0, g24 = 0, c24 = 0, power = -1;
        EXPECT_TRUE(query->GetModuleSupply(true, series, main, &g5, &g24, &c24, &power)) << main;
        if (series == "RV50" || series == "RV50T") {
          EXPECT_EQ(power, 0) << main;
        }
      }
    }
  }
}

}  // namespace
