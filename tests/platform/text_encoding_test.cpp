#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::convertText;
using platform::declaredXmlEncoding;
using platform::xmlDocumentAsUtf8;
using platform::xmlDocumentIn;

// "系列" (series) in UTF-8 and in gb2312.
constexpr char kSeriesUtf8[] = "\xE7\xB3\xBB\xE5\x88\x97";
constexpr char kSeriesGb2312[] = "\xCF\xB5\xC1\xD0";

std::string document(const std::string& encoding, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<Modules>" + body + "</Modules>";
}

TEST(TextEncodingTest, ConvertsBetweenTheDocumentsEncodings) {
  EXPECT_EQ(convertText(kSeriesUtf8, "UTF-8", "gb2312"), kSeriesGb2312);
  EXPECT_EQ(convertText(kSeriesGb2312, "gb2312", "UTF-8"), kSeriesUtf8);
  EXPECT_EQ(convertText("Modul \xC4", "iso-8859-1", "UTF-8"), "Modul \xC3\x84");
  // A character gb2312 lacks, a byte sequence that is no gb2312 and an
  // encoding nobody knows give nothing.
  EXPECT_EQ(convertText("\xC3\x84", "UTF-8", "gb2312"), std::nullopt);
  EXPECT_EQ(convertText("\xCF", "gb2312", "UTF-8"), std::nullopt);
  EXPECT_EQ(convertText("abc", "no-such-encoding", "UTF-8"), std::nullopt);
  // Longer than one round of the converter's buffer.
  const std::string long_text(100000, 'x');
  EXPECT_EQ(convertText(long_text, "iso-8859-1", "UTF-8"), long_text);
}

TEST(TextEncodingTest, ReadsTheDeclaredEncoding) {
  EXPECT_EQ(declaredXmlEncoding(document("gb2312", "")), "gb2312");
  EXPECT_EQ(declaredXmlEncoding("<?xml version='1.0' encoding = 'iso-8859-1' ?><a/>"),
            "iso-8859-1");
  // XML's default, also for an encoding named only further on.
  EXPECT_EQ(declaredXmlEncoding("<?xml version=\"1.0\"?><a encoding=\"gb2312\"/>"), "UTF-8");
  EXPECT_EQ(declaredXmlEncoding("<a/>"), "UTF-8");
  EXPECT_EQ(declaredXmlEncoding(""), "UTF-8");
  EXPECT_EQ(declaredXmlEncoding("<?xml encoding=\"gb2312\""), "UTF-8");
}

TEST(TextEncodingTest, ADocumentReadsTheSameInEveryEncoding) {
  const std::string body = std::string("<RV30") + kSeriesUtf8 + "/>";
  const std::string utf8 = document("UTF-8", body);
  for (const char* encoding : {"gb2312", "GB2312", "UTF-8", "utf8"}) {
    const std::optional<std::string> stored = xmlDocumentIn(utf8, encoding);
    ASSERT_TRUE(stored) << encoding;
    EXPECT_EQ(declaredXmlEncoding(*stored), encoding);
    const std::optional<std::string> read = xmlDocumentAsUtf8(*stored);
    ASSERT_TRUE(read) << encoding;
    EXPECT_EQ(*read, utf8) << encoding;
  }
  EXPECT_EQ(xmlDocumentIn(utf8, "gb2312")->find(kSeriesGb2312) != std::string::npos, true);

  const std::string latin = document("UTF-8", "<Modul\xC3\x84/>");
  const std::optional<std::string> stored = xmlDocumentIn(latin, "iso-8859-1");
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("<Modul\xC4/>"), std::string::npos);
  EXPECT_EQ(xmlDocumentAsUtf8(*stored), latin);
  // Chinese has no form in iso-8859-1.
  EXPECT_EQ(xmlDocumentIn(utf8, "iso-8859-1"), std::nullopt);
}

TEST(TextEncodingTest, ADocumentThatIsNotWhatItDeclaresIsRefused) {
  EXPECT_EQ(xmlDocumentAsUtf8(document("gb2312", "\xCF")), std::nullopt);
  EXPECT_EQ(xmlDocumentAsUtf8(document("no-such-encoding", "")), std::nullopt);
  // Without a declaration the text is taken as UTF-8, as it stands.
  EXPECT_EQ(xmlDocumentAsUtf8("<a/>"), "<a/>");
}

}  // namespace
