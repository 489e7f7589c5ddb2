#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>

// Memory that runs out, in a child process of a test. Not under a
// sanitizer, whose allocator reserves address space of its own.
namespace test_support {

// The bytes of address space the process has mapped now, read without
// allocating; -1 when that cannot be read.
inline long mappedBytes() {
  char text[128] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return -1;
  return std::strtol(text, nullptr, 10) * ::sysconf(_SC_PAGESIZE);
}

// Leaves the process `room` bytes of address space beyond what it has
// mapped, and takes every free block of at least `smallest` bytes that the
// allocator keeps: from then on a request that needs more than is left
// fails, wherever it is made. lift() gives all of it back.
class AddressSpaceCut {
 public:
  static bool cut(std::size_t room, std::size_t smallest) {
    growStack();
    if (::getrlimit(RLIMIT_AS, &previous) != 0) return false;
    const long mapped = mappedBytes();
    rlimit limit = previous;
    limit.rlim_cur = static_cast<rlim_t>(mapped) + room;
    if (mapped <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) return false;
    // Large blocks first, split from what is free; then every small size
    // class, since the allocator keeps freed small blocks by exact size.
    constexpr std::size_t kLargest = std::size_t{64} << 20;
    constexpr std::size_t kLargestClass = 2048;
    for (std::size_t size = kLargest; size > kLargestClass && size >= smallest; size /= 2) {
      takeAll(size);
    }
    for (std::size_t size = kLargestClass; size >= smallest && size >= sizeof(void*);
         size -= sizeof(void*)) {
      takeAll(size);
    }
    return true;
  }

  static void lift() {
    while (held != nullptr) {
      void* next = *static_cast<void**>(held);
      std::free(held);
      held = next;
    }
    ::setrlimit(RLIMIT_AS, &previous);
  }

 private:
  // The taken blocks, each holding the address of the next.
  static inline void* held = nullptr;
  static inline rlimit previous{};

  static void takeAll(std::size_t size) {
    while (void* block = std::malloc(size)) {
      *static_cast<void**>(block) = held;
      held = block;
    }
  }

  // A stack that grows later needs address space too: grow it now.
  [[gnu::noinline]] static void growStack() {
    volatile char room[std::size_t{1} << 20];
    for (std::size_t at = 0; at < sizeof room; at += 4096) room[at] = 0;
  }
};

// From its making, the process finds no memory beyond what it already
// holds. The first operator new that then fails gives all of it back and
// throws std::bad_alloc, as when one large request fails in a process that
// otherwise has room left: the code under test meets the failure where it
// allocates, and can still tell its user afterwards.
class MemoryRunsOut {
 public:
  MemoryRunsOut() : armed_(AddressSpaceCut::cut(0, sizeof(void*))) {
    if (armed_) std::set_new_handler(failOnce);
  }
  ~MemoryRunsOut() {
    if (!armed_) return;
    std::set_new_handler(nullptr);
    AddressSpaceCut::lift();
  }
  MemoryRunsOut(const MemoryRunsOut&) = delete;
  MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;

  // Whether the memory could be taken away.
  bool armed() const { return armed_; }
  // Whether an allocation has failed since.
  static bool ranOut() { return ran_out; }

 private:
  static inline bool ran_out = false;

  static void failOnce() {
    AddressSpaceCut::lift();
    ran_out = true;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
  }

  bool armed_;
};

}  // namespace test_support
