#include "held_commands.h"

#include <QTimer>
#include <algorithm>

namespace {

// How often a held command looks whether the operation before it has ended.
constexpr int kLookAgainMs = 50;

}  // namespace

HeldCommands::HeldCommands(QObject* context, Busy busy, Run run)
    : context_(context), busy_(std::move(busy)), run_(std::move(run)) {}

void HeldCommands::hold(unsigned id) {
  if (std::find(held_.begin(), held_.end(), id) == held_.end()) held_.push_back(id);
  lookAgain();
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
  while (!held_.empty()) {
    if (busy_()) {
      lookAgain();
      return;
    }
    const unsigned id = held_.front();
    held_.erase(held_.begin());
    run_(id);
  }
}
