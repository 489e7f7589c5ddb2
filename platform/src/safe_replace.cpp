#include "platform/safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

namespace platform {
namespace {

// As many symbolic links as the system follows in one path.
constexpr int kMaxLinks = 40;
constexpr mode_t kFolderMode = 0700;
constexpr char kTemporaryInfix[] = ".tmp-";
// A temporary file that would lose something of the target: write in place.
constexpr int kKeepInPlace = -1000;

FileSystemCalls& calls() {
  static FileSystemCalls instance = systemFileCalls();
  return instance;
}

// --- Temporary files removed on the way out ---

// The temporary files being written, for the signal handler: fixed slots,
// since a handler may neither allocate nor lock. A slot is free (0), being
// filled (1) or names a file (2).
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[PATH_MAX] = {};
};
constexpr int kTemporarySlots = 16;
TemporarySlot temporary_slots[kTemporarySlots];

// The signals that end a program by default and that a user or the system
// sends to end it: the temporary file goes first, then the signal ends the
// process as it would have.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ};

void removeThenEnd(int signal) {
  const int saved = errno;
  removeTemporaryFiles();
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigaction(signal, &by_default, nullptr);
  ::raise(signal);  // delivered when the handler returns
  errno = saved;
}

// Only where the program left the signal to its default: a program that
// handles a signal itself ends (or not) its own way.
void watchEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kEndingSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
          (current.sa_flags & SA_SIGINFO) != 0) {
        continue;
      }
      struct sigaction handler {};
      handler.sa_handler = removeThenEnd;
      sigemptyset(&handler.sa_mask);
      ::sigaction(signal, &handler, nullptr);
    }
  });
}

// Holds a slot for one temporary file's name while it exists. With every
// slot taken the file is not watched; the next replacement removes it
// should the process end meanwhile.
class TemporaryName {
 public:
  explicit TemporaryName(const std::string& path) {
    watchEndingSignals();
    if (path.size() >= PATH_MAX) return;
    for (TemporarySlot& slot : temporary_slots) {
      int free = 0;
      if (slot.state.compare_exchange_strong(free, 1)) {
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(2);
        slot_ = &slot;
        return;
      }
    }
  }
  ~TemporaryName() {
    if (slot_ != nullptr) slot_->state.store(0);
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

 private:
  TemporarySlot* slot_ = nullptr;
};

// --- Paths ---

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path at the end of `path`'s symbolic links (itself when it is none),
// which may not exist yet; 0 or errno.
int endOfLinks(std::string path, std::string* target) {
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = std::move(path);
      return 0;
    }
    std::string next(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), next.data(), next.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= next.size()) return EAGAIN;  // changed meanwhile
    next.resize(static_cast<std::size_t>(length));
    path = next.starts_with('/') ? next : folderOf(path) + "/" + next;
  }
  return ELOOP;
}

// --- Writing ---

using Pieces = std::span<const std::string_view>;

