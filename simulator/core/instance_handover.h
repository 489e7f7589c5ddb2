#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One simulator per user: the first one to start holds a lock and listens on
// a local socket in a folder only the user can enter; a second start finds
// the lock taken, hands its command line to the first over that socket and
// ends. (Another program can start a simulation the same way.)
//
// A request is a 32-bit code, a 32-bit byte count and that many bytes of
// text, the text ending at its first zero byte (the sender puts one at the
// end and counts it); the answer is one 32-bit result. Numbers are
// little-endian.
namespace instance {

// Names both the lock file and the socket.
inline constexpr char kName[] = "0F42B3DE-3C36-4fc5-B485-A09A4E6E8A53";

enum Code : std::uint32_t {
  kOpenProject = 0,    // text: the path of a project file
  kNewSimulation = 1,  // text: series, a blank and the main module
};
// The answer to a new simulation without both names; 0 otherwise.
inline constexpr std::uint32_t kRefused = 1;

// A request longer than this is not one a simulator sends.
inline constexpr std::uint32_t kMaxTextBytes = 64 * 1024;

struct Request {
  std::uint32_t code = 0;
  std::string text;
};

// The folder for the lock and the socket: $RV_INSTANCE_DIR when set, else
// $XDG_RUNTIME_DIR, else a folder of the user's own under /tmp, created when
// missing. nullopt, with `error`, when the folder is not the user's alone.
std::optional<std::string> folder(std::string* error = nullptr);
std::string socketPath(const std::string& folder);
std::string lockPath(const std::string& folder);

std::vector<std::uint8_t> encodeRequest(const Request& request);
std::vector<std::uint8_t> encodeAnswer(std::uint32_t answer);
std::optional<std::uint32_t> decodeAnswer(const std::vector<std::uint8_t>& bytes);

// Collects a connection's bytes into requests.
class RequestDecoder {
 public:
  void append(const std::uint8_t* bytes, std::size_t count);
  // The next complete request, if one has arrived.
  std::optional<Request> next();
  // The peer announced a text longer than kMaxTextBytes: close the connection.
  bool failed() const { return failed_; }

 private:
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

// The single-instance lock (flock on a file in the folder), held while the
// object lives.
class Lock {
 public:
  Lock() = default;
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // True when this process now holds the lock; false when another does (or
  // the lock file cannot be made).
  bool tryAcquire(const std::string& folder);
  // Lets the lock go (nothing when it is not held).
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace instance
