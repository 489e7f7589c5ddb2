/*
 * Stands in for the main frame around one engine: open() and reopen() first close any running
 * engine, size the exchange records for the main module in takeModule(), prepare the flash image
 * and then start the engine in startEngine(). The engine talks back through window_, whose
 * callback sends every message to onMessage() on the loop's thread. Run requests wait in pending_
 * until the next WM_SIM_INPUT stamps them with a new sequence number. runCycles() and
 * atNextInput() serve the loop until onOutput() has counted enough cycles or onInput() has taken
 * the task.
 */
#include "headless_host.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "mondrel/module_def_sondrik.h"
#include "platform/quoted_text.h"

HeadlessHost::HeadlessHost(platform::EventLoop& loop, IModuleDefSondrik& query)
    : loop_(loop),
      query_(query),
      window_(loop, [this](unsigned msg, platform::WPARAM wparam, platform::LPARAM lparam) {
        // Every engine message arrives here, on the loop's thread, through the window made with
        // this host.
        return onMessage(msg, wparam, lparam);
      }) {}

HeadlessHost::~HeadlessHost() { close(); }

bool HeadlessHost::open(const std::string& series, const std::string& module,
                        std::unique_ptr<CExecUCode> engine) {
  // The old engine and link end before the records and image they use are replaced.
  close();
  if (!takeModule(series, module)) {
    return false;
  }
  if (!image_.allocate(query_, series)) {
    error_ = "no flash sizes for series " + series;
    return false;
  }
  startEngine(series, std::move(engine), true);
  return true;
}

bool HeadlessHost::reopen(const std::string& series, const std::string& module,
                          const stPLCFlash& image, std::unique_ptr<CExecUCode> engine) {
  close();
  if (!takeModule(series, module)) {
    return false;
  }
  // Copied aside first: the image may be the one about to be replaced.
  std::array<std::uint32_t, stPLCFlash::kBufferCount> sizes{};
  std::array<std::vector<std::uint8_t>, stPLCFlash::kBufferCount> saved;
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    // A missing buffer keeps size 0 and an empty copy, so the copy below writes nothing into it.
    if (image.buffer[i] != nullptr) {
      sizes[i] = image.capacity[i];
      saved[i].assign(image.buffer[i], image.buffer[i] + image.capacity[i]);
    }
  }
  image_.allocate(sizes);
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    std::copy(saved[i].begin(), saved[i].end(), image_.flash().buffer[i]);
  }
  startEngine(series, std::move(engine), false);
  return true;
}

bool HeadlessHost::takeModule(const std::string& series, const std::string& module) {
  int inputs = 0;
  int outputs = 0;
  if (!query_.GetModuleIOPoints(series, module, true, &inputs, &outputs)) {
    error_ = "unknown series or main module: " + series + " " + module;
    return false;
  }
  // Packs both counts into one word for WM_SIM_IOSIZE: 16 inputs and 8 outputs give 16 * 256 + 8 =
  // 4104.
  main_io_size_ = static_cast<std::uint32_t>(inputs) * 256 + static_cast<std::uint32_t>(outputs);
  // Resetting the whole record drops any command and sequence number left from the previous
  // project.
  input_ = stInputData{};
  input_.x.assign(static_cast<std::size_t>(inputs), 0);
  output_.y.assign(static_cast<std::size_t>(outputs), 0);
  output_.copy_y = true;
  return true;
}

void HeadlessHost::startEngine(const std::string& series, std::unique_ptr<CExecUCode> engine,
                               bool new_project) {
  // With the link off, client_ stays null and the engine is given a null client.
  if (link_enabled_) {
    client_ = std::make_unique<CSocketClt>(loop_);
    server_ = std::make_unique<CSocketSvr>(loop_, client_.get());
    server_->StartListen();
  }
  engine_ = engine ? std::move(engine) : std::make_unique<CExecUCode>();
  // The last argument is 1 for open() and 0 for reopen().
  engine_->Initialize(&query_, &image_.flash(), client_.get(), new_project ? 1 : 0, &window_,
                      &input_, &output_, series);
  engine_->Start();
}

