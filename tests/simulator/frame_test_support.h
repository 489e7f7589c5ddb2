#pragma once

// What the desktop program's window tests share: waiting on the Qt loop, and
// a save dialog answered with one path.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <string>
#include <utility>

#include "core/project_lifecycle.h"

namespace frame_test {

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
