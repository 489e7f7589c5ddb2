#include "simulation_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "comm/socket_clt.h"
#include "comm/socket_svr.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/quoted_text.h"
#include "tarvex/engine_messages.h"
#include "tarvex/exec_ucode.h"

namespace {

// The image size of an element area: its last element number plus one, or
// 1 when the series lacks the area.
std::size_t imageSize(const CSoftElemRangeMap& ranges, const char* area) {
  const auto it = ranges.find(area);
  return it == ranges.end() ? 1 : static_cast<std::size_t>(it->second.EndAddr) + 1;
}

}  // namespace

SimulationHost::SimulationHost(HostView& view) : view_(view) {}

SimulationHost::~SimulationHost() { stop(); }

void SimulationHost::createRecords(std::size_t inputs, std::size_t outputs) {
  input_capacity_ = inputs;
  output_capacity_ = outputs;
  input_ = std::make_unique<stInputData>();
  input_->x.assign(inputs, 0);
  output_ = std::make_unique<stOutputData>();
  output_->y.assign(outputs, 0);
  output_->copy_y = true;
  output_->take_samples = false;
}

void SimulationHost::createRecords(IModuleDefSondrik* query, const std::string& series) {
  CSoftElemRangeMap ranges;
  if (query != nullptr) query->GetSoftElementRanges(series, &ranges);
  createRecords(imageSize(ranges, "X"), imageSize(ranges, "Y"));
}

void SimulationHost::destroyRecords() {
  input_.reset();
  output_.reset();
  // A request made for the project that ended dies with it.
  control_.reset();
}

void SimulationHost::start(IModuleDefSondrik* query, stPLCFlash& flash, const std::string& series,
                           bool is_new, std::unique_ptr<CExecUCode> engine) {
  // A record kept from an engine that ended asks nothing of the new one,
  // which starts at sequence 0: it acts only on requests made from now on.
  input_->command = 0;
  input_->step_n = 0;
  input_->seq = 0;
  engine_window_ = std::make_unique<platform::Window>(
      view_.loop(), [this](unsigned msg, platform::WPARAM wparam, platform::LPARAM lparam) {
        return onEngineMessage(msg, wparam, lparam);
      });
  if (link_enabled_) {
    client_ = std::make_unique<CSocketClt>(view_.loop());
    server_ = std::make_unique<CSocketSvr>(view_.loop(), client_.get());
  }
  if (engine) {
    engine_ = std::move(engine);
  } else {
    engine_ = engine_factory_ ? engine_factory_() : std::make_unique<CExecUCode>();
  }
  engine_->Initialize(query, &flash, client_.get(), is_new ? 1 : 0, engine_window_.get(),
                      input_.get(), output_.get(), series);
  // The port opens and the scans begin once the view shows the project:
  // its first paint would otherwise hold up the first scans and the first
  // request.
  start_token_ = std::make_shared<bool>(true);
  view_.whenShown([this, token = std::weak_ptr<bool>(start_token_)] {
    if (token.expired()) return;
    if (server_) server_->StartListen();
    engine_->Start();
  });
}

void SimulationHost::stop() {
  start_token_.reset();
  if (std::unique_ptr<CExecUCode> engine = std::move(engine_)) {
    engine->Stop();
    // Returns when the worker has ended; its last messages are served meanwhile.
    engine.reset();
  }
  at_next_input_ = nullptr;
  engine_window_.reset();
  server_.reset();
  client_.reset();
}

void SimulationHost::resume(std::uint8_t run_state) {
  control_.resume(run_state);
  view_.runRequested();
}

bool SimulationHost::atNextInput(std::function<void()> task, std::chrono::milliseconds timeout) {
  if (!engine_) return false;
  bool ran = false;
  at_next_input_ = [&] {
    task();
    ran = true;
  };
  view_.loop().processUntil([&] { return ran; }, timeout);
  // A task that did not run in time is dropped: it may refer to the
  // caller's stack.
  at_next_input_ = nullptr;
  return ran;
}

void SimulationHost::inputInterrupt(unsigned short input, int level) {
  if (engine_) engine_->Input_Intr(input, level);
}

std::string SimulationHost::linkEndpoint() const {
  return server_ && server_->isOpen() ? server_->localEndpoint() : std::string();
}

std::string SimulationHost::linkFailure() const {
  if (!server_ || server_->isOpen()) return {};
  // The address comes from the settings file as the user wrote it.
  const std::string where = "address " + platform::quotedForLine(server_->listenAddress()) +
                            " port " + std::to_string(server_->listenPort());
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

platform::LRESULT SimulationHost::onEngineMessage(unsigned msg, platform::WPARAM wparam,
                                                  platform::LPARAM lparam) {
  switch (msg) {
    case WM_SIM_INPUT:
      onInput();
      break;
    case WM_SIM_OUTPUT:
      onOutput();
      break;
    case WM_SIM_IOSIZE:
      *reinterpret_cast<std::uint32_t*>(wparam) = rack_.mainIoSize();
      *reinterpret_cast<std::uint32_t*>(lparam) = rack_.extensionIoSize();
      view_.stoppedToRun();
      break;
    case WM_SIM_RUN:
      control_.run();
      view_.runRequested();
      break;
    case WM_SIM_STOP:
      control_.stop();
      view_.runRequested();
      break;
    case WM_SIM_DIRTY:
      view_.programChanged();
      break;
    default:
      break;
  }
  return 0;
}

void SimulationHost::onInput() {
  if (at_next_input_) {
    std::function<void()> task = std::move(at_next_input_);
    at_next_input_ = nullptr;
    task();
  }
  if (!input_) return;
  fitRecordsToRack();
  rack_.copyInputs(*input_, control_.lastScanTime());
  control_.applyTo(*input_);
  view_.scanInput(*input_);
}

// The engine reads the input record right after WM_SIM_INPUT and fills the
// output record before WM_SIM_OUTPUT, outside the messages, while the rack
// may change on this thread: so both records change size here, where the
// worker waits, and stay as they are until the next scan. A rack changed
// between the two messages of a scan shows its new points from the next
// scan on, as if it had changed after it.
void SimulationHost::fitRecordsToRack() {
  if (rack_.empty()) return;
  const std::size_t inputs = std::min(rack_.inputPoints(), input_capacity_);
  const std::size_t outputs = std::min(rack_.outputPoints(), output_capacity_);
  // Within the size made at creation: no allocation.
  if (input_->x.size() != inputs) input_->x.resize(inputs);
  if (output_->y.size() != outputs) output_->y.resize(outputs);
}

void SimulationHost::onOutput() {
  if (!output_) return;
  view_.scanOutput(*output_);
  // The panes follow at the screen's pace, not every scan.
  const unsigned changed_panes = control_.takeOutput(*output_);
  if (output_->copy_y) rack_.copyOutputs(*output_);
  view_.scanEnded(changed_panes);
}