std::size_t totalSize(Pieces pieces) {
  return std::accumulate(
      pieces.begin(), pieces.end(), std::size_t{0},
      [](std::size_t sum, std::string_view piece) { return sum + piece.size(); });
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = calls().write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int writeAll(int fd, Pieces pieces) {
  for (const std::string_view piece : pieces) {
    if (const int error = writeAll(fd, piece); error != 0) return error;
  }
  return 0;
}

int flushAndClose(int fd, int error) {
  if (error == 0 && calls().fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The rename itself must reach the disk too.
void flushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int ignored = calls().fsync(fd);
  ::close(fd);
}

// Whether the failure of the temporary file leaves writing in place to try:
// the folder may not be written, its disk is (nearly) full, the longer
// name does not fit, the target cannot be renamed over, or the new file
// cannot keep what the old one has.
bool cannotWriteBeside(int error) {
  switch (error) {
    case kKeepInPlace:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENAMETOOLONG:
    case EBUSY:
    case EMLINK:
    case EEXIST:
      return true;
    default:
      return false;
  }
}

constexpr char kSecurityPrefix[] = "security.";

// Copies every extended attribute of `from` to the open file `to`; false
// when one cannot be read or given.
bool copyAttributes(const std::string& from, int to) {
  const ssize_t list_size = ::llistxattr(from.c_str(), nullptr, 0);
  if (list_size < 0) return errno == ENOTSUP;  // nothing to keep
  std::vector<char> names(static_cast<std::size_t>(list_size));
  const ssize_t listed = ::llistxattr(from.c_str(), names.data(), names.size());
  if (listed < 0) return false;
  std::vector<char> value;
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
    const char* name = &names[at];
    // A security label is the system's to give: the new file beside the
    // old one gets the label its folder gives.
    if (std::strncmp(name, kSecurityPrefix, sizeof kSecurityPrefix - 1) == 0) continue;
    const ssize_t size = ::lgetxattr(from.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::lgetxattr(from.c_str(), name, value.data(), value.size());
    if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Gives the new file `fd` what the replaced one has: owner, group and
// attributes (kKeepInPlace when one cannot be given), then the mode.
int keepWhatTheTargetHas(int fd, const std::string& target, const struct stat* existing,
                         const ReplaceOptions& options) {
  if (existing != nullptr) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return errno;
    if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
        ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      return kKeepInPlace;
    }
    if (!copyAttributes(target, fd)) return kKeepInPlace;
  }
  // After the owner: a change of owner clears the set-id bits.
  const std::optional<mode_t> mode =
      options.mode
          ? options.mode
          : (existing != nullptr ? std::optional<mode_t>(existing->st_mode & 07777) : std::nullopt);
  if (mode && ::fchmod(fd, *mode) != 0) return errno;
  return 0;
}

// A name for the temporary file beside `target` that no other replacement
// uses.
std::string temporaryPathFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + kTemporaryInfix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The atomic way: a temporary file beside `target`, renamed over it. The
// temporary file is removed on any failure. `existing` is the target's
// status when it exists, else null.
int replaceBeside(const std::string& target, Pieces bytes, const struct stat* existing,
                  const ReplaceOptions& options) {
  const std::string temporary = temporaryPathFor(target);
  const std::string folder = folderOf(target);
  const TemporaryName watched(temporary);
  // Private until it has what it must have; a new file without a set mode
  // has what the umask leaves.
  const mode_t first_mode = existing != nullptr || options.mode ? 0600 : 0666;
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, first_mode);
  if (fd < 0) return errno;
  // Held while the file lives, so that no other process takes it for one
  // left behind.
  calls().flock(fd, LOCK_EX);
  int error = 0;
  try {
    error = keepWhatTheTargetHas(fd, target, existing, options);
  } catch (const std::bad_alloc&) {
    // The attributes' names and values did not fit in memory.
    error = ENOMEM;
  }
  if (error == 0) error = writeAll(fd, bytes);
  error = flushAndClose(fd, error);
  if (error == 0 && calls().rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  flushFolder(folder);
  return 0;
}

// Writes the existing regular file `target` in place. The room for the
// whole new length is reserved before the first byte is written: a sparse
// file's holes need room as much as its growth does, and a full disk must
// leave the file as it was.
ReplaceResult writeInPlace(const std::string& target, Pieces bytes, const ReplaceOptions& options) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno};
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = kNotARegularFile;
  }
  const auto old_size = static_cast<off_t>(info.st_size);
  const auto new_size = static_cast<off_t>(totalSize(bytes));
  if (error == 0 && new_size > 0) {
    error = calls().fallocate(fd, 0, new_size);
    // A failed reservation may have grown the file: give the room back (its
    // own failure is the one to tell).
    if (error != 0 && new_size > old_size) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd, old_size);
    }
  }
  if (error != 0) {
    ::close(fd);
    return {error};
  }
  if (options.mode) {
    [[maybe_unused]] const int ignored = ::fchmod(fd, *options.mode);
  }
  error = writeAll(fd, bytes);
  if (error == 0 && new_size < old_size && ::ftruncate(fd, new_size) != 0) error = errno;
  error = flushAndClose(fd, error);
  return {error, error != 0};
}

// A file that did not exist, made under its own name because no temporary
// file could be made beside it; removed again on any failure.
int createDirectly(const std::string& target, Pieces bytes, const ReplaceOptions& options) {
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode ? 0600 : 0666);
  if (fd < 0) return errno;
  int error = options.mode && ::fchmod(fd, *options.mode) != 0 ? errno : 0;
  if (error == 0) error = writeAll(fd, bytes);
  error = flushAndClose(fd, error);
  if (error != 0) ::unlink(target.c_str());
  return error;
}

