/*
 * Wraps a non-blocking, close-on-exec TCP descriptor and ties it to an event loop. listen() and
 * accept() produce a descriptor that adopt() stores and registers for readability. Each wake-up
 * goes through onReadable(), which turns it into an OnAccept, OnReceive or OnClose call. fd_ is
 * changed under send_mutex_, which send(), isOpen() and the endpoint queries also take. self_
 * holds a pointer to this object that the destructor clears, so a task posted to the loop can tell
 * that the socket is gone.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kSocketFlags = SOCK_CLOEXEC | SOCK_NONBLOCK;

}  // namespace

Socket::Socket(EventLoop& loop) : loop_(loop), self_(std::make_shared<Socket*>(this)) {}

Socket::~Socket() {
  close();
  *self_ = nullptr;
}

bool Socket::listen(const std::string& address, std::uint16_t port, int backlog) {
  close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  // AI_NUMERICHOST and AI_NUMERICSERV forbid name lookups, so a host name fails here; the failure
  // is reported as EINVAL because getaddrinfo's codes are not errno values.
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    last_error_ = EINVAL;
    return false;
  }
  // Only the first address returned is tried.
  const int fd = ::socket(found->ai_family, found->ai_socktype | kSocketFlags, 0);
  const int on = 1;
  // SO_REUSEADDR lets a restarted listener bind the port while old connections on it are still in
  // TIME_WAIT.
  const bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                  ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, backlog) == 0;
  // errno is saved before freeaddrinfo and close can change it.
  last_error_ = ok ? 0 : errno;
  ::freeaddrinfo(found);
  if (!ok) {
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  adopt(fd);
  listening_ = true;
  return true;
}

bool Socket::accept(Socket& into) {
  // The accepted descriptor gets the same flags, so it never blocks the loop either.
  const int fd = ::accept4(fd_, nullptr, nullptr, kSocketFlags);
  if (fd < 0) {
    last_error_ = errno;
    return false;
  }
  // The programming tool exchanges small frames, each waiting for its
  // answer: an answer that follows the link's acknowledgement must not wait
  // for the peer to acknowledge the first at the TCP level.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // `into` drops any descriptor it held before taking the new one.
  into.close();
  into.adopt(fd);
  return true;
}

long Socket::receive(void* buffer, std::size_t size, bool peek) {
  // Returns recv's result as it is: 0 once the peer has closed, below 0 with last_error_ set,
  // which includes EAGAIN when nothing is waiting.
  const long got = ::recv(fd_, buffer, size, peek ? MSG_PEEK : 0);
  if (got < 0) {
    last_error_ = errno;
  }
  return got;
}

void Socket::setReceiving(bool enabled) {
  if (watch_ != 0) {
    loop_.setWatchEnabled(watch_, enabled);
  }
}

void Socket::close() {
  // The watch is removed before the descriptor is closed, so the loop never polls a number that
  // may be reused.
  if (watch_ != 0) {
    loop_.unwatch(watch_);
    watch_ = 0;
  }
  listening_ = false;
  std::lock_guard lock(send_mutex_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void Socket::resumeReceivingLater() {
  // The task holds only a weak reference. If the socket is destroyed before the loop runs the
  // task, the pointer is gone or null and nothing happens.
  loop_.post([weak = std::weak_ptr<Socket*>(self_)] {
    if (const auto self = weak.lock(); self && *self) {
      (*self)->setReceiving(true);
    }
  });
}

long Socket::send(const void* data, std::size_t size) {
  std::lock_guard lock(send_mutex_);
  if (fd_ < 0) {
    return -1;
  }
  // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE. With MSG_DONTWAIT
  // the call returns at once with what fits, which may be less than `size`.
  return ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool Socket::isOpen() const {
  std::lock_guard lock(send_mutex_);
  return fd_ >= 0;
}

bool Socket::peerHasClosed() const {
  if (fd_ < 0 || listening_) {
    return false;
  }
  // POLLRDHUP reports the peer's end of stream even behind unread data.
  pollfd probe{fd_, POLLRDHUP, 0};
  // The zero timeout only probes; POLLHUP and POLLERR are reported even though they are not
  // requested.
  return ::poll(&probe, 1, 0) == 1 && (probe.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string Socket::localEndpoint() const {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  {
    std::lock_guard lock(send_mutex_);
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      return {};
    }
  }
  char host[NI_MAXHOST] = {};
  char port[NI_MAXSERV] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&bound), length, host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return {};
  }
  const bool ipv6 = bound.ss_family == AF_INET6;
  return (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + port;
}

std::uint16_t Socket::localPort() const {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  std::lock_guard lock(send_mutex_);
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return 0;
  }
  if (bound.ss_family == AF_INET6) {
    // The port is in network byte order in either address form.
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

// These do nothing here; onReadable calls them with 0, or with an errno value for OnClose.
void Socket::OnAccept(int) {}
void Socket::OnReceive(int) {}
void Socket::OnClose(int) {}

void Socket::adopt(int fd) {
  {
    std::lock_guard lock(send_mutex_);
    fd_ = fd;
  }
  // The callback captures `this`; close(), which the destructor calls, removes the watch.
  watch_ = loop_.watchReadable(fd, [this] { onReadable(); });
}

// A readable descriptor means a waiting peer on a listening socket; on a
// connection it means data, end of file or an error, told apart by a peek.
void Socket::onReadable() {
  if (listening_) {
    OnAccept(0);
    return;
  }
  char probe = 0;
  // Peeking one byte leaves the data in place for OnReceive to read.
  const long got = ::recv(fd_, &probe, sizeof probe, MSG_PEEK | MSG_DONTWAIT);
  if (got > 0) {
    OnReceive(0);
  } else if (got == 0) {
    OnClose(0);
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    OnClose(errno);
  }
}

}  // namespace platform
