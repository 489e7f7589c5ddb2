/*
 * CMMTimer owns a tick source and stops it when stopped or destroyed; CMMTimerSink owns a CMMTimer
 * and passes each tick's id to its own OnMMTimer.
 */
#include "tarvex/exec_ucode.h"

CMMTimer::CMMTimer(std::unique_ptr<platform::TickSource> source) : source_(std::move(source)) {}

CMMTimer::~CMMTimer() {
  StopTimer();
}

void CMMTimer::StopTimer() {
  source_->stop();
}

CMMTimerSink::CMMTimerSink(std::unique_ptr<platform::TickSource> source)
    : timer_(std::move(source)) {}

CMMTimerSink::~CMMTimerSink() = default;

bool CMMTimerSink::StartTimer(unsigned delay, int id) {
  return timer_.StartTimer(delay, id, [this](int tick_id) { OnMMTimer(tick_id); });
}

void CMMTimerSink::StopTimer() {
  timer_.StopTimer();
}
