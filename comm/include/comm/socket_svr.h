#pragma once

#include "platform/event_loop.h"
#include "platform/socket.h"

class CSocketClt;

// The listening socket: accepts one programming tool at a time into the
// connection it was given, and turns away any other while that one is
// connected. Created, used and deleted on the user-interface thread.
class CSocketSvr : public platform::Socket {
 public:
  static constexpr unsigned kDefaultPort = 62800;

  // Links the connection back to this listener.
  CSocketSvr(platform::EventLoop& loop, CSocketClt* client);
  ~CSocketSvr() override;

  // Takes the port from "SocketPort" (writing the default when it is
  // absent), the address from "ListenAddress" (loopback when absent), and
  // listens. A failure is shown and leaves the program without a listener.
  void StartListen();

  CSocketClt* client = nullptr;  // the connection to accept into; not owned

 protected:
  void OnAccept(int error) override;
};
