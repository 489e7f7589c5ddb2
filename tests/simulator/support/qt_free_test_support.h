#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "mondrel/module_def_sondrik.h"

namespace qt_free_test {

// Query objects are freed through Release, never deleted.
struct ReleaseQuery {
  void operator()(IModuleDefSondrik* query) const { query->Release(); }
};
using QueryPtr = std::unique_ptr<IModuleDefSondrik, ReleaseQuery>;

// The query object over the shipped layout document.
inline QueryPtr shippedQuery() {
  return QueryPtr(CSondrikCreater().CreateModuleDefSondrik(RV_SKELDA_PATH));
}

// The query object over a small layout document (small_layout.cpp): RV30
// without extension slots, with the main module 2416QXA, the I/O module
// 0808QXA and the special module AD88, whose entry lists 8 and 8 points.
inline QueryPtr smallLayoutQuery() {
  return QueryPtr(CSondrikCreater().CreateModuleDefSondrik(RV_SMALL_LAYOUT_PATH));
}

// A folder of its own for one test, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rv-qt-free-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    ::chmod(path_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

using test_support::inChildProcess;

}  // namespace qt_free_test
