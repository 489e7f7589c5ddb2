#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "file_identity.h"
#include "platform/quoted_text.h"
#include "platform/safe_replace.h"
#include "settings_lock.h"
#include "settings_text.h"

namespace platform {
namespace {

using Form = SettingsValue::Form;

// After a wait for another program's lock has run out, later reads and
// writes wait this long only while the file stays as it was: a program
// that reads or saves several values must not stall once for each of them
// on a holder that makes no progress.
constexpr std::chrono::milliseconds kLockWaitWhileHeld{250};
constexpr std::chrono::milliseconds kNoWait{0};
constexpr std::size_t kShownPathBytes = 1024;
constexpr std::size_t kShownNameBytes = 64;

// One settings file as the process last read it.
struct LoadedFile {
  bool loaded = false;
  FileIdentity identity;
  // False for what is never written: not a regular file, too large, or
  // unreadable. Its settings are then empty.
  bool writable = false;
  SettingsText settings;
  // Values of the wrong form already reported for this reading.
  std::unordered_set<std::string> reported;
  // Why it was refused on reading, told when the reading is kept; empty
  // when it was not.
  std::string refusal;
};

// The lock of a file that another program held for a whole wait without
// progress.
struct HeldLock {
  FileIdentity identity;  // the file as it was when the wait ran out
  bool told = false;      // a write has said so
};

// Every Registry object of the process reads, changes and rewrites the
// files through here; one lock keeps two updates from losing each other's
// change and guards the files read and the notice sink.
struct Files {
  std::mutex mutex;
  std::unordered_map<std::string, LoadedFile> by_path;
  Registry::NoticeSink sink;
  // The files whose lock another program held for a whole wait, until a
  // write gets it again.
  std::unordered_map<std::string, HeldLock> held_elsewhere;
};

Files& files() {
  static Files instance;
  return instance;
}

void notice(const std::string& line) {
  if (files().sink) {
    files().sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

std::string shownPath(const std::string& path) {
  return "settings file " + quotedForLine(path, kShownPathBytes);
}

// --- Reading ---

// Reads at most kMaxFileSize + 1 bytes: enough to tell a file that is too
// large, never more. An errno value on failure.
int readBounded(int fd, off_t size, std::string* text) {
  text->reserve(std::min(static_cast<std::size_t>(size), Registry::kMaxFileSize) + 1);
  char buffer[65536];
  while (text->size() <= Registry::kMaxFileSize) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) {
      return 0;
    }
    if (got < 0 && errno != EINTR) {
      return errno;
    }
    if (got > 0) {
      text->append(buffer, static_cast<std::size_t>(got));
    }
  }
  return 0;
}

void refuse(LoadedFile& file, std::string why) {
  file.writable = false;
  file.settings = SettingsText();
  file.refusal = std::move(why);
}

// A missing file is empty settings that a write creates. Anything else
// that is not a regular file is never opened (a device may act on an open,
// a FIFO would block the read), nor is a file that is too large; one that
// grows while it is read is read no further than the limit.
//
// A file is read under a shared lock, waited for with `shared`, so that a
// file written in place is never read half written; `shared` is null where
// this process holds the file's lock already. *lock_error, where `shared`
// is given, is the outcome of the wait: a file whose lock cannot be had,
// or that another program holds without progress for the whole wait, is
// read as it stands.
LoadedFile readFile(const std::string& path, FileIdentity identity, LockWait* shared,
                    int* lock_error) {
  LoadedFile file;
  file.loaded = true;
  file.identity = identity;
  if (identity.error == ENOENT || identity.error == ENOTDIR) {
    file.writable = true;
    return file;
  }
  if (identity.error != 0) {
    refuse(file, "cannot be reached (" + fileErrorText(identity.error) + ")");
    return file;
  }
  const bool small_file =
      S_ISREG(identity.mode) && static_cast<std::uint64_t>(identity.size) <= Registry::kMaxFileSize;
  const int fd =
      small_file ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1;
  if (fd >= 0 && shared != nullptr) {
    *lock_error = shared->lock(fd, LOCK_SH);
  }
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0) {
    file.identity = identityOf(info);  // what is read, should it have changed meanwhile
  }
  std::string text;
  const int error = fd < 0 ? errno : readBounded(fd, file.identity.size, &text);
  if (fd >= 0) {
    ::close(fd);
  }
  if (!S_ISREG(file.identity.mode)) {
    refuse(file, "is not a regular file");
  } else if (!small_file || text.size() > Registry::kMaxFileSize) {
    refuse(file, "is larger than " + std::to_string(Registry::kMaxFileSize >> 20) + " MiB");
  } else if (error != 0) {
    refuse(file, "cannot be read (" + fileErrorText(error) + ")");
  } else {
    file.writable = true;
    file.settings = SettingsText(std::move(text));
  }
  return file;
}

// Keeps a new reading of the file in `slot`, telling why it was refused.
LoadedFile& keep(const std::string& path, LoadedFile& slot, LoadedFile&& read) {
  if (!read.refusal.empty()) {
    notice(shownPath(path) + " " + read.refusal +
           ": running on defaults; nothing is written to it");
  }
  slot = std::move(read);
  return slot;
}

// How long a read or write waits for the lock of a file that another
// program holds without progress: a program that is stuck, stopped, or
// another user's must not stop this one.
std::chrono::milliseconds lockWait(const std::string& path) {
  const auto held = files().held_elsewhere.find(path);
  return held != files().held_elsewhere.end() && unchanged(held->second.identity, lookUp(path))
             ? kLockWaitWhileHeld
             : Registry::kLockWait;
}

// The file as it is now: read again, under a shared lock, only when it has
// changed. Called with `held` locked; the process's other settings calls go
// on while this one waits for another program's lock.
LoadedFile& current(std::unique_lock<std::mutex>& held, const std::string& path) {
  const FileIdentity now = lookUp(path);
  if (LoadedFile& file = files().by_path[path]; file.loaded && unchanged(now, file.identity)) {
    return file;
  }
  LockWait wait(path, lockWait(path));
  held.unlock();
  int lock_error = 0;
  LoadedFile read = readFile(path, now, &wait, &lock_error);
  held.lock();
  if (lock_error == kLockHeldElsewhere) {
    // Read as it stands, and said nothing of: the writes that fail say so.
    files().held_elsewhere[path].identity = read.identity;
  }
  LoadedFile& file = files().by_path[path];
  // Another thread may have kept the same reading meanwhile, with the
  // values it reported.
  if (file.loaded && unchanged(file.identity, read.identity)) {
    return file;
  }
  return keep(path, file, std::move(read));
}

// --- Writing ---

// The file as another program may have left it, read with its lock held:
// read again whatever its identity says, since a file replaced within one
// tick of the clock may look the same, unless it was refused and has not
// changed. Values already reported stay reported while the text is the
// same.
LoadedFile& reread(const std::string& path) {
  LoadedFile& file = files().by_path[path];
  const FileIdentity now = lookUp(path);
  if (file.loaded && !file.writable && unchanged(now, file.identity)) {
    return file;
  }
  LoadedFile again = readFile(path, now, nullptr, nullptr);
  if (file.loaded && file.writable && again.writable &&
      again.settings.text() == file.settings.text()) {
    file.identity = again.identity;
    return file;
  }
  return keep(path, file, std::move(again));
}

// What `edit` answers without writing, judged on the settings as last
// read: false when it fails, true when it changes nothing; nullopt when
// it must be written.
template <typename Edit>
std::optional<bool> answerWithoutWriting(const LoadedFile& file, Edit edit) {
  SettingsText changed = file.settings;
  if (!edit(changed)) {
    return false;
  }
  if (changed.text() == file.settings.text()) {
    return true;
  }
  return std::nullopt;
}

void reportLockFailure(const std::string& path, int error, bool told_before) {
  if (error == kLockKeptBusy) {
    notice(
        shownPath(path) + " is not written: other programs kept its lock busy for " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLongestLockWait).count()) +
        " s; the program goes on with the settings it has");
  } else if (error != kLockHeldElsewhere) {
    notice(shownPath(path) + " is not written: it cannot be locked (" + fileErrorText(error) + ")");
  } else if (told_before) {
    notice(shownPath(path) + " is not written: another program still holds its lock");
  } else {
    notice(shownPath(path) + " is not written: another program holds its lock (waited " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(Registry::kLockWait).count()) +
           " s); the program goes on with the settings it has");
  }
}

