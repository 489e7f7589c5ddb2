#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link_frames.h"
#include "test_peer.h"

namespace link_test {

// One frame as it travels, CRC checked.
struct Frame {
  std::uint8_t cmd = 0;
  std::uint8_t seq = 0;
  Bytes data;
};

// What a command came back with. `code` is the reply's code: 0x33 or 0x34,
// the request's own code for a data reply, 0x05 for a multi-frame reply
// that ended properly (then `data` holds all its packets), or 0 when no
// reply came. `failure` says what went wrong on the link (no answer in
// time, a cancel, a frame out of place); it is empty when the exchange went
// as the protocol says.
struct Answer {
  std::uint8_t code = 0;
  Bytes data;
  // The 0x34 answers that data frames of a multi-frame request drew.
  unsigned refused_frames = 0;
  std::string failure;

  bool ok() const { return failure.empty(); }
  bool accepted() const { return ok() && code == 0x33; }
  bool refused() const { return ok() && code == 0x34; }
};

// The programming tool's side of the link, over one loopback connection:
// every frame goes out behind the 6-byte prefix; each frame sent waits for
// its acknowledgement; a NAK makes it send the frame again, up to six times;
// a damaged frame from the controller is answered with NAK, so that the
// controller sends it again. On top of that the three multi-frame patterns:
// a reply in packets (uploads, data and monitor reads, the force list), a
// request in data frames (the monitor list, force and write lists) and a
// block download, which is a request in data frames whose closing frame
// stores the block.
class ToolClient {
 public:
  static constexpr std::uint8_t kAck = 0x06;
  static constexpr std::uint8_t kNak = 0x15;
  static constexpr std::uint8_t kCan = 0x18;
  static constexpr std::uint8_t kEnq = 0x05;
  static constexpr std::uint8_t kSingleSeq = 0xFF;
  static constexpr std::size_t kDataFrameBytes = 240;
  static constexpr unsigned kRetries = 6;

  explicit ToolClient(std::uint16_t port,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));

  bool connected() const { return peer_.connected(); }

  // A single-frame request, sent with sequence 0xFF: its reply (0x33, 0x34,
  // a data reply under the request's code, or the echo of the request).
  Answer request(std::uint8_t cmd, const Bytes& data = {});
  // A reply in packets: the opening request with sequence 0, then every
  // packet acknowledged with its own number up to the closing frame.
  Answer readPackets(std::uint8_t cmd, const Bytes& data = {});
  // A request in data frames of up to 240 bytes: the opening frame, the data
  // frames numbered 1 to 0xFE and on from 0xFF, 1 ..., and the closing ENQ,
  // whose reply is the answer.
  Answer sendPackets(std::uint8_t cmd, const Bytes& payload) {
    return transfer(cmd, payload, true);
  }
  // A block download: as sendPackets, but no data frame draws an answer of
  // its own unless it is refused.
  Answer download(std::uint8_t cmd, const Bytes& block) { return transfer(cmd, block, false); }
  Answer upload(std::uint8_t cmd) { return readPackets(cmd); }

  // The frame level, for tests that build their own exchanges.
  // Sends a frame and waits for its acknowledgement (sending it again on
  // NAK); false, with lastFailure(), when none came.
  bool sendAcknowledged(std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {});
  // Sends a frame without waiting for anything.
  void sendFrame(std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {});
  // The next well-formed frame from the controller; a damaged one is
  // answered with NAK up to six times. nullopt when none comes in time.
  std::optional<Frame> receiveFrame();
  // Whether any frame arrives within `wait`; the frame, if any, is lost.
  bool silentFor(std::chrono::milliseconds wait);
  // Data frames of the multi-frame requests carry at most this many bytes
  // (240 unless changed).
  void setDataFrameBytes(std::size_t bytes) { data_frame_bytes_ = bytes; }
  // The next frame sent goes out with a damaged CRC, once.
  void damageNextFrame() { damage_next_ = true; }
  const std::string& lastFailure() const { return failure_; }

 private:
  Answer transfer(std::uint8_t cmd, const Bytes& payload, bool confirms_last_count);
  void sendWire(const Bytes& wire_frame);
  bool readExactly(std::size_t count, Bytes& out, std::chrono::milliseconds timeout);
  // The reply that follows an accepted request frame.
  Answer awaitReply();
  Answer fail(const std::string& why);

  TestPeer peer_;
  std::chrono::milliseconds patience_;
  std::size_t data_frame_bytes_ = kDataFrameBytes;
  Bytes last_sent_;
  bool damage_next_ = false;
  // Refusals that arrived while an acknowledgement was awaited: they answer
  // the data frame before.
  unsigned stray_refusals_ = 0;
  std::string failure_;
};

}  // namespace link_test
