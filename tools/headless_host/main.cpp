// headless-host: runs one simulated controller without the desktop program
// and prints its status once a second.
//
//   headless-host --series RV30 --module 2416QXA [--run] [--seconds N]
//   headless-host --open FILE.smp [--save] [--run] [--seconds N]
//
// --open serves a saved project; with --save the project, with the retained
// elements the engine left, is written back to the file at exit.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/project_file.h"
#include "headless_host.h"
#include "host_project.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"
#include "platform/poll_event_loop.h"

namespace {

// Exit status for a bad command line, an unknown series or module, and a host that cannot open.
// Failures reading the definitions, loading the project or saving it return 1 instead.
constexpr int kUsageError = 2;

// The parsed command line. parseOptions returns it in only one of two shapes: project_path set
// with series and module empty, or series and module both set with save false.
struct Options {
  std::string series;
  std::string module;
  bool run = false;
  // When absent, main passes kForever to the loop. When present, it lies within 0 to 31536000
  // (86400 * 365).
  std::optional<long> seconds;
  std::string project_path;  // --open
  bool save = false;
};

void printUsage() {
  std::fprintf(stderr,
               "usage: headless-host --series SERIES --module MODULE [--run] [--seconds N]\n"
               "       headless-host --open FILE.smp [--save] [--run] [--seconds N]\n");
}

// Parses the command line; an error message and nullopt for anything else.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // This is checked before the value-taking options below read argv[++i], so a value option with
    // nothing after it is an error instead of a read of argv[argc]. A repeated option overwrites
    // the earlier value.
    const bool has_value = i + 1 < argc;
    if (arg == "--run") {
      options.run = true;
    } else if (arg == "--save") {
      options.save = true;
    } else if ((arg == "--series" || arg == "--module" || arg == "--seconds" || arg == "--open") &&
               !has_value) {
      std::fprintf(stderr, "headless-host: %s needs a value\n", arg.c_str());
      return std::nullopt;
    } else if (arg == "--series") {
      options.series = argv[++i];
    } else if (arg == "--module") {
      options.module = argv[++i];
    } else if (arg == "--open") {
      options.project_path = argv[++i];
    } else if (arg == "--seconds") {
      const std::string value = argv[++i];
      char* end = nullptr;
      // strtol stops at the first non-digit, so "5s" leaves end at 's' and is rejected. An empty
      // value is rejected before end is looked at. An out-of-range input comes back as LONG_MAX or
      // LONG_MIN, which the bounds reject.
      const long seconds = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || seconds < 0 || seconds > 86400 * 365) {
        std::fprintf(stderr, "headless-host: --seconds needs a whole number of seconds, not '%s'\n",
                     value.c_str());
        return std::nullopt;
      }
      options.seconds = seconds;
    } else {
      std::fprintf(stderr, "headless-host: unknown argument '%s'\n", arg.c_str());
      return std::nullopt;
    }
  }
  // The mode rules are checked only after every argument is read, so the order of the options on
  // the command line does not matter.
  if (!options.project_path.empty()) {
    if (!options.series.empty() || !options.module.empty()) {
      std::fprintf(stderr, "headless-host: --open takes the series and module from the file\n");
      return std::nullopt;
    }
  } else if (options.save) {
    std::fprintf(stderr, "headless-host: --save needs --open\n");
    return std::nullopt;
  } else if (options.series.empty() || options.module.empty()) {
    std::fprintf(stderr, "headless-host: --series and --module, or --open, are required\n");
    return std::nullopt;
  }
  return options;
}

// Returns "?" for a value outside the five listed states, because the switch has no default.
const char* stateName(EngineState state) {
  switch (state) {
    case EngineState::PowerOn:
      return "POWER-ON";
    case EngineState::Stop:
      return "STOP";
    case EngineState::StopToRun:
      return "STOP-TO-RUN";
    case EngineState::Run:
      return "RUN";
    case EngineState::RunToStop:
      return "RUN-TO-STOP";
  }
  return "?";
}

// SIGINT and SIGTERM arrive as a readable descriptor on the event loop.
// They are blocked before any thread starts so that every thread inherits
// the mask and none of them is interrupted instead.
int blockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// Lets unique_ptr hand the definitions object back through its own Release instead of delete.
struct QueryDeleter {
  void operator()(IModuleDefSondrik* query) const { query->Release(); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    printUsage();
    return kUsageError;
  }
  const int signal_fd = blockStopSignals();