// Whether the lock was taken; when not, one line says why.
bool lockTaken(const std::string& path, int error) {
  auto& held_elsewhere = files().held_elsewhere;
  if (error == 0) {
    held_elsewhere.erase(path);
    return true;
  }
  const auto held = held_elsewhere.find(path);
  const bool told_before = held != held_elsewhere.end() && held->second.told;
  if (error == kLockHeldElsewhere) {
    held_elsewhere[path] = HeldLock{lookUp(path), true};
  } else {
    held_elsewhere.erase(path);
  }
  reportLockFailure(path, error, told_before);
  return false;
}

// Writes `changed` over the settings read as `file`. An existing file
// keeps the mode its owner gave it; one made anew is private.
bool writeSettings(const std::string& path, LoadedFile& file, SettingsText changed) {
  if (changed.text().size() > Registry::kMaxFileSize) {
    notice(shownPath(path) + " is not written: it would grow beyond " +
           std::to_string(Registry::kMaxFileSize >> 20) + " MiB");
    return false;
  }
  ReplaceOptions options;
  options.make_folders = true;
  if (lookUp(path).error != 0) {
    options.mode = kNewSettingsFileMode;
  }
  const ReplaceResult written = replaceFile(path, changed.text(), options);
  if (!written.ok()) {
    notice(shownPath(path) + " is not written: " + fileErrorText(written.error) +
           (written.torn ? "; it was begun in place and is no longer whole" : ""));
    return false;
  }
  file.settings = std::move(changed);
  file.identity = lookUp(path);  // our own write is not read again
  return true;
}

