#pragma once

#include <QObject>
#include <functional>
#include <vector>

// The project commands (New, Open, Close, Save, Exit, the recent files)
// pass through here, so that each runs once, in the order given, and never
// inside another. Some serve the event loop while they wait (a close waits
// for the engine, a save for the disk, a question for its answer), and a
// click or a key handled there gives the next command. A command given
// while one runs, while others wait, or while the program is busy
// otherwise (a later start's hand-over, a modal window) is held, and run
// from the event loop, not from inside the one that runs, once nothing runs
// and the program is no longer busy. A command already waiting is not held
// twice.
class HeldCommands {
 public:
  using Busy = std::function<bool()>;
  using Run = std::function<void(unsigned id)>;

  HeldCommands(QObject* context, Busy busy, Run run);

  // Runs `id` at once when nothing runs, waits or keeps the program busy;
  // else holds it.
  void give(unsigned id);
  // Holds `id` whatever the state.
  void hold(unsigned id);
  // Nothing waits.
  bool empty() const { return held_.empty(); }
  // The command that runs now, or 0.
  unsigned running() const { return running_; }

 private:
  void lookAgain();
  void runWhatWaits();
  void runNow(unsigned id);

  QObject* context_;
  Busy busy_;
  Run run_;
  std::vector<unsigned> held_;
  unsigned running_ = 0;
  bool armed_ = false;
};
