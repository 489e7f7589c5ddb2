// Reading a large settings file: 20,000 sections of three values each
// (about 1.3 MB), as a file that a tool or a person let grow would be.
//
//   ReadAfterAChange  one query right after the file changed: the file is
//                     read and parsed once, whatever its size
//   StartUpQueries    the queries the simulator makes from its start to an
//                     open project (languages, recent files, window layout,
//                     port and address), the first one after a change
//   QueryUnchanged    one query of a file read before
//   WriteOne          one value written: the file's lock taken, the file
//                     read again, changed and replaced
//
// Each checks the value it reads, so that a brief run is also a check.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/settings.h"

namespace {

constexpr int kSections = 20000;
constexpr const char* kKey = settings::kLinkKey;
constexpr std::uint32_t kPort = 62800;

// The file, in a folder of its own that goes with it. The program's own
// keys come last, after every other section.
class LargeSettingsFile {
 public:
  LargeSettingsFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rv-settings-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    path_ = folder_ + "/registry.ini";
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < kSections; ++i) {
      out << "[Software\\Other\\Tool " << i << "]\n"
          << "\"Count\"=dword:" << std::hex << i << std::dec << "\n"
          << "\"Name\"=string:\"entry number " << i << "\"\n"
          << "\"Blob\"=binary:00ff00ff00ff\n";
    }
    out << "[Software\\wenrik]\n\"SocketPort\"=dword:0000f550\n";
  }
  ~LargeSettingsFile() { std::filesystem::remove_all(folder_); }
  LargeSettingsFile(const LargeSettingsFile&) = delete;
  LargeSettingsFile& operator=(const LargeSettingsFile&) = delete;

  const std::string& path() const { return path_; }

  // A new modification time, as an edit would leave.
  void touch(long stamp) const {
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }

 private:
  std::string folder_;
  std::string path_;
};

bool portRead(const platform::Registry& registry) {
  std::uint32_t port = 0;
  return registry.queryDword(kKey, settings::kSocketPort.name, &port) && port == kPort;
}

void startUpQueries(platform::Registry& registry, benchmark::State& state) {
  std::uint32_t dword = 0;
  std::string text;
  std::vector<std::uint8_t> bytes;
  registry.queryDword(settings::kSimulatorLanguage.key, settings::kSimulatorLanguage.name, &dword);
  registry.queryDword(settings::kIndexLanguage.key, settings::kIndexLanguage.name, &dword);
  for (const auto& recent : settings::kRecentFiles) {
    registry.queryString(recent.key, recent.name, &text);
  }
  registry.queryBinary(settings::kLayoutGeometry.key, settings::kLayoutGeometry.name, &bytes);
  registry.queryBinary(settings::kLayoutState.key, settings::kLayoutState.name, &bytes);
  if (!registry.openKey(kKey) || !portRead(registry) ||
      registry.queryString(kKey, settings::kListenAddress.name, &text)) {
    state.SkipWithError("the settings file did not read as it was written");
  }
}

void ReadAfterAChange(benchmark::State& state) {
  const LargeSettingsFile file;
  const platform::Registry registry(file.path());
  portRead(registry);  // the first reading, of a fresh process, is not measured
  long stamp = 1;
  for (auto _ : state) {
    state.PauseTiming();
    file.touch(++stamp);
    state.ResumeTiming();
    if (!portRead(registry)) {
      state.SkipWithError("the port did not read as it was written");
      break;
    }
  }
  state.counters["sections"] = kSections;
}
BENCHMARK(ReadAfterAChange)->Unit(benchmark::kMillisecond);

void StartUpQueries(benchmark::State& state) {
  const LargeSettingsFile file;
  platform::Registry registry(file.path());
  portRead(registry);
  long stamp = 1;
  for (auto _ : state) {
    state.PauseTiming();
    file.touch(++stamp);
    state.ResumeTiming();
    startUpQueries(registry, state);
  }
  state.counters["sections"] = kSections;
}
BENCHMARK(StartUpQueries)->Unit(benchmark::kMillisecond);

void QueryUnchanged(benchmark::State& state) {
  const LargeSettingsFile file;
  const platform::Registry registry(file.path());
  portRead(registry);
  for (auto _ : state) {
    if (!portRead(registry)) {
      state.SkipWithError("the port did not read as it was written");
      break;
    }
  }
  state.counters["sections"] = kSections;
}
BENCHMARK(QueryUnchanged)->Unit(benchmark::kMicrosecond);

void WriteOne(benchmark::State& state) {
  const LargeSettingsFile file;
  platform::Registry registry(file.path());
  std::uint32_t written = 0;
  for (auto _ : state) {
    if (!registry.setDword(kKey, "Counter", ++written)) {
      state.SkipWithError("the value was not written");
      break;
    }
  }
  std::uint32_t read = 0;
  if (!platform::Registry(file.path()).queryDword(kKey, "Counter", &read) || read != written) {
    state.SkipWithError("the last value written did not read back");
  }
  state.counters["sections"] = kSections;
}
BENCHMARK(WriteOne)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
