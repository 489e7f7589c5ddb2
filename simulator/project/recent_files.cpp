/*
 * Keeps the latest-first list of project paths in memory and moves it to and from the profile. add
 * and remove change the vector, load rebuilds it from the settings entries, and save writes it
 * back one entry at a time. None of these ever leaves an empty path, a duplicate or more than
 * kSize entries.
 */
#include "recent_files.h"

#include <algorithm>
#include <utility>

#include "platform/registry.h"
#include "settings/settings.h"

void RecentFiles::add(const std::string& path) {
  if (path.empty()) return;
  // Erasing an equal entry first moves a reopened file to the top instead of listing it twice. For
  // example, [a, b, c] plus b gives [b, a, c].
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > kSize) paths_.resize(kSize);
}

void RecentFiles::remove(std::size_t index) {
  if (index < paths_.size()) paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecentFiles::load(const platform::Registry& registry) {
  paths_.clear();
  for (const auto& entry : settings::kRecentFiles) {
    std::string path = settings::read(registry, entry);
    // Empty values and repeats in the profile are skipped, so later entries move up to close the
    // gap.
    if (!path.empty() && std::find(paths_.begin(), paths_.end(), path) == paths_.end()) {
      paths_.push_back(std::move(path));
    }
  }
}

bool RecentFiles::save(platform::Registry& registry) const {
  if (!registry.createKey(settings::kRecentFilesKey)) return false;
  for (std::size_t i = 0; i < kSize; ++i) {
    const auto& entry = settings::kRecentFiles[i];
    const bool ok = i < paths_.size() ? settings::write(registry, entry, paths_[i])
                                      : (registry.deleteValue(entry.key, entry.name), true);
    if (!ok) return false;
  }
  return true;
}
