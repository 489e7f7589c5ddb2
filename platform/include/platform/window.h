#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event_loop.h"

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A message target bound to the event loop of the thread that owns it, in
// place of a window handle: the engine knows its host only through this.
class Window {
 public:
  using Handler = std::function<LRESULT(unsigned msg, WPARAM wparam, LPARAM lparam)>;

  Window(EventLoop& loop, Handler handler);
  // Messages posted but not yet handled are dropped.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Runs the handler on the loop's thread and returns its result; the
  // caller blocks meanwhile (inline on the loop's own thread).
  LRESULT SendMessage(unsigned msg, WPARAM wparam = 0, LPARAM lparam = 0);
  // Queues the message for the loop's thread and returns at once.
  void PostMessage(unsigned msg, WPARAM wparam = 0, LPARAM lparam = 0);

  EventLoop& loop() const { return loop_; }

  // What every message in flight shares with the window (defined in the
  // source).
  struct Target;

 private:
  EventLoop& loop_;
  std::shared_ptr<Target> target_;
};

}  // namespace platform
