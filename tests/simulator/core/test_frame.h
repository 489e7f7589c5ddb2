#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/project_lifecycle.h"
#include "core/run_control.h"
#include "platform/poll_event_loop.h"
#include "tarvex/engine_messages.h"

namespace core_test {

// The main frame as the lifecycle sees it, over a PollEventLoop: it keeps
// the exchange records and the run control, records what it is asked to do
// in order, and counts the engine's cycles.
class TestFrame : public ProjectFrame {
 public:
  platform::EventLoop& loop() override { return loop_; }

  platform::LRESULT onEngineMessage(unsigned msg, platform::WPARAM wparam,
                                    platform::LPARAM lparam) override {
    switch (msg) {
      case WM_SIM_INPUT:
        if (on_input) {
          auto task = std::move(on_input);
          on_input = nullptr;
          task();
        }
        if (has_io_) control.applyTo(input_);
        break;
      case WM_SIM_OUTPUT:
        ++cycles;
        if (has_io_) control.takeOutput(output_);
        break;
      case WM_SIM_IOSIZE:
        *reinterpret_cast<std::uint32_t*>(wparam) = 0;
        *reinterpret_cast<std::uint32_t*>(lparam) = 0;
        break;
      case WM_SIM_RUN:
        posted.push_back("RUN");
        control.run();
        break;
      case WM_SIM_STOP:
        posted.push_back("STOP");
        control.stop();
        break;
      case WM_SIM_DIRTY:
        posted.push_back("DIRTY");
        break;
      default:
        break;
    }
    return 0;
  }

  void buildModules(SimProject& project, const std::vector<std::uint32_t>& codes) override {
    calls.push_back("buildModules " + project.series() + " " + project.model());
    codes_ = codes;
  }
  void destroyModules() override {
    calls.push_back("destroyModules");
    codes_.clear();
  }
  void createIoData(std::size_t inputs, std::size_t outputs) override {
    calls.push_back("createIoData " + std::to_string(inputs) + " " + std::to_string(outputs));
    input_ = stInputData{};
    input_.x.assign(inputs, 0);
    output_ = stOutputData{};
    output_.y.assign(outputs, 0);
    output_.copy_y = true;
    has_io_ = true;
  }
  void destroyIoData() override {
    calls.push_back("destroyIoData");
    has_io_ = false;
  }
  stInputData& inputData() override { return input_; }
  stOutputData& outputData() override { return output_; }
  std::vector<std::uint32_t> monitoredCodes() const override { return codes_; }

  bool openView(int kind) override {
    calls.push_back("openView " + std::to_string(kind));
    return view_opens;
  }
  void closeAllViews() override { calls.push_back("closeAllViews"); }
  void projectChanged() override {
    if (!has_io_) control.reset();
  }
  void resumeRunState(std::uint8_t run_state) override { control.resume(run_state); }

  // Serves the loop until `count` more cycles have ended.
  bool runCycles(std::uint64_t count) {
    const std::uint64_t target = cycles + count;
    return loop_.processUntil([&] { return cycles >= target; }, std::chrono::seconds(10));
  }

  std::vector<std::string> calls;
  std::vector<std::string> posted;
  std::vector<std::uint32_t>& codes() { return codes_; }
  RunControl control;
  std::uint64_t cycles = 0;
  bool view_opens = true;
  // Runs once at the start of the next cycle, between two scans.
  std::function<void()> on_input;

 private:
  platform::PollEventLoop loop_;
  stInputData input_;
  stOutputData output_;
  std::vector<std::uint32_t> codes_;
  bool has_io_ = false;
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

}  // namespace core_test
