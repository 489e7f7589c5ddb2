#pragma once

#include <memory>
#include <string>

#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"
#include "platform/multimedia_timer.h"
#include "platform/poll_event_loop.h"
#include "scripted_host.h"
#include "tarvex/exec_ucode.h"

namespace engine_test {

struct QueryReleaser {
  void operator()(IModuleDefSondrik* query) const { query->Release(); }
};
using QueryPtr = std::unique_ptr<IModuleDefSondrik, QueryReleaser>;

// The query object over the layout library built beside the tests.
inline QueryPtr LoadLayoutQuery() {
  const std::string path = platform::programDirectory() + "/libSkelda.so";
  return QueryPtr(CSondrikCreater().CreateModuleDefSondrik(path.c_str()));
}

// One engine under a scripted host, on a manual clock: every Sleep(1) of
// the worker lets exactly one millisecond pass, so scan times and the
// watchdog are exact and nothing sleeps.
//
// When runCycles() returns, the worker is on its way to the next
// WM_SIM_INPUT, where it waits; on the way it only clears X and Y after the
// first RUN cycle. So the test may read any other element then, and it
// changes engine state only through the host's scripts or atNextInput().
// The retained-element area is the exception: an engine told to stop
// writes it on the way, so the test reads it inside atNextInput() or after
// the host has closed.
class ManualClockRig {
 public:
  // A new project, or with `image` a project saved before (see
  // ScriptedHost::reopen).
  explicit ManualClockRig(const std::string& series = "RV30", const std::string& module = "2416QXA",
                          const stPLCFlash* image = nullptr)
      : query_(LoadLayoutQuery()), host_(loop_, *query_) {
    auto ticks = std::make_unique<platform::ManualTickSource>();
    ticks_ = ticks.get();
    auto engine = std::make_unique<CExecUCode>(std::move(ticks), sleeper_);
    opened_ = image != nullptr ? host_.reopen(series, module, *image, std::move(engine))
                               : host_.open(series, module, std::move(engine));
  }
  ~ManualClockRig() { host_.close(); }

  bool opened() const { return opened_; }
  ScriptedHost& host() { return host_; }
  CExecUCode& engine() { return *host_.engine(); }
  platform::ManualTickSource& ticks() { return *ticks_; }
  // Stops the clock: Sleep(1) no longer lets time pass.
  void freezeClock() { clock_running_ = false; }

 private:
  platform::PollEventLoop loop_;
  platform::ManualTickSource* ticks_ = nullptr;  // owned by the engine
  std::atomic<bool> clock_running_{true};
  platform::NonSleepingSleeper sleeper_{[this](unsigned ms) {
    if (clock_running_.load()) {
      ticks_->advance(ms);
    }
  }};
  QueryPtr query_;
  ScriptedHost host_;
  bool opened_ = false;
};

}  // namespace engine_test
