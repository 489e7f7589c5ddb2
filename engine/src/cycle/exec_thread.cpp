#include "cycle/exec_thread.h"

CExecThread::~CExecThread() { join(); }

void CExecThread::join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}
