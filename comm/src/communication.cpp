#include "comm/communication.h"

#include <array>
#include <cstring>

namespace {

constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kEot = 0x04;

// Wire offsets of the fields before the data; the CRC and tail follow it.
constexpr std::size_t kHeadOffset = 0;
constexpr std::size_t kLenOffset = 1;
constexpr std::size_t kCmdOffset = 2;
constexpr std::size_t kSeqOffset = 3;
constexpr std::size_t kDataOffset = 4;

// Results of framecheck.
constexpr unsigned char kFrameGood = 0;
constexpr unsigned char kFrameCrcError = 1;
constexpr unsigned char kFrameTorn = 8;  // bad head or tail

// Results of program_frame_deal.
constexpr unsigned short kLinkOnly = 0;  // the layer has dealt with it
constexpr unsigned short kUnknownCode = 2;
constexpr unsigned short kCallHandler = 7;

constexpr unsigned int kCrcPolynomial = 0x1021;

constexpr std::array<unsigned short, 256> makeCrcTable() {
  std::array<unsigned short, 256> table{};
  for (unsigned int byte = 0; byte < table.size(); ++byte) {
    unsigned int crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? (crc << 1) ^ kCrcPolynomial : crc << 1;
    }
    table[byte] = static_cast<unsigned short>(crc);
  }
  return table;
}

constexpr std::array<unsigned short, 256> kCrcTable = makeCrcTable();

unsigned short crcUpdate(unsigned short crc, const unsigned char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<unsigned short>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

// The CRC a frame must carry: over len, cmd and seq, then the data bytes.
unsigned short frameCrc(const S_FRAME_SHEET& frame) {
  const unsigned char header[] = {frame.len, frame.cmd, frame.seq};
  return crcUpdate(crcUpdate(0, header, sizeof header), frame.data, frame.len);
}

// Whether a frame with `len` data bytes fits one 256-byte chunk (and so
// tx_buf), CRC and tail included.
bool fitsChunk(unsigned char len) { return len <= CCommunication::kMaxDataBytes; }

bool isRequest(unsigned char cmd) {
  return cmd == CCommunication::kEnq ||
         (cmd >= CCommunication::kFirstRequest && cmd <= CCommunication::kLastRequest);
}

}  // namespace

CCommunication::CCommunication()
    : client(nullptr),
      handler(nullptr),
      rx_frame{},
      tx_frame{},
      last_seq(0),
      tx_buf{},
      tx_len(0),
      rx_buf{},
      retries(kRetries) {}

bool CCommunication::Init(CommClient* client, FRAME_HANDLER handler) {
  if (client == nullptr || handler == nullptr) {
    return false;
  }
  this->client = client;
  this->handler = handler;
  return true;
}

void CCommunication::comm_exe(PRO_TYPE type) {
  if (client != nullptr && handler != nullptr && type == PRO_PROGRAM) {
    program_pro_main();
  }
}

void CCommunication::SendData(S_FRAME_SHEET* frame) {
  tx_len = FrameToChar(frame, tx_buf);
  if (tx_len != 0 && client != nullptr) {
    client->SendData(tx_buf, tx_len);
  }
}

unsigned short CCommunication::crc_ccitt(unsigned char* data, unsigned int length) {
  return data == nullptr ? 0 : crcUpdate(0, data, length);
}

void CCommunication::package(unsigned char len, unsigned char cmd, unsigned char seq,
                             unsigned char* src, S_FRAME_SHEET* frame, unsigned short offset) {
  if (frame == nullptr) {
    return;
  }
  frame->head = kSoh;
  frame->len = len;
  frame->cmd = cmd;
  frame->seq = seq;
  if (len != 0 && src != nullptr) {
    std::memcpy(frame->data, src + offset, len);
  }
  frame->crc = frameCrc(*frame);
  frame->tail = kEot;
}

void CCommunication::program_pro_main() {
  if (!client->IsRev()) {
    return;
  }
  client->RevData(rx_buf);
  CharToFrame(rx_buf, &rx_frame);
  switch (framecheck(&rx_frame)) {
    case kFrameGood:
      judgeSequence();
      break;
    case kFrameCrcError:
      refuse(rx_frame.seq);
      break;
    default:
      // Not a frame at all (torn, or the empty chunk of a short read): the
      // peer gets no answer and repeats on its own.
      break;
  }
}

