/*
 * Backs the datagram port with a UDP socket: PrepareSocket binds a new socket and sets its
 * options, and the two getters ask the live socket for its name, falling back to the stored
 * settings when it is inactive or the query fails.
 */
#include "net/udp_core.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

UdpCore::UdpCore(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner)
    : DatagramPort(Kind::Udp, winsock, callback, owner) {}

const char* UdpCore::GetLocalHost() {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (Active() &&
      Winsock().getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    // The member keeps the text alive for the returned pointer, which holds until a later call
    // replaces it.
    boundHost_ = DottedAddress(bound.sin_addr.s_addr);
    return boundHost_.c_str();
  }
  return DatagramPort::GetLocalHost();
}

uint16_t UdpCore::LocalPort() const {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (Active() && Winsock().getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
    return ntohs(bound.sin_port);
  return localPort_;
}

int UdpCore::SetLocalPort(uint16_t port) {
  if (Active())
    return Fail(kPortLocalPortActive,
                "You cannot change the LocalPort while the control is Active.");
  localPort_ = port;
  return 0;
}

int UdpCore::PrepareSocket(SOCKET s) {
  if (shareLocalPort_) SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, 1);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = localAddress_;
  local.sin_port = htons(localPort_);
  if (Winsock().bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return Winsock().WSAGetLastError();
  if (int rc = SetIntOption(s, SOL_SOCKET, SO_RCVBUF, InBufferSize())) return rc;
  if (int rc = SetIntOption(s, SOL_SOCKET, SO_SNDBUF, OutBufferSize())) return rc;
  if (int rc = SetIntOption(s, SOL_SOCKET, SO_DONTROUTE, 0)) return rc;
  // A refused broadcast option does not stop the socket, unlike the three above, whose error code
  // is returned.
  SetIntOption(s, SOL_SOCKET, SO_BROADCAST, 1);
  return 0;
}

}  // namespace net
