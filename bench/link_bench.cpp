// The programming tool's link against a running engine over loopback: the
// round trip of a single-frame request to its acknowledgement and the
// controller's acceptance, next to a plain TCP echo round trip of the same
// request on the same machine (a whole program's transfer, frame by frame,
// is online_commands_bench's download). The engine looks at the link once a
// cycle and sleeps 1 ms in every cycle, so a request waits for the next
// cycle: the link's round trip is bounded below by the cycle, not by TCP.
// At the end the link's round trip is printed in echo round trips, from the
// medians under --benchmark_repetitions.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "link_frames.h"
#include "link_host.h"
#include "median_figures.h"
#include "test_peer.h"

namespace {

using link_test::Bytes;

constexpr std::chrono::milliseconds kPatience{5000};

// The request both round trips carry: a single frame, as the programming
// tool sends it.
const Bytes kRequest = prefixed(link_test::wire(link_test::kSingleRequest, link_test::kRestartSeq));

// Sends back whatever arrives on the one loopback connection it accepts.
class EchoServer {
 public:
  EchoServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listen_fd_, 1) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  // The client closes first; shutting the listener down ends an accept that
  // never got one.
  ~EchoServer() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable()) {
      thread_.join();
    }
    ::close(listen_fd_);
  }

  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  void serve() {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      return;
    }
    std::uint8_t bytes[512];
    for (;;) {
      const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
      if (got <= 0 || ::send(fd, bytes, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
        break;
      }
    }
    ::close(fd);
  }

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Sends `request` and waits for `answer` once per iteration.
void measureRoundTrips(benchmark::State& state, TestPeer& peer, const Bytes& request,
                       const Bytes& answer) {
  for (auto _ : state) {
    peer.send(request);
    if (peer.receive(answer.size(), kPatience) != answer) {
      state.SkipWithError("wrong or missing answer");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TcpEchoRoundTrip(benchmark::State& state) {
  EchoServer echo;
  TestPeer peer(echo.port());
  if (echo.port() == 0 || !peer.connected()) {
    state.SkipWithError("cannot set up the echo server");
    return;
  }
  measureRoundTrips(state, peer, kRequest, kRequest);
}
BENCHMARK(BM_TcpEchoRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LinkRoundTrip(benchmark::State& state) {
  link_test::LinkHost host;
  TestPeer peer(host.port());
  if (host.port() == 0 || !peer.connected()) {
    state.SkipWithError("cannot start the headless host or reach its link");
    return;
  }
  Bytes answer = link_test::wire(link_test::kAck, link_test::kRestartSeq);
  const Bytes accepted = link_test::wire(0x33, link_test::kRestartSeq);
  answer.insert(answer.end(), accepted.begin(), accepted.end());
  measureRoundTrips(state, peer, kRequest, answer);
}
BENCHMARK(BM_LinkRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianFigures figures;
  benchmark::RunSpecifiedBenchmarks(&figures);
  MedianFigures::printRatio("Round trip of one request, link / plain TCP echo (medians)",
                            figures.secondsPerIteration("BM_LinkRoundTrip"),
                            figures.secondsPerIteration("BM_TcpEchoRoundTrip"));
  benchmark::Shutdown();
  return 0;
}
