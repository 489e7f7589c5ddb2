/*
 * Checks lookup in the embedded resource table. Each case passes a type, name, id and language to
 * findResource and expects either no entry or bytes equal to a given string. A lookup by name
 * ignores the id, and a language of kAnyLanguage takes the first matching entry listed. The second
 * test requires every entry to be followed by a nul byte just past its size, so its data can also
 * be read as a C string.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

// Built from data/ by rv_embed_resources (see CMakeLists.txt).
const platform::ResourceTable& testResources();

namespace platform {
namespace {

constexpr char kChineseDoc[] = "<doc lang=\"zh\"/>\n";
constexpr char kEnglishDoc[] = "<doc lang=\"en\"/>\n";

TEST(ResourcesTest, FindsByTypeNameOrIdAndLanguage) {
  struct Case {
    const char* type;
    const char* name;
    int id;
    int language;
    const char* expected;  // null: not found
  };
  const Case cases[] = {
      {"XML_DOC", "", 1004, 2052, kChineseDoc},
      {"XML_DOC", "", 1004, 1033, kEnglishDoc},
      {"XML_DOC", "", 1004, kAnyLanguage, kChineseDoc},  // the first listed
      {"XML_DOC", "", 1004, 1031, nullptr},
      {"XML_DOC", "", 1005, kAnyLanguage, nullptr},
      {"TEXT", "", 1004, kAnyLanguage, nullptr},
      {"TEXT", "greeting", 0, 0, "hello"},
      {"TEXT", "greeting", 77, kAnyLanguage, "hello"},  // a name ignores the id
      {"TEXT", "", 0, 0, nullptr},                      // a named resource has no id to find it by
      {"XML_DOC", "greeting", 0, 0, nullptr},
      {"TEXT", "greet", 0, 0, nullptr},
      {"DATA", "empty", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.type << " '" << c.name << "' " << c.id << " " << c.language);
    const ResourceEntry* entry = findResource(testResources(), c.type, c.name, c.id, c.language);
    if (c.expected == nullptr) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    // The view is bounded by size, so the trailing nul byte is not part of the comparison.
    const std::string_view data(reinterpret_cast<const char*>(entry->data), entry->size);
    EXPECT_EQ(data, c.expected);
  }
}

TEST(ResourcesTest, EveryResourceEndsWithANulByteOutsideItsSize) {
  // The table holds exactly four entries, so adding a resource to the embedded data changes this
  // count.
  ASSERT_EQ(testResources().size(), 4u);
  for (const ResourceEntry& entry : testResources()) {
    EXPECT_EQ(entry.data[entry.size], '\0') << entry.type << " " << entry.name;
    // strlen equal to size also proves that no nul byte occurs inside the data itself.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(entry.data)), entry.size);
  }
}

}  // namespace
}  // namespace platform
