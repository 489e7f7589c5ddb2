#include "headless_host.h"

#include <algorithm>
#include <array>
#include <vector>

#include "mondrel/module_def_sondrik.h"

HeadlessHost::HeadlessHost(platform::EventLoop& loop, IModuleDefSondrik& query)
    : loop_(loop), query_(query) {}

HeadlessHost::~HeadlessHost() { close(); }

bool HeadlessHost::open(const std::string& series, const std::string& module,
                        std::unique_ptr<CExecUCode> engine) {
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
  host_.rack().clear();
  main_module_ = std::make_unique<MainModuleState>(series, module);
  main_module_->SetPointCounts(inputs, outputs);
  host_.rack().setModules(main_module_.get(), {});
  host_.createRecords(&query_, series);
  return true;
}

void HeadlessHost::startEngine(const std::string& series, std::unique_ptr<CExecUCode> engine,
                               bool new_project) {
  host_.start(&query_, image_.flash(), series, new_project, std::move(engine));
}

void HeadlessHost::close() {
  // The engine's worker is still served while it ends, but the scripts and
  // observers no longer run: they may refer to the engine.
  host_.stop();
}

bool HeadlessHost::runCycles(std::uint64_t count, std::chrono::milliseconds timeout) {
  const std::uint64_t target = cycles_ + count;
  return loop_.processUntil([&] { return cycles_ >= target; }, timeout);
}

void HeadlessHost::scanInput(stInputData& in) {
  if (input_script_ && host_.engine() != nullptr) {
    input_script_(in);
  }
}

void HeadlessHost::scanOutput(stOutputData& out) {
  ++cycles_;
  if (host_.engine() == nullptr) {
    return;
  }
  if (output_observer_) {
    output_observer_(out);
  }
  if (output_request_) {
    output_request_(out);
  }
}

void HeadlessHost::stoppedToRun() {
  if (stop_to_run_hook_ && host_.engine() != nullptr) {
    stop_to_run_hook_();
  }
}