void CCommunication::judgeSequence() {
  const unsigned char seq = rx_frame.seq;
  if (seq == 0 || seq == kRestartSeq) {
    last_seq = 0;
    acceptFrame();
  } else if (seq == last_seq + 1) {
    last_seq = seq;
    acceptFrame();
  } else if (seq == last_seq) {
    // The peer sends an accepted frame again because our answer was lost or
    // late; acting on it twice would repeat the command, so it only costs a
    // retry.
    spendRetry();
  } else {
    refuse(static_cast<unsigned char>(last_seq + 1));
  }
}

void CCommunication::acceptFrame() {
  retries = kRetries;
  if (program_frame_deal(rx_frame) == kCallHandler) {
    if (S_FRAME_SHEET* reply = handler(&rx_frame)) {
      SendData(reply);
    }
  }
}

bool CCommunication::spendRetry() {
  if (retries == 0) {
    sendCode(kCan, kRestartSeq);
    return false;
  }
  --retries;
  return true;
}

void CCommunication::refuse(unsigned char nak_seq) {
  if (spendRetry()) {
    sendCode(kNak, nak_seq);
  }
}

void CCommunication::sendCode(unsigned char code, unsigned char seq) {
  package(0, code, seq, nullptr, &tx_frame, 0);
  SendData(&tx_frame);
}

unsigned short CCommunication::program_frame_deal(S_FRAME_SHEET& frame) {
  switch (frame.cmd) {
    case kAck:
      // ACK 0xFF closes an exchange; any other continues a multi-frame reply.
      return frame.seq == kRestartSeq ? kLinkOnly : kCallHandler;
    case kNak:
      // The peer lost our last frame: the very same bytes go out again.
      if (tx_len != 0) {
        client->SendData(tx_buf, tx_len);
      }
      return kLinkOnly;
    case kCan:
      return kCallHandler;
    default:
      break;
  }
  if (isRequest(frame.cmd)) {
    sendCode(kAck, frame.seq);
    return kCallHandler;
  }
  return kUnknownCode;
}

unsigned char CCommunication::framecheck(S_FRAME_SHEET* frame) {
  if (frame->head != kSoh || frame->tail != kEot || !fitsChunk(frame->len)) {
    return kFrameTorn;
  }
  return frameCrc(*frame) == frame->crc ? kFrameGood : kFrameCrcError;
}

unsigned short CCommunication::FrameToChar(S_FRAME_SHEET* frame, unsigned char* out) {
  if (frame == nullptr || out == nullptr || !fitsChunk(frame->len)) {
    return 0;
  }
  out[kHeadOffset] = frame->head;
  out[kLenOffset] = frame->len;
  out[kCmdOffset] = frame->cmd;
  out[kSeqOffset] = frame->seq;
  std::memcpy(out + kDataOffset, frame->data, frame->len);
  unsigned char* trailer = out + kDataOffset + frame->len;
  trailer[0] = static_cast<unsigned char>(frame->crc >> 8);
  trailer[1] = static_cast<unsigned char>(frame->crc & 0xFF);
  trailer[2] = frame->tail;
  return static_cast<unsigned short>(frame->len + kFrameOverheadBytes);
}

int CCommunication::CharToFrame(unsigned char* in, S_FRAME_SHEET* frame) {
  if (in == nullptr || frame == nullptr) {
    return 0;
  }
  frame->head = in[kHeadOffset];
  frame->len = in[kLenOffset];
  frame->cmd = in[kCmdOffset];
  frame->seq = in[kSeqOffset];
  if (!fitsChunk(frame->len)) {
    // The CRC and tail would lie beyond the chunk: the frame is left without
    // them and so is ignored like any torn frame.
    frame->crc = 0;
    frame->tail = 0;
    return 1;
  }
  std::memcpy(frame->data, in + kDataOffset, frame->len);
  const unsigned char* trailer = in + kDataOffset + frame->len;
  frame->crc = static_cast<unsigned short>((trailer[0] << 8) | trailer[1]);
  frame->tail = trailer[2];
  return 1;
}
