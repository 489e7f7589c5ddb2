#include "project_lifecycle.h"

#include <cerrno>
#include <new>
#include <utility>

#include "host/beside_loop.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/registry.h"
#include "project/project_path.h"
#include "tarvex/exec_ucode.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

constexpr unsigned kFirstRecentFile = 57616;

// Marks the lifecycle busy for as long as it lives.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

}  // namespace

ProjectLifecycle::ProjectLifecycle(IModuleDefSondrik* query, ProjectFrame& frame,
                                   ProjectPathPrompt& prompt, platform::Registry& profile)
    : query_(query), frame_(frame), prompt_(prompt), profile_(profile), host_(frame) {
  host_.setLinkEnabled(true);
  recent_.load(profile_);
}

// The program closes the project before it ends; the host makes sure that
// no engine outlives it.
ProjectLifecycle::~ProjectLifecycle() = default;

bool ProjectLifecycle::newSimulation(const std::string& series, const std::string& module) {
  if (busy_) return false;
  const BusyScope busy(busy_);
  return newNow(series, module);
}

bool ProjectLifecycle::openProject(const std::string& path) {
  if (busy_) return false;
  const BusyScope busy(busy_);
  std::string chosen = path;
  if (chosen.empty() && !prompt_.promptProjectPath(true, chosen)) return false;
  chosen = normalProjectPath(chosen);
  if (isProjectOpen() && chosen == path_) return true;
  return loadNow(chosen);
}

bool ProjectLifecycle::loadProject(const std::string& path) {
  if (busy_) return false;
  const BusyScope busy(busy_);
  return loadNow(normalProjectPath(path));
}

bool ProjectLifecycle::saveProject() {
  if (busy_ || !isProjectOpen()) return false;
  const BusyScope busy(busy_);
  std::string path = path_;
  if (path.empty() && !prompt_.promptProjectPath(false, path)) return false;
  if (const int error = saveTo(path); error != 0) {
    project_file::showSaveFailed(path, error);
    return false;
  }
  frame_.projectChanged();
  return true;
}

bool ProjectLifecycle::querySaveProject(bool& save) {
  if (busy_) return false;
  const BusyScope busy(busy_);
  return querySaveNow(save);
}

bool ProjectLifecycle::closeProject(bool save) {
  if (busy_) return false;
  const BusyScope busy(busy_);
  return closeNow(save);
}

bool ProjectLifecycle::onRecentFile(unsigned command) {
  if (busy_ || command < kFirstRecentFile) return true;
  const BusyScope busy(busy_);
  const std::size_t index = command - kFirstRecentFile;
  if (index >= recent_.paths().size()) return true;
  const std::string entry = recent_.paths()[index];
  const std::string path = normalProjectPath(entry);
  if (isProjectOpen() && path == path_) return true;
  if (!endOpenProject()) return true;
  if (!loadNow(path)) {
    // The entry may have moved while the list was saved; remove it by path.
    const auto& paths = recent_.paths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (paths[i] == entry || paths[i] == path) {
        recent_.remove(i);
        break;
      }
    }
    saveRecentFiles();
  }
  return true;
}

bool ProjectLifecycle::newNow(const std::string& series, const std::string& module) {
  if (!endOpenProject()) return false;
  project_file::BlockSizes sizes{};
  CSoftElemRangeMap ranges;
  int max_slots = 0;
  if (query_ == nullptr || !query_->ModuleExists(series, module, true) ||
      !project_file::flashSizesOf(query_)(series, sizes) ||
      !query_->GetSoftElementRanges(series, &ranges) ||
      !query_->GetMaxExtendModules(series, &max_slots)) {
    showMessage(strings::kCreateProjectFailed);
    return false;
  }
  project_ = std::make_unique<SimProject>();
  project_->setNames(series, module, max_slots > 0);
  project_->allocFlash(sizes);
  frame_.buildModules(*project_, {});
  host_.createRecords(query_, series);
  startEngine(true);
  if (!frame_.openView(0)) {
    closeNow(false);
    showMessage(strings::kCreateProjectFailed);
    return false;
  }
  frame_.projectChanged();
  return true;
}

bool ProjectLifecycle::loadNow(const std::string& path) {
  if (!endOpenProject()) return false;
  // Memory that runs out on the way fails the open as a file too large for
  // memory does: the user is told why, and no project is left half open.
  try {
    return startLoaded(path);
  } catch (const std::bad_alloc&) {
    host_.stop();
    discardProject();
    project_file::showOpenFailed(path, ENOMEM);
    return false;
  }
}

bool ProjectLifecycle::startLoaded(const std::string& path) {
  auto project = std::make_unique<SimProject>();
  std::vector<std::uint32_t> codes;
  if (!project->load(path, query_, codes)) return false;
  project_ = std::move(project);

  frame_.buildModules(*project_, codes);
  host_.createRecords(query_, project_->series());
  startEngine(false);
  path_ = path;
  recent_.add(path);
  saveRecentFiles();
  if (!frame_.openView(0)) {
    closeNow(false);
    return false;
  }
  frame_.projectChanged();
  return true;
}

bool ProjectLifecycle::endOpenProject() {
  if (!isProjectOpen()) return true;
  bool save = false;
  return querySaveNow(save) && closeNow(save);
}

