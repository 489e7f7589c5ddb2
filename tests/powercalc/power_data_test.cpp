/*
 * Tests the power-data query object built from an XML text of series, each holding main and
 * extension modules with supply values. make() wraps the created object in a unique_ptr whose
 * deleter calls Release, and an empty pointer means creation failed. answers() turns every reply
 * about one document into strings, so two documents can be compared whole. The tests cover name
 * lookup and supply values on the small inline document, texts that give no object, the carried
 * documents in both languages, and documents stored in other encodings.
 */
#include "sondrik/power_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "power_documents.h"

namespace {

struct Release {
  // The object is given back through its own Release rather than deleted, so each Query frees it
  // that way when it goes out of scope.
  void operator()(IDuvessaSondrik* query) const { query->Release(); }
};
using Query = std::unique_ptr<IDuvessaSondrik, Release>;

// A null result from the creator becomes an empty Query, which the tests test for truth.
Query make(const char* text) { return Query(ISondrikCreater().CreateDuvessaSondrik(text)); }

// Each odd module here serves a case below. NOPOWER has no Power element, 0808QXA's value is
// padded with spaces, PS24 has negative supplies and BAD holds "6x". RV50 is empty and carries a
// non-ASCII suffix.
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
  // Series are looked up by the stripped name, so the full element name is unknown.
  EXPECT_FALSE(query->GetMainModuleNames("RV30-Series", &names));
  EXPECT_FALSE(query->GetExtendModuleList("RV99", &list));
}

TEST(PowerDataTest, SupplyOfMainAndExtensionModules) {
  Query query = make(kSmallDocument);
  ASSERT_TRUE(query);
  int g5 = 0, g24 = 0, c24 = 0, power = 0;
  ASSERT_TRUE(query->GetModuleSupply(true, "RV30", "1410QXA", &g5, &g24, &c24, &power));
  EXPECT_EQ((std::vector<int>{g5, g24, c24, power}), (std::vector<int>{500, 300, 400, 8000}));
  // A sentinel in power shows that an extension module leaves that output as it was.
  power = 7;
  ASSERT_TRUE(query->GetModuleSupply(false, "RV30", "PS24", &g5, &g24, &c24, &power));
  EXPECT_EQ((std::vector<int>{g5, g24, c24, power}), (std::vector<int>{-800, -600, -500, 7}));
  // A null power pointer is accepted for an extension module.
  ASSERT_TRUE(query->GetModuleSupply(false, "RV30", "0808QXA", &g5, &g24, &c24, nullptr));
  // The padded text " 60 " reads as 60.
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
    // Every output starts at -1, so the check below proves that a failed call writes none of them.
    // This holds even for NOPOWER, whose three supplies alone were readable.
    int g5 = -1, g24 = -1, c24 = -1, power = -1;
    EXPECT_FALSE(query->GetModuleSupply(c.is_main, c.series, c.module, &g5, &g24, &c24, &power))
        << c.series << " " << c.module;
    EXPECT_EQ((std::vector<int>{g5, g24, c24, power}), (std::vector<int>{-1, -1, -1, -1}));
  }
}

TEST(PowerDataTest, UnusableTextsGiveNoQueryObject) {
  const char* texts[] = {nullptr, "", "not xml", "<Modules><RV30>", "<Other/>",
                         "<?xml version=\"1.0\"?><!-- only a comment -->"};
  // Each text fails in its own way: null, empty, not XML, unclosed, a wrong root element, and no
  // element at all.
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
        // Main modules of these two series report a power of 0.
        if (series == "RV50" || series == "RV50T") {
          EXPECT_EQ(power, 0) << main;
        }
      }
    }
  }
}

