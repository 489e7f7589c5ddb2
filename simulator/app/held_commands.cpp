#include "held_commands.h"

#include <QTimer>
#include <algorithm>

namespace {

// How often held commands look whether the program is still busy.
constexpr int kLookAgainMs = 50;

}  // namespace

HeldCommands::HeldCommands(QObject* context, Busy busy, Run run)
    : context_(context), busy_(std::move(busy)), run_(std::move(run)) {}

void HeldCommands::give(unsigned id) {
  if (running_ != 0 || !held_.empty() || busy_()) {
    hold(id);
    return;
  }
  runNow(id);
}

void HeldCommands::hold(unsigned id) {
  if (std::find(held_.begin(), held_.end(), id) == held_.end()) held_.push_back(id);
  // The command that runs looks again itself when it is over.
  if (running_ == 0) lookAgain();
}

void HeldCommands::lookAgain() {
  if (armed_) return;
  armed_ = true;
  QTimer::singleShot(kLookAgainMs, context_, [this] {
    armed_ = false;
    runWhatWaits();
  });
}

void HeldCommands::runWhatWaits() {
  // A look from the event loop of the command that runs (its dialog, its
  // wait for the engine) leaves the rest to that command's end.
  if (running_ != 0) return;
  if (held_.empty()) return;
  if (busy_()) {
    lookAgain();
    return;
  }
  // Taken off the list before it runs: the list may grow while it does.
  const unsigned id = held_.front();
  held_.erase(held_.begin());
  runNow(id);
}

void HeldCommands::runNow(unsigned id) {
  running_ = id;
  run_(id);
  running_ = 0;
  // What was given meanwhile runs from the event loop, one at a time.
  if (!held_.empty()) lookAgain();
}