void HeadlessHost::close() {
  // The engine's worker is still served while it ends, but the scripts and
  // observers no longer run: they may refer to the engine.
  if (std::unique_ptr<CExecUCode> engine = std::move(engine_)) {
    engine->Stop();
    engine.reset();
  }
  // The server is reset before the client, and both only after the engine that was given the
  // client has stopped.
  server_.reset();
  client_.reset();
}

std::string HeadlessHost::linkEndpoint() const {
  return server_ && server_->isOpen() ? server_->localEndpoint() : std::string();
}

std::string HeadlessHost::linkFailure() const {
  if (!server_ || server_->isOpen()) {
    return {};
  }
  // The address comes from the settings file as the user wrote it.
  const std::string where = "address " + platform::quotedForLine(server_->listenAddress()) +
                            " port " + std::to_string(server_->listenPort());
  // The port range is checked before the socket error, since an out-of-range port gives no useful
  // error to report.
  if (server_->listenPort() > 0xFFFF) {
    return where + " could not be opened (the port is beyond 65535)";
  }
  if (server_->listenError() == EINVAL) {
    return where + " could not be opened (only numeric addresses such as 127.0.0.1 or ::1)";
  }
  char buffer[256];
  // The GNU strerror_r: the text may be in the buffer or a static string.
  const char* reason = strerror_r(server_->listenError(), buffer, sizeof buffer);
  return where + " could not be opened (" + reason + ")";
}

bool HeadlessHost::runCycles(std::uint64_t count, std::chrono::milliseconds timeout) {
  // The target is relative to the cycles already counted: at 10 cycles, count 5 serves until
  // cycles_ reaches 15.
  const std::uint64_t target = cycles_ + count;
  return loop_.processUntil([&] { return cycles_ >= target; }, timeout);
}

bool HeadlessHost::atNextInput(std::function<void()> task, std::chrono::milliseconds timeout) {
  next_input_task_ = std::move(task);
  // onInput() clears next_input_task_ before running it, and that is what ends this wait.
  const bool ran = loop_.processUntil([this] { return !next_input_task_; }, timeout);
  // A task that did not run in time is dropped: it may refer to the
  // caller's stack.
  next_input_task_ = nullptr;
  return ran;
}

void HeadlessHost::request(RunCommand command, std::uint16_t scans) {
  // Only one request is kept; scans matters for Step, and the other commands pass 0.
  pending_ = command;
  pending_steps_ = scans;
}

platform::LRESULT HeadlessHost::onMessage(unsigned msg, platform::WPARAM wparam,
                                          platform::LPARAM lparam) {
  switch (msg) {
    case WM_SIM_INPUT:
      onInput();
      break;
    case WM_SIM_OUTPUT:
      onOutput();
      break;
    case WM_SIM_IOSIZE:
      // No extension modules: their I/O size stays 0.
      *reinterpret_cast<std::uint32_t*>(wparam) = main_io_size_;
      *reinterpret_cast<std::uint32_t*>(lparam) = 0;
      if (stop_to_run_hook_ && engine_) {
        stop_to_run_hook_();
      }
      break;
    case WM_SIM_RUN:
      requestRun();
      break;
    case WM_SIM_STOP:
      requestStop();
      break;
    case WM_SIM_DIRTY:
      dirty_ = true;
      break;
    default:
      break;
  }
  return 0;
}

void HeadlessHost::onInput() {
  if (next_input_task_ && engine_) {
    // The task is taken out first, so it runs once and atNextInput() sees it as done.
    std::function<void()> task = std::move(next_input_task_);
    next_input_task_ = nullptr;
    task();
  }
  if (pending_) {
    input_.command = static_cast<std::uint8_t>(*pending_);
    input_.step_n = pending_steps_;
    // The counter is incremented as unsigned, so 2147483647 wraps to -2147483648 instead of
    // overflowing a signed value.
    seq_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(seq_) + 1);
    input_.seq = seq_;
    pending_.reset();
  }
  if (input_script_ && engine_) {
    input_script_(input_);
  }
}

void HeadlessHost::onOutput() {
  // Cycles are counted even with no engine, so runCycles() still sees progress while close() stops
  // it.
  ++cycles_;
  if (!engine_) {
    return;
  }
  if (output_observer_) {
    output_observer_(output_);
  }
  if (output_request_) {
    output_request_(output_);
  }
}
