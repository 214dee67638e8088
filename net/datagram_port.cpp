/*
 * Runs one IPv4 datagram socket, raw ICMP or UDP, driven by window messages. Activation creates
 * and prepares the socket, then asks for read and write notifications; WindowProc turns these into
 * a read loop that hands each datagram to DataReceived, or into EvReadyToSend. Option setters
 * store the value and also apply it when the socket is open. The flags acceptData_, inReceive_ and
 * closePending_ govern reading: a close requested from inside a receive is postponed until the
 * handler has returned. Properties are reached by name through GetSharedProperty and
 * SetSharedProperty.
 */
#include "net/datagram_port.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/messages/async_select.h"
#include "platform/messages/wsa_errors.h"

namespace net {

namespace {
constexpr const char* kRecvErrorText = "Winsock error in recv()";
}

DatagramPort::DatagramPort(Kind kind, WinsockState& winsock, EventCallback callback,
                           vcl::TComponent* owner)
    : SocketObject(winsock, callback, owner, false),
      kind_(kind),
      alreadyActiveText_(kind == Kind::Icmp ? "ICMPPort is already Active."
                                            : "UDPPort is already Active."),
      localHostActiveText_(kind == Kind::Icmp
                               ? "Cannot change LocalHost when ICMPPort is Active."
                               : "Cannot change LocalHost while the control is Active."),
      mustBeActiveText_(kind == Kind::Icmp ? "ICMPPort must be Active for this operation."
                                           : "The control must be Active for this operation.") {}

// Closes the handle directly instead of through deactivate, which would read the waiting datagrams
// and pass them to DataReceived while the object is being destroyed.
DatagramPort::~DatagramPort() {
  if (socket_ != msg::INVALID_SOCKET) Winsock().closesocket(socket_);
}

msg::UINT DatagramPort::message() const {
  return kind_ == Kind::Icmp ? kIcmpSocketMessage : kUdpSocketMessage;
}

// Takes the socket as a parameter because activate sets options on a new handle before it is
// stored in socket_. Returns 0 or the Winsock code.
int DatagramPort::SetIntOption(SOCKET s, int level, int option, int32_t value) const {
  const WinsockState& ws = Winsock();
  if (ws.setsockopt(s, level, option, &value, sizeof value) != 0) return ws.WSAGetLastError();
  return 0;
}

int32_t DatagramPort::GetIntOption(int level, int option, int32_t fallback) const {
  int32_t value = 0;
  socklen_t length = sizeof value;
  if (Winsock().getsockopt(socket_, level, option, &value, &length) != 0) return fallback;
  return value;
}

int DatagramPort::SetActive(bool active) {
  return active ? activate() : deactivate();
}

// Works on the local handle s until every step has succeeded. A failure closes s and leaves
// socket_ invalid, so the port still counts as closed and activation can be tried again.
int DatagramPort::activate() {
  if (socket_ != msg::INVALID_SOCKET) return Fail(kPortAlreadyActive, alreadyActiveText_);
  closePending_ = false;
  buffer_.clear();
  kernelDrops_ = 0;
  const WinsockState& ws = Winsock();
  const SOCKET s = kind_ == Kind::Icmp ? ws.socket(AF_INET, SOCK_RAW, IPPROTO_ICMP)
                                       : ws.socket(AF_INET, SOCK_DGRAM, 0);
  if (s == msg::INVALID_SOCKET) return ws.WSAGetLastError();
  int rc = PrepareSocket(s);
  // The kernel's count of datagrams it dropped for want of buffer space
  // comes with each datagram read (KernelDrops); a kernel without it only
  // leaves the count at 0.
  if (rc == 0) SetIntOption(s, SOL_SOCKET, SO_RXQ_OVFL, 1);
  if (rc == 0 && ws.WSAAsyncSelect(s, Window(), message(), msg::FD_READ | msg::FD_WRITE) != 0)
    rc = ws.WSAGetLastError();
  if (rc != 0) {
    ws.closesocket(s);
    return rc;
  }
  socket_ = s;
  return 0;
}

int DatagramPort::deactivate() {
  // Closing a closed port succeeds and still resets the flags, so an AcceptData of False set
  // beforehand does not survive it.
  if (socket_ == msg::INVALID_SOCKET) {
    acceptData_ = true;
    inReceive_ = false;
    closePending_ = false;
    return 0;
  }
  // A handler further up the stack is still inside readLoop. The request is only noted and 0
  // returned; readLoop or WindowProc does the closing once the handler is done.
  if (inReceive_) {
    closePending_ = true;
    return 0;
  }
  // Datagrams already queued are delivered before the close. With acceptData_ off they are
  // discarded together with the socket.
  if (acceptData_) readLoop(true);
  int rc = 0;
  // The socket is tested again because a handler called by the drain may have deactivated the port
  // itself; closing twice would report an error for a handle that is gone.
  if (socket_ != msg::INVALID_SOCKET && Winsock().closesocket(socket_) != 0)
    rc = Winsock().WSAGetLastError();
  // The handle is forgotten even when closesocket fails, so the port ends up closed and the code
  // is only reported.
  socket_ = msg::INVALID_SOCKET;
  acceptData_ = true;
  inReceive_ = false;
  closePending_ = false;
  return rc;
}

// The read is posted rather than run here, so the setter returns before any datagram reaches a
// handler.
void DatagramPort::SetAcceptData(bool accept) {
  acceptData_ = accept;
  // Datagrams that arrived while nobody read them would otherwise wait for
  // the next one.
  if (accept && socket_ != msg::INVALID_SOCKET)
    msg::PostMessage(Window(), message(), static_cast<msg::WPARAM>(socket_),
                     msg::WSAMAKESELECTREPLY(msg::FD_READ, 0));
}

// While closed, the size is only stored. On an open socket a refused size is replaced by the one
// the kernel has in force, so the property shows the real value; the code is still returned.
int DatagramPort::SetInBufferSize(int32_t size) {
  inBufferSize_ = size;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const int rc = SetIntOption(socket_, SOL_SOCKET, SO_RCVBUF, size);
  if (rc != 0) inBufferSize_ = GetIntOption(SOL_SOCKET, SO_RCVBUF, size);
  return rc;
}

int DatagramPort::SetOutBufferSize(int32_t size) {
  outBufferSize_ = size;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const int rc = SetIntOption(socket_, SOL_SOCKET, SO_SNDBUF, size);
  if (rc != 0) outBufferSize_ = GetIntOption(SOL_SOCKET, SO_SNDBUF, size);
  return rc;
}

int DatagramPort::SetDontRoute(bool dontRoute) {
  dontRoute_ = dontRoute;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const int rc = SetIntOption(socket_, SOL_SOCKET, SO_DONTROUTE, dontRoute ? 1 : 0);
  if (rc != 0) dontRoute_ = GetIntOption(SOL_SOCKET, SO_DONTROUTE, 0) != 0;
  return rc;
}

int32_t DatagramPort::TimeToLive() const {
  if (socket_ == msg::INVALID_SOCKET) return timeToLive_;
  return GetIntOption(IPPROTO_IP, IP_TTL, 0);
}

// Only the low 16 bits count: 65600 becomes 64, and 65536 becomes 0. A 0 is stored but not
// applied, so an open socket keeps the value it has.
int DatagramPort::SetTimeToLive(int32_t ttl) {
  timeToLive_ = ttl & 0xFFFF;
  if (socket_ == msg::INVALID_SOCKET || timeToLive_ == 0) return 0;
  const int rc = SetIntOption(socket_, IPPROTO_IP, IP_TTL, timeToLive_);
  if (rc != 0) timeToLive_ = GetIntOption(IPPROTO_IP, IP_TTL, 0);
  return rc;
}

// While open, the kernel's value is the answer and the stored one only a fallback, so a refused
// SetQOSFlags does not show up here.
int32_t DatagramPort::QOSFlags() const {
  if (socket_ == msg::INVALID_SOCKET) return qosFlags_;
  return GetIntOption(IPPROTO_IP, IP_TOS, qosFlags_);
}

int DatagramPort::SetQOSFlags(int32_t tos) {
  qosFlags_ = tos & 0xFFFF;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  return SetIntOption(socket_, IPPROTO_IP, IP_TOS, qosFlags_);
}

int DatagramPort::SetLocalHost(const char* text) {
  if (socket_ != msg::INVALID_SOCKET) return Fail(kPortLocalHostActive, localHostActiveText_);
  return SocketObject::SetLocalHost(text);
}

std::string DatagramPort::RemoteHost() const {
  return remoteAddress_ == 0 ? std::string() : DottedAddress(remoteAddress_);
}

int DatagramPort::SetRemoteHost(const char* text) {
  if (useConnection_ && socket_ != msg::INVALID_SOCKET)
    return Fail(kPortRemoteHostConnected,
                "Cannot change RemoteHost when UseConnection is set and ICMPPort is Active.");
  const std::string host = text ? text : "";
  // The broadcast address is taken directly because its 32 one bits are also the value
  // inet_addr-style parsing uses for failure. Being all ones, it needs no byte swapping.
  if (host == "255.255.255.255") {
    remoteAddress_ = INADDR_BROADCAST;
    return 0;
  }
  // Cleared before the lookup so that the previous host's address is not kept for a name that
  // fails to resolve; SendDatagram refuses address 0 unless UseConnection is set.
  remoteAddress_ = 0;
  return ResolveIPv4(Winsock(), host.c_str(), remoteAddress_);
}

int DatagramPort::SendDatagram(std::string_view bytes) {
  if (socket_ == msg::INVALID_SOCKET) return Fail(kPortMustBeActive, mustBeActiveText_);
  // An empty UDP send succeeds without putting anything on the network; an empty ICMP send goes on
  // to the socket call.
  if (bytes.empty() && kind_ == Kind::Udp) return 0;
  const WinsockState& ws = Winsock();
  int64_t sent = 0;
  if (useConnection_) {
    sent = ws.send(socket_, bytes.data(), bytes.size(), 0);
  } else {
    if (remoteAddress_ == 0) return msg::WSAEADDRNOTAVAIL;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = remoteAddress_;
    to.sin_port = htons(remotePort_);
    sent = ws.sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
  }
  if (sent < 0) return ws.WSAGetLastError();
  return 0;
}

// Reads until the socket has nothing left, reading is switched off, the port closes or
// DataReceived returns non-zero. Handlers run inside the loop and may change all of this, so the
// conditions are tested afresh before each read. draining is true when deactivate calls, which
// keeps a pending close from calling deactivate again.
int DatagramPort::readLoop(bool draining) {
  const WinsockState& ws = Winsock();
  while (socket_ != msg::INVALID_SOCKET) {
    if (!acceptData_) return 0;
    if (closePending_ && !draining) {
      // inReceive_ must be down first, or deactivate would merely note the request again. It then
      // drains the queue and closes, and clears closePending_, so WindowProc does not close a
      // second time.
      inReceive_ = false;
      deactivate();
      return 0;
    }
    // Back to full capacity on each pass, since the previous datagram shrank the buffer to its own
    // length.
    buffer_.resize(bufferCapacity_);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    int64_t n = 0;
    if (useConnection_) {
      n = ws.recv(socket_, buffer_.data(), buffer_.size(), MSG_TRUNC);
      // recv names no sender, so the configured remote address stands in for it, and the port
      // handed on is 0.
      from.sin_addr.s_addr = remoteAddress_;
    } else {
      iovec part{buffer_.data(), buffer_.size()};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t))];
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = fromLength;
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      // MSG_TRUNC makes the result the datagram's full length even when the buffer is smaller:
      // with a capacity of 1500, a datagram of 2000 bytes gives 2000, which the size test below
      // recognises as cut off.
      n = ws.recvmsg(socket_, &message, MSG_TRUNC);
      if (n >= 0) noteKernelDrops(message);
    }
    if (n < 0) {
      const int code = ws.WSAGetLastError();
      // Would-block is the normal end of the queue, and a handle that is no longer a socket means
      // it was closed, so neither raises the error event.
      if (code == msg::WSAEWOULDBLOCK || code == msg::WSAENOTSOCK) return code;
      EvError(code, kRecvErrorText);
      return code;
    }
    // An empty datagram is skipped without an event; unlike on a stream, 0 does not mean the peer
    // has closed.
    if (n == 0) continue;
    if (static_cast<size_t>(n) > buffer_.size()) {
      // The datagram is gone; the ones behind it are read as usual.
      EvError(msg::WSAEMSGSIZE, kRecvErrorText);
      continue;
    }
    buffer_.resize(static_cast<size_t>(n));
    // The handler gets a copy because it may deactivate or reopen the port, and that resizes or
    // clears buffer_ while the data is still in use.
    const std::string datagram = buffer_;
    if (int rc = DataReceived(datagram, from.sin_addr.s_addr, ntohs(from.sin_port))) return rc;
  }
  return 0;
}

