// The desktop program and the headless host run their engine through the
// same simulation host: the programming tool gets the same replies from
// both for one session (download, RUN, a forced element, STOP).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame_test_support.h"
#include "host_project.h"
#include "link_host.h"
#include "message_service.h"
#include "online_fixture.h"
#include "platform/poll_event_loop.h"
#include "platform/registry.h"
#include "project/project_file.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "tarvex/online_commands.h"
#include "tarvex/special_elements.h"
#include "texts/string_table.h"
#include "tool_client.h"
#include "ucode_builder.h"

namespace host_parity_test {
namespace {

using namespace engine_test;
using namespace link_test;

constexpr int kPatienceMs = 20000;

// One tool exchange, on a thread of its own when the host needs this
// thread's loop served meanwhile.
using Exchange = std::function<Answer(const std::function<Answer()>&)>;

// What the tool saw of one reply.
struct Reply {
  std::string step;
  std::uint8_t code;
  Bytes data;
  bool operator==(const Reply&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  out << reply.step << ": 0x" << std::hex << unsigned{reply.code} << std::dec << " [";
  for (std::uint8_t byte : reply.data) out << ' ' << unsigned{byte};
  return out << " ]";
}

// The session: a program that resets Y0 in every scan, RUN, Y0 and M5
// forced on and M5 watched, STOP, the forces cleared. The run state is
// asked until it is the one requested, so that the replies do not depend on
// how soon a scan comes.
std::vector<Reply> session(std::uint16_t port, const Exchange& exchange) {
  ToolClient tool(port);
  EXPECT_TRUE(tool.connected());
  std::vector<Reply> replies;
  const auto record = [&](std::string step, const std::function<Answer()>& request) {
    const Answer answer = exchange(request);
    EXPECT_TRUE(answer.ok()) << step << ": " << answer.failure;
    replies.push_back({std::move(step), answer.code, answer.data});
  };
  const auto awaitRunState = [&](std::string step, std::uint8_t state) {
    Answer answer;
    for (int i = 0; i < 200; ++i) {
      answer = exchange([&] { return tool.request(CMD_READ_RUN); });
      if (answer.code == CMD_READ_RUN && answer.data == Bytes{state}) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    replies.push_back({std::move(step), answer.code, answer.data});
  };

  const Bytes program = UcodeBuilder().LD(Area::SM, 0).RST(Area::Y, 0).FEND().block();
  record("download", [&] { return tool.download(CMD_DOWNLOAD_UCODE, program); });
  record("run", [&] { return tool.request(CMD_RUN); });
  awaitRunState("in run", 1);
  const Bytes y0 = Bit(kY, 0);
  const Bytes m5 = Bit(kM, 5);
  record("force", [&] { return tool.sendPackets(CMD_ADD_FORCES, Join({{2}, y0, {1}, m5, {1}})); });
  record("forces", [&] { return tool.readPackets(CMD_LIST_FORCES); });
  record("watch", [&] { return tool.sendPackets(CMD_SET_MONITOR, Join({link_test::Be16(0), {1}, m5})); });
  record("watched", [&] { return tool.readPackets(CMD_READ_MONITOR); });
  record("stop", [&] { return tool.request(CMD_STOP); });
  awaitRunState("in stop", 0);
  record("forces in stop", [&] { return tool.readPackets(CMD_LIST_FORCES); });
  record("clear", [&] { return tool.request(CMD_CLEAR_FORCES); });
  record("no forces", [&] { return tool.readPackets(CMD_LIST_FORCES); });
  return replies;
}

// An exchange with the desktop program: the tool talks on a thread of its
// own, since the desktop's link and engine need this thread's Qt loop.
Answer answerBesideQt(const std::function<Answer()>& request) {
  std::future<Answer> answer = std::async(std::launch::async, request);
  frame_test::waitUntil(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      kPatienceMs);
  return answer.get();
}

std::uint16_t portOf(const std::string& endpoint) {
  const std::size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::strtoul(endpoint.c_str() + colon + 1, nullptr, 10));
}

TEST(HostParity, DesktopAndHeadlessHostGiveTheToolTheSameReplies) {
  frame_test::ScratchFolder scratch("rv-parity");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  std::vector<Reply> desktop;
  {
    // A free port for the programming tool's link.
    platform::Registry registry;
    registry.createKey(settings::kLinkKey);
    registry.setDword(settings::kSocketPort.key, settings::kSocketPort.name, 0);
    auto app = std::make_unique<CSimulatorApp>();
    ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
    ASSERT_TRUE(frame_test::waitUntil(
        [&] { return !app->lifecycle()->linkEndpoint().empty(); }, kPatienceMs));
    desktop = session(portOf(app->lifecycle()->linkEndpoint()), answerBesideQt);
  }

  LinkHost::Options options;
  options.run = false;
  LinkHost headless(options);
  ASSERT_NE(headless.port(), 0);
  const std::vector<Reply> scripted =
      session(headless.port(), [](const std::function<Answer()>& request) { return request(); });

  ASSERT_EQ(desktop.size(), 12u);
  EXPECT_EQ(desktop[0].code, 0x33);                         // the download was taken
  EXPECT_EQ(desktop[2].data, Bytes{1});                     // RUN
  EXPECT_EQ(desktop[6].data, Join({{1}, Bit(kM, 5), {1}}));  // M5 forced on
  EXPECT_EQ(desktop[8].data, Bytes{0});                     // STOP
  EXPECT_EQ(scripted, desktop);
  EXPECT_TRUE(messages.ids().empty());
}

// The I/O sizes the engine took at STOP-to-RUN (SD10 main module, SD11
// extension modules), as the tool reads them after the session.
std::vector<Reply> ioSizes(std::uint16_t port, const Exchange& exchange) {
  ToolClient tool(port);
  EXPECT_TRUE(tool.connected());
  const Bytes sizes = Join({link_test::Be16(0),
                            {2},
                            Word(kSD, special_elements::SD_MAIN_IO),
                            Word(kSD, special_elements::SD_EXT_IO)});
  std::vector<Reply> replies;
  for (const auto& [step, request] : std::vector<std::pair<std::string, std::function<Answer()>>>{
           {"watch sizes", [&] { return tool.sendPackets(CMD_SET_MONITOR, sizes); }},
           {"sizes", [&] { return tool.readPackets(CMD_READ_MONITOR); }}}) {
    const Answer answer = exchange(request);
    EXPECT_TRUE(answer.ok()) << step << ": " << answer.failure;
    replies.push_back({step, answer.code, answer.data});
  }
  return replies;
}

// A project with extension modules, saved by the headless host as a new
// project of its series, and the tool's replies for it.
struct RackProject {
  std::string series;
  std::string module;
  std::vector<std::string> extensions;
  std::uint16_t extension_io_size;  // what SD11 must read
  // What both show: message 61449 for a module the series lacks, which
  // neither can picture (the desktop's first).
  std::vector<unsigned> messages = {};
};

class HostParityRack : public testing::TestWithParam<RackProject> {};

TEST_P(HostParityRack, DesktopAndHeadlessHostSimulateTheSameRack) {
  const RackProject& rack = GetParam();
  frame_test::ScratchFolder scratch("rv-parity-rack");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  // A free port for the programming tool's link, for both hosts.
  platform::Registry registry;
  registry.createKey("Software\\wenrik");
  registry.setDword("Software\\wenrik", "SocketPort", 0);
  engine_test::QueryPtr query = engine_test::LoadLayoutQuery();
  ASSERT_TRUE(query);
  const std::string path = scratch.file("rack.smp");
  {
    platform::PollEventLoop loop;
    HeadlessHost maker(loop, *query);
    ASSERT_TRUE(maker.open(rack.series, rack.module));
    maker.close();
    project_file::ProjectData project;
    project.series = rack.series;
    project.model = rack.module;
    project.extensions = rack.extensions;
    takeProgramImage(maker, project);
    ASSERT_TRUE(project_file::save(path, project));
  }
  project_file::ProjectData loaded;
  ASSERT_TRUE(project_file::load(path, query.get(), loaded));

  std::vector<Reply> desktop;
  {
    auto app = std::make_unique<CSimulatorApp>();
    ASSERT_TRUE(app->InitInstance({QString::fromStdString(path)}));
    ASSERT_TRUE(frame_test::waitUntil([&] { return !app->lifecycle()->linkEndpoint().empty(); },
                                      kPatienceMs));
    const std::uint16_t port = portOf(app->lifecycle()->linkEndpoint());
    desktop = session(port, answerBesideQt);
    const std::vector<Reply> sizes = ioSizes(port, answerBesideQt);
    desktop.insert(desktop.end(), sizes.begin(), sizes.end());
  }

  // The headless host on the same file's blocks and slots.
  stPLCFlash image;
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    image.buffer[i] = loaded.blocks[i].empty() ? nullptr : loaded.blocks[i].data();
    image.capacity[i] = static_cast<std::uint32_t>(loaded.blocks[i].size());
  }
  LinkHost::Options options;
  options.series = loaded.series;
  options.module = loaded.model;
  options.extensions = loaded.extensions;
  options.image = &image;
  options.run = false;
  LinkHost headless(options);
  ASSERT_NE(headless.port(), 0);
  const Exchange direct = [](const std::function<Answer()>& request) { return request(); };
  std::vector<Reply> scripted = session(headless.port(), direct);
  const std::vector<Reply> sizes = ioSizes(headless.port(), direct);
  scripted.insert(scripted.end(), sizes.begin(), sizes.end());

  ASSERT_EQ(desktop.size(), 14u);
  EXPECT_EQ(desktop[2].data, Bytes{1});  // RUN
  // The monitored words end with SD11's value.
  const Bytes& watched = desktop[13].data;
  ASSERT_GE(watched.size(), 2u);
  EXPECT_EQ(Bytes(watched.end() - 2, watched.end()), link_test::Be16(rack.extension_io_size))
      << "SD11 is not " << rack.extension_io_size;
  EXPECT_EQ(scripted, desktop);
  EXPECT_EQ(messages.ids(), rack.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Projects, HostParityRack,
    testing::Values(RackProject{"RV30", "1410QXA", {"0808QXA"}, 8 * 256 + 8},
                    RackProject{
                        "RV50", "2012QXA", {"0808QXA", "0016QXA", "0808QXB"}, 16 * 256 + 32},
                    // The slot the series lacks counts no points in either.
                    RackProject{"RV50",
                                "2012QXA",
                                {"0808QXA", "NOSUCH9", "0808QXB"},
                                16 * 256 + 16,
                                {strings::kPictureLoadFailed, strings::kPictureLoadFailed}}));

}  // namespace
}  // namespace host_parity_test
