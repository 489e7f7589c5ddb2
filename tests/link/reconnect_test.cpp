// A programming tool that closes its connection and connects again at once
// is served, however quickly it comes back; only a second live peer is
// turned away.
#include <gtest/gtest.h>

#include "link_host.h"
#include "tarvex/online_commands.h"
#include "tool_client.h"

namespace link_test {
namespace {

TEST(Reconnect, AToolThatComesBackAtOnceIsServedEveryTime) {
  LinkHost host;
  ASSERT_NE(host.port(), 0) << "the host does not listen";
  constexpr int kRounds = 100;
  int refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    ToolClient tool(host.port());
    ASSERT_TRUE(tool.connected()) << "round " << round;
    const Answer answer = tool.request(CMD_READ_RUN);
    if (!answer.ok() || answer.code != CMD_READ_RUN) {
      ++refused;
      ADD_FAILURE() << "round " << round << ": " << answer.failure;
    }
    // The tool closes here and the next round connects at once.
  }
  EXPECT_EQ(refused, 0);
}

TEST(Reconnect, ASecondLivePeerIsStillTurnedAway) {
  LinkHost host;
  ASSERT_NE(host.port(), 0) << "the host does not listen";
  ToolClient first(host.port());
  ASSERT_EQ(first.request(CMD_READ_RUN).code, CMD_READ_RUN);
  ToolClient second(host.port(), std::chrono::milliseconds(500));
  EXPECT_FALSE(second.request(CMD_READ_RUN).ok());
  EXPECT_EQ(first.request(CMD_READ_RUN).code, CMD_READ_RUN);
}

}  // namespace
}  // namespace link_test