  const std::string layout_library = platform::programDirectory() + "/libSkelda.so";
  std::unique_ptr<IModuleDefSondrik, QueryDeleter> query(
      CSondrikCreater().CreateModuleDefSondrik(layout_library.c_str()));
  if (!query) {
    std::fprintf(stderr, "headless-host: cannot read the module definitions from %s\n",
                 layout_library.c_str());
    return 1;
  }
  // A saved project: its own messages (on standard error) when it cannot be read.
  project_file::ProjectData project;
  const bool from_file = !options->project_path.empty();
  if (from_file && !project_file::load(options->project_path, query.get(), project)) {
    return 1;
  }
  // Only the command-line mode is checked here. With --open, the series and model come from the
  // file that load has already read.
  if (!from_file && !query->ModuleExists(options->series, options->module, true)) {
    std::fprintf(stderr, "headless-host: unknown series or main module '%s %s'\n",
                 options->series.c_str(), options->module.c_str());
    return kUsageError;
  }

  platform::PollEventLoop loop;
  bool quit = false;
  if (signal_fd >= 0) {
    // The non-blocking descriptor is read until empty, so one wake-up consumes every queued
    // signal.
    loop.watchReadable(signal_fd, [&] {
      signalfd_siginfo info;
      while (read(signal_fd, &info, sizeof info) == sizeof info) {
      }
      quit = true;
    });
  }

  HeadlessHost host(loop, *query);
  using Clock = std::chrono::steady_clock;
  // The observer prints at most once per call, then moves the deadline on by exactly one second
  // rather than from now. If outputs pause from 1 s to 3.2 s, the next three outputs each print
  // (deadlines 1, 2 and 3 s) until the deadline passes the clock again.
  auto next_status = Clock::now() + std::chrono::seconds(1);
  host.setOutputObserver([&](const stOutputData& out) {
    if (Clock::now() < next_status) {
      return;
    }
    next_status += std::chrono::seconds(1);
    // The error code is read from SD20 of the engine's elements at print time, not taken from the
    // output data.
    CExecUCode& engine = *host.engine();
    std::printf("state=%s indicator=%u scan_ms=%u scan_count=%u err=%d error_code=%u\n",
                stateName(engine.env().state()), out.indicator, out.scan_ms, out.scan_count,
                out.err, engine.elems().Get_SD(20));
    std::fflush(stdout);
  });
  // The link is enabled before open. linkEndpoint, read after open, comes back empty when nothing
  // listens.
  host.setLinkEnabled(true);
  const bool opened =
      from_file ? openSavedProject(host, project) : host.open(options->series, options->module);
  if (!opened) {
    std::fprintf(stderr, "headless-host: %s\n", host.error().c_str());
    return kUsageError;
  }
  const std::string endpoint = host.linkEndpoint();
  if (endpoint.empty()) {
    std::printf("not listening: the programming tool cannot connect\n");
  } else {
    std::printf("listening on %s\n", endpoint.c_str());
  }
  const std::string& series = from_file ? project.series : options->series;
  const std::string& module = from_file ? project.model : options->module;
  std::printf("simulating %s %s%s\n", series.c_str(), module.c_str(),
              host.engine()->TimerStarted() ? "" : " (no 1 ms timer: the clock stands still)");
  std::fflush(stdout);
  if (options->run) {
    host.requestRun();
  }

  // --seconds N waits N * 1000 ms, and --seconds 0 gives a zero timeout.
  const auto timeout = options->seconds ? std::chrono::milliseconds(*options->seconds * 1000)
                                        : platform::EventLoop::kForever;
  // Returns when the signal watcher has set quit or the timeout has run out, whichever comes
  // first.
  loop.processUntil([&] { return quit; }, timeout);
  // The engine ends first: it writes the retained elements into the image.
  host.close();
  if (signal_fd >= 0) {
    close(signal_fd);
  }
  if (options->save) {
    // Taken only after host.close, so the saved image holds what the engine wrote while ending.
    takeProgramImage(host, project);
    if (!project_file::save(options->project_path, project)) {
      return 1;
    }
    std::printf("saved %s\n", options->project_path.c_str());
  }
  return 0;
}
