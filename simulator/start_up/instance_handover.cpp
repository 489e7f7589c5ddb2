/*
 * Implements the pieces of the single-instance handover: choosing and checking the private folder,
 * encoding requests and answers, decoding both directions a piece at a time, and the flock-based
 * lock. The encoders write little-endian 32-bit words. RequestDecoder buffers bytes until a whole
 * request has arrived and keeps the remainder for the next one. NoticeDecoder reads keep-alive
 * bytes until the marker and the answer's four bytes arrive. Lock keeps an open descriptor, and
 * closing it is what lets the lock go.
 */
#include "instance_handover.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace instance {
namespace {

// The header is the code and the count, four bytes each.
constexpr std::size_t kHeadBytes = 8;

void putDword(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // The lowest byte goes first, so 0x01020304 becomes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t dwordAt(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The folder exists, is a folder, belongs to this user and nobody else may
// enter it.
bool isPrivateFolder(const std::string& path, std::string* error) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link to a folder fails this check.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (error) *error = path + " is not a folder";
    return false;
  }
  // 077 covers the group and other permission bits; any of them being set makes the folder shared.
  if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    if (error) *error = path + " is not private to this user";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> folder(std::string* error) {
  // The first variable that is set and non-empty decides; when its folder fails the check, the
  // next one is not tried.
  for (const char* name : {"RV_INSTANCE_DIR", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
      if (!isPrivateFolder(value, error)) return std::nullopt;
      return std::string(value);
    }
  }
  const std::string fallback = "/tmp/rv-simulator-" + std::to_string(::getuid());
  ::mkdir(fallback.c_str(), 0700);
  if (!isPrivateFolder(fallback, error)) return std::nullopt;
  return fallback;
}

std::string socketPath(const std::string& folder) { return folder + "/" + kName; }
std::string lockPath(const std::string& folder) { return folder + "/" + kName + ".lock"; }

std::vector<std::uint8_t> encodeRequest(const Request& request) {
  std::vector<std::uint8_t> out;
  putDword(out, request.code);
  // The count includes the zero byte added below, so text "ab" is encoded as the code, the count
  // 3, then 'a', 'b' and 0: eleven bytes in all.
  putDword(out, static_cast<std::uint32_t>(request.text.size() + 1));
  out.insert(out.end(), request.text.begin(), request.text.end());
  out.push_back(0);
  return out;
}

std::vector<std::uint8_t> encodeAnswer(std::uint32_t answer) {
  std::vector<std::uint8_t> out;
  putDword(out, answer);
  return out;
}

std::optional<std::uint32_t> decodeAnswer(const std::vector<std::uint8_t>& bytes) {
  // Any bytes after the first four are ignored.
  if (bytes.size() < 4) return std::nullopt;
  return dwordAt(bytes.data());
}

std::vector<std::uint8_t> encodeNoticedAnswer(std::uint32_t answer) {
  std::vector<std::uint8_t> out{kAnswerFollows};
  putDword(out, answer);
  return out;
}

bool NoticeDecoder::append(const std::uint8_t* bytes, std::size_t count) {
  bool kept_alive = false;
  // Decoding stops at a failure or once the answer is whole, and any bytes left in this call are
  // dropped.
  for (std::size_t i = 0; i < count && !failed_ && !answer_; ++i) {
    if (answer_follows_) {
      answer_bytes_.push_back(bytes[i]);
      // answer_follows_ stays set, so every later byte counts toward the four answer bytes, even
      // one equal to a marker.
      if (answer_bytes_.size() == 4) answer_ = dwordAt(answer_bytes_.data());
    } else if (bytes[i] == kKeepAlive) {
      kept_alive = true;
    } else if (bytes[i] == kAnswerFollows) {
      answer_follows_ = true;
    } else {
      // Any byte before the answer other than the two markers fails the decoder for good.
      failed_ = true;
    }
  }
  return kept_alive;
}

void RequestDecoder::append(const std::uint8_t* bytes, std::size_t count) {
  // After a failure, incoming bytes are no longer kept.
  if (!failed_) buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<Request> RequestDecoder::next() {
  if (failed_ || buffer_.size() < kHeadBytes) return std::nullopt;
  // The count is checked as soon as the header has arrived, so an oversized claim fails before its
  // text is buffered.
  const std::uint32_t count = dwordAt(buffer_.data() + 4);
  if (count > kMaxTextBytes) {
    failed_ = true;
    buffer_.clear();
    return std::nullopt;
  }
  // A request whose text has not fully arrived stays buffered.
  if (buffer_.size() - kHeadBytes < count) return std::nullopt;
  Request request;
  request.code = dwordAt(buffer_.data());
  const auto* text = reinterpret_cast<const char*>(buffer_.data() + kHeadBytes);
  // strnlen stops at the first zero within count bytes, so anything after that zero is dropped,
  // and a text without one keeps all count bytes.
  request.text.assign(text, ::strnlen(text, count));
  // Only this request's bytes are removed; the rest stay, so a caller calls next again until it
  // gives nullopt.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(kHeadBytes + count));
  return request;
}

Lock::~Lock() { release(); }

void Lock::release() {
  // Closing the descriptor drops the flock, and resetting fd_ makes a second release or the
  // destructor do nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Lock::tryAcquire(const std::string& folder) {
  if (fd_ >= 0) return true;
  // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to programs this process
  // starts.
  const int fd = ::open(lockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes the call fail at once when another process holds the lock, instead of waiting
  // for it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace instance
