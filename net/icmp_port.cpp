#include "net/icmp_port.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/messages/wsa_errors.h"

namespace net {

namespace {
constexpr int kMaxMessageLimit = 65536;
}

IcmpPort::IcmpPort() : DatagramPort(Kind::Icmp) { bufferCapacity_ = kDefaultBufferSize + 4; }

int IcmpPort::SetMaxMessageSize(int size) {
  clearErrorText();
  if (Active()) return fail(kPortMaxSizeActive, "Cannot change MaxPacketSize while ICMPPort is Active. ");
  if (size > kMaxMessageLimit) size = kMaxMessageLimit;
  if (size < 0) size = 0;
  bufferCapacity_ = static_cast<size_t>(size) + 4;
  return 0;
}

int IcmpPort::SetUseConnection(bool use) {
  clearErrorText();
  if (Active()) return fail(kPortUseConnectionActive, "Cannot change UseConnection option while ICMPPort is Active.");
  useConnection_ = use;
  return 0;
}

int IcmpPort::Send(std::string_view data) {
  clearErrorText();
  if (!Active()) return fail(kPortMustBeActive, texts_.mustBeActive);
  if (data.size() > static_cast<size_t>(MaxMessageSize()))
    return fail(kPortMessageTooLong, "Message can't be longer than MaxMessageSize.");
  return sendDatagram(BuildIcmpMessage(messageType_, messageCode_, data));
}

int IcmpPort::prepareSocket(msg::SOCKET s) {
  auto set = [s](int level, int option, int value) {
    return ::setsockopt(s, level, option, &value, sizeof value) == 0 ? 0 : msg::wsaFromErrno(errno);
  };
  if (int rc = set(SOL_SOCKET, SO_RCVBUF, InBufferSize())) return rc;
  if (int rc = set(SOL_SOCKET, SO_SNDBUF, OutBufferSize())) return rc;
  if (int rc = set(SOL_SOCKET, SO_DONTROUTE, DontRoute() ? 1 : 0)) return rc;
  if (const int ttl = TimeToLive(); ttl != 0)
    if (int rc = set(IPPROTO_IP, IP_TTL, ttl)) return rc;
  if (const int tos = QOSFlags(); tos != 0)
    if (int rc = set(IPPROTO_IP, IP_TOS, tos)) return rc;
  set(SOL_SOCKET, SO_BROADCAST, 1);
  if (useConnection_) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = remoteAddress_;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      const int rc = msg::wsaFromErrno(errno);
      if (rc != msg::WSAEWOULDBLOCK) return rc;
    }
  }
  return 0;
}

int IcmpPort::dataReceived(std::string_view bytes, uint32_t source, uint16_t) {
  IcmpMessage message;
  if (ReadIcmpMessage(bytes, message) != 0) {
    if (OnError) OnError(kIcmpMessageTooShort, "Message too short.");
    return kIcmpMessageTooShort;
  }
  messageReceived(message, source);
  return 0;
}

void IcmpPort::messageReceived(const IcmpMessage& message, uint32_t source) {
  if (OnDataIn)
    OnDataIn(message.type, message.code, std::string(message.data), message.checksumOk, addressText(source));
}

}  // namespace net
