// Feeds arbitrary bytes to the frame layer as the chunks the connection
// would hand it. The first input byte chooses the mode: when it is odd, every
// chunk gets a proper head, CRC and tail (where its length byte lets them fit
// the chunk), so that mutations reach the sequence rules, the link codes and
// the handler instead of stopping at the CRC check. Everything the layer
// sends must be one well-formed frame.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "comm/communication.h"
#include "reference_crc.h"

namespace {

constexpr std::size_t kChunkBytes = CCommunication::kChunkBytes;
constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kEot = 0x04;
// The programming tool's echo request: the engine sends the received frame
// straight back from inside the handler.
constexpr unsigned char kEchoRequest = 0x41;
// A request whose reply length the fuzzer controls, so that frames too long
// to send are offered as well.
constexpr unsigned char kLongReplyRequest = 0x88;

// Worked out bit by bit, independently of the layer's own table-driven
// routine, so that a wrong table cannot agree with itself.
unsigned short crcOf(const unsigned char* bytes, std::size_t length) {
  return test_support::ReferenceCrc16Xmodem(bytes, length);
}

[[noreturn]] void fail() { __builtin_trap(); }

// A well-formed frame: head, length, CRC and tail agree with `length`.
void checkWireFrame(unsigned char* bytes, int length) {
  if (length < static_cast<int>(CCommunication::kFrameOverheadBytes) ||
      length > static_cast<int>(kChunkBytes)) {
    fail();
  }
  const std::size_t len = bytes[1];
  if (bytes[0] != kSoh || len + CCommunication::kFrameOverheadBytes != std::size_t(length) ||
      bytes[length - 1] != kEot) {
    fail();
  }
  const unsigned short crc = crcOf(bytes + 1, len + 3);
  if (bytes[4 + len] != (crc >> 8) || bytes[5 + len] != (crc & 0xFF)) {
    fail();
  }
}

// Gives the chunk a head, CRC and tail matching its length byte, when they
// fit the chunk.
void repairChunk(unsigned char* chunk) {
  chunk[0] = kSoh;
  const std::size_t len = chunk[1];
  if (len > CCommunication::kMaxDataBytes) {
    return;
  }
  const unsigned short crc = crcOf(chunk + 1, len + 3);
  chunk[4 + len] = static_cast<unsigned char>(crc >> 8);
  chunk[5 + len] = static_cast<unsigned char>(crc & 0xFF);
  chunk[6 + len] = kEot;
}

// Hands out the input 256 bytes at a time (the last chunk zero-padded) and
// checks every send.
class FuzzClient : public CommClient {
 public:
  FuzzClient(const std::uint8_t* data, std::size_t size, bool repair)
      : data_(data), size_(size), repair_(repair) {}

  bool IsRev() override { return offset_ < size_; }

  void RevData(unsigned char* dst) override {
    const std::size_t take = std::min(kChunkBytes, size_ - offset_);
    std::memset(dst, 0, kChunkBytes);
    std::memcpy(dst, data_ + offset_, take);
    offset_ += take;
    if (repair_) {
      repairChunk(dst);
    }
  }

  void SendData(unsigned char* data, int length) override { checkWireFrame(data, length); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
  bool repair_;
};

// The layer under test, for the handler's echo; set for one input at a time.
CCommunication* active_layer = nullptr;
S_FRAME_SHEET reply;

// Answers like the engine's command handler would, in shape if not in
// meaning: it only ever sees checked frames.
S_FRAME_SHEET* engineLikeHandler(S_FRAME_SHEET* frame) {
  if (frame->head != kSoh || frame->tail != kEot || frame->len > CCommunication::kMaxDataBytes) {
    fail();
  }
  const auto next_seq = static_cast<unsigned char>(frame->seq + 1);
  switch (frame->cmd) {
    case kEchoRequest:
      active_layer->SendData(frame);
      return nullptr;
    case kLongReplyRequest: {
      const auto len = static_cast<unsigned char>(kChunkBytes - 1 - (frame->seq & 0x0F));
      active_layer->package(len, frame->cmd, next_seq, frame->data, &reply, 0);
      return &reply;
    }
    case CCommunication::kCan:
      return nullptr;
    default:
      active_layer->package(frame->len, frame->cmd, next_seq, frame->data, &reply, 0);
      return &reply;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  FuzzClient client(data + 1, size - 1, (data[0] & 1) != 0);
  // On the heap, so that the sanitizer notices any access beyond the object.
  auto layer = std::make_unique<CCommunication>();
  active_layer = layer.get();
  layer->Init(&client, &engineLikeHandler);
  while (client.IsRev()) {
    layer->comm_exe(PRO_PROGRAM);
  }
  active_layer = nullptr;
  return 0;
}
