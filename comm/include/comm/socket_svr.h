#pragma once

#include <cstdint>
#include <string>

#include "platform/event_loop.h"
#include "platform/socket.h"
#include "settings/settings.h"

class CSocketClt;

// The listening socket: accepts one programming tool at a time into the
// connection it was given, and turns away any other while that one is
// connected. Created, used and deleted on the user-interface thread.
class CSocketSvr : public platform::Socket {
 public:
  static constexpr unsigned kDefaultPort = settings::kSocketPort.fallback;

  // Links the connection back to this listener.
  CSocketSvr(platform::EventLoop& loop, CSocketClt* client);
  ~CSocketSvr() override;

  // Takes the port from "SocketPort" (writing the default when it is
  // absent; the default, unwritten, when it has another form), the address
  // from "ListenAddress" (loopback when absent; only numeric addresses), and
  // listens. A failure is shown and leaves the program without a listener.
  void StartListen();

  // What the last StartListen() asked for, and the errno value of its
  // failure (0 when it listens), so that a host can say what went wrong.
  const std::string& listenAddress() const { return listen_address_; }
  std::uint32_t listenPort() const { return listen_port_; }
  int listenError() const { return listen_error_; }

  CSocketClt* client = nullptr;  // the connection to accept into; not owned

 protected:
  void OnAccept(int error) override;

 private:
  std::string listen_address_;
  std::uint32_t listen_port_ = 0;
  int listen_error_ = 0;
};
