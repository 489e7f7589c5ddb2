#pragma once

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine_harness.h"
#include "headless_host.h"
#include "platform/poll_event_loop.h"
#include "scoped_registry.h"

namespace link_test {

// A running engine (RV30 2416QXA by default, in RUN, on the real 1 ms clock)
// under a headless host that listens for the programming tool on a free
// loopback port. The host has a thread of its own, which constructs the
// event loop, so the socket notifications and the engine's messages are
// served there while the test thread talks to it over TCP, as the
// programming tool does.
class LinkHost {
 public:
  struct Options {
    std::string series = "RV30";
    std::string module = "2416QXA";
    bool run = true;
    // A project image saved before, opened instead of a new project; it
    // must outlive the constructor.
    const stPLCFlash* image = nullptr;
    // With `image`: the project's extension slots, left to right.
    std::vector<std::string> extensions;
  };

  LinkHost() : LinkHost(Options{}) {}
  explicit LinkHost(Options options) : options_(std::move(options)) {
    registry_.setPort(0);
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    thread_ = std::thread([this, &started] { serve(started); });
    ready.wait();
  }

  ~LinkHost() {
    loop_->post([this] { stop_ = true; });
    thread_.join();
  }

  LinkHost(const LinkHost&) = delete;
  LinkHost& operator=(const LinkHost&) = delete;

  // The port the link listens on, or 0 when the host could not start.
  std::uint16_t port() const { return port_; }

  // Tests `condition` on the host's thread, about once a millisecond, until
  // it holds; false on timeout.
  bool waitOnHost(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      bool met = false;
      loop_->send([&] { met = condition(); });
      if (met) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // As above, with the host at hand: the condition may read what the host
  // itself keeps (its dirty mark, its last output record).
  bool waitOnHost(const std::function<bool(HeadlessHost&)>& condition,
                  std::chrono::milliseconds timeout) {
    return waitOnHost([&] { return host_ != nullptr && condition(*host_); }, timeout);
  }

  // Runs `task` on the host's thread at the start of the engine's next
  // cycle, while the worker waits for its inputs, so that it may read and
  // change the engine's state and the project image; false on timeout.
  bool atNextInput(const std::function<void(HeadlessHost&)>& task,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    bool done = false;
    loop_->send(
        [&] { done = host_ != nullptr && host_->atNextInput([&] { task(*host_); }, timeout); });
    return done;
  }

 private:
  void serve(std::promise<void>& started) {
    platform::PollEventLoop loop;
    engine_test::QueryPtr query = engine_test::LoadLayoutQuery();
    std::optional<HeadlessHost> host;
    if (query) {
      host.emplace(loop, *query);
      host->setLinkEnabled(true);
      const bool opened =
          options_.image != nullptr
              ? host->reopen(options_.series, options_.module, options_.extensions, *options_.image)
              : host->open(options_.series, options_.module);
      if (opened) {
        host_ = &*host;
        if (options_.run) {
          host->requestRun();
        }
        const std::string endpoint = host->linkEndpoint();
        port_ = static_cast<std::uint16_t>(
            std::strtoul(endpoint.substr(endpoint.rfind(':') + 1).c_str(), nullptr, 10));
      }
    }
    loop_ = &loop;
    started.set_value();
    loop.processUntil([this] { return stop_; });
    host_ = nullptr;
  }

  Options options_;
  // Destroyed after the thread has ended: the host reads it while it starts.
  ScopedRegistry registry_;
  // Written by the host's thread before it reports that it started, read by
  // the test thread after that.
  platform::EventLoop* loop_ = nullptr;
  std::uint16_t port_ = 0;
  HeadlessHost* host_ = nullptr;  // host's thread only, while it serves
  bool stop_ = false;             // host's thread only
  std::thread thread_;
};

// The host's end of one connection. The socket's inode tells it apart from
// a later one that gets the same descriptor number.
struct HostConnection {
  int fd = -1;
  ino_t inode = 0;
};

// On the host's thread: the host's end of its connection to the peer whose
// end has `peer_port`, or nullopt while it holds none.
inline std::optional<HostConnection> hostConnectionTo(std::uint16_t peer_port) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in far{};
    socklen_t far_size = sizeof far;
    struct stat status {};
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&far), &far_size) == 0 &&
        far.sin_family == AF_INET && ntohs(far.sin_port) == peer_port &&
        ::fstat(fd, &status) == 0) {
      return HostConnection{fd, status.st_ino};
    }
  }
  return std::nullopt;
}

// On the host's thread: whether the host still holds the connection.
inline bool stillHeld(const HostConnection& connection) {
  struct stat status {};
  return ::fstat(connection.fd, &status) == 0 && status.st_ino == connection.inode;
}

// On the host's thread: how many bytes the host has read so far from its
// connection to the peer whose end has `peer_port`, or nullopt while it
// holds none. The kernel's count of bytes received less those still unread;
// taken in that order, bytes arriving in between make the result smaller,
// never larger.
inline std::optional<std::uint64_t> bytesReadFrom(std::uint16_t peer_port) {
  const std::optional<HostConnection> connection = hostConnectionTo(peer_port);
  tcp_info info{};
  socklen_t info_size = sizeof info;
  int unread = 0;
  if (!connection || ::getsockopt(connection->fd, IPPROTO_TCP, TCP_INFO, &info, &info_size) != 0 ||
      ::ioctl(connection->fd, FIONREAD, &unread) != 0) {
    return std::nullopt;
  }
  return info.tcpi_bytes_received - static_cast<std::uint64_t>(unread);
}

}  // namespace link_test
