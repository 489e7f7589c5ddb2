#pragma once

// One host message round trip, as the engine's worker makes two per scan:
// a thread sends a message to a window on `Loop` and waits until the loop's
// thread has handled it. Each benchmark iteration is one round trip.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/window.h"
#include "tarvex/engine_messages.h"

template <typename Loop>
void HostRoundTrip(benchmark::State& state) {
  Loop loop;
  std::uint64_t handled = 0;
  platform::Window window(loop, [&](unsigned, platform::WPARAM, platform::LPARAM) {
    ++handled;
    return platform::LRESULT{0};
  });
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    while (!stop.load(std::memory_order_relaxed)) window.SendMessage(WM_USER);
    finished = true;
    loop.wakeUp();
  });
  std::uint64_t target = 0;
  for (auto _ : state) {
    ++target;
    loop.processUntil([&] { return handled >= target; });
  }
  stop = true;
  loop.processUntil([&] { return finished.load(); });
  worker.join();
  state.SetItemsProcessed(state.iterations());
}
