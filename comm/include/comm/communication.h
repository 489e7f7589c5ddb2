#pragma once

#include <cstddef>

#include "comm/comm_client.h"

// One frame of the programming tool's protocol. On the wire it is exactly
// len + 7 bytes: head, len, cmd, seq, the len data bytes, the CRC high byte,
// the CRC low byte and tail.
struct S_FRAME_SHEET {
  unsigned char head;  // SOH (1) in a valid frame
  unsigned char len;   // number of meaningful bytes in data
  unsigned char cmd;   // link code or request code
  unsigned char seq;   // sequence number
  unsigned char data[256];
  unsigned short crc;  // CRC-16/XMODEM of len, cmd, seq and the data bytes
  unsigned char tail;  // EOT (4) in a valid frame
};

// Protocol selector of comm_exe. The fixed underlying type lets a caller
// pass any other value, which the layer ignores.
enum PRO_TYPE : int { PRO_PROGRAM = 1 };

// The engine's command handler: gets each frame it has to act on and returns
// the frame to send in reply, or null. The returned frame stays the
// handler's; it is serialised before the handler is called again.
using FRAME_HANDLER = S_FRAME_SHEET* (*)(S_FRAME_SHEET* frame);

// The message layer between the programming tool and the engine's command
// handler: takes one received chunk per poll, checks head, tail, CRC and
// sequence number, answers ACK, NAK or CAN, hands accepted frames to the
// handler and sends its reply. It has no thread of its own; everything runs
// on the thread that calls comm_exe (the engine's worker).
class CCommunication {
 public:
  // Link codes the layer sends and understands.
  static constexpr unsigned char kEnq = 0x05;  // a request; also ends a transfer
  static constexpr unsigned char kAck = 0x06;
  static constexpr unsigned char kNak = 0x15;
  static constexpr unsigned char kCan = 0x18;
  // The programming tool's online requests.
  static constexpr unsigned char kFirstRequest = 0x40;
  static constexpr unsigned char kLastRequest = 0x88;
  // Sequence number of a single frame; it also restarts the numbering.
  static constexpr unsigned char kRestartSeq = 0xFF;
  // The programming tool repeats a frame six times before giving up, so
  // the layer tolerates as many errors in a row before it cancels.
  static constexpr unsigned char kRetries = 6;
  static constexpr std::size_t kChunkBytes = 256;
  static constexpr std::size_t kFrameOverheadBytes = 7;
  // The most data bytes a frame can carry and still fit one chunk.
  static constexpr std::size_t kMaxDataBytes = kChunkBytes - kFrameOverheadBytes;

  CCommunication();

  // Stores the connection and the handler (neither owned); false, changing
  // nothing, when either is null.
  bool Init(CommClient* client, FRAME_HANDLER handler);
  // One receive step when initialised and type is PRO_PROGRAM; otherwise
  // nothing, and no chunk is taken.
  void comm_exe(PRO_TYPE type);
  // Serialises the frame into tx_buf and sends it. A null frame, or one too
  // long for tx_buf, sends nothing and leaves tx_len 0.
  void SendData(S_FRAME_SHEET* frame);
  // CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection.
  unsigned short crc_ccitt(unsigned char* data, unsigned int length);
  // Fills a complete frame with the len bytes at src + offset.
  void package(unsigned char len, unsigned char cmd, unsigned char seq, unsigned char* src,
               S_FRAME_SHEET* frame, unsigned short offset);

 private:
  void program_pro_main();
  unsigned short program_frame_deal(S_FRAME_SHEET& frame);
  unsigned char framecheck(S_FRAME_SHEET* frame);
  unsigned short FrameToChar(S_FRAME_SHEET* frame, unsigned char* out);
  int CharToFrame(unsigned char* in, S_FRAME_SHEET* frame);

  void judgeSequence();
  void acceptFrame();
  // Counts an error; false, after sending CAN, when no retry is left.
  bool spendRetry();
  void refuse(unsigned char nak_seq);
  void sendCode(unsigned char code, unsigned char seq);

  CommClient* client;
  FRAME_HANDLER handler;
  S_FRAME_SHEET rx_frame;  // rebuilt from the last chunk
  S_FRAME_SHEET tx_frame;  // the layer's own ACK, NAK and CAN
  unsigned short last_seq;
  unsigned char tx_buf[kChunkBytes];  // wire bytes of the last frame sent
  unsigned short tx_len;
  unsigned char rx_buf[kChunkBytes];  // the chunk taken from the connection
  unsigned char retries;              // errors still tolerated before CAN
};