void DatagramPort::noteKernelDrops(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL) continue;
    uint32_t count = 0;
    // Copied bytewise because control data need not be aligned for a uint32_t. The kernel reports
    // a running total for the socket, so the count is assigned, not added.
    std::memcpy(&count, CMSG_DATA(c), sizeof count);
    kernelDrops_ = count;
  }
}

// Returns false for a name it does not know, leaving out untouched so that the caller can try its
// own properties.
bool DatagramPort::GetSharedProperty(std::string_view name, CoreArg& out) {
  if (name == "AcceptData")
    out = CoreArg::Bool(acceptData_);
  else if (name == "Active")
    out = CoreArg::Bool(Active());
  else if (name == "DontRoute")
    out = CoreArg::Bool(dontRoute_);
  else if (name == "InBufferSize")
    out = CoreArg::Int(inBufferSize_);
  else if (name == "LocalHost")
    out = CoreArg::Text(GetLocalHost());
  else if (name == "OutBufferSize")
    out = CoreArg::Int(outBufferSize_);
  else if (name == "QOSFlags")
    out = CoreArg::Int(QOSFlags());
  else if (name == "RemoteHost") {
    // CoreArg carries only a pointer, so the text is kept in scratch_; a temporary would be gone
    // before the caller read it.
    scratch_ = RemoteHost();
    out = CoreArg::Text(scratch_.c_str());
  } else if (name == "SocketHandle")
    out = CoreArg::Int(socket_);
  else if (name == "Timeout")
    out = CoreArg::Int(Timeout());
  else if (name == "TimeToLive")
    out = CoreArg::Int(TimeToLive());
  else if (name == "WinsockInfo")
    out = CoreArg::Text(WinsockInfo());
  else if (name == "WinsockLoaded")
    out = CoreArg::Bool(WinsockLoaded());
  else if (name == "WinsockMaxDatagramSize")
    out = CoreArg::Int(WinsockMaxDatagramSize());
  else if (name == "WinsockMaxSockets")
    out = CoreArg::Int(WinsockMaxSockets());
  else if (name == "WinsockPath")
    out = CoreArg::Text(WinsockPath());
  else if (name == "WinsockStatus")
    out = CoreArg::Text(WinsockStatus());
  else
    return false;
  return true;
}

