#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/comm_client.h"
#include "platform/event_loop.h"
#include "platform/socket.h"

class CSocketSvr;

// The one connection to the programming tool. Notifications run on the
// thread of the event loop it was created with (the user-interface thread);
// IsRev, RevData and SendData are called from the engine's worker thread.
// What arrives is kept in two 256-byte buffers, one chunk each, until the
// frame layer collects it.
class CSocketClt : public platform::Socket, public CommClient {
 public:
  static constexpr std::size_t kChunkBytes = 256;
  // The peer puts these bytes before every frame; they mean nothing here.
  static constexpr std::size_t kFramePrefixBytes = 6;

  explicit CSocketClt(platform::EventLoop& loop);
  ~CSocketClt() override;

  // True while a chunk waits in either buffer.
  bool IsRev() override;
  // Copies the oldest waiting chunk (kChunkBytes bytes) to dst and frees its
  // buffer; does nothing when no chunk waits.
  void RevData(unsigned char* dst) override;
  // One send of `length` bytes; the result is not examined, as the frame
  // layer repeats what the peer reports lost.
  void SendData(unsigned char* data, int length) override;

  CSocketSvr* server = nullptr;  // the listener that feeds this connection; not owned

 protected:
  void OnReceive(int error) override;
  void OnClose(int error) override;

 private:
  void readChunk(unsigned char* buffer);

  // Guarded by the library's receive lock: filled on the user-interface
  // thread, collected on the worker thread.
  unsigned char full_a = 0;
  unsigned char full_b = 0;
  unsigned char buf_a[kChunkBytes] = {};
  unsigned char buf_b[kChunkBytes] = {};
  // When each buffer was filled, counted in fills, so that RevData hands
  // over the older chunk first.
  std::uint64_t fills_ = 0;
  std::uint64_t filled_a_ = 0;
  std::uint64_t filled_b_ = 0;
};
