#pragma once

// What the frame layer needs from the connection to the programming tool:
// collecting received chunks and sending wire bytes. The TCP connection
// implements it; tests and fuzzers put a scripted connection in its place.
class CommClient {
 public:
  virtual ~CommClient() = default;

  // True while a received chunk waits to be collected.
  virtual bool IsRev() = 0;
  // Copies the oldest waiting chunk (256 bytes, the frame from byte 0) to
  // dst and frees it; does nothing when no chunk waits.
  virtual void RevData(unsigned char* dst) = 0;
  // Sends `length` bytes; the result is not reported back.
  virtual void SendData(unsigned char* data, int length) = 0;
};