// The return value says whether the name was known; the outcome of the write is in result. An
// unknown name therefore gives false with result 0.
bool DatagramPort::SetSharedProperty(std::string_view name, const CoreArg& v, int& result) {
  result = 0;
  if (name == "AcceptData")
    SetAcceptData(v.value != 0);
  else if (name == "Active")
    result = SetActive(v.value != 0);
  else if (name == "DontRoute")
    result = SetDontRoute(v.value != 0);
  else if (name == "InBufferSize")
    result = SetInBufferSize(v.value);
  else if (name == "LocalHost")
    result = SetLocalHost(v.data);
  else if (name == "OutBufferSize")
    result = SetOutBufferSize(v.value);
  else if (name == "QOSFlags")
    result = SetQOSFlags(v.value);
  else if (name == "RemoteHost")
    result = SetRemoteHost(v.data);
  else if (name == "Timeout")
    SetTimeout(v.value);
  else if (name == "TimeToLive")
    result = SetTimeToLive(v.value);
  else if (name == "WinsockLoaded")
    SetWinsockLoaded(v.value != 0);
  else if (name == "WinsockPath")
    SetWinsockPath(v.data);
  // Read-only: form loading may write them without effect.
  else if (name == "SocketHandle" || name == "WinsockInfo" || name == "WinsockMaxDatagramSize" ||
           name == "WinsockMaxSockets" || name == "WinsockStatus") {
  } else {
    return false;
  }
  return true;
}

msg::LRESULT DatagramPort::WindowProc(msg::UINT m, msg::WPARAM wParam, msg::LPARAM lParam) {
  // Notifications still queued for an earlier handle do not match socket_ and go to the base
  // class, as do messages of other kinds.
  if (m != message() || socket_ == msg::INVALID_SOCKET || static_cast<SOCKET>(wParam) != socket_)
    return SocketObject::WindowProc(m, wParam, lParam);
  const int event = msg::WSAGETSELECTEVENT(lParam);
  // inReceive_ keeps a handler that pumps messages from starting a second read loop inside the
  // first; the outer loop picks up what has arrived meanwhile.
  if ((event & msg::FD_READ) && acceptData_ && !inReceive_) {
    inReceive_ = true;
    readLoop(false);
    inReceive_ = false;
    // Catches a close requested during the last handler call when the loop ended before testing
    // closePending_ again, for instance because DataReceived returned non-zero or AcceptData was
    // switched off.
    if (closePending_) deactivate();
  }
  if (event & msg::FD_WRITE) EvReadyToSend();
  return 0;
}

}  // namespace net