// Applies `edit` to the settings as they are now and writes the result,
// under the file's lock; a file that may not be written is left alone.
// `edit` answers false when it changes nothing and the call fails.
template <typename Edit>
bool change(const std::string& path, Edit edit) {
  std::unique_lock lock(files().mutex);
  // What is never written is not opened to be locked either: a device may
  // act on an open.
  if (!current(lock, path).writable) {
    return false;
  }
  SettingsLock file_lock(path);
  int error = file_lock.take(kNoWait);
  if (error != 0) {
    // Another program is writing, holds the lock for good, or the lock
    // cannot be had: a change the settings already hold, or one that
    // cannot be made, needs neither the lock nor a wait.
    if (const std::optional<bool> answer = answerWithoutWriting(current(lock, path), edit)) {
      return *answer;
    }
    if (error == kLockHeldElsewhere) {
      // The process's other settings calls go on while this one waits for
      // another program; the file's lock alone keeps writers of this file
      // apart, threads as well (each takes it on a descriptor of its own).
      const std::chrono::milliseconds wait = lockWait(path);
      lock.unlock();
      error = file_lock.take(wait);
      lock.lock();
    }
  }
  if (!lockTaken(path, error)) {
    return false;
  }
  LoadedFile& file = reread(path);
  SettingsText changed = file.settings;
  bool done = file.writable && edit(changed);
  if (done && changed.text() != file.settings.text()) {
    done = writeSettings(path, file, std::move(changed));
  }
  if (!done) {
    file_lock.removeMadeFile();
  }
  return done;
}

