/*
 * Drives the tool's side of the framed link for tests. sendWire() hands each frame from wire() to
 * the TestPeer behind prefixed(), and receiveFrame() reads one frame back and checks it.
 * sendAcknowledged() waits for the ACK with the same number and resends the copy kept in
 * last_sent_ on NAK. request(), readPackets() and transfer() build whole exchanges from these
 * steps. Each failing step writes failure_ before fail(failure_) turns it into an Answer.
 */
#include "tool_client.h"

#include <algorithm>

namespace link_test {
namespace {

constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kEot = 0x04;
constexpr std::size_t kHeaderBytes = 4;   // head, len, cmd, seq
constexpr std::size_t kTrailerBytes = 3;  // CRC high and low byte, tail
constexpr std::uint8_t kReplyAck = 0x33;
constexpr std::uint8_t kReplyNak = 0x34;

// After 0xFE a transfer goes on with 0xFF, which restarts the count, and
// then with 1.
std::uint8_t nextSeq(std::uint8_t seq) {
  return seq == 0xFF ? 1 : static_cast<std::uint8_t>(seq + 1);
}

bool isVerdict(const Frame& frame) {
  return frame.seq == ToolClient::kSingleSeq && (frame.cmd == kReplyAck || frame.cmd == kReplyNak);
}

}  // namespace

ToolClient::ToolClient(std::uint16_t port, std::chrono::milliseconds patience)
    : peer_(port), patience_(patience) {}

// --- Frame level ----------------------------------------------------------

void ToolClient::sendWire(const Bytes& wire_frame) {
  last_sent_ = wire_frame;
  Bytes out = wire_frame;
  if (damage_next_) {
    // Flips the low bit of the byte before the tail, which is the CRC's low byte, so the
    // controller sees a bad CRC; last_sent_ keeps the intact copy for a resend.
    out[out.size() - 2] ^= 0x01;
    damage_next_ = false;
  }
  peer_.send(prefixed(out));
}

void ToolClient::sendFrame(std::uint8_t cmd, std::uint8_t seq, const Bytes& data) {
  sendWire(wire(cmd, seq, data));
}

bool ToolClient::readExactly(std::size_t count, Bytes& out, std::chrono::milliseconds timeout) {
  out = peer_.receive(count, timeout);
  return out.size() == count;
}

std::optional<Frame> ToolClient::receiveFrame() {
  // damaged runs from 0 to kRetries, so up to seven frames are read, and each damaged one is
  // answered with NAK before the next read.
  for (unsigned damaged = 0; damaged <= kRetries; ++damaged) {
    Bytes header;
    Bytes rest;
    // The header is read first because header[1] holds the data length; the short-circuit leaves
    // header[1] unread when fewer than four bytes came.
    if (!readExactly(kHeaderBytes, header, patience_) ||
        !readExactly(header[1] + kTrailerBytes, rest, patience_)) {
      failure_ = "no frame from the controller in time";
      return std::nullopt;
    }
    Bytes whole = header;
    whole.insert(whole.end(), rest.begin(), rest.end());
    // With a length of 3, the header sits at 0 to 3, the data at 4 to 6, the CRC at 7 and 8 and
    // EOT at 9; the CRC covers bytes 1 to 6 and leaves out SOH.
    const std::size_t crc_at = kHeaderBytes + header[1];
    const std::uint16_t crc = static_cast<std::uint16_t>(whole[crc_at] << 8 | whole[crc_at + 1]);
    if (whole[0] == kSoh && whole.back() == kEot && crc == toolCrc(whole.data() + 1, crc_at - 1)) {
      return Frame{
          header[2], header[3],
          Bytes(whole.begin() + kHeaderBytes, whole.begin() + static_cast<std::ptrdiff_t>(crc_at))};
    }
    // The controller sends its last frame again when told so.
    peer_.send(prefixed(wire(kNak, header[3])));
  }
  failure_ = "the controller's frames stay damaged";
  return std::nullopt;
}

bool ToolClient::silentFor(std::chrono::milliseconds wait) {
  return peer_.receive(1, wait).empty();
}

bool ToolClient::sendAcknowledged(std::uint8_t cmd, std::uint8_t seq, const Bytes& data) {
  sendFrame(cmd, seq, data);
  // A seventh NAK is not resent: it falls through to the unexpected-frame failure, as does an ACK
  // carrying another number.
  for (unsigned resent = 0;;) {
    const std::optional<Frame> answer = receiveFrame();
    if (!answer) {
      return false;
    }
    if (answer->cmd == kAck && answer->seq == seq) {
      return true;
    }
    if (answer->cmd == kNak && resent < kRetries) {
      ++resent;
      sendWire(last_sent_);
      continue;
    }
    if (answer->cmd == kCan) {
      failure_ = "the controller cancelled the exchange";
      return false;
    }
    // The wait goes on without a resend, since the frame just sent may still be acknowledged.
    if (isVerdict(*answer) && answer->cmd == kReplyNak) {
      // The refusal of the data frame before this one.
      ++stray_refusals_;
      continue;
    }
    failure_ = "unexpected frame instead of an acknowledgement";
    return false;
  }
}

Answer ToolClient::fail(const std::string& why) {
  Answer answer;
  // An empty reason would make ok() true, so a fixed text is used instead.
  answer.failure = why.empty() ? std::string("link failure") : why;
  return answer;
}

Answer ToolClient::awaitReply() {
  const std::optional<Frame> reply = receiveFrame();
  if (!reply) {
    return fail(failure_);
  }
  Answer answer;
  answer.code = reply->cmd;
  answer.data = reply->data;
  return answer;
}

// --- The exchanges ----------------------------------------------------------

Answer ToolClient::request(std::uint8_t cmd, const Bytes& data) {
  if (!sendAcknowledged(cmd, kSingleSeq, data)) {
    return fail(failure_);
  }
  Answer answer = awaitReply();
  if (answer.ok() && !answer.data.empty()) {
    // A data reply is acknowledged with 0xFF, which ends the exchange.
    sendFrame(kAck, kSingleSeq);
  }
  return answer;
}

Answer ToolClient::readPackets(std::uint8_t cmd, const Bytes& data) {
  if (!sendAcknowledged(cmd, 0, data)) {
    return fail(failure_);
  }
  Answer answer;
  for (;;) {
    const std::optional<Frame> packet = receiveFrame();
    if (!packet) {
      return fail(failure_);
    }
    if (isVerdict(*packet)) {
      answer.code = packet->cmd;
      return answer;
    }
    // Packets must carry the request's own code, and ENQ closes the reply; ENQ's own data is never
    // appended.
    if (packet->cmd != cmd && packet->cmd != kEnq) {
      return fail("unexpected frame in a reply");
    }
    // Every packet, the closing one too, is acknowledged with its number.
    sendFrame(kAck, packet->seq);
    if (packet->cmd == kEnq) {
      answer.code = kEnq;
      return answer;
    }
    answer.data.insert(answer.data.end(), packet->data.begin(), packet->data.end());
  }
}

Answer ToolClient::transfer(std::uint8_t cmd, const Bytes& payload, bool confirms_last_count) {
  // Counted per transfer: stray refusals seen in sendAcknowledged() and the 0xFE verdicts both add
  // to it, and the total becomes refused_frames.
  stray_refusals_ = 0;
  if (!sendAcknowledged(cmd, 0, {})) {
    return fail(failure_);
  }
  std::uint8_t seq = 0;
  // With 500 bytes at 240 per frame, the frames hold 240, 240 and 20 bytes, numbered 1, 2 and 3,
  // and then ENQ goes out numbered 4. An empty payload sends ENQ numbered 1 right after the
  // opening frame.
  for (std::size_t offset = 0; offset < payload.size(); offset += data_frame_bytes_) {
    seq = nextSeq(seq);
    const std::size_t count = std::min(data_frame_bytes_, payload.size() - offset);
    const Bytes data(payload.begin() + static_cast<std::ptrdiff_t>(offset),
                     payload.begin() + static_cast<std::ptrdiff_t>(offset + count));
    if (!sendAcknowledged(cmd, seq, data)) {
      return fail(failure_);
    }
    if (seq == 0xFE && confirms_last_count) {
      // The controller answers the count's last number on its own: 0x33,
      // or 0x34 when the frame did not fit.
      const Answer verdict = awaitReply();
      if (!verdict.ok() || (verdict.code != kReplyAck && verdict.code != kReplyNak)) {
        return fail("no answer to data frame 0xFE");
      }
      stray_refusals_ += verdict.code == kReplyNak ? 1 : 0;
    }
  }
  seq = nextSeq(seq);
  // seq is 0xFF only when the last data frame was numbered 0xFE; the empty frame then takes 0xFF
  // and ENQ goes out numbered 1.
  if (seq == 0xFF) {
    // A closing frame numbered 0xFF would open an exchange of its own, so
    // an empty data frame takes that number.
    if (!sendAcknowledged(cmd, seq, {})) {
      return fail(failure_);
    }
    seq = nextSeq(seq);
  }
  if (!sendAcknowledged(kEnq, seq, {})) {
    return fail(failure_);
  }
  Answer answer = awaitReply();
  answer.refused_frames = stray_refusals_;
  return answer;
}

}  // namespace link_test
