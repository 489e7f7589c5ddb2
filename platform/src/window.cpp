#include "platform/window.h"

#include <atomic>

namespace platform {

// Shared with every message in flight, so that a message posted to a window
// that has since been destroyed finds it gone instead of a dangling handler.
struct Window::Target {
  Handler handler;
  std::atomic<bool> alive{true};
};

Window::Window(EventLoop& loop, Handler handler)
    : loop_(loop), target_(std::make_shared<Target>()) {
  target_->handler = std::move(handler);
}

Window::~Window() { target_->alive.store(false, std::memory_order_release); }

namespace {

// A sent message while it is on its way, on the sender's stack: sending
// allocates nothing.
struct SentMessage {
  std::shared_ptr<Window::Target> target;
  unsigned msg;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
};

}  // namespace

LRESULT Window::SendMessage(unsigned msg, WPARAM wparam, LPARAM lparam) {
  SentMessage message{target_, msg, wparam, lparam};
  EventLoop::Call call(
      [](void* context) {
        SentMessage& m = *static_cast<SentMessage*>(context);
        if (m.target->alive.load(std::memory_order_acquire)) {
          m.result = m.target->handler(m.msg, m.wparam, m.lparam);
        }
      },
      &message);
  loop_.sendCall(call);
  return message.result;
}

void Window::PostMessage(unsigned msg, WPARAM wparam, LPARAM lparam) {
  loop_.post([target = target_, msg, wparam, lparam] {
    if (target->alive.load(std::memory_order_acquire)) {
      target->handler(msg, wparam, lparam);
    }
  });
}

}  // namespace platform
