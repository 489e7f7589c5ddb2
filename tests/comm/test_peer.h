#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// A programming tool stand-in: a plain blocking TCP client on loopback.
class TestPeer {
 public:
  // Connects to the IPv4 address and port; connected() tells whether it
  // succeeded.
  explicit TestPeer(std::uint16_t port, const char* address = "127.0.0.1");
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  bool connected() const { return fd_ >= 0; }
  // The port of this end of the connection, or 0 when not connected.
  std::uint16_t localPort() const;
  // All bytes in one send call.
  void send(const std::vector<std::uint8_t>& bytes);
  // Waits up to `timeout` for exactly `count` bytes; fewer on timeout.
  std::vector<std::uint8_t> receive(std::size_t count, std::chrono::milliseconds timeout);
  // True when the other side has closed the connection (checked without
  // waiting).
  bool closedByOtherSide();
  // Bytes that have arrived and not been read yet (checked without waiting).
  std::size_t unreadBytes() const;
  void close();

 private:
  int fd_ = -1;
};

// `frame` with the 6-byte prefix the programming tool puts before it.
std::vector<std::uint8_t> prefixed(const std::vector<std::uint8_t>& frame);
// A wire frame with `len` data bytes 0, 1, 2 ...; the CRC bytes are
// placeholders, as the transport does not look at them.
std::vector<std::uint8_t> frameWithData(std::uint8_t cmd, std::uint8_t len);
