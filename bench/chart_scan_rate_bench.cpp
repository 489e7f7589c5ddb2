// Scans per second of the desktop program in RUN with an empty program,
// with the time chart sampling 64 elements at display scale 1, against the
// same with the chart closed. The chart takes one sample per scan; its
// painting must not slow the controller, so the sampling rate should stay
// within a tenth of the closed one (ratio >= 0.9).
//
// The program is the real one (CSimulatorApp with its window shown, the
// engine on its 1 ms clock), measured offscreen in this process and then
// under Xvfb in a child process started through xvfb-run (skipped with a
// line when xvfb-run is missing). Each case prints its figures and each
// platform the ratio.
//
// With RV_BENCH_BRIEF set the run is short (a few seconds); its checks
// still run, its figures are not judged.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "add_element_dialog.h"
#include "dialog_runner.h"
#include "main_frame.h"
#include "message_service.h"
#include "platform/registry.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"
#include "time_chart_view.h"

namespace {

constexpr char kChildVariable[] = "RV_BENCH_XVFB_CHILD";
constexpr int kElements = 64;
constexpr double kRequiredRatio = 0.9;
constexpr unsigned kCloseView = 57602;  // the Window menu's close command

bool brief() { return std::getenv("RV_BENCH_BRIEF") != nullptr; }
bool underXvfb() { return std::getenv(kChildVariable) != nullptr; }
const char* platformName() { return underXvfb() ? "xvfb" : "offscreen"; }

// One measured stretch of the loop, and how many per case.
int stretchMs() { return brief() ? 100 : 250; }
int stretches() { return brief() ? 2 : 20; }

// The desktop program with a new RV30 2416QXA simulation in RUN, its window
// shown, no programming tool connected and every message answered.
class Program {
 public:
  Program() {
    app_.setLinkEnabled(true);
    started_ = app_.InitInstance({"?RV30", "2416QXA"});
    if (!started_) return;
    frame().resize(1024, 768);
    frame().onCommand(frame_commands::kRun);
    started_ =
        serveUntil([&] { return frame().runControl().runStateShown() == 1 && scans() > 10; });
  }
  ~Program() { app_.ExitInstance(); }

  bool started() const { return started_; }
  CMainFrame& frame() { return *app_.mainFrame(); }
  std::uint32_t scans() { return frame().outputData().scan_count; }

  // Serves the loop until `done`, at most 10 s.
  template <typename Done>
  bool serveUntil(Done done) {
    return frame().loop().processUntil(done, std::chrono::seconds(10));
  }
  void serveFor(int ms) {
    frame().loop().processUntil([] { return false; }, std::chrono::milliseconds(ms));
  }

  // The time chart closed, or open with kElements relays sampled at scale 1.
  bool setChart(bool sampling) {
    if (!sampling) {
      if (QMdiSubWindow* chart = frame().timeChartChild()) {
        frame().mdiArea()->setActiveSubWindow(chart);
        frame().onCommand(kCloseView);
      }
      serveFor(50);
      return frame().timeChartView() == nullptr;
    }
    frame().action(frame_commands::kViewTimeChart)->trigger();
    CTimeChartView* view = frame().timeChartView();
    if (view == nullptr) return false;
    int next = static_cast<int>(view->model().size());
    const DialogRunner previous = installDialogRunner([&next](QDialog& dialog) {
      auto* element = dynamic_cast<CAddElementDlg*>(&dialog);
      if (element == nullptr) return int(QDialog::Rejected);
      element->nameBox()->setEditText("M");
      element->addressBox()->setText(QString::number(next++));
      element->onOk();
      return dialog.result();
    });
    while (view->model().size() < kElements && next < 2 * kElements) {
      view->action(CTimeChartView::kAddElement)->trigger();
    }
    installDialogRunner(previous);
    if (!view->model().sampling()) view->action(CTimeChartView::kSampling)->trigger();
    serveFor(50);
    return view->model().size() == kElements && view->model().sampling() &&
           view->model().scale() == 1;
  }

