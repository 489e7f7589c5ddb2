#pragma once

// What the desktop program's window tests share: a private folder for the
// program's files, waiting on the Qt loop, and a save dialog answered with
// one path.
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "core/project_lifecycle.h"

namespace frame_test {

// A folder of one test's own, removed at its end: the program's registry
// file and its single-instance lock live there, and the language is one the
// program starts in.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("RV_REGISTRY", file("registry.ini").c_str(), 1);
    ::setenv("RV_INSTANCE_DIR", path_.c_str(), 1);
    ::setenv("LANG", "zh_CN.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Serves the Qt loop until `done` is true; false after `timeout_ms`.
inline bool waitUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Answers the save dialog with one path.
class PathPrompt : public ProjectPathPrompt {
 public:
  explicit PathPrompt(std::string path) : path_(std::move(path)) {}
  bool promptProjectPath(bool, std::string& path) override {
    path = path_;
    return true;
  }

 private:
  std::string path_;
};

}  // namespace frame_test
