#pragma once

#include <pthread.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/thread_priority.h"

// A scheduler that grants or refuses every request without touching the
// system, and records each one with the name of the thread that made it
// ("rv-clock real-time 10", "rv-worker nice -20"). A refusing one is a
// system without the privilege; the process limits it reports grant
// nothing either.
class FakeScheduler final : public platform::ThreadScheduler {
 public:
  enum class Answer { Grant, Refuse };

  explicit FakeScheduler(Answer answer) : answer_(answer) {}

  bool setRealTime(int priority) override {
    record("real-time " + std::to_string(priority));
    return answer_ == Answer::Grant;
  }
  bool setNice(int nice) override {
    record("nice " + std::to_string(nice));
    return answer_ == Answer::Grant;
  }
  int nice() const override { return 0; }
  int realTimeCeiling() const override { return 0; }
  int niceFloor() const override { return 19; }

  std::vector<std::string> requests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void record(const std::string& request) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    const std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::string(name) + " " + request);
  }

  const Answer answer_;
  mutable std::mutex mutex_;  // the clock's thread, the worker and the test
  std::vector<std::string> requests_;
};