// Everything a query object answers about a document, in one value, so that
// two documents can be compared whole.
std::vector<std::string> answers(const char* text) {
  Query query = make(text);
  if (!query) return {"no query object"};
  std::vector<std::string> out;
  std::vector<std::string> series;
  query->GetSeriesNames(&series);
  for (const std::string& name : series) {
    out.push_back("series " + name);
    std::vector<std::string> mains;
    query->GetMainModuleNames(name, &mains);
    std::string list;
    query->GetExtendModuleList(name, &list);
    std::vector<std::pair<bool, std::string>> modules;
    for (const std::string& main : mains) modules.emplace_back(true, main);
    // For "0808QXA|PS24|BAD", at 0 gives bar 7 and "0808QXA", then at 8 gives bar 12 and "PS24".
    // The last find returns npos, which min clamps to the size. An empty list adds no modules.
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t bar = std::min(list.find('|', at), list.size());
      modules.emplace_back(false, list.substr(at, bar - at));
      at = bar + 1;
    }
    for (const auto& [is_main, module] : modules) {
      int g5 = 0, g24 = 0, c24 = 0, power = 0;
      // A failed lookup still records its zeroed outputs, marked " unknown", so a failure that
      // differs between documents shows up as a difference.
      const bool known = query->GetModuleSupply(is_main, name, module, &g5, &g24, &c24, &power);
      out.push_back((is_main ? "main " : "extension ") + module + (known ? "" : " unknown") + " " +
                    std::to_string(g5) + " " + std::to_string(g24) + " " + std::to_string(c24) +
                    " " + std::to_string(power));
    }
  }
  return out;
}

TEST(PowerDataTest, ADocumentReadsTheSameInEveryEncoding) {
  const std::optional<std::string> small_gb2312 = platform::xmlDocumentIn(kSmallDocument, "gb2312");
  ASSERT_TRUE(small_gb2312);
  // The series with the Chinese suffix loses it in either form.
  EXPECT_EQ(answers(small_gb2312->c_str()), answers(kSmallDocument));
  // Index 6 follows "series RV30" and its five modules (two main, three extension), so it is the
  // second series.
  EXPECT_EQ(answers(small_gb2312->c_str()).at(6), "series RV50");

  // The carried documents are stored as gb2312, as they declare.
  for (CalcLanguage language : {CalcLanguage::kEnglish, CalcLanguage::kChinese}) {
    const char* carried = power_document(language);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(platform::declaredXmlEncoding(carried), "gb2312");
    const std::optional<std::string> utf8 = platform::xmlDocumentAsUtf8(carried);
    ASSERT_TRUE(utf8);
    // Recoding a carried document to UTF-8 must not change a single answer.
    EXPECT_EQ(answers(utf8->c_str()), answers(carried));
  }
  const std::string chinese = power_document(CalcLanguage::kChinese);
  EXPECT_NE(chinese.find("RV30\xCF\xB5\xC1\xD0>"), std::string::npos);  // "RV30系列" in gb2312

  // A name outside ASCII in iso-8859-1 and in UTF-8.
  const std::string latin =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Modules><RV30-Series><MainModule>"
      "<PRE_M\xC3\x84><GND_5V>1</GND_5V><GND_24V>2</GND_24V><COM_24V>3</COM_24V>"
      "<Power>4</Power></PRE_M\xC3\x84></MainModule><ExtendModule/></RV30-Series></Modules>";
  const std::optional<std::string> latin1 = platform::xmlDocumentIn(latin, "iso-8859-1");
  ASSERT_TRUE(latin1);
  EXPECT_EQ(answers(latin1->c_str()), answers(latin.c_str()));
  // Index 1 is the one module after "series RV30", whose name reads back in UTF-8 whichever
  // encoding stored it.
  EXPECT_EQ(answers(latin1->c_str()).at(1), "main M\xC3\x84 1 2 3 4");
}

TEST(PowerDataTest, ADocumentThatIsNotWhatItDeclaresGivesNoQueryObject) {
  // "系列" in UTF-8 bytes is no gb2312 text.
  const std::string text = std::string(kSmallDocument).replace(30, 5, "gb2312");
  ASSERT_EQ(platform::declaredXmlEncoding(text), "gb2312");
  EXPECT_FALSE(make(text.c_str()));
}

}  // namespace