const char* formName(Form form) {
  switch (form) {
    case Form::kDword:
      return "dword";
    case Form::kString:
      return "string";
    case Form::kBinary:
      return "binary";
    case Form::kUnreadable:
      break;
  }
  return "unreadable";
}

// The key and name come from the program, never from the file.
std::optional<SettingsValue> readValue(const std::string& path, const std::string& key,
                                       const std::string& name, Form form) {
  std::unique_lock lock(files().mutex);
  LoadedFile& file = current(lock, path);
  std::optional<SettingsValue> value = file.settings.find(key, name);
  if (!value) {
    return std::nullopt;
  }
  if (value->form != form) {
    if (file.reported.insert(key + '\n' + name).second) {
      notice(shownPath(path) + ": " + quotedForLine(name, kShownNameBytes) + " under " + key +
             " is not a " + formName(form) + " value; it is left in the file and not used");
    }
    return std::nullopt;
  }
  return value;
}

const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string homeFolder() {
  if (const char* home = nonEmptyEnv("HOME")) {
    return home;
  }
  // A program started without HOME still has a home in the user database.
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return ".";
}

}  // namespace

void Registry::setNoticeSink(NoticeSink sink) {
  std::lock_guard lock(files().mutex);
  files().sink = std::move(sink);
}

std::string Registry::defaultPath() {
  if (const char* file = nonEmptyEnv("RV_REGISTRY")) {
    return file;
  }
  const char* config = nonEmptyEnv("XDG_CONFIG_HOME");
  return (config != nullptr ? std::string(config) : homeFolder() + "/.config") +
         "/wenrik/registry.ini";
}

Registry::Registry(std::string path) : path_(std::move(path)) {}

bool Registry::openKey(const std::string& key) const {
  std::unique_lock lock(files().mutex);
  return current(lock, path_).settings.keyExists(key);
}

bool Registry::createKey(const std::string& key) {
  return change(path_, [&key](SettingsText& settings) { return settings.addKey(key); });
}

bool Registry::queryDword(const std::string& key, const std::string& name,
                          std::uint32_t* value) const {
  const auto found = readValue(path_, key, name, Form::kDword);
  if (found && value != nullptr) {
    *value = found->dword;
  }
  return found.has_value();
}

bool Registry::queryString(const std::string& key, const std::string& name,
                           std::string* value) const {
  auto found = readValue(path_, key, name, Form::kString);
  if (found && value != nullptr) {
    *value = std::move(found->bytes);
  }
  return found.has_value();
}

bool Registry::queryBinary(const std::string& key, const std::string& name,
                           std::vector<std::uint8_t>* value) const {
  const auto found = readValue(path_, key, name, Form::kBinary);
  if (found && value != nullptr) {
    value->assign(found->bytes.begin(), found->bytes.end());
  }
  return found.has_value();
}

bool Registry::hasValue(const std::string& key, const std::string& name) const {
  std::unique_lock lock(files().mutex);
  return current(lock, path_).settings.find(key, name).has_value();
}

bool Registry::setDword(const std::string& key, const std::string& name, std::uint32_t value) {
  return change(path_, [&](SettingsText& settings) {
    return settings.setValue(key, name, SettingsValue{Form::kDword, value, {}});
  });
}

bool Registry::setString(const std::string& key, const std::string& name,
                         const std::string& value) {
  return change(path_, [&](SettingsText& settings) {
    return settings.setValue(key, name, SettingsValue{Form::kString, 0, value});
  });
}

bool Registry::setBinary(const std::string& key, const std::string& name,
                         const std::vector<std::uint8_t>& value) {
  return change(path_, [&](SettingsText& settings) {
    return settings.setValue(key, name,
                             SettingsValue{Form::kBinary, 0, {value.begin(), value.end()}});
  });
}

bool Registry::deleteValue(const std::string& key, const std::string& name) {
  return change(path_, [&](SettingsText& settings) { return settings.eraseValue(key, name); });
}

}  // namespace platform
