// headless-host: runs one simulated controller without the desktop program
// and prints its status once a second.
//
//   headless-host [--series SERIES] [--module MODULE] [--run | --stop] [--seconds N]
//   headless-host --open FILE.smp [--save] [--run | --stop] [--seconds N]
//
// --open serves a saved project; with --save the project, with the retained
// elements the engine left, is written back to the file at exit.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "comm/message_box.h"
#include "headless_host.h"
#include "host_project.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"
#include "platform/poll_event_loop.h"
#include "platform/quoted_text.h"
#include "platform/registry.h"
#include "platform/thread_priority.h"
#include "project/project_file.h"
#include "settings/settings.h"
#include "stop_signals.h"
#include "tarvex/special_elements.h"

namespace {

constexpr int kUsageError = 2;

// What a bare start simulates: a new RV30 with the 2416QXA main module, in
// RUN.
const char kDefaultSeries[] = "RV30";
const char kDefaultModule[] = "2416QXA";

struct Options {
  std::string series = kDefaultSeries;
  bool series_named = false;
  std::string module;  // empty: see chooseModule()
  bool run = true;
  std::optional<long> seconds;
  std::string project_path;  // --open
  bool save = false;
  bool help = false;
};

const char kUsageLine[] =
    "usage: headless-host [--series SERIES] [--module MODULE] [--run | --stop] [--seconds N]\n"
    "       headless-host --open FILE.smp [--save] [--run | --stop] [--seconds N]\n";

void printHelp() {
  std::printf(
      "%s"
      "Simulates one controller without the desktop program, serves the programming\n"
      "tool over TCP and prints its status once a second.\n"
      "  --series SERIES  the controller series (default %s)\n"
      "  --module MODULE  its main module (default %s; with --series alone, the\n"
      "                   series' first main module)\n"
      "  --run            switch to RUN at start (the default)\n"
      "  --stop           stay in STOP\n"
      "  --open FILE.smp  serve a saved project (series and module from the file)\n"
      "  --save           with --open, write the project back to the file at exit\n"
      "  --seconds N      end after N seconds; 0 ends as soon as the simulation has\n"
      "                   started (default: run until Ctrl-C, SIGTERM or SIGHUP)\n"
      "  --help           print this and end\n"
      "The 1 ms clock asks for real-time priority %d (SCHED_FIFO), the scan cycle\n"
      "and the loop that serves it for nice %d, so that scan times hold while the\n"
      "machine is busy. Where the system refuses, they run at normal priority and\n"
      "a line says so at start. To grant them, run as root or with CAP_SYS_NICE,\n"
      "or give the user these lines in\n"
      "/etc/security/limits.conf (in force from the next login):\n"
      "  USER  -  rtprio  %d\n"
      "  USER  -  nice    %d\n",
      kUsageLine, kDefaultSeries, kDefaultModule, CExecUCode::kClockPriority.real_time,
      CExecUCode::kWorkerPriority.nice, CExecUCode::kClockPriority.real_time,
      CExecUCode::kWorkerPriority.nice);
}

// Parses the command line; an error message and nullopt for anything else.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--run") {
      options.run = true;
    } else if (arg == "--stop") {
      options.run = false;
    } else if (arg == "--save") {
      options.save = true;
    } else if ((arg == "--series" || arg == "--module" || arg == "--seconds" || arg == "--open") &&
               !has_value) {
      std::fprintf(stderr, "headless-host: %s needs a value\n", arg.c_str());
      return std::nullopt;
    } else if (arg == "--series") {
      options.series = argv[++i];
      options.series_named = true;
    } else if (arg == "--module") {
      options.module = argv[++i];
    } else if (arg == "--open") {
      options.project_path = argv[++i];
    } else if (arg == "--seconds") {
      const std::string value = argv[++i];
      char* end = nullptr;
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
  if (!options.project_path.empty()) {
    if (options.series_named || !options.module.empty()) {
      std::fprintf(stderr, "headless-host: --open takes the series and module from the file\n");
      return std::nullopt;
    }
  } else if (options.save) {
    std::fprintf(stderr, "headless-host: --save needs --open\n");
    return std::nullopt;
  }
  return options;
}

