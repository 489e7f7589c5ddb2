// The programming tool's online commands against a running engine over
// loopback: the download and the upload of a full 24676-byte compiled
// program (103 data frames, each waiting for its acknowledgement), and
// monitor reads of 32 data registers (one packet and the closing frame).
// The engine polls the link once per cycle, so every frame costs about one
// cycle of at least 1 ms; the figures are bounded by that, not by TCP.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "link_host.h"
#include "tarvex/online_commands.h"
#include "tool_client.h"
#include "ucode_builder.h"

namespace {

using link_test::Bytes;

constexpr std::size_t kFullProgram = 24676;
constexpr unsigned kMonitoredWords = 32;

// A compiled program of exactly the RV30's capacity.
Bytes FullProgram() {
  // Header, version word, END mark, CRC and end mark take 32 bytes.
  engine_test::UcodeBuilder builder;
  while (builder.stream().size() < kFullProgram - 32 - 2) builder.LD(engine_test::Area::M, 1);
  builder.FEND();
  return builder.block();
}

void BM_DownloadFullProgram(benchmark::State& state) {
  link_test::LinkHost host;
  link_test::ToolClient tool(host.port());
  const Bytes program = FullProgram();
  if (host.port() == 0 || !tool.connected() || program.size() != kFullProgram) {
    state.SkipWithError("cannot start the headless host or reach its link");
    return;
  }
  for (auto _ : state) {
    if (!tool.download(CMD_DOWNLOAD_UCODE, program).accepted()) {
      state.SkipWithError("the download was not accepted");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFullProgram));
}
BENCHMARK(BM_DownloadFullProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UploadFullProgram(benchmark::State& state) {
  link_test::LinkHost host;
  link_test::ToolClient tool(host.port());
  const Bytes program = FullProgram();
  if (host.port() == 0 || !tool.connected() ||
      !tool.download(CMD_DOWNLOAD_UCODE, program).accepted()) {
    state.SkipWithError("cannot store the program to upload");
    return;
  }
  for (auto _ : state) {
    if (tool.upload(CMD_UPLOAD_UCODE).data != program) {
      state.SkipWithError("the upload differs from the program");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFullProgram));
}
BENCHMARK(BM_UploadFullProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MonitorRead32Words(benchmark::State& state) {
  link_test::LinkHost host;
  link_test::ToolClient tool(host.port());
  Bytes list{0, 0, kMonitoredWords};
  for (std::uint8_t n = 0; n < kMonitoredWords; ++n) list.insert(list.end(), {0x02, 9, 0, n});
  if (host.port() == 0 || !tool.connected() ||
      !tool.sendPackets(CMD_SET_MONITOR, list).accepted()) {
    state.SkipWithError("cannot set the monitor list");
    return;
  }
  const std::size_t reply_bytes = 1 + kMonitoredWords * 6;
  for (auto _ : state) {
    if (tool.readPackets(CMD_READ_MONITOR).data.size() != reply_bytes) {
      state.SkipWithError("wrong monitor reply");
      return;
    }
  }
  // Reads per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MonitorRead32Words)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
