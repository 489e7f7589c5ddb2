#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "start_up/instance_handover.h"

class QLocalServer;
class QLocalSocket;
class QObject;

// The first simulator's end of the single-instance hand-over: it holds the
// lock and listens on the local socket in the user's private folder. Every
// connection brings the program to the front; its requests are handled one
// at a time, in order, so that a request whose handling opens a box is never
// entered again by the next one from inside that box, and none is handled
// while a dialog, message box or context menu is open or while the program
// is busy (a project closing): the later start waits meanwhile. A request
// still waiting when its later start has given up (and told its user) is
// dropped; one already being handled (it may ask the user a question) is
// carried out all the same.
class InstanceServer {
 public:
  // Handles one request; answers the 32-bit result sent back.
  using Handler = std::function<std::uint32_t(const instance::Request&)>;
  using Activate = std::function<void()>;
  // True while requests must wait.
  using Busy = std::function<bool()>;

  enum class Start { kFirst, kOtherRunning, kFailed };

  InstanceServer(Handler handler, Activate activate, Busy busy = {});
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Takes the lock in `folder` and listens there (a socket left by a crash
  // is removed first). kOtherRunning when another simulator holds the lock;
  // kFailed, with the lock let go again, when it cannot listen (a later
  // start then runs on its own instead of waiting for this one).
  Start start(const std::string& folder);

 private:
  struct Pending;
  void onConnection();
  void serveQueue();
  // True, with a look again armed, while a dialog or context menu is open
  // or the program is busy.
  bool mustWait();
  // Tells the senders of the requests held or being handled, every
  // keep-alive period, that theirs is still there.
  void armKeepAlive();

  Handler handler_;
  Activate activate_;
  Busy busy_;
  instance::Lock lock_;
  std::unique_ptr<QObject> context_;
  QLocalServer* server_ = nullptr;  // owned by context_
  std::deque<std::unique_ptr<Pending>> queue_;
  std::unique_ptr<Pending> handling_;  // the request being handled, if any
  bool serving_ = false;
  bool retry_armed_ = false;
  bool keep_alive_armed_ = false;
};

// How a hand-over ended.
struct HandOverResult {
  enum class Outcome {
    kAnswered,     // the running simulator handled the request (or there was none)
    kUnreachable,  // no simulator could be reached, or the connection broke
    kBusy,         // reached, but it did not take the request within the patience
  };
  Outcome outcome = Outcome::kUnreachable;
  std::uint32_t answer = 0;  // with kAnswered
};

// The later start's end: connects to the running simulator in `folder`,
// trying again for up to `patience` while it is still starting, sends
// `request` (or only makes itself known when there is none) and waits for
// the answer: without a limit while the running simulator says it holds
// the request, kBusy when it has said nothing for `patience`.
HandOverResult handOver(const std::string& folder, const std::optional<instance::Request>& request,
                        std::chrono::milliseconds patience);
