#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comm/message_box.h"
#include "comm/socket_clt.h"
#include "comm/socket_svr.h"
#include "platform/poll_event_loop.h"
#include "scoped_registry.h"
#include "test_peer.h"

namespace {

// Records the messages the library would show.
class ListenConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCommMessageBox([this](const std::string& text) { shown_.push_back(text); });
  }
  void TearDown() override { SetCommMessageBox({}); }

  ScopedRegistry registry_;
  platform::PollEventLoop loop_;
  CSocketClt client_{loop_};
  CSocketSvr server_{loop_, &client_};
  std::vector<std::string> shown_;
};

TEST_F(ListenConfigTest, LinksTheConnectionToItsListener) {
  EXPECT_EQ(server_.client, &client_);
  EXPECT_EQ(client_.server, &server_);
}

TEST_F(ListenConfigTest, AbsentPortIsWrittenAsTheDefaultAndUsed) {
  server_.StartListen();
  std::uint32_t port = 0;
  ASSERT_TRUE(registry_.registry().queryDword(ScopedRegistry::kKey, "SocketPort", &port));
  EXPECT_EQ(port, CSocketSvr::kDefaultPort);
  // Another program may hold the port; then the failure is shown instead.
  if (server_.isOpen()) {
    EXPECT_EQ(server_.localPort(), CSocketSvr::kDefaultPort);
    EXPECT_TRUE(shown_.empty());
  } else {
    EXPECT_EQ(shown_.size(), 1u);
  }
}

TEST_F(ListenConfigTest, PortZeroFromTheRegistryPicksAFreePort) {
  registry_.setPort(0);
  server_.StartListen();
  EXPECT_TRUE(server_.isOpen());
  EXPECT_NE(server_.localPort(), 0);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ListenConfigTest, ListensOnTheAddressNamedInTheRegistry) {
  registry_.setPort(0);
  registry_.setAddress("127.0.0.2");
  server_.StartListen();
  ASSERT_TRUE(server_.isOpen());
  EXPECT_TRUE(TestPeer(server_.localPort(), "127.0.0.2").connected());
  EXPECT_FALSE(TestPeer(server_.localPort(), "127.0.0.1").connected());
}

struct BadListenCase {
  std::string name;
  std::uint32_t port;
  std::string address;
  std::string message;
};

class BadListen : public ListenConfigTest, public ::testing::WithParamInterface<BadListenCase> {};

TEST_P(BadListen, ShowsTheErrorAndGoesOnWithoutAListener) {
  registry_.setPort(GetParam().port);
  registry_.setAddress(GetParam().address);
  server_.StartListen();
  EXPECT_FALSE(server_.isOpen());
  EXPECT_EQ(shown_, std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(
    Listen, BadListen,
    ::testing::Values(
        BadListenCase{"AddressThatIsNoAddress", 0, "not an address", "Create Socket err code:22"},
        BadListenCase{"PortBeyond16Bits", 70000, "127.0.0.1", "Create Socket err code:22"},
        BadListenCase{"AddressOfAnotherMachine", 0, "192.0.2.1", "Create Socket err code:99"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
