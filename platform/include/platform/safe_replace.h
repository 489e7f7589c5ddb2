#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Makes a file hold exactly some bytes, so that it is never left cut: every
// program writes the settings file and the project file through here.
//
// - A symbolic link is followed one link at a time (readlink), so the link
//   stays and the file it names is written, or created when it is not
//   there yet. A loop of links fails with ELOOP.
// - Anything but a regular file (a folder, a FIFO, a device) is never
//   written: kNotARegularFile. Nor is a file that may not be written, or
//   that its owner made read-only (whyNotWritable).
// - The bytes go to a temporary file beside the target ("NAME.tmp-PID-N"),
//   which gets the target's owner, group, mode and extended attributes, is
//   flushed to disk and renamed over the target: a reader, a crash or a
//   full disk sees the old file or the new one.
// - The file is written in place instead where the temporary file would
//   lose something or cannot be made: the target has other hard links, its
//   owner, group or attributes cannot be given to a new file, or the
//   folder may not be written, is on a full disk or the longer name does
//   not fit. The whole new length is reserved first (holes of a sparse file
//   included), so that the file is either written whole or not begun.
// - A temporary file is removed on every failure, when the process ends by
//   a signal that would end it anyway (interrupt, terminate, hang-up, quit,
//   file-size limit), and, left by a process that no longer runs, at the
//   next replacement of the same file.
// - Memory that cannot be had on the way is a failure like any other
//   (ENOMEM), with the file as it was.
inline constexpr int kNotARegularFile = -1;

struct ReplaceOptions {
  // The mode the file gets, replaced or new; unset, a replaced file keeps
  // its own and a new one has 0666 less the umask.
  std::optional<mode_t> mode;
  // The folders on the way to the file are made (mode 0700) when missing.
  bool make_folders = false;
};

struct ReplaceResult {
  // 0, an errno value (the system's reason) or kNotARegularFile.
  int error = 0;
  // Written in place, begun and not finished: the file holds neither the
  // old bytes nor the new ones. Only a failure after the room was reserved
  // (a failing disk) leaves it so.
  bool torn = false;

  bool ok() const { return error == 0; }
};

ReplaceResult replaceFile(const std::string& path, std::string_view bytes,
                          const ReplaceOptions& options = {});
// The same with the bytes given as pieces, written one after the other: a
// caller writes a large file from where it keeps its parts, without
// gathering them into one buffer first.
ReplaceResult replaceFile(const std::string& path, std::span<const std::string_view> pieces,
                          const ReplaceOptions& options = {});

// Why this process may not write the existing file at `path` (links
// followed); 0 when it may. A file without its owner's write permission was
// made read-only by its owner and is read-only for every user, root
// included, even with write permission for its group or others: EACCES,
// as the system answers for any file a user may not write.
int whyNotWritable(const std::string& path);

// The path at the end of `path`'s symbolic links, followed as replaceFile
// follows them: `path` itself when it is no link; it may not exist yet.
// 0 or errno.
int linkTarget(const std::string& path, std::string* target);

// Makes the folders on the way to `folder` and `folder` itself (mode 0700)
// where they are missing; 0 or errno.
int makeFolders(const std::string& folder);

// The system's words for an error of replaceFile or of reading a file.
std::string fileErrorText(int error);

// Removes the temporary files this process is writing. Safe in a signal
// handler: a program that ends itself on a signal calls it first.
void removeTemporaryFiles() noexcept;

// The calls that decide what reaches the disk and who writes it, so that a
// test can watch their order, make one fail as a full or failing disk
// would, or place another program's step between two of them. Each has the
// system call's contract (posix_fallocate answers its error).
struct FileSystemCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t count)> write;
  std::function<int(int fd, off_t offset, off_t length)> fallocate;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;
  // Every lock taken on a settings file or a temporary file.
  std::function<int(int fd, int operation)> flock;
};
// The system's own calls.
FileSystemCalls systemFileCalls();
// The calls in use.
const FileSystemCalls& fileSystemCalls();
// Replaces the calls until the returned previous set is put back; tests
// only, with no replacement running.
FileSystemCalls setFileSystemCalls(FileSystemCalls calls);

}  // namespace platform
