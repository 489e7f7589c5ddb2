/*
 * Tests how CSocketSvr::StartListen chooses the port and address from a registry file private to
 * each test, and how it reports failures through the message box hook, whose texts are gathered in
 * shown_. An absent port is written to the file as the default and used. A port value of any other
 * form is reported once through the registry's notice sink, left untouched in the file, and the
 * default is used instead. Port 0 lets the system choose a free port. Bad addresses or ports leave
 * the server without a listener and show exactly one message.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "comm/message_box.h"
#include "comm/socket_clt.h"
#include "comm/socket_svr.h"
#include "platform/poll_event_loop.h"
#include "platform/registry.h"
#include "scoped_registry.h"
#include "test_peer.h"

namespace {

// Records the messages the library would show.
class ListenConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is installed before any StartListen, so every message is captured. TearDown removes
    // it, so no later test writes into a fixture that is gone.
    SetCommMessageBox([this](const std::string& text) { shown_.push_back(text); });
  }
  void TearDown() override { SetCommMessageBox({}); }

  ScopedRegistry registry_;
  platform::PollEventLoop loop_;
  // loop_ is declared before both objects that are built on it, and server_ is linked to client_
  // when it is constructed.
  CSocketClt client_{loop_};
  CSocketSvr server_{loop_, &client_};
  std::vector<std::string> shown_;

  // The default port was the one asked for, and either it listens there or
  // another program holds that port and the failure says so.
  void expectTheDefaultPortUsed() {
    // The default port may already be held by another program on the machine, so both outcomes are
    // accepted. A failure must then carry EADDRINUSE and show a message with that error number.
    EXPECT_EQ(server_.listenPort(), CSocketSvr::kDefaultPort);
    if (server_.isOpen()) {
      EXPECT_EQ(server_.localPort(), CSocketSvr::kDefaultPort);
      EXPECT_TRUE(shown_.empty());
    } else {
      EXPECT_EQ(server_.listenError(), EADDRINUSE);
      EXPECT_EQ(shown_, std::vector<std::string>{"Create Socket err code:98"});
    }
  }
};

TEST_F(ListenConfigTest, LinksTheConnectionToItsListener) {
  EXPECT_EQ(server_.client, &client_);
  EXPECT_EQ(client_.server, &server_);
}

TEST_F(ListenConfigTest, AbsentPortIsWrittenAsTheDefaultAndUsed) {
  // With no port in the registry, StartListen writes the default there.
  server_.StartListen();
  std::uint32_t port = 0;
  ASSERT_TRUE(
      registry_.registry().queryDword(ScopedRegistry::kKey, settings::kSocketPort.name, &port));
  EXPECT_EQ(port, CSocketSvr::kDefaultPort);
  expectTheDefaultPortUsed();
}

// Only an absent port is given the default: one the user wrote in another
// form is reported, stays in the file as it was, and the default is used.
TEST_F(ListenConfigTest, PortOfAnotherFormIsReportedKeptAndTheDefaultUsed) {
  std::vector<std::string> notices;
  platform::Registry::setNoticeSink([&](const std::string& line) { notices.push_back(line); });
  const std::string path = registry_.registry().path();
  // These are: the value stored as a string type, a dword followed by a trailing '#', a dword
  // containing a character that is not a hex digit, and a lowercase name with a bare value.
  for (const char* line : {"\"SocketPort\"=string:\"1234\"", "\"SocketPort\"=dword:000004d2 #",
                           "\"SocketPort\"=dword:4d2g", "\"socketport\"=1234"}) {
    SCOPED_TRACE(line);
    const std::string text = "[Software\\wenrik]\n" + std::string(line) + "\n";
    // The file is written in binary and truncated first, so readText can later compare it byte for
    // byte.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    notices.clear();
    shown_.clear();
    server_.StartListen();
    expectTheDefaultPortUsed();
    EXPECT_EQ(registry_.readText(), text);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("\"SocketPort\" under Software\\wenrik is not a dword value"),
              std::string::npos)
        << notices[0];
    EXPECT_NE(notices[0].find(path), std::string::npos) << notices[0];
  }
  // The sink is static and captures the local vector notices, so it is cleared before that vector
  // goes out of scope.
  platform::Registry::setNoticeSink({});
}

TEST_F(ListenConfigTest, PortZeroFromTheRegistryPicksAFreePort) {
  // Port 0 asks the system for a free port, so the test never clashes over the default.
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

// Host names are not resolved, so "localhost" fails just like text that is no address. A port
// beyond 16 bits is refused, and so is an address this machine does not have.
INSTANTIATE_TEST_SUITE_P(
    Listen, BadListen,
    ::testing::Values(
        BadListenCase{"AddressThatIsNoAddress", 0, "not an address", "Create Socket err code:22"},
        BadListenCase{"HostName", 0, "localhost", "Create Socket err code:22"},
        BadListenCase{"PortBeyond16Bits", 70000, "127.0.0.1", "Create Socket err code:22"},
        BadListenCase{"AddressOfAnotherMachine", 0, "192.0.2.1", "Create Socket err code:99"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
