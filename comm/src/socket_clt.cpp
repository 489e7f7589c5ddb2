#include "comm/socket_clt.h"

#include <cstring>
#include <mutex>

namespace {

// Guards the receive buffers and their flags of every connection: taken on
// the user-interface thread while a buffer is chosen, filled and marked, and
// on the worker thread while one is checked, copied and freed.
std::mutex receive_lock;

constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kEot = 0x04;
// Head, length, code, sequence, two CRC bytes and tail around the data.
constexpr std::size_t kFrameOverheadBytes = 7;
constexpr std::size_t kFrameLengthOffset = 1;

// The end (one past the tail) of the complete prefixed frame that starts at
// `start`, or 0 when the bytes up to `count` do not hold one.
std::size_t completeFrameEnd(const unsigned char* pending, std::size_t start, std::size_t count) {
  const std::size_t head = start + CSocketClt::kFramePrefixBytes;
  if (head + kFrameLengthOffset >= count || pending[head] != kSoh) {
    return 0;
  }
  const std::size_t end = head + pending[head + kFrameLengthOffset] + kFrameOverheadBytes;
  return end <= count && pending[end - 1] == kEot ? end : 0;
}

// Frames that arrived together are taken one per chunk, so none is lost;
// anything else is taken as one chunk of at most kChunkBytes bytes.
std::size_t bytesToTake(const unsigned char* pending, std::size_t count) {
  const std::size_t first = completeFrameEnd(pending, 0, count);
  if (first != 0 && completeFrameEnd(pending, first, count) != 0) {
    return first;
  }
  return count;
}

}  // namespace

CSocketClt::CSocketClt(platform::EventLoop& loop) : platform::Socket(loop) {}

CSocketClt::~CSocketClt() = default;

bool CSocketClt::IsRev() {
  std::lock_guard lock(receive_lock);
  return full_a != 0 || full_b != 0;
}

void CSocketClt::RevData(unsigned char* dst) {
  {
    std::lock_guard lock(receive_lock);
    // The older chunk goes first, so that frames that arrived together are
    // handed over in the order they were sent.
    const bool take_a = full_a != 0 && (full_b == 0 || filled_a_ <= filled_b_);
    if (take_a) {
      std::memcpy(dst, buf_a, kChunkBytes);
      full_a = 0;
    } else if (full_b != 0) {
      std::memcpy(dst, buf_b, kChunkBytes);
      full_b = 0;
    } else {
      return;
    }
  }
  // A buffer is free again: bytes left in the socket while both were full
  // can be read now.
  resumeReceivingLater();
}

void CSocketClt::SendData(unsigned char* data, int length) {
  if (data != nullptr && length > 0) {
    send(data, static_cast<std::size_t>(length));
  }
}

void CSocketClt::OnReceive(int error) {
  {
    std::lock_guard lock(receive_lock);
    unsigned char* buffer = full_a == 0 ? buf_a : full_b == 0 ? buf_b : nullptr;
    if (buffer != nullptr) {
      readChunk(buffer);
      // Even a chunk without a frame counts: the frame layer ignores it.
      (buffer == buf_a ? full_a : full_b) = 1;
      (buffer == buf_a ? filled_a_ : filled_b_) = ++fills_;
    }
    if (full_a != 0 && full_b != 0) {
      // Nowhere to put more bytes: they stay in the socket, unwatched, until
      // the worker frees a buffer.
      setReceiving(false);
    }
  }
  platform::Socket::OnReceive(error);
}

// Reads one chunk into `buffer` and drops the prefix, so that the chunk
// starts with the frame itself and is zero after what was read.
void CSocketClt::readChunk(unsigned char* buffer) {
  const long peeked = receive(buffer, kChunkBytes, true);
  const std::size_t take = bytesToTake(buffer, peeked > 0 ? static_cast<std::size_t>(peeked) : 0);
  const long got = take > 0 ? receive(buffer, take) : 0;
  const std::size_t received = got > 0 ? static_cast<std::size_t>(got) : 0;
  const std::size_t kept = received > kFramePrefixBytes ? received - kFramePrefixBytes : 0;
  std::memmove(buffer, buffer + kFramePrefixBytes, kept);
  std::memset(buffer + kept, 0, kChunkBytes - kept);
}

void CSocketClt::OnClose(int error) {
  // Closed so that the next programming tool can be accepted; chunks not
  // yet collected stay for the frame layer.
  close();
  platform::Socket::OnClose(error);
}
