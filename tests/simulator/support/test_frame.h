#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/run_control.h"
#include "platform/poll_event_loop.h"
#include "project/project_lifecycle.h"
#include "tarvex/engine_messages.h"

namespace qt_free_test {

// The main frame as the lifecycle sees it, over a PollEventLoop: it records
// what it is asked to do in order, keeps the output record as the last scan
// left it, and counts the engine's cycles. The exchange itself is the
// lifecycle's host.
class TestFrame : public ProjectFrame {
 public:
  platform::EventLoop& loop() override { return loop_; }

  void scanInput(stInputData& /*in*/) override {
    if (on_input) {
      auto task = std::move(on_input);
      on_input = nullptr;
      task();
    }
  }
  void scanOutput(stOutputData& out) override {
    ++cycles;
    shown_output = out;
  }
  void programChanged() override { posted.push_back("DIRTY"); }

  void buildModules(SimProject& project, const std::vector<std::uint32_t>& codes) override {
    calls.push_back("buildModules " + project.series() + " " + project.model());
    codes_ = codes;
    if (on_build_modules) on_build_modules(project);
  }
  void destroyModules() override {
    calls.push_back("destroyModules");
    codes_.clear();
  }
  std::vector<std::uint32_t> monitoredCodes() const override {
    if (on_monitored_codes) on_monitored_codes();
    return codes_;
  }

  bool openView(int kind) override {
    calls.push_back("openView " + std::to_string(kind));
    return view_opens;
  }
  void closeAllViews() override { calls.push_back("closeAllViews"); }
  void projectChanged() override {}

  // Serves the loop until `count` more cycles have ended.
  bool runCycles(std::uint64_t count) {
    const std::uint64_t target = cycles + count;
    return loop_.processUntil([&] { return cycles >= target; }, std::chrono::seconds(10));
  }

  std::vector<std::string> calls;
  // The output record as the last scan left it, copied while the engine
  // waited for its message: the record itself is the worker's to write.
  stOutputData shown_output;
  std::vector<std::string> posted;
  std::vector<std::uint32_t>& codes() { return codes_; }
  std::uint64_t cycles = 0;
  bool view_opens = true;
  // Runs once at the start of the next cycle, between two scans.
  std::function<void()> on_input;
  // Runs when the lifecycle asks for the time chart's elements: as a save
  // begins.
  std::function<void()> on_monitored_codes;
  // Runs as the modules of an opened project are built, where the desktop's
  // frame makes its module objects.
  std::function<void(SimProject&)> on_build_modules;

 private:
  platform::PollEventLoop loop_;
  std::vector<std::uint32_t> codes_;
};

// Answers the file dialogs from a script: each answer is a path, or empty
// for Cancel.
class ScriptedPrompt : public ProjectPathPrompt {
 public:
  bool promptProjectPath(bool open, std::string& path) override {
    asked.push_back(open ? "open" : "save");
    if (answers.empty()) return false;
    path = answers.front();
    answers.erase(answers.begin());
    return !path.empty();
  }
  std::vector<std::string> answers;
  std::vector<std::string> asked;
};

}  // namespace qt_free_test