int ProjectLifecycle::saveTo(const std::string& path) {
  // Memory that runs out fails the save as a full disk does: the user is
  // told why and keeps the project, and the file stays as it was.
  try {
    return saveNow(path);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int ProjectLifecycle::saveNow(const std::string& path) {
  project_file::ProjectData data;
  // Nothing is written without the project's data.
  if (const int error = takeFileData(data); error != 0) return error;
  const std::string normal = normalProjectPath(path);
  // The engine goes on while the file is written: a program downloaded
  // meanwhile is not in the file, and leaves the project modified.
  const bool modified_before = project_->modified();
  project_->setModified(false);
  if (const int error = writeAway(normal, data); error != 0) {
    project_->setModified(modified_before || project_->modified());
    return error;
  }
  const bool modified_meanwhile = project_->modified();
  // The file holds the project now: taking note of that allocates nothing,
  // so a save is never reported failed once it is done.
  path_ = std::move(normal);
  project_->markSaved(std::move(data));
  project_->setModified(modified_meanwhile);
  try {
    recent_.add(path_);
    saveRecentFiles();
  } catch (const std::bad_alloc&) {
    // A recent-file list that cannot grow for want of memory leaves the
    // save as it is.
  }
  return 0;
}

int ProjectLifecycle::writeAway(const std::string& path, const project_file::ProjectData& data) {
  int error = 0;
  // The user-interface thread serves the engine's scans, the programming
  // tool and the window while the file is written and flushed.
  runBesideLoop(frame_.loop(), [&] { error = project_file::write(path, data); });
  return error;
}

void ProjectLifecycle::saveRecentFiles() {
  settings_writer_.give([list = recent_, &profile = profile_] { list.save(profile); });
}

int ProjectLifecycle::takeFileData(project_file::ProjectData& data) {
  const std::vector<std::uint32_t> codes = frame_.monitoredCodes();
  int error = 0;
  // Between two scans the copy runs inside the engine's message: nothing
  // may be thrown through the worker that waits for it.
  const auto copy = [&] {
    try {
      data = project_->fileData(codes);
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    }
  };
  if (host_.engine() == nullptr) {
    copy();
  } else if (!host_.atNextInput(copy, kScanWait)) {
    error = ETIMEDOUT;
  }
  return error;
}

bool ProjectLifecycle::querySaveNow(bool& save) {
  if (!isProjectOpen()) {
    save = false;
    return true;
  }
  if (!path_.empty()) {
    save = true;
    return true;
  }
  switch (showMessage(strings::kAskSaveProject, MessageButtons::kYesNoCancel)) {
    case MessageAnswer::kYes:
      save = true;
      return true;
    case MessageAnswer::kNo:
      save = false;
      return true;
    default:
      return false;
  }
}

bool ProjectLifecycle::closeNow(bool save) {
  // A never-saved project asks for its path before anything ends, so that
  // cancelling the dialog keeps it open and running.
  std::string path = path_;
  if (save && isProjectOpen() && path.empty() && !prompt_.promptProjectPath(false, path)) {
    return false;
  }
  host_.stop();
  // Read once the worker has ended: until then it writes the record.
  const std::uint8_t run_state = isProjectOpen() ? host_.output().indicator : 0;
  // The engine has ended and written the retained elements.
  if (save && isProjectOpen() && !saveBeforeClose(path)) {
    // The project stays: its engine starts again on the image as it is.
    startEngine(false);
    host_.resume(run_state);
    frame_.projectChanged();
    return false;
  }
  discardProject();
  return true;
}

bool ProjectLifecycle::saveBeforeClose(std::string path) {
  int error = saveTo(path);
  while (error != 0) {
    const std::string text =
        strings::filled(strings::kSaveFailedAtClose, project_file::saveFailedText(path, error));
    switch (showMessage(strings::kSaveFailedAtClose, MessageButtons::kSaveElsewhereDiscardCancel,
                        text)) {
      case MessageAnswer::kYes:
        // Saved elsewhere; a cancelled dialog asks the question again.
        if (std::string other; prompt_.promptProjectPath(false, other)) {
          path = other;
          error = saveTo(path);
        }
        break;
      case MessageAnswer::kNo:
        return true;
      default:
        return false;
    }
  }
  return true;
}

void ProjectLifecycle::discardProject() {
  project_.reset();
  path_.clear();
  frame_.closeAllViews();
  frame_.destroyModules();
  host_.destroyRecords();
  frame_.projectChanged();
}

void ProjectLifecycle::startEngine(bool is_new) {
  host_.start(query_, project_->flash(), project_->series(), is_new);
}

std::string ProjectLifecycle::series() const { return project_ ? project_->series() : ""; }
std::string ProjectLifecycle::model() const { return project_ ? project_->model() : ""; }

void ProjectLifecycle::setProjectDirty(bool dirty) {
  if (project_) project_->setModified(dirty);
}

void ProjectLifecycle::setModel(const std::string& model) {
  if (project_) project_->setModel(model);
}

void ProjectLifecycle::setExtensionNames(const std::vector<std::string>& names) {
  if (project_) project_->setExtensionNames(names);
}

std::vector<std::string> ProjectLifecycle::extensionNames() const {
  return project_ ? project_->extensionNames() : std::vector<std::string>{};
}
