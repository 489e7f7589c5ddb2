#pragma once

// What the desktop program's window tests share: a private folder for the
// program's files, waiting on the Qt loop, and a save dialog answered with
// one path.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QRadioButton>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main_frame.h"
#include "module_select_dialog.h"
#include "project/project_lifecycle.h"
#include "simulator_app.h"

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

// Answers the module-choice dialog as a user would: `answer` names a
// module, or is empty for "无". Returns the dialog's result.
// A byte of the frame's input record, or -1 while the record does not reach
// it: the record follows a change of the modules at the next scan.
inline int inputByte(CMainFrame& frame, int n) {
  const std::vector<std::uint8_t>& x = frame.inputData().x;
  return n >= 0 && std::size_t(n) < x.size() ? x[std::size_t(n)] : -1;
}

inline int answerModuleChoice(CModuleSelectDlg& choice, const char* answer) {
  choice.show();
  if (*answer == '\0') {
    choice.noneButton()->setChecked(true);
  } else {
    choice.moduleButton()->setChecked(true);
    choice.moduleList()->setEnabled(true);
    choice.moduleList()->setCurrentIndex(
        choice.moduleList()->findText(QString::fromUtf8(answer), Qt::MatchFixedString));
  }
  choice.onOk();
  return choice.QDialog::result();
}

// Starts `app` on a new simulation of `series` and `model`, without the
// link and without showing its window, and waits until it stands in STOP.
inline CMainFrame& startStopped(std::unique_ptr<CSimulatorApp>& app, ProjectPathPrompt& prompt,
                                const char* series, const char* model) {
  app = std::make_unique<CSimulatorApp>();
  app->setLinkEnabled(false);
  app->setPrompt(&prompt);
  app->setShowWindow(false);
  EXPECT_TRUE(app->InitInstance({QString("?") + series, model}));
  CMainFrame& frame = *app->mainFrame();
  EXPECT_TRUE(waitUntil([&] { return frame.pane(1)->text() == "停止"; }));
  return frame;
}

// Answers the save dialog with one path.
class PathPrompt : public ProjectPathPrompt {
 public:
  explicit PathPrompt(std::string path) : path_(std::move(path)) {}
  bool promptProjectPath(bool, std::string& path) override {
    ++asked;
    path = path_;
    return true;
  }

  int asked = 0;  // how often the dialog was answered

 private:
  std::string path_;
};

// Starts `app` on a new RV30 2416QXA simulation without showing its
// window, saves it where `prompt` answers and closes it: a saved project
// that a test changes on disk before opening it again.
inline void saveNewProjectAndClose(CSimulatorApp& app, ProjectPathPrompt& prompt) {
  app.setShowWindow(false);
  app.setPrompt(&prompt);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  ASSERT_TRUE(app.lifecycle()->saveProject());
  ASSERT_TRUE(app.lifecycle()->closeProject(false));
}

}  // namespace frame_test
