#include "comm/message_box.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex shower_mutex;  // guards shower: set by the host, used on the user-interface thread
CommMessageBox shower;

}  // namespace

void SetCommMessageBox(CommMessageBox show) {
  std::lock_guard lock(shower_mutex);
  shower = std::move(show);
}

void ShowCommMessage(const std::string& text) {
  std::lock_guard lock(shower_mutex);
  if (shower) {
    shower(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}
