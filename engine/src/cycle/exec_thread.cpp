/*
 * Joins the worker on destruction and, when a scheduler is given, asks it for the requested
 * priority.
 */
#include "cycle/exec_thread.h"

CExecThread::~CExecThread() { join(); }

void CExecThread::join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

platform::ThreadPriority CExecThread::raise_priority() {
  return scheduler_ != nullptr ? platform::raiseThreadPriority(request_, *scheduler_)
                               : platform::ThreadPriority{};
}
