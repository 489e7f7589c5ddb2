#include "project_path.h"

#include <stdlib.h>

#include <climits>
#include <filesystem>

std::string normalProjectPath(const std::string& path) {
  if (path.empty()) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::string normal = absolute.lexically_normal().string();
  // A path to a file never ends in a slash; "//" at the start is one root.
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  while (normal.size() > 1 && normal[0] == '/' && normal[1] == '/') normal.erase(0, 1);
  return normal;
}
