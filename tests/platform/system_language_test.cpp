/*
 * Checks which locale variable sets the default language. LC_ALL is consulted first, then
 * LC_MESSAGES, then LANG, and the first one that is set and non-empty decides. zh_CN maps to
 * Chinese, while zh_TW, C or no variable at all give English.
 */
#include "platform/system_language.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace {

using test_support::ScopedEnv;

TEST(SystemLanguageTest, FirstSetLocaleVariableDecides) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    unsigned expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, platform::kLanguageEnglish},
      {nullptr, nullptr, "zh_CN.UTF-8", platform::kLanguageChinese},
      {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", platform::kLanguageEnglish},
      {"zh_CN.GB2312", "en_US.UTF-8", nullptr, platform::kLanguageChinese},
      {"", "zh_CN", nullptr, platform::kLanguageChinese},  // empty counts as not set
      {nullptr, nullptr, "zh_TW.UTF-8", platform::kLanguageEnglish},
      {nullptr, nullptr, "C", platform::kLanguageEnglish},
  };
  for (const Case& c : cases) {
    // These ScopedEnv objects live only for one loop pass, so each case sees just its own three
    // values.
    const ScopedEnv all("LC_ALL", c.lc_all);
    const ScopedEnv messages("LC_MESSAGES", c.lc_messages);
    const ScopedEnv lang("LANG", c.lang);
    // An unset variable prints as "-", so a failing case can be told apart from one set to an
    // empty string.
    EXPECT_EQ(platform::systemDefaultLanguage(), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
