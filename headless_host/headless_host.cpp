#include "headless_host.h"

#include <algorithm>
#include <array>
#include <vector>

#include "mondrel/module_def_sondrik.h"
#include "platform/quoted_text.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

HeadlessHost::HeadlessHost(platform::EventLoop& loop, IModuleDefSondrik& query)
    : loop_(loop), query_(query) {}

HeadlessHost::~HeadlessHost() { close(); }

bool HeadlessHost::open(const std::string& series, const std::string& module,
                        std::unique_ptr<CExecUCode> engine) {
  close();
  if (!takeModules(series, module, {})) {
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
                          const std::vector<std::string>& extensions, const stPLCFlash& image,
                          std::unique_ptr<CExecUCode> engine) {
  close();
  if (!takeModules(series, module, extensions)) {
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

bool HeadlessHost::takeModules(const std::string& series, const std::string& module,
                               const std::vector<std::string>& extensions) {
  host_.rack().clear();
  extensions_.clear();
  int inputs = 0;
  int outputs = 0;
  if (!query_.GetModuleIOPoints(series, module, true, &inputs, &outputs)) {
    error_ = "unknown series or main module: " + series + " " + module;
    return false;
  }
  main_module_ = std::make_unique<MainModuleState>(series, module);
  main_module_->SetPointCounts(inputs, outputs);
  if (!takeExtensions(series, extensions)) {
    return false;
  }
  std::vector<ExtendModuleState*> row;
  for (const auto& extension : extensions_) {
    row.push_back(extension.get());
  }
  host_.rack().setModules(main_module_.get(), std::move(row));
  host_.createRecords(&query_, series);
  return true;
}

bool HeadlessHost::takeExtensions(const std::string& series,
                                  const std::vector<std::string>& names) {
  for (std::size_t slot = 0; slot < names.size(); ++slot) {
    auto extension = std::make_unique<ExtendModuleState>(series, names[slot]);
    extension->Load(&query_);
    // The desktop program cannot show a module that the definitions do
    // not describe as one of the series' extension modules.
    if (!extension->described()) {
      showMessage(strings::kPictureLoadFailed);
      // The name comes from the file as it stands: quoted, it stays one
      // short line whatever it holds.
      error_ = "extension slot " + std::to_string(slot + 1) + " holds " +
               platform::quotedForLine(names[slot]) + ", which is no extension module of " +
               series;
      extensions_.clear();
      return false;
    }
    extensions_.push_back(std::move(extension));
  }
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