std::string joined(const CStringList& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// Fills in the main module the command line did not name and checks both
// names against the module definitions; false, with the valid names on
// standard error, when one is unknown.
bool chooseModule(IModuleDefSondrik& query, Options& options) {
  CStringList modules;
  if (!query.GetMainModuleNames(options.series, &modules) || modules.empty()) {
    CStringList series;
    query.GetSeriesNames(&series);
    std::fprintf(stderr, "headless-host: unknown series '%s'; the series are: %s\n",
                 options.series.c_str(), joined(series).c_str());
    return false;
  }
  if (options.module.empty()) {
    options.module = options.series_named ? modules.front() : kDefaultModule;
  }
  if (!query.ModuleExists(options.series, options.module, true)) {
    std::fprintf(stderr, "headless-host: %s has no main module '%s'; its main modules are: %s\n",
                 options.series.c_str(), options.module.c_str(), joined(modules).c_str());
    return false;
  }
  return true;
}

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

// The threads that got less than they asked for, in one line; empty when
// all of them got all of it.
std::string priorityNote(const CExecUCode& engine, const platform::ThreadPriority& loop) {
  std::string refused;
  const auto note = [&](const char* threads, const platform::PriorityRequest& asked,
                        const platform::ThreadPriority& got) {
    if (!asked.metBy(got)) {
      refused += (refused.empty() ? "" : ", ") + std::string(threads) + " at " +
                 got.describe() + " instead of " + asked.describe();
    }
  };
  note("the 1 ms clock runs", CExecUCode::kClockPriority, engine.ClockPriority());
  if (engine.WorkerPriority() == loop) {
    note("the scan cycle and this loop run", CExecUCode::kWorkerPriority, loop);
  } else {
    note("the scan cycle runs", CExecUCode::kWorkerPriority, engine.WorkerPriority());
    note("this loop runs", CExecUCode::kHostLoopPriority, loop);
  }
  if (refused.empty()) {
    return refused;
  }
  return "priority refused: " + refused +
         "; scan times may stretch while the machine is busy (--help says how to grant it)";
}

// The main module's name as the definitions spell it; one they do not
// describe, quoted and cut as it came from the file.
std::string mainModuleName(const HeadlessHost& host) {
  const MainModuleState& main = *host.mainModule();
  return main.described() ? main.name : platform::quotedForLine(main.name);
}

// " with 0808QXA, 0016QXA": the extension modules simulated, free slots
// left out; empty without any.
std::string extensionList(const HeadlessHost& host) {
  std::string list;
  for (const auto& extension : host.extensionModules()) {
    if (!extension->name.empty()) {
      list += (list.empty() ? " with " : ", ") + extension->name;
    }
  }
  return list;
}

struct QueryDeleter {
  void operator()(IModuleDefSondrik* query) const { query->Release(); }
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%sheadless-host --help tells more\n", kUsageLine);
    return kUsageError;
  }
  if (options->help) {
    printHelp();
    return 0;
  }
  // Standard output may be a pipe whose reader goes away (`| head`, a
  // terminal closed under `| tee`): that loses the status lines, not the
  // project, which the host still serves and saves at its end.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any thread starts; until the loop serves, a signal ends the host
  // at once, whatever the load or the start is waiting for.
  StopSignals stop_signals;
  if (!stop_signals.failure().empty()) {
    std::fprintf(stderr,
                 "headless-host: cannot start the thread that takes Ctrl-C, SIGTERM and "
                 "SIGHUP (%s)\n",
                 stop_signals.failure().c_str());
    return 1;
  }
  // The engine's worker waits on this thread's loop every scan; its
  // threads start from this priority and ask for their own.
  const platform::ThreadPriority loop_priority =
      platform::raiseThreadPriority(CExecUCode::kHostLoopPriority, platform::systemScheduler());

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
  if (from_file) {
    if (!project_file::load(options->project_path, query.get(), project)) {
      return 1;
    }
  } else if (!chooseModule(*query, *options)) {
    return kUsageError;
  }

  platform::PollEventLoop loop;
  bool quit = false;

  HeadlessHost host(loop, *query);
  using Clock = std::chrono::steady_clock;
  auto next_status = Clock::now() + std::chrono::seconds(1);
  host.setOutputObserver([&](const stOutputData& out) {
    if (Clock::now() < next_status) {
      return;
    }
    next_status += std::chrono::seconds(1);
    CExecUCode& engine = *host.engine();
    std::printf("state=%s indicator=%u scan_ms=%u scan_count=%u err=%d error_code=%u\n",
                stateName(engine.env().state()), out.indicator, out.scan_ms, out.scan_count,
                out.err, engine.elems().Get_SD(special_elements::SD_ERROR_HISTORY));
    std::fflush(stdout);
  });
  host.setLinkEnabled(true);
  // The link's failure is told below in words, with the setting that
  // changes it, instead of the library's error number.
  SetCommMessageBox([](const std::string&) {});
  bool opened = false;
  try {
    opened =
        from_file ? openSavedProject(host, project) : host.open(options->series, options->module);
  } catch (const std::bad_alloc&) {
    // Told as a file that does not fit in memory is: the project is as
    // large as its file, whatever part of the start ran out.
    host.close();
    if (from_file) {
      project_file::showOpenFailed(options->project_path, ENOMEM);
    } else {
      std::fprintf(stderr, "headless-host: not enough memory to start the simulation\n");
    }
    return 1;
  }
  if (!opened) {
    std::fprintf(stderr, "headless-host: %s\n", host.error().c_str());
    // A project the file names is a file that cannot be opened, not a
    // wrong command line.
    return from_file ? 1 : kUsageError;
  }
  SetCommMessageBox(nullptr);
  for (const std::string& missing : host.missingModules()) {
    std::fprintf(stderr, "headless-host: %s\n", missing.c_str());
  }
  const std::string endpoint = host.linkEndpoint();
  if (endpoint.empty()) {
    std::printf(
        "not listening: %s; the programming tool cannot connect (set \"%s\" or \"%s\" under "
        "%s in %s)\n",
        host.linkFailure().c_str(), settings::kSocketPort.name, settings::kListenAddress.name,
        settings::kLinkKey, platform::Registry::defaultPath().c_str());
  } else {
    std::printf("listening on %s\n", endpoint.c_str());
  }
  std::printf("simulating %s %s%s%s\n", host.mainModule()->series.c_str(),
              mainModuleName(host).c_str(), extensionList(host).c_str(),
              host.engine()->TimerStarted() ? "" : " (no 1 ms timer: the clock stands still)");
  if (const std::string note = priorityNote(*host.engine(), loop_priority); !note.empty()) {
    std::printf("%s\n", note.c_str());
  }
  std::fflush(stdout);
  if (options->run) {
    host.requestRun();
  }

  const auto timeout = options->seconds ? std::chrono::milliseconds(*options->seconds * 1000)
                                        : platform::EventLoop::kForever;
  // While the loop serves, a signal ends it as the time would.
  stop_signals.setHandler([&] { loop.post([&] { quit = true; }); });
  loop.processUntil([&] { return quit; }, timeout);
  stop_signals.setHandler(nullptr);
  // The engine ends first: it writes the retained elements into the image.
  host.close();
  if (options->save) {
    takeProgramImage(host, project);
    if (!project_file::save(options->project_path, project)) {
      return 1;
    }
    std::printf("saved %s\n", options->project_path.c_str());
  }
  return 0;
}