 private:
  CSimulatorApp app_;
  bool started_ = false;
};

std::unique_ptr<Program> g_program;
std::map<std::string, double> g_rates;  // case name -> scans per second

void BM_ScanRate(benchmark::State& state, bool sampling) {
  if (!g_program || !g_program->started()) {
    state.SkipWithError("the simulation did not start in RUN");
    return;
  }
  Program& program = *g_program;
  if (!program.setChart(sampling)) {
    state.SkipWithError("the time chart could not be set up");
    return;
  }
  CTimeChartView* view = program.frame().timeChartView();
  std::uint64_t scans = 0;
  std::uint64_t samples = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::uint32_t first_scan = program.scans();
    const unsigned first_redraw = view != nullptr ? view->redraws() : 0;
    const auto begin = std::chrono::steady_clock::now();
    program.serveFor(stretchMs());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(took.count());
    seconds += took.count();
    scans += program.scans() - first_scan;
    if (view != nullptr) samples += view->redraws() - first_redraw;
  }
  if (program.frame().runControl().runStateShown() != 1 || scans == 0) {
    state.SkipWithError("the controller left RUN");
    return;
  }
  // At scale 1 every sample is one redraw due: the chart took one sample
  // per scan (give or take the scans at the stretches' edges).
  if (sampling &&
      (samples + 2 * state.iterations() < scans || samples > scans + 2 * state.iterations())) {
    state.SkipWithError("the chart did not take one sample per scan");
    return;
  }
  const double rate = static_cast<double>(scans) / seconds;
  state.counters["scans_per_s"] = rate;
  if (sampling) state.counters["samples_per_scan"] = static_cast<double>(samples) / scans;
  g_rates[sampling ? "sampling" : "closed"] = rate;
}

int runUnderXvfb(const std::vector<std::string>& given) {
  char self[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string xvfb_run = "/usr/bin/xvfb-run";
  if (length <= 0 || ::access(xvfb_run.c_str(), X_OK) != 0) {
    std::printf("xvfb-run not found: the Xvfb case is skipped\n");
    return 0;
  }
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv(kChildVariable, "1", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<char*> arguments{const_cast<char*>(xvfb_run.c_str()), const_cast<char*>("-a"),
                                 const_cast<char*>("-s"),
                                 const_cast<char*>("-screen 0 1280x1024x24"), self};
    for (const std::string& argument : given)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execv(xvfb_run.c_str(), arguments.data());
    std::perror("xvfb-run");
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The child under Xvfb gets the same arguments (Qt and the benchmark
  // library take theirs out of argv).
  const std::vector<std::string> given(argv + 1, argv + argc);
  if (!underXvfb()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A private registry (a free port for the link), single-instance folder
  // and the language the simulator starts in.
  char folder_pattern[] = "/tmp/rv-chart-scan-rate-XXXXXX";
  const char* folder = ::mkdtemp(folder_pattern);
  if (folder == nullptr) return 1;
  const std::string registry = std::string(folder) + "/registry.ini";
  ::setenv("RV_REGISTRY", registry.c_str(), 1);
  ::setenv("RV_INSTANCE_DIR", folder, 1);
  ::setenv("LANG", "zh_CN.UTF-8", 1);
  ::setenv("XDG_RUNTIME_DIR", folder, 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  {
    platform::Registry registry;
    registry.createKey(settings::kLinkKey);
    registry.setDword(settings::kSocketPort.key, settings::kSocketPort.name, 0);
  }

  int code = 0;
  {
    QApplication application(argc, argv);
    RecordingMessageService messages;
    ScopedMessageService scoped(messages);
    benchmark::Initialize(&argc, argv);
    const std::string prefix = std::string("ScanRate/") + platformName();
    for (const bool sampling : {false, true}) {
      auto* bench = benchmark::RegisterBenchmark(
          (prefix + (sampling ? "/chart_sampling_64_at_scale_1" : "/chart_closed")).c_str(),
          [sampling](benchmark::State& state) { BM_ScanRate(state, sampling); });
      bench->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(stretches());
    }
    g_program = std::make_unique<Program>();
    benchmark::RunSpecifiedBenchmarks();
    g_program.reset();
    benchmark::Shutdown();
    if (!messages.shown.empty()) {
      std::printf("%s: unexpected message %u\n", platformName(), messages.shown.front().id);
      code = 1;
    }
    const double closed = g_rates["closed"];
    const double sampling = g_rates["sampling"];
    if (closed > 0 && sampling > 0) {
      const double ratio = sampling / closed;
      std::printf("%s: scans per second with the chart sampling %.0f, closed %.0f: ratio %.3f",
                  platformName(), sampling, closed, ratio);
      if (brief()) {
        std::printf(" (brief run, not judged)\n");
      } else {
        std::printf(ratio >= kRequiredRatio ? " (>= %.2f)\n" : " (BELOW %.2f)\n", kRequiredRatio);
        if (ratio < kRequiredRatio) code = 1;
      }
    } else {
      std::printf("%s: no scan rate measured\n", platformName());
      code = 1;
    }
  }
  std::filesystem::remove_all(folder);
  if (!underXvfb()) {
    const int xvfb = runUnderXvfb(given);
    if (code == 0) code = xvfb;
  }
  return code;
}
