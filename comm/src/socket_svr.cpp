#include "comm/socket_svr.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "comm/message_box.h"
#include "comm/socket_clt.h"
#include "platform/registry.h"
#include "settings/settings.h"

namespace {

constexpr int kBacklog = 5;

}  // namespace

CSocketSvr::CSocketSvr(platform::EventLoop& loop, CSocketClt* client)
    : platform::Socket(loop), client(client) {
  if (client != nullptr) {
    client->server = this;
  }
}

CSocketSvr::~CSocketSvr() = default;

void CSocketSvr::StartListen() {
  platform::Registry registry;
  const std::uint32_t port = settings::read(registry, settings::kSocketPort);
  const std::string address = settings::read(registry, settings::kListenAddress);
  listen_address_ = address;
  listen_port_ = port;
  listen_error_ = 0;
  const bool port_valid = port <= std::numeric_limits<std::uint16_t>::max();
  if (!port_valid || !listen(address, static_cast<std::uint16_t>(port), kBacklog)) {
    listen_error_ = port_valid ? lastError() : EINVAL;
    ShowCommMessage("Create Socket err code:" + std::to_string(listen_error_));
  }
}

void CSocketSvr::OnAccept(int error) {
  // A programming tool that closes and connects again at once is heard
  // connecting before its close has been noticed: a peer that has gone is
  // let go here, so that only a second live peer is turned away. Chunks it
  // sent before stay for the frame layer, as at any close.
  if (client != nullptr && client->isOpen() && client->peerHasClosed()) {
    client->close();
  }
  if (client != nullptr && !client->isOpen()) {
    accept(*client);
  } else {
    // One programming tool at a time: a second one is taken and let go at
    // once, and the first is not disturbed.
    platform::Socket refused(loop());
    accept(refused);
  }
  platform::Socket::OnAccept(error);
}
