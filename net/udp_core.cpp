#include "net/udp_core.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/messages/wsa_errors.h"

namespace net {

namespace {
bool boundAddress(int s, sockaddr_in& address) {
  socklen_t length = sizeof address;
  return ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}
}  // namespace

UdpCore::UdpCore() : DatagramPort(Kind::Udp) {}

std::string UdpCore::LocalHost() const {
  sockaddr_in address{};
  if (Active() && boundAddress(socket_, address)) return addressText(address.sin_addr.s_addr);
  return DatagramPort::LocalHost();
}

int UdpCore::LocalPort() const {
  sockaddr_in address{};
  if (Active() && boundAddress(socket_, address)) return ntohs(address.sin_port);
  return localPort_;
}

int UdpCore::SetLocalPort(int port) {
  clearErrorText();
  if (Active()) return fail(kPortLocalPortActive, "You cannot change the LocalPort while the control is Active.");
  localPort_ = static_cast<uint16_t>(port);
  return 0;
}

int UdpCore::prepareSocket(msg::SOCKET s) {
  auto set = [s](int level, int option, int value) {
    return ::setsockopt(s, level, option, &value, sizeof value) == 0 ? 0 : msg::wsaFromErrno(errno);
  };
  if (shareLocalPort_) set(SOL_SOCKET, SO_REUSEADDR, 1);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = localAddress_;
  local.sin_port = htons(localPort_);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return msg::wsaFromErrno(errno);
  if (int rc = set(SOL_SOCKET, SO_RCVBUF, InBufferSize())) return rc;
  if (int rc = set(SOL_SOCKET, SO_SNDBUF, OutBufferSize())) return rc;
  if (int rc = set(SOL_SOCKET, SO_DONTROUTE, 0)) return rc;
  set(SOL_SOCKET, SO_BROADCAST, 1);
  return 0;
}

}  // namespace net
