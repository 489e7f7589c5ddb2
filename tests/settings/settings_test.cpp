#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The other programs of the suite read and write these same keys and values,
// so their spellings are pinned here, typed apart from the list the
// programs use: a slip there (the two language keys differ by a space) is
// caught here instead of leaving a user's settings unread.
TEST(SettingsKeys, KeepTheSpellingsTheSuiteShares) {
  struct Case {
    std::string_view used;
    std::string_view expected;
  };
  const Case cases[] = {
      {settings::kLinkKey, "Software\\wenrik"},
      {settings::kSocketPort, "SocketPort"},
      {settings::kListenAddress, "ListenAddress"},
      {settings::kDefaultListenAddress, "127.0.0.1"},
      {settings::kSimulatorSettingsKey, "Software\\wenrik\\Korvane\\Settings"},
      {settings::kSuiteSettingsKey, "Software\\wenrik\\Kor Vane\\Settings"},
      {settings::kLanguage, "Language"},
      {settings::kIndexLanguage, "IndexLanguage"},
      {settings::kLayoutKey, "Software\\wenrik\\Simulator\\BCGSettings"},
      {settings::kLayoutGeometry, "Geometry"},
      {settings::kLayoutState, "State"},
      {settings::kRecentFilesKey, "Software\\wenrik\\Simulator\\Recent File List"},
      {settings::kRecentFilePrefix, "File"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.used, c.expected);
  EXPECT_EQ(settings::kDefaultSocketPort, 62800u);
}

}  // namespace
