#include "recent_files.h"

#include <algorithm>

#include "platform/registry.h"
#include "settings/settings.h"

namespace {

using settings::kRecentFilesKey;

std::string valueName(std::size_t index) {
  return settings::kRecentFilePrefix + std::to_string(index + 1);
}

}  // namespace

void RecentFiles::add(const std::string& path) {
  if (path.empty()) return;
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > kSize) paths_.resize(kSize);
}

void RecentFiles::remove(std::size_t index) {
  if (index < paths_.size()) paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecentFiles::load(const platform::Registry& registry) {
  paths_.clear();
  for (std::size_t i = 0; i < kSize; ++i) {
    std::string path;
    if (registry.queryString(kRecentFilesKey, valueName(i), &path) && !path.empty() &&
        std::find(paths_.begin(), paths_.end(), path) == paths_.end()) {
      paths_.push_back(path);
    }
  }
}

bool RecentFiles::save(platform::Registry& registry) const {
  if (!registry.createKey(kRecentFilesKey)) return false;
  for (std::size_t i = 0; i < kSize; ++i) {
    const bool ok = i < paths_.size() ? registry.setString(kRecentFilesKey, valueName(i), paths_[i])
                                      : (registry.deleteValue(kRecentFilesKey, valueName(i)), true);
    if (!ok) return false;
  }
  return true;
}
