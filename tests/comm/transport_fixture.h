#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/socket_clt.h"
#include "comm/socket_svr.h"
#include "platform/poll_event_loop.h"
#include "scoped_registry.h"
#include "test_peer.h"

using Chunk = std::array<std::uint8_t, CSocketClt::kChunkBytes>;

// A chunk holding `meaningful` followed by zeros.
inline Chunk chunkOf(const std::vector<std::uint8_t>& meaningful) {
  Chunk chunk{};
  std::copy(meaningful.begin(), meaningful.end(), chunk.begin());
  return chunk;
}

// The connection with a notification counter, to see whether the loop
// keeps being told about bytes it cannot take.
class CountingClt : public CSocketClt {
 public:
  using CSocketClt::CSocketClt;
  int receives = 0;

 protected:
  void OnReceive(int error) override {
    ++receives;
    CSocketClt::OnReceive(error);
  }
};

// A listener on a free loopback port with its connection, served by a poll
// loop on the test's thread.
class TransportTest : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kPatience{5000};

  void SetUp() override {
    registry_.setPort(0);
    server_.StartListen();
    ASSERT_TRUE(server_.isOpen());
    ASSERT_NE(server_.localPort(), 0);
  }

  bool serveUntil(const std::function<bool()>& done) { return loop_.processUntil(done, kPatience); }

  std::unique_ptr<TestPeer> connectPeer() {
    auto peer = std::make_unique<TestPeer>(server_.localPort());
    EXPECT_TRUE(peer->connected());
    return peer;
  }

  // Connects a peer and serves until it is the accepted connection.
  std::unique_ptr<TestPeer> connectAccepted() {
    auto peer = connectPeer();
    EXPECT_TRUE(serveUntil([&] { return client_.isOpen(); }));
    return peer;
  }

  // Serves, collecting chunks as the frame layer would, until `count` have
  // been collected.
  std::vector<Chunk> collectChunks(std::size_t count) {
    std::vector<Chunk> chunks;
    serveUntil([&] {
      while (client_.IsRev()) {
        chunks.emplace_back();
        client_.RevData(chunks.back().data());
      }
      return chunks.size() >= count;
    });
    return chunks;
  }

  ScopedRegistry registry_;
  platform::PollEventLoop loop_;
  CountingClt client_{loop_};
  CSocketSvr server_{loop_, &client_};
};
