#include "headless_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/project_modules.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/quoted_text.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

HeadlessHost::HeadlessHost(platform::EventLoop& loop, IModuleDefSondrik& query)
    : ScriptedView(loop, host_), query_(query) {}

HeadlessHost::~HeadlessHost() { close(); }

bool HeadlessHost::open(const std::string& series, const std::string& module,
                        std::unique_ptr<CExecUCode> engine) {
  close();
  // A new simulation starts only with one of the series' main modules.
  if (!query_.ModuleExists(series, module, true)) {
    error_ = "unknown series or main module: " + series + " " + module;
    return false;
  }
  takeModules(series, module, {});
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
  if (CStringList modules; !query_.GetMainModuleNames(series, &modules)) {
    error_ = "unknown series " + platform::quotedForLine(series);
    return false;
  }
  takeModules(series, module, extensions);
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

void HeadlessHost::takeModules(const std::string& series, const std::string& module,
                               const std::vector<std::string>& extensions) {
  host_.rack().clear();
  extensions_.clear();
  missing_.clear();
  ProjectModules modules = loadProjectModules(query_, series, module, extensions);
  main_module_ = std::move(modules.main);
  // Names come from the file as it stands: quoted, each stays one short
  // line whatever it holds.
  if (!main_module_->described()) {
    reportMissing("main module " + platform::quotedForLine(module) + " is no main module of " +
                  series + "; the simulation runs without its points");
  }
  for (std::size_t slot = 0; slot < modules.extensions.size(); ++slot) {
    if (modules.extensions[slot]) {
      extensions_.push_back(std::move(modules.extensions[slot]));
    } else {
      reportMissing("extension slot " + std::to_string(slot + 1) + " holds " +
                    platform::quotedForLine(extensions[slot]) +
                    ", which is no extension module of " + series +
                    "; the simulation runs without it");
    }
  }
  std::vector<ExtendModuleState*> row;
  for (const auto& extension : extensions_) {
    row.push_back(extension.get());
  }
  host_.rack().setModules(main_module_.get(), std::move(row));
  host_.createRecords(&query_, series);
}

void HeadlessHost::reportMissing(std::string line) {
  // Where the desktop program would show the module's picture.
  showMessage(strings::kPictureLoadFailed);
  missing_.push_back(std::move(line));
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
