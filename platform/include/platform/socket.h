#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/event_loop.h"

namespace platform {

// A TCP socket whose notifications (OnAccept, OnReceive, OnClose) run on the
// thread of the event loop it was created with, the user-interface thread.
// Descriptors are close-on-exec and non-blocking, so no notification and no
// send ever waits on the peer. Another thread may send while the loop's
// thread closes: both take the same lock, so a send never reaches a
// descriptor number that was closed and handed out again.
class Socket {
 public:
  explicit Socket(EventLoop& loop);
  // Closes the socket; loop thread only.
  virtual ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Loop thread only: binds to the numeric address (IPv4 or IPv6) and port
  // with SO_REUSEADDR and listens; OnAccept follows for every waiting peer.
  // False, with lastError(), when any step fails.
  bool listen(const std::string& address, std::uint16_t port, int backlog);
  // Loop thread only: takes the waiting peer into `into`, which must be
  // closed; OnReceive and OnClose then follow on `into`. False, with
  // lastError(), when no peer could be taken.
  bool accept(Socket& into);
  // Loop thread only: reads up to `size` bytes without waiting; with `peek`
  // the bytes stay in the socket. The byte count, or -1 with lastError().
  long receive(void* buffer, std::size_t size, bool peek = false);
  // Loop thread only: stops and resumes the OnReceive notifications, for a
  // reader with nowhere to put the bytes; they stay in the socket meanwhile.
  void setReceiving(bool enabled);
  // Loop thread only: closes the socket; no notification follows.
  void close();

  // Any thread: resumes OnReceive on the loop's thread soon after.
  void resumeReceivingLater();
  // Any thread: one send without waiting and without SIGPIPE. The byte
  // count, or -1 (also when the socket is closed).
  long send(const void* data, std::size_t size);

  bool isOpen() const;
  // Loop thread only: whether the peer of this connection has closed its
  // end (or the connection failed), even while bytes it sent before are
  // still unread and before OnClose has run.
  bool peerHasClosed() const;
  // The bound address and port as "127.0.0.1:62800" or "[::1]:62800", or
  // empty when the socket is closed.
  std::string localEndpoint() const;
  // The bound port (useful after listening on port 0), or 0.
  std::uint16_t localPort() const;
  int lastError() const { return last_error_; }
  EventLoop& loop() const { return loop_; }

 protected:
  // Notifications on the loop's thread; `error` is 0 or an errno value.
  virtual void OnAccept(int error);
  virtual void OnReceive(int error);
  virtual void OnClose(int error);

 private:
  void adopt(int fd);
  void onReadable();

  EventLoop& loop_;
  // fd_ is written on the loop's thread under send_mutex_, read there freely
  // and read by sending threads under send_mutex_.
  mutable std::mutex send_mutex_;
  int fd_ = -1;
  bool listening_ = false;        // loop thread only
  EventLoop::WatchId watch_ = 0;  // loop thread only; 0 when not watched
  int last_error_ = 0;            // loop thread only
  // Lets a task posted by another thread find out on the loop's thread
  // whether the socket still exists.
  std::shared_ptr<Socket*> self_;
};

}  // namespace platform
