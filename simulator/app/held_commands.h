#pragma once

#include <QObject>
#include <functional>
#include <vector>

// Project commands (New, Open) that the user gives while another project
// operation still runs (a close serves the event loop while it waits for
// the engine, and a question may be open): each is held, as a later start's
// hand-over is, and run from the event loop once nothing runs any more, in
// the order given. A command already waiting is not held twice.
class HeldCommands {
 public:
  using Busy = std::function<bool()>;
  using Run = std::function<void(unsigned id)>;

  HeldCommands(QObject* context, Busy busy, Run run);

  void hold(unsigned id);
  bool empty() const { return held_.empty(); }

 private:
  void lookAgain();
  void runWhatWaits();

  QObject* context_;
  Busy busy_;
  Run run_;
  std::vector<unsigned> held_;
  bool armed_ = false;
};
