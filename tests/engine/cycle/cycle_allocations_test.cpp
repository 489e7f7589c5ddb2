// A cycle of the engine allocates nothing: not the worker, with its two
// messages to the host, and not the host's loop that answers them. Every
// allocation of this test program is counted, whichever thread makes it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine_harness.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counting replacements of the plain forms; the others end up here too.
// Under a sanitizer its own allocator stays in place and the test skips.
// GCC, seeing the replaced operator delete inlined where a test object is
// made, takes its free() for one that mismatches the operator new; both
// are replaced here, so they match.
#ifndef RV_SANITIZED_BUILD
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace engine_test::cycle_allocations_test {
namespace {

constexpr std::uint64_t kCycles = 1000;

// An empty program in RUN on the manual clock: the host serves the worker's
// WM_SIM_INPUT and WM_SIM_OUTPUT of every cycle.
TEST(CycleAllocations, AThousandIdleCyclesAllocateNothing) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#endif
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(10));  // the change to RUN and a few scans
  ASSERT_EQ(rig.engine().env().state(), EngineState::Run);

  const std::uint64_t before = allocations.load();
  ASSERT_TRUE(rig.host().runCycles(kCycles));
  const std::uint64_t made = allocations.load() - before;
  EXPECT_EQ(made, 0u) << "allocations in " << kCycles << " cycles";
}

// The same in STOP, where the cycle writes the STOP outputs instead.
TEST(CycleAllocations, AThousandStopCyclesAllocateNothing) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#endif
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.host().runCycles(10));
  ASSERT_EQ(rig.engine().env().state(), EngineState::Stop);

  const std::uint64_t before = allocations.load();
  ASSERT_TRUE(rig.host().runCycles(kCycles));
  EXPECT_EQ(allocations.load() - before, 0u) << "allocations in " << kCycles << " cycles";
}

}  // namespace
}  // namespace engine_test::cycle_allocations_test
