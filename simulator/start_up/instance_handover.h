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
//
// A sender that sets kKeepAliveWanted in the code is told at once that its
// request was taken, and then again at least every kKeepAliveMs while the
// request waits or is being handled (a question may be open for as long as
// its user takes): each notice is the byte kKeepAlive, and the answer comes
// as the byte kAnswerFollows and the 32-bit result. So the sender can wait
// without a time limit as long as the simulator lives and keeps answering,
// and still tell a simulator that has stopped answering.
namespace instance {

// Names both the lock file and the socket.
inline constexpr char kName[] = "0F42B3DE-3C36-4fc5-B485-A09A4E6E8A53";

enum Code : std::uint32_t {
  kOpenProject = 0,    // text: the path of a project file
  kNewSimulation = 1,  // text: series, a blank and the main module
};
// Set in a request's code: the sender wants the notices described above.
inline constexpr std::uint32_t kKeepAliveWanted = 0x80000000u;
inline constexpr std::uint8_t kKeepAlive = 'K';
inline constexpr std::uint8_t kAnswerFollows = 'A';
inline constexpr int kKeepAliveMs = 250;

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
// The answer as a sender that wants keep-alive notices reads it.
std::vector<std::uint8_t> encodeNoticedAnswer(std::uint32_t answer);

// Reads the notices and the answer that a sender wanting keep-alive notices
// receives.
class NoticeDecoder {
 public:
  // Takes the bytes received; true when they held a keep-alive notice.
  bool append(const std::uint8_t* bytes, std::size_t count);
  // The answer, once it has come whole.
  std::optional<std::uint32_t> answer() const { return answer_; }
  // Something other than a notice or an answer arrived.
  bool failed() const { return failed_; }

 private:
  std::vector<std::uint8_t> answer_bytes_;
  bool answer_follows_ = false;
  std::optional<std::uint32_t> answer_;
  bool failed_ = false;
};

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