// The process id in a temporary file's name, "NAME.tmp-PID-N"; 0 for any
// other name.
pid_t writerOf(const std::string& entry, const std::string& prefix) {
  if (!entry.starts_with(prefix)) return 0;
  const std::string rest = entry.substr(prefix.size());
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
      rest.find_first_not_of("0123456789-") != std::string::npos ||
      rest.find('-', dash + 1) != std::string::npos || dash > 9) {
    return 0;
  }
  return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// Removes the temporary files of `target` that a process which no longer
// runs left behind (killed outright, or the machine went down). A file
// whose writer still runs, or that someone holds locked, stays.
void removeLeftTemporaries(const std::string& target) {
  const std::string folder = folderOf(target);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (dir == nullptr) return;
  const std::string prefix = nameOf(target) + kTemporaryInfix;
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t writer = writerOf(entry->d_name, prefix);
    if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) {
      continue;
    }
    const std::string path = folder + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        calls().flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

// whyNotWritable for the file `target`, whose status is `info`. The
// system's answer first, so that a read-only disk is told as such.
int whyNotWritable(const std::string& target, const struct stat& info) {
  if (::access(target.c_str(), W_OK) != 0) return errno;
  // What its owner chose holds for everyone, also for a process (root) the
  // system would let write it.
  if ((info.st_mode & S_IWUSR) == 0) return EACCES;
  return 0;
}

ReplaceResult replaceWhole(const std::string& path, Pieces bytes, const ReplaceOptions& options) {
  std::string target;
  if (const int error = endOfLinks(path, &target); error != 0) return {error};
  if (options.make_folders) {
    if (const int error = makeFolders(folderOf(target)); error != 0) return {error};
  }
  removeLeftTemporaries(target);
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) != 0) {
    if (errno != ENOENT) return {errno};
    const int error = replaceBeside(target, bytes, nullptr, options);
    return {error != 0 && cannotWriteBeside(error) ? createDirectly(target, bytes, options)
                                                   : error};
  }
  if (!S_ISREG(existing.st_mode)) return {kNotARegularFile};
  if (const int error = whyNotWritable(target, existing); error != 0) return {error};
  // Renaming a new file over it would cut its other links.
  if (existing.st_nlink > 1) return writeInPlace(target, bytes, options);
  const int error = replaceBeside(target, bytes, &existing, options);
  if (error != 0 && cannotWriteBeside(error)) return writeInPlace(target, bytes, options);
  return {error};
}

}  // namespace

ReplaceResult replaceFile(const std::string& path, std::string_view bytes,
                          const ReplaceOptions& options) {
  return replaceFile(path, Pieces(&bytes, 1), options);
}

ReplaceResult replaceFile(const std::string& path, Pieces pieces, const ReplaceOptions& options) {
  try {
    return replaceWhole(path, pieces, options);
  } catch (const std::bad_alloc&) {
    // A path or a name did not fit in memory: nothing was begun that is
    // left behind.
    return {ENOMEM};
  }
}

int whyNotWritable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return whyNotWritable(path, info);
}

int linkTarget(const std::string& path, std::string* target) { return endOfLinks(path, target); }

int makeFolders(const std::string& folder) {
  for (auto slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

std::string fileErrorText(int error) {
  if (error == kNotARegularFile) return "not a regular file";
  char buffer[256];
  // The GNU strerror_r: the text may be in the buffer or a static string.
  return strerror_r(error, buffer, sizeof buffer);
}

void removeTemporaryFiles() noexcept {
  for (TemporarySlot& slot : temporary_slots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

FileSystemCalls systemFileCalls() {
  return FileSystemCalls{
      [](int fd, const void* data, std::size_t count) { return ::write(fd, data, count); },
      [](int fd, off_t offset, off_t length) { return ::posix_fallocate(fd, offset, length); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](int fd, int operation) { return ::flock(fd, operation); },
  };
}

const FileSystemCalls& fileSystemCalls() { return calls(); }

FileSystemCalls setFileSystemCalls(FileSystemCalls replacement) {
  return std::exchange(calls(), std::move(replacement));
}

}  // namespace platform
