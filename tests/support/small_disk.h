#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "platform/safe_replace.h"

namespace test_support {

// A disk with little room left, put under platform::replaceFile through its
// file-system calls: writing into a hole of a sparse file or beyond its end
// takes a block of room, as on a real disk, and fails with ENOSPC when none
// is left (a write first writes what needs no room, as the system's
// partial writes do); a reservation that needs more room than is left
// fails whole. Bytes already on disk are rewritten freely. Put back on
// destruction.
class SmallDisk {
 public:
  static constexpr off_t kBlock = 4096;

  explicit SmallDisk(off_t free_bytes) : free_(free_bytes) {
    platform::FileSystemCalls calls = platform::systemFileCalls();
    calls.fallocate = [this](int fd, off_t offset, off_t length) {
      const off_t needed = roomNeeded(fd, offset, offset + length);
      if (needed > free_) return ENOSPC;
      free_ -= needed;
      return ::posix_fallocate(fd, offset, length);
    };
    calls.write = [this](int fd, const void* data, std::size_t count) -> ssize_t {
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      const off_t end = at + static_cast<off_t>(count);
      const off_t needed = roomNeeded(fd, at, end);
      if (needed <= free_) {
        free_ -= needed;
        return ::write(fd, data, count);
      }
      const off_t room_free_part = firstHole(fd, at, end) - at;
      if (room_free_part <= 0) {
        errno = ENOSPC;
        return -1;
      }
      return ::write(fd, data, static_cast<std::size_t>(room_free_part));
    };
    previous_ = platform::setFileSystemCalls(std::move(calls));
  }
  ~SmallDisk() { platform::setFileSystemCalls(std::move(previous_)); }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

 private:
  // Where the first hole (or the end of the file) in [from, to) starts; `to`
  // when there is none.
  static off_t firstHole(int fd, off_t from, off_t to) {
    const off_t hole = ::lseek(fd, from, SEEK_HOLE);
    return hole < 0 ? from : std::min(hole, to);
  }

  // The room the holes in [from, to) take, in whole blocks.
  static off_t roomNeeded(int fd, off_t from, off_t to) {
    off_t blocks = 0;
    for (off_t at = from; at < to;) {
      const off_t hole = firstHole(fd, at, to);
      if (hole >= to) break;
      off_t data = ::lseek(fd, hole, SEEK_DATA);
      if (data < 0 || data > to) data = to;  // no data after it: a hole to the end
      blocks += (data + kBlock - 1) / kBlock - hole / kBlock;
      at = std::max(data, hole + 1);
    }
    return blocks * kBlock;
  }

  off_t free_;
  platform::FileSystemCalls previous_;
};

}  // namespace test_support
