#pragma once

#include <functional>

namespace platform {
class EventLoop;
}

// Runs `work` on a thread of its own while `loop` goes on serving its
// events, and returns once `work` has ended. For work that waits on a disk
// (a project written and flushed): the loop's thread serves the engine's
// per-scan messages, the programming tool and the window, and none of them
// may wait for a slow disk. Where no thread can be had, `work` runs on the
// caller's thread. `work` must not throw. Loop thread only.
void runBesideLoop(platform::EventLoop& loop, const std::function<void()>& work);
