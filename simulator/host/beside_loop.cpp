#include "beside_loop.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/event_loop.h"

void runBesideLoop(platform::EventLoop& loop, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker;
  try {
    worker = std::thread([&] {
      work();
      done.store(true, std::memory_order_release);
      // The loop may be waiting for events with nothing else to come.
      loop.wakeUp();
    });
  } catch (const std::system_error&) {
    work();
    return;
  }
  loop.processUntil([&] { return done.load(std::memory_order_acquire); });
  worker.join();
}
