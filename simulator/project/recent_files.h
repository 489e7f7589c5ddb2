#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"

namespace platform {
class Registry;
}

// The recent-file list of the File menu: four paths, the latest first, kept
// in the user's profile (settings::kRecentFiles). Paths are compared
// exactly: file names are case-sensitive here.
class RecentFiles {
 public:
  static constexpr std::size_t kSize = settings::kRecentFiles.size();

  const std::vector<std::string>& paths() const { return paths_; }

  // Puts `path` first, removing an equal entry and whatever falls off the end.
  void add(const std::string& path);
  // Removes entry `index` (0 is the first); other indexes do nothing.
  void remove(std::size_t index);

  void load(const platform::Registry& registry);
  // False when the profile cannot be written.
  bool save(platform::Registry& registry) const;

 private:
  std::vector<std::string> paths_;
};
