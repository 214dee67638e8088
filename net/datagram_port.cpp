#include "net/datagram_port.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/messages/wsa_errors.h"

namespace net {

namespace {

constexpr int kHostNotFound = 11001;
constexpr const char* kRecvErrorText = "Winsock error in recv()";

const DatagramPortTexts kIcmpTexts = {
    "ICMPPort is already Active.",
    "Cannot change LocalHost when ICMPPort is Active.",
    "ICMPPort must be Active for this operation.",
};
const DatagramPortTexts kUdpTexts = {
    "UDPPort is already Active.",
    "Cannot change LocalHost while the control is Active.",
    "The control must be Active for this operation.",
};

int lastSocketError() { return msg::wsaFromErrno(errno); }

}  // namespace

int resolveIPv4(const std::string& text, uint32_t& address) {
  if (text.empty()) {
    address = 0;
    return 0;
  }
  in_addr parsed{};
  if (inet_aton(text.c_str(), &parsed) != 0) {
    address = parsed.s_addr;
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return kHostNotFound;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return 0;
}

std::string addressText(uint32_t address) {
  char text[INET_ADDRSTRLEN] = "";
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

DatagramPort::DatagramPort(Kind kind)
    : kind_(kind),
      texts_(kind == Kind::Icmp ? kIcmpTexts : kUdpTexts),
      window_([this](msg::HWND h, msg::UINT m, msg::WPARAM w, msg::LPARAM l) { return windowProc(h, m, w, l); }) {}

DatagramPort::~DatagramPort() {
  if (socket_ != msg::INVALID_SOCKET) msg::sock::closesocket(socket_);
}

int DatagramPort::fail(int code, const char* text) {
  errorText_ = text;
  return code;
}

int DatagramPort::SetActive(bool active) {
  errorText_.clear();
  return active ? activate() : deactivate();
}

int DatagramPort::activate() {
  if (socket_ != msg::INVALID_SOCKET) return fail(kPortAlreadyActive, texts_.alreadyActive);
  closePending_ = false;
  buffer_.clear();
  const msg::SOCKET s = kind_ == Kind::Icmp ? msg::sock::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP)
                                            : msg::sock::socket(AF_INET, SOCK_DGRAM, 0);
  if (s == msg::INVALID_SOCKET) return msg::sock::WSAGetLastError();
  int rc = prepareSocket(s);
  if (rc == 0) {
    const msg::UINT message = kind_ == Kind::Icmp ? kIcmpMessage : kUdpMessage;
    if (msg::asyncSelect(s, window(), message, msg::FD_READ | msg::FD_WRITE) != 0)
      rc = msg::sock::WSAGetLastError();
  }
  if (rc != 0) {
    msg::sock::closesocket(s);
    return rc;
  }
  socket_ = s;
  return 0;
}

int DatagramPort::deactivate() {
  if (socket_ == msg::INVALID_SOCKET) {
    acceptData_ = true;
    inReceive_ = false;
    closePending_ = false;
    return 0;
  }
  if (inReceive_) {
    closePending_ = true;
    return 0;
  }
  if (acceptData_) readLoop(true);
  int rc = 0;
  if (socket_ != msg::INVALID_SOCKET && msg::sock::closesocket(socket_) != 0)
    rc = msg::sock::WSAGetLastError();
  socket_ = msg::INVALID_SOCKET;
  acceptData_ = true;
  inReceive_ = false;
  closePending_ = false;
  return rc;
}

int DatagramPort::applyOption(int level, int option, int value) {
  if (::setsockopt(socket_, level, option, &value, sizeof value) != 0) return lastSocketError();
  return 0;
}

int DatagramPort::SetAcceptData(bool accept) {
  acceptData_ = accept;
  // Datagrams that arrived while nobody read them would otherwise wait for
  // the next one to arrive.
  if (accept && socket_ != msg::INVALID_SOCKET) {
    const msg::UINT message = kind_ == Kind::Icmp ? kIcmpMessage : kUdpMessage;
    msg::PostMessage(window(), message, static_cast<msg::WPARAM>(socket_),
                     msg::WSAMAKESELECTREPLY(msg::FD_READ, 0));
  }
  return 0;
}

// A buffer or option setting takes effect on the open socket at once; when
// the socket refuses, the property keeps what the socket reports.
namespace {
int readOption(int s, int level, int option, int fallback) {
  int value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(s, level, option, &value, &length) != 0) return fallback;
  return value;
}
}  // namespace

int DatagramPort::SetInBufferSize(int size) {
  inBufferSize_ = size;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const int rc = applyOption(SOL_SOCKET, SO_RCVBUF, size);
  if (rc != 0) inBufferSize_ = readOption(socket_, SOL_SOCKET, SO_RCVBUF, size);
  return rc;
}

int DatagramPort::SetOutBufferSize(int size) {
  outBufferSize_ = size;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const int rc = applyOption(SOL_SOCKET, SO_SNDBUF, size);
  if (rc != 0) outBufferSize_ = readOption(socket_, SOL_SOCKET, SO_SNDBUF, size);
  return rc;
}

int DatagramPort::SetDontRoute(bool dontRoute) {
  dontRoute_ = dontRoute;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const int rc = applyOption(SOL_SOCKET, SO_DONTROUTE, dontRoute ? 1 : 0);
  if (rc != 0) dontRoute_ = readOption(socket_, SOL_SOCKET, SO_DONTROUTE, 0) != 0;
  return rc;
}

int DatagramPort::TimeToLive() const {
  if (socket_ == msg::INVALID_SOCKET) return timeToLive_;
  return readOption(socket_, IPPROTO_IP, IP_TTL, 0);
}

int DatagramPort::SetTimeToLive(int ttl) {
  timeToLive_ = ttl & 0xFFFF;
  if (socket_ == msg::INVALID_SOCKET || timeToLive_ == 0) return 0;
  const int rc = applyOption(IPPROTO_IP, IP_TTL, timeToLive_);
  if (rc != 0) timeToLive_ = readOption(socket_, IPPROTO_IP, IP_TTL, 0);
  return rc;
}

int DatagramPort::QOSFlags() const {
  if (socket_ == msg::INVALID_SOCKET) return qosFlags_;
  return readOption(socket_, IPPROTO_IP, IP_TOS, qosFlags_);
}

int DatagramPort::SetQOSFlags(int tos) {
  qosFlags_ = tos & 0xFFFF;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  return applyOption(IPPROTO_IP, IP_TOS, qosFlags_);
}

std::string DatagramPort::LocalHost() const {
  if (localAddress_ != 0) return addressText(localAddress_);
  char name[100] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

int DatagramPort::SetLocalHost(const std::string& host) {
  errorText_.clear();
  if (socket_ != msg::INVALID_SOCKET) return fail(kPortLocalHostActive, texts_.localHostActive);
  return resolveIPv4(host, localAddress_);
}

std::string DatagramPort::RemoteHost() const {
  return remoteAddress_ == 0 ? std::string() : addressText(remoteAddress_);
}

int DatagramPort::SetRemoteHost(const std::string& host) {
  errorText_.clear();
  if (useConnection_ && socket_ != msg::INVALID_SOCKET)
    return fail(kPortRemoteHostConnected,
                "Cannot change RemoteHost when UseConnection is set and ICMPPort is Active.");
  if (host == "255.255.255.255") {
    remoteAddress_ = INADDR_BROADCAST;
    return 0;
  }
  remoteAddress_ = 0;
  return resolveIPv4(host, remoteAddress_);
}

int DatagramPort::sendDatagram(std::string_view bytes) {
  if (socket_ == msg::INVALID_SOCKET) return fail(kPortMustBeActive, texts_.mustBeActive);
  if (bytes.empty() && kind_ == Kind::Udp) return 0;
  std::int64_t sent = 0;
  if (useConnection_) {
    sent = msg::sock::send(socket_, bytes.data(), bytes.size());
  } else {
    // Winsock refuses address 0; Linux would take it for this host.
    if (remoteAddress_ == 0) return msg::WSAEADDRNOTAVAIL;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = remoteAddress_;
    to.sin_port = htons(remotePort_);
    sent = msg::sock::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                             sizeof to);
  }
  if (sent < 0) return msg::sock::WSAGetLastError();
  return 0;
}

int DatagramPort::readLoop(bool draining) {
  while (socket_ != msg::INVALID_SOCKET) {
    if (!acceptData_) return 0;
    if (closePending_ && !draining) {
      inReceive_ = false;
      deactivate();
      return 0;
    }
    buffer_.resize(bufferCapacity_);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    std::int64_t n = 0;
    if (useConnection_) {
      n = msg::sock::recv(socket_, buffer_.data(), buffer_.size(), MSG_TRUNC);
      from.sin_addr.s_addr = remoteAddress_;
    } else {
      n = msg::sock::recvfrom(socket_, buffer_.data(), buffer_.size(), MSG_TRUNC,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
    }
    if (n < 0) {
      const int code = msg::sock::WSAGetLastError();
      if (code == msg::WSAEWOULDBLOCK || code == msg::WSAENOTSOCK) return code;
      if (OnError) OnError(code, kRecvErrorText);
      return code;
    }
    // An empty datagram says nothing; taking it for the end of the port
    // would let anyone switch a listener off with one packet.
    if (n == 0) continue;
    if (static_cast<size_t>(n) > buffer_.size()) {
      // The rest of the datagram is gone; the next one is read as usual.
      if (OnError) OnError(msg::WSAEMSGSIZE, kRecvErrorText);
      continue;
    }
    buffer_.resize(static_cast<size_t>(n));
    const std::string datagram = buffer_;
    if (int rc = dataReceived(datagram, from.sin_addr.s_addr, ntohs(from.sin_port))) return rc;
  }
  return 0;
}

msg::LRESULT DatagramPort::windowProc(msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam,
                                      msg::LPARAM lParam) {
  const msg::UINT ours = kind_ == Kind::Icmp ? kIcmpMessage : kUdpMessage;
  if (message != ours || socket_ == msg::INVALID_SOCKET || static_cast<msg::SOCKET>(wParam) != socket_)
    return msg::DefWindowProc(hwnd, message, wParam, lParam);
  const int event = msg::WSAGETSELECTEVENT(lParam);
  if (event & msg::FD_READ) {
    if (acceptData_ && !inReceive_) {
      inReceive_ = true;
      readLoop(false);
      inReceive_ = false;
      if (closePending_) deactivate();
    }
  }
  if ((event & msg::FD_WRITE) && OnReadyToSend) OnReadyToSend();
  return 0;
}

void DatagramPort::armDeadline() {
  if (timeoutMillis_ != 0) deadline_ = msg::tickCount64() + timeoutMillis_;
}

bool DatagramPort::waitForSocketEvents(int64_t milliseconds) {
  auto interrupted = [this] {
    if (!interruptRequested_) return false;
    interruptRequested_ = false;
    errorText_ = "Interrupted";
    return true;
  };
  if (interrupted()) return false;
  const msg::WaitStepResult step = msg::waitStep(milliseconds);
  if (step.quit) return false;
  if (step.dispatched && step.message == msg::WM_CLOSE) return false;
  if (!msg::IsWindow(window())) return false;
  if (interrupted()) return false;
  if (deadline_ != 0 && msg::tickCount64() > deadline_) {
    errorText_ = "Timeout.";
    return false;
  }
  return true;
}

}  // namespace net
