/*
 * Implements TestPeer, a blocking IPv4 TCP client with Nagle's algorithm switched off, so each
 * send leaves at once. If setup fails, fd_ stays -1 and connected() reports false. receive gathers
 * bytes until it has the count or the deadline passes. closedByOtherSide and unreadBytes check the
 * socket without waiting. prefixed and frameWithData build the wire bytes that the transport tests
 * send.
 */
#include "test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

TestPeer::TestPeer(std::uint16_t port, const char* ipv4) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Only a numeric dotted address is accepted; anything else, a host name included, leaves the
  // peer unconnected.
  if (::inet_pton(AF_INET, ipv4, &address.sin_addr) != 1) {
    close();
    return;
  }
  // fd_ is checked because socket() itself may have failed.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close();
    return;
  }
  // Like the programming tool, the peer sends small frames one after the
  // other; none waits for the TCP acknowledgement of the one before.
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TestPeer::~TestPeer() { close(); }

std::uint16_t TestPeer::localPort() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

void TestPeer::send(const std::vector<std::uint8_t>& bytes) {
  // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; the
  // result is not checked.
  [[maybe_unused]] const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::vector<std::uint8_t> TestPeer::receive(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::uint8_t> bytes(count);
  std::size_t got = 0;
  while (got < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd_, POLLIN, 0};
    // The remaining time is truncated to whole milliseconds, so one is added to keep poll from
    // returning just before the deadline. The loop ends on timeout or on a poll error.
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count()) + 1) <= 0) {
      break;
    }
    // Reads at most the bytes still missing. Zero means the other side closed, and a negative
    // value is an error; both end the loop.
    const ssize_t n = ::recv(fd_, bytes.data() + got, count - got, 0);
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // Shrinks the result to what actually arrived.
  bytes.resize(got);
  return bytes;
}

bool TestPeer::closedByOtherSide() {
  char probe = 0;
  // Peeks without waiting or consuming data. Zero means an orderly close; an error other than
  // "would block" counts as closed too.
  const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

std::size_t TestPeer::unreadBytes() const {
  int unread = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &unread) != 0) {
    return 0;
  }
  return static_cast<std::size_t>(unread);
}

void TestPeer::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Set to -1 so that a second close, or the destructor after close(), does nothing.
    fd_ = -1;
  }
}

std::vector<std::uint8_t> prefixed(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  return bytes;
}

std::vector<std::uint8_t> frameWithData(std::uint8_t cmd, std::uint8_t len) {
  // Header: head byte, data length, command, sequence 0.
  std::vector<std::uint8_t> frame{0x01, len, cmd, 0x00};
  for (unsigned i = 0; i < len; ++i) {
    frame.push_back(static_cast<std::uint8_t>(i));
  }
  // Fixed CRC bytes followed by the tail byte 0x04.
  frame.insert(frame.end(), {0x12, 0x34, 0x04});
  return frame;
}
