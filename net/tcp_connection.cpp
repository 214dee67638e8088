/*
 * Runs one TCP connection on a nonblocking socket whose notifications arrive as window messages.
 * Connect or AdoptConnected supplies the socket; WindowProc then turns the notifications into
 * negotiator calls, runs of receiveLoop and events. Received bytes pass through lines_, which cuts
 * them into pieces, and deliver hands these to the negotiator. inReceive_ keeps receiveLoop from
 * being entered twice, and a Close asked for meanwhile is only noted in closePending_. With a
 * Timeout set, SetConnected and Send dispatch messages until the notifications have changed the
 * state they wait for.
 */
#include "net/tcp_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>

#include "net/winsock_errors.h"
#include "platform/messages/wsa_errors.h"
#include "platform/messages/clock.h"
#include "platform/messages/window.h"

namespace net {

namespace {

constexpr long kTcpEvents = msg::FD_READ | msg::FD_WRITE | msg::FD_CONNECT | msg::FD_CLOSE;  // 51
// Send tries again after this long even without an FD_WRITE, so a notification that does not come
// cannot stall it until the deadline.
constexpr int64_t kSendRetryMs = 200;

// Writes a NUL after a piece for the length of a call, then restores the byte.
class TerminatedPiece {
 public:
  // The byte just past the piece must be writable, so the buffer needs room for one byte more than
  // the longest piece.
  TerminatedPiece(char* piece, size_t length) : end_(piece + length), saved_(*end_) { *end_ = '\0'; }
  ~TerminatedPiece() { *end_ = saved_; }

 private:
  // Declared before saved_, whose initialiser reads through it. Members are initialised in
  // declaration order, so swapping the two would read an unset pointer.
  char* end_;
  char saved_;
};

}  // namespace

TcpConnection::TcpConnection(WinsockState& kind, EventCallback callback, vcl::TComponent* owner)
    : SocketObject(kind, callback, owner, true) {}

// Closes the socket directly instead of through Close, so buffered data is not flushed and the
// negotiator is not told. The base destructor stops Winsock and removes the window afterwards, so
// both are still usable here.
TcpConnection::~TcpConnection() {
  DetachEvents();
  if (socket_ != msg::INVALID_SOCKET) {
    Winsock().WSAAsyncSelect(socket_, Window(), kTcpSocketMessage, 0);
    Winsock().closesocket(socket_);
    socket_ = msg::INVALID_SOCKET;
  }
}

// ---- Events -------------------------------------------------------------------

void TcpConnection::EvConnected(int status, const char* description) {
  Fire(ipport::eConnected, {CoreArg::Int(status), CoreArg::Text(description)});
}
void TcpConnection::EvDataIn(const char* text, size_t length, bool eol) {
  Fire(ipport::eDataIn, {CoreArg::Bytes(text, length), CoreArg::Bool(eol)});
}
void TcpConnection::EvDisconnected(int status, const char* description) {
  Fire(ipport::eDisconnected, {CoreArg::Int(status), CoreArg::Text(description)});
}
void TcpConnection::EvError(int code, const char* description) {
  Fire(ipport::eError, {CoreArg::Int(code), CoreArg::Text(description)});
}
void TcpConnection::EvReadyToSend() { Fire(ipport::eReadyToSend, {}); }

void TcpConnection::RaiseConnected(int status) {
  // Stored before the event fires, because SetConnected's wait ends on a nonzero connectStatus_
  // and a handler must not find the old value.
  connectStatus_ = status;
  EvConnected(status, status == 0 ? "OK" : WinsockErrorText(status).c_str());
}
void TcpConnection::RaiseDataIn(char* piece, size_t length, bool eol) { EvDataIn(piece, length, eol); }
void TcpConnection::RaiseError(int code, const char* text) { EvError(code, text); }
void TcpConnection::RaiseDisconnected(int status) {
  disconnectStatus_ = status;
  // The error text is a temporary that lasts until the end of this statement: long enough for the
  // event, but not for a pointer kept beyond it.
  EvDisconnected(status, status == 0 ? "OK" : WinsockErrorText(status).c_str());
}

int TcpConnection::ResolveRemoteHost(uint32_t& address) {
  return ResolveIPv4(Winsock(), remoteHost_.c_str(), address);
}

// ---- Connect and close --------------------------------------------------------------

int TcpConnection::Connect() {
  // Starts an attempt and returns before it is decided: 0 only means that FD_CONNECT will bring
  // the result. The address and port checks come before the socket is made, so their failures
  // leave nothing to undo.
  ClearErrorText();
  pendingCloseStatus_ = 0;
  if (socket_ != msg::INVALID_SOCKET) {
    SetErrorText("Already connected. If you want to reconnect, close the current connection first.");
    return kAlreadyConnected;
  }
  closePending_ = false;
  lines_.Clear();
  // With a firewall type set, the socket goes to the firewall's address and port, and a
  // remoteAddress_ of 0 is no error here.
  const bool firewall = negotiator_.GetType() != FirewallNegotiator::fwNone;
  const uint32_t address = firewall ? firewallAddress_ : remoteAddress_;
  const uint16_t port = firewall ? negotiator_.Port() : remotePort_;
  if (address == 0) {
    SetErrorText(firewall ? "The FirewallHost address is invalid (0.0.0.0)."
                          : "The RemoteHost address is invalid (0.0.0.0).");
    return kNoAddress;
  }
  if (port == 0) {
    SetErrorText(firewall ? "The FirewallPort is invalid (0)."
                          : "RemotePort can't be zero. Please specify a valid service port number.");
    return kNoPort;
  }
  connected_ = false;
  const WinsockState& ws = Winsock();
  const SOCKET s = ws.socket(AF_INET, SOCK_STREAM, 0);
  if (s == msg::INVALID_SOCKET) return ws.WSAGetLastError();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = localAddress_;
  local.sin_port = htons(localPort_);
  // Binding to any address and port 0 is what connect does by itself, except
  // that an explicit bind may not take a port still in TIME_WAIT: after many
  // short connections it would fail with 10048 where connect succeeds.
  const bool anyLocal = localAddress_ == 0 && localPort_ == 0;
  if (!anyLocal && ws.bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    const int err = ws.WSAGetLastError();
    ws.closesocket(s);
    return err;
  }
  // Assigned after bind, so that a failed bind leaves the object without a socket, and before
  // applyOptions, which works on socket_.
  socket_ = s;
  // Done before connect because the receive buffer size affects the window scale that TCP agrees
  // on in its handshake.
  applyOptions(true);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address;
  remote.sin_port = htons(port);
  // Notifications are requested first so that a quick result is not missed. This also makes the
  // socket nonblocking, which is why WSAEWOULDBLOCK is the normal answer to connect. If the
  // request itself fails, connect is not tried.
  if (ws.WSAAsyncSelect(s, Window(), kTcpSocketMessage, kTcpEvents) != 0 ||
      (ws.connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
       ws.WSAGetLastError() != msg::WSAEWOULDBLOCK)) {
    const int err = ws.WSAGetLastError();
    ws.closesocket(s);
    socket_ = msg::INVALID_SOCKET;
    return err;
  }
  return 0;
}

// Takes ownership of a socket that is already connected: if notifications cannot be set up it is
// closed here, and the caller must not close it again.
int TcpConnection::AdoptConnected(SOCKET s) {
  const WinsockState& ws = Winsock();
  if (socket_ != msg::INVALID_SOCKET) Close(0);
  closePending_ = false;
  lines_.Clear();
  socket_ = s;
  applyOptions(false);
  // FD_CONNECT is left out because the connection already exists; RaiseConnected below reports it
  // instead.
  if (ws.WSAAsyncSelect(s, Window(), kTcpSocketMessage, msg::FD_READ | msg::FD_WRITE | msg::FD_CLOSE) != 0) {
    const int err = ws.WSAGetLastError();
    ws.closesocket(s);
    socket_ = msg::INVALID_SOCKET;
    return err;
  }
  connected_ = true;
  negotiator_.Reset();
  RaiseConnected(0);
  return 0;
}

// Results are ignored on purpose of the flow: a socket that refuses an option is still used for
// the connection.
void TcpConnection::applyOptions(bool fresh) {
  const WinsockState& ws = Winsock();
  const int on = 1;
  // A fresh socket has keep-alive and lingering off already; an accepted
  // one has what the listening socket had.
  const int keepAlive = keepAlive_ ? 1 : 0;
  if (keepAlive_ || !fresh)
    ws.setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, sizeof keepAlive);
  // Linger True: a graceful close in the background; False: the close resets.
  const linger l{linger_ ? 0 : 1, 0};
  if (!linger_ || !fresh) ws.setsockopt(socket_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ws.setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &inBufferSize_, sizeof inBufferSize_);
  ws.setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &outBufferSize_, sizeof outBufferSize_);
  ws.setsockopt(socket_, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
  // Each command and data block goes out in one send and is complete: held
  // back until the previous segment's ACK, it would wait for the peer's
  // delayed ACK (about 40 ms) whenever the peer has nothing to answer yet.
  ws.setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// status is the lParam of an FD_CLOSE, or 0 for a close asked for locally. Without a socket only
// the flags are reset.
int TcpConnection::Close(int status) {
  if (socket_ == msg::INVALID_SOCKET) {
    cleanUp();
    return 0;
  }
  const WinsockState& ws = Winsock();
  // Stops new notifications. Those already queued still carry the old handle, and WindowProc drops
  // them once socket_ has changed.
  ws.WSAAsyncSelect(socket_, Window(), kTcpSocketMessage, 0);
  if (inReceive_) {
    // A handler asked for it: the receive loop closes when it regains control.
    closePending_ = true;
    // receiveLoop passes this on to the Close it makes, and the FD_CLOSE branch uses it in place
    // of its own status.
    pendingCloseStatus_ = status;
    return 0;
  }
  // Hands out data that has already arrived before the socket goes. With inReceive_ set, a handler
  // that calls Close meanwhile takes the branch above and returns; this call then finishes the job
  // and cleanUp clears closePending_.
  if (accepting()) {
    inReceive_ = true;
    receiveLoop(ReceiveMode::Flush);
    inReceive_ = false;
  }
  if (connected_) {
    // Cleared before the negotiator is told, so that a Close made during that call does not report
    // the end a second time.
    connected_ = false;
    // The error sits in the high word: 0x27460020 is FD_CLOSE (0x20) with error 0x2746, which is
    // 10054.
    negotiator_.Disconnected(msg::WSAGETSELECTERROR(status));
  }
  int rc = 0;
  // Tested again because a nested Close during Disconnected may have closed the socket already.
  if (socket_ != msg::INVALID_SOCKET) {
    if (ws.closesocket(socket_) != 0) rc = ws.WSAGetLastError();
    socket_ = msg::INVALID_SOCKET;
  }
  cleanUp();
  return rc;
}

// Puts the flags back to idle, so that a paused acceptData_ or an old byte count does not carry
// over to the next connection.
void TcpConnection::cleanUp() {
  connected_ = false;
  readyToSend_ = false;
  bytesSent_ = 0;
  acceptData_ = true;
  inReceive_ = false;
  closePending_ = false;
}

// With a Timeout of 0 a connect is only started and its result comes as an event. Otherwise the
// call waits in steps of 10 ms, dispatching messages, and returns the status that the events
// stored.
int TcpConnection::SetConnected(bool value) {
  const bool blocking = Timeout() != 0;
  if (value) {
    // Without a Timeout an open socket makes Connect return kAlreadyConnected; with one, an
    // existing connection counts as success in the next line.
    if (!blocking) return Connect();
    if (IsConnected()) return 0;
    ClearInterrupt();
    ArmDeadline();
    connectStatus_ = 0;
    // Paused until the wait ends. Winsock does not repeat an FD_READ until recv has been called,
    // hence the postRead further down.
    acceptData_ = false;
    if (int rc = Connect()) {
      acceptData_ = true;
      return rc;
    }
    while (!IsConnected() && connectStatus_ == 0) {
      if (Wait(10) == 0) {
        // Abandoned: the attempt must not connect (or report) later.
        acceptData_ = true;
        if (socket_ != msg::INVALID_SOCKET) Close(0);
        return kInterrupted;
      }
    }
    acceptData_ = true;
    if (IsConnected()) postRead();  // data that came while we waited
    return connectStatus_;
  }
  if (socket_ != msg::INVALID_SOCKET && !IsConnected()) return Close(0);  // still connecting or negotiating
  if (!IsConnected()) return 0;
  if (!blocking) return Close(0);
  disconnectStatus_ = 0;
  if (int rc = Close(0)) return rc;
  if (closePending_) return 0;  // asked from OnDataIn: the receive loop closes
  while (connected_ && disconnectStatus_ == 0) {
    if (Wait(10) == 0) return kInterrupted;
  }
  return disconnectStatus_;
}

// ---- Sending --------------------------------------------------------------------------

int TcpConnection::winsockError(int code) {
  SetErrorTextf("%s", WinsockErrorText(code).c_str());
  return code;
}

// Makes one attempt to send. Ordinary data is refused with WSAENOTCONN while the negotiator is
// still at work; raw lifts that restriction but still needs connected_.
int TcpConnection::sendOnce(const char* data, size_t length, bool raw) {
  const WinsockState& ws = Winsock();
  if (!connected_ || (!raw && negotiator_.Negotiating())) {
    ws.WSASetLastError(msg::WSAENOTCONN);
    return winsockError(msg::WSAENOTCONN);
  }
  if (length == 0) return 0;
  const int64_t n = ws.send(socket_, data, length, 0);
  if (n < 0) {
    bytesSent_ = 0;
    const int err = ws.WSAGetLastError();
    return err == msg::WSAEWOULDBLOCK ? winsockError(err) : err;
  }
  bytesSent_ = static_cast<int32_t>(n);
  // A partial send is reported as WSAEWOULDBLOCK, with the accepted part in bytesSent_, so the
  // caller must go on from there and not repeat the whole block.
  if (static_cast<size_t>(n) < length) {
    ws.WSASetLastError(msg::WSAEWOULDBLOCK);
    return winsockError(msg::WSAEWOULDBLOCK);
  }
  return 0;
}

int TcpConnection::SendRaw(const char* data, size_t length) { return sendOnce(data, length, true); }

int TcpConnection::Send(const char* data, size_t length) {
  // Without a Timeout the caller gets a single attempt and deals with WSAEWOULDBLOCK itself. With
  // one, the deadline is armed once and covers the whole block, however many attempts it takes.
  if (Timeout() == 0) return sendOnce(data, length, false);
  ArmDeadline();
  size_t done = 0;
  for (;;) {
    // Cleared in each round, or the FD_WRITE of an earlier round would end the wait below at once
    // and make the loop spin.
    readyToSend_ = false;
    const int rc = sendOnce(data + done, length - done, false);
    // If 1000 bytes are taken as 600 and then 400, done goes from 0 to 600 to 1000, and bytesSent_
    // ends as the total instead of the last part.
    done += static_cast<size_t>(bytesSent_);
    if (rc != msg::WSAEWOULDBLOCK) {
      bytesSent_ = static_cast<int32_t>(done);
      return rc;
    }
    const int64_t retryAt = msg::tickCount64() + kSendRetryMs;
    while (!readyToSend_ && msg::tickCount64() < retryAt) {
      if (Wait(10) == 0) {
        // What the socket has taken cannot be called back, so its size is reported along with
        // kInterrupted.
        bytesSent_ = static_cast<int32_t>(done);
        return kInterrupted;
      }
    }
  }
}

// ---- Receiving ------------------------------------------------------------------------

void TcpConnection::deliver(char* piece, size_t length, bool eol) {
  TerminatedPiece terminated(piece, length);
  // Pieces go through the negotiator even when no firewall is set; EvDataIn is not called from
  // here.
  negotiator_.HandleFirewallReply(piece, length, eol);
}

void TcpConnection::receiveLoop(ReceiveMode mode) {
  // Alternates between handing out buffered pieces and reading more. Normal goes on until the
  // socket would block or the limit per notification is reached, Drain empties the socket after
  // the peer's close, and Flush makes one recv at most before a local close. The caller sets
  // inReceive_ beforehand and clears it afterwards.
  if (socket_ == msg::INVALID_SOCKET || !accepting() || InterruptRequested()) return;
  const WinsockState& ws = Winsock();
  char* piece;
  size_t length;
  size_t received = 0;  // by this notification's loop
  for (;;) {
    while (lines_.NextToken(piece, length)) {
      deliver(piece, length, true);
      // A handler may have paused, interrupted or closed the connection, so the state is tested
      // after the piece; what remains in lines_ stays there.
      if (!accepting() || InterruptRequested() || socket_ == msg::INVALID_SOCKET) return;
    }
    // A proxy's binary answer has no line end: it must not wait for one.
    if (negotiator_.Negotiating() && lines_.TakeRest(piece, length)) {
      deliver(piece, length, false);
      if (!accepting() || InterruptRequested() || socket_ == msg::INVALID_SOCKET) return;
      continue;
    }
    size_t room;
    char* free = lines_.FreeSpace(room);
    // No complete line was found above and the buffer is full, so its content goes out with eol
    // false to make space.
    if (room == 0) {
      if (lines_.TakeRest(piece, length)) deliver(piece, length, false);
      continue;
    }
    // Only Normal carries out a pending close itself. For Flush the caller is Close, and for Drain
    // the FD_CLOSE branch closes afterwards.
    if (closePending_ && mode == ReceiveMode::Normal) {
      // Cleared first, otherwise Close would merely note the request again and the socket would
      // stay open.
      inReceive_ = false;
      Close(static_cast<int>(pendingCloseStatus_));
      return;
    }
    // A peer that sends as fast as it is read would keep the thread here,
    // its windows and timers unserved, for as long as it sends. Past this
    // much, what has come is delivered and the rest waits for the next
    // FD_READ, which the last recv asked for.
    if (mode == ReceiveMode::Normal && received >= kReceivedPerNotification) return;
    const int64_t n = ws.recv(socket_, free, room, 0);
    // At the end of the stream, and after a read in the two closing modes, an unfinished line goes
    // out too, since nothing may follow to complete it. With LF as the end of line, "ab", LF, "cd"
    // gives ab with eol true and cd with eol false.
    if (n == 0 || (n > 0 && mode != ReceiveMode::Normal)) {
      lines_.Commit(static_cast<size_t>(n));
      while (accepting() && lines_.NextToken(piece, length)) deliver(piece, length, true);
      if (lines_.TakeRest(piece, length)) deliver(piece, length, false);
      if (mode == ReceiveMode::Flush) return;
      if (n == 0) {
        if (mode == ReceiveMode::Normal) {
          inReceive_ = false;
          Close(static_cast<int>(pendingCloseStatus_));
        }
        return;
      }
      if (socket_ == msg::INVALID_SOCKET) return;
      continue;
    }
    if (n > 0) {
      lines_.Commit(static_cast<size_t>(n));
      received += static_cast<size_t>(n);
      continue;
    }
    const int err = ws.WSAGetLastError();
    // WSAEWOULDBLOCK only means that nothing is left for now. The other three mean a lost
    // connection or a socket that is gone, and raise no Error event.
    if (err == msg::WSAEWOULDBLOCK || err == msg::WSAENOTSOCK || err == msg::WSAECONNABORTED ||
        err == msg::WSAECONNRESET)
      return;
    char text[64];
    std::snprintf(text, sizeof text, "socket error in recv: %d", err);
    EvError(err, text);
    return;
  }
}

// Imitates an FD_READ for data that may already be waiting and would get no notification of its
// own. Being posted, it runs from the message loop and not inside the caller; if nothing is there,
// recv would block and the loop ends quietly.
void TcpConnection::postRead() {
  if (socket_ != msg::INVALID_SOCKET)
    msg::PostMessage(Window(), kTcpSocketMessage, static_cast<msg::WPARAM>(socket_),
                     msg::WSAMAKESELECTREPLY(msg::FD_READ, 0));
}

msg::LRESULT TcpConnection::WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
  if (message != kTcpSocketMessage) return SocketObject::WindowProc(message, wParam, lParam);
  // A message queued for a socket that has since been closed or replaced carries the old handle in
  // wParam and must not act on the current one.
  if (socket_ == msg::INVALID_SOCKET || static_cast<SOCKET>(wParam) != socket_) return 0;
  const int error = msg::WSAGETSELECTERROR(lParam);
  const WinsockState& ws = Winsock();
  switch (msg::WSAGETSELECTEVENT(lParam)) {
    case msg::FD_CONNECT: {
      // Out-of-band data inline was set when the socket was made.
      connected_ = true;
      // connected_ is already true at this point because sendOnce refuses even raw data without
      // it.
      if (error == 0) {
        negotiator_.SendFirewallRequest(0);
      } else {
        connected_ = false;
        // Remembered because code run by the next call may close this socket or start another
        // connection; only the failed one may be closed below.
        const SOCKET s = socket_;
        negotiator_.SendFirewallRequest(error);
        // Closed without OnDisconnected: it never was connected.
        if (socket_ == s) {
          ws.WSAAsyncSelect(s, Window(), kTcpSocketMessage, 0);
          ws.closesocket(s);
          socket_ = msg::INVALID_SOCKET;
          cleanUp();
        }
      }
      break;
    }
    case msg::FD_READ:
      // A handler that waits dispatches messages while receiveLoop is still on the stack. Its
      // FD_READ is skipped, as that loop reads on once it regains control.
      if (accepting() && !inReceive_) {
        inReceive_ = true;
        receiveLoop(ReceiveMode::Normal);
        inReceive_ = false;
      }
      break;
    case msg::FD_WRITE:
      readyToSend_ = true;
      EvReadyToSend();
      break;
    case msg::FD_CLOSE:
      if (inReceive_) {
        Close(static_cast<int>(lParam));  // kept until the running loop closes
        break;
      }
      // Data can still be unread when FD_CLOSE arrives, so it is delivered before the socket is
      // closed.
      inReceive_ = true;
      receiveLoop(ReceiveMode::Drain);
      inReceive_ = false;
      // If a handler called Close during the drain, the status of that request replaces the one
      // from the peer.
      if (closePending_) lParam = pendingCloseStatus_;
      Close(static_cast<int>(lParam));
      break;
    default:
      break;
  }
  return 0;
}

// ---- Properties ----------------------------------------------------------------------

void TcpConnection::SetAcceptData(bool value) {
  acceptData_ = value;
  if (value && connected_) postRead();
}

int TcpConnection::SetEol(const char* data, size_t length) {
  lines_.SetEol(std::string_view(data ? data : "", data ? length : 0));
  // Makes receiveLoop run again, so bytes already buffered are cut by the new end of line even if
  // nothing more arrives.
  if (connected_) postRead();
  return 0;
}

int TcpConnection::SetRemoteHost(const char* text) {
  ClearErrorText();
  if (int rc = remoteHost_.Assign(text ? text : "")) return rc;
  // Behind a firewall the name is kept as text: it is not resolved here, and changing it is
  // allowed while a socket is open.
  if (negotiator_.GetType() != FirewallNegotiator::fwNone) return 0;
  if (socket_ != msg::INVALID_SOCKET) {
    SetErrorText("You cannot change the RemoteHost at this time. A connection is in progress.");
    return kRemoteHostBusy;
  }
  return ResolveIPv4(Winsock(), remoteHost_.c_str(), remoteAddress_);
}

int TcpConnection::SetRemotePort(uint16_t port) {
  if (socket_ != msg::INVALID_SOCKET) {
    SetErrorText("You cannot change the RemotePort at this time. A connection is in progress.");
    return kRemotePortBusy;
  }
  remotePort_ = port;
  return 0;
}

const char* TcpConnection::GetLocalHost() {
  // A live connection knows the address it really uses, even when localAddress_ is 0; if
  // getsockname fails, the configured host is given.
  if (connected_) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (Winsock().getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
      scratch_ = DottedAddress(local.sin_addr.s_addr);
      return scratch_.c_str();
    }
  }
  return SocketObject::GetLocalHost();
}

int TcpConnection::applyBufferSize(int option, int32_t& field, int32_t value) {
  // Kept even without a socket, so that applyOptions uses it for the next connection. If an open
  // socket refuses the value, the size it really has is read back into field.
  field = value;
  if (socket_ == msg::INVALID_SOCKET) return 0;
  const WinsockState& ws = Winsock();
  if (ws.setsockopt(socket_, SOL_SOCKET, option, &value, sizeof value) == 0) return 0;
  const int err = ws.WSAGetLastError();
  int32_t actual = 0;
  socklen_t len = sizeof actual;
  if (ws.getsockopt(socket_, SOL_SOCKET, option, &actual, &len) == 0) field = actual;
  return err;
}

CoreArg TcpConnection::GetProperty(int number, int) {
  using namespace ipport;
  switch (number) {
    case pAcceptData:
      return CoreArg::Bool(acceptData_);
    case pBytesSent:
      return CoreArg::Int(bytesSent_);
    case pConnected:
      return CoreArg::Bool(IsConnected());
    case pEOL:
      return CoreArg::Bytes(lines_.Eol());
    case pFirewallData:
      return CoreArg::Bytes(firewallData_.View());
    case pFirewallHost:
      // An unset address reads back as empty text and not as 0.0.0.0.
      scratch_ = firewallAddress_ ? DottedAddress(firewallAddress_) : std::string();
      return CoreArg::Text(scratch_.c_str());
    case pFirewallPassword:
      return CoreArg::Text(negotiator_.Password().c_str());
    case pFirewallPort:
      return CoreArg::Int(negotiator_.Port());
    case pFirewallType:
      return CoreArg::Int(negotiator_.GetType());
    case pFirewallUser:
      return CoreArg::Text(negotiator_.User().c_str());
    case pInBufferSize:
      return CoreArg::Int(inBufferSize_);
    case pKeepAlive:
      return CoreArg::Bool(keepAlive_);
    case pLinger:
      return CoreArg::Bool(linger_);
    case pLocalHost:
      return CoreArg::Text(GetLocalHost());
    case pLocalPort: {
      // Without a socket this is the configured port; with one it is the port in use, which
      // differs when localPort_ is 0 and the system chose.
      if (socket_ == msg::INVALID_SOCKET) return CoreArg::Int(localPort_);
      sockaddr_in local{};
      socklen_t len = sizeof local;
      if (Winsock().getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return CoreArg::Int(0);
      return CoreArg::Int(ntohs(local.sin_port));
    }
    case pMaxLineLength:
      return CoreArg::Int(static_cast<int32_t>(lines_.Capacity()));
    case pOutBufferSize:
      return CoreArg::Int(outBufferSize_);
    case pRemoteHost:
      // With a firewall the text reads back as it was set. Without one the resolved address is
      // shown, so a host name reads back in dotted form.
      if (negotiator_.GetType() != FirewallNegotiator::fwNone) return CoreArg::Text(remoteHost_.c_str());
      scratch_ = remoteAddress_ ? DottedAddress(remoteAddress_) : std::string();
      return CoreArg::Text(scratch_.c_str());
    case pRemotePort:
      return CoreArg::Int(remotePort_);
    case pSocketHandle:
      return CoreArg::Int(socket_);
    case pTimeout:
      return CoreArg::Int(Timeout());
    case pWinsockInfo:
      return CoreArg::Text(WinsockInfo());
    case pWinsockLoaded:
      return CoreArg::Bool(WinsockLoaded());
    case pWinsockMaxDatagramSize:
      return CoreArg::Int(WinsockMaxDatagramSize());
    case pWinsockMaxSockets:
      return CoreArg::Int(WinsockMaxSockets());
    case pWinsockPath:
      return CoreArg::Text(WinsockPath());
    case pWinsockStatus:
      return CoreArg::Text(WinsockStatus());
    default:
      return {};
  }
}

int TcpConnection::SetProperty(int number, int, const CoreArg& v) {
  using namespace ipport;
  const WinsockState& ws = Winsock();
  switch (number) {
    case pAcceptData:
      SetAcceptData(v.value != 0);
      return 0;
    case pConnected:
      return SetConnected(v.value != 0);
    case pDataToSend:
      return Send(v.data, v.length);
    case pEOL:
      return SetEol(v.data, v.length);
    case pFirewallData:
      return firewallData_.SetLength(v.length, v.data ? v.data : "");
    case pFirewallHost:
      return ResolveIPv4(ws, v.data, firewallAddress_);
    case pFirewallPassword:
      // The length comes from strlen, so a credential ends at its first NUL, whereas FirewallData
      // above keeps v.length bytes.
      return FirewallNegotiator::SetCredential(negotiator_.Password(), v.data ? v.data : "",
                                               v.data ? std::strlen(v.data) : 0);
    case pFirewallUser:
      return FirewallNegotiator::SetCredential(negotiator_.User(), v.data ? v.data : "",
                                               v.data ? std::strlen(v.data) : 0);
    case pFirewallPort:
      negotiator_.SetPort(static_cast<uint16_t>(v.value));
      return 0;
    case pFirewallType:
      // Relies on fwNone and fwSOCKS5 being the two ends of the range of types.
      if (v.value < FirewallNegotiator::fwNone || v.value > FirewallNegotiator::fwSOCKS5)
        return msg::WSAEINVAL;
      negotiator_.SetType(v.value);
      return 0;
    case pInBufferSize:
      return applyBufferSize(SO_RCVBUF, inBufferSize_, v.value);
    case pOutBufferSize:
      return applyBufferSize(SO_SNDBUF, outBufferSize_, v.value);
    case pKeepAlive: {
      // Stored before the socket is touched, so the setting holds for the next connection even if
      // the open socket refuses it.
      keepAlive_ = v.value != 0;
      const int on = keepAlive_ ? 1 : 0;
      if (socket_ != msg::INVALID_SOCKET && ws.setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
        return ws.WSAGetLastError();
      return 0;
    }
    case pLinger: {
      linger_ = v.value != 0;
      // The sense is inverted: true gives {0, 0}, an ordinary close, and false gives {1, 0}, which
      // drops unsent data and resets the connection.
      const linger l{linger_ ? 0 : 1, 0};
      if (socket_ != msg::INVALID_SOCKET && ws.setsockopt(socket_, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
        return ws.WSAGetLastError();
      return 0;
    }
    case pLocalHost:
      return SetLocalHost(v.data);
    case pLocalPort:
      if (socket_ != msg::INVALID_SOCKET) {
        SetErrorText("You cannot change the LocalPort at this time. A connection is in progress.");
        return kLocalPortBusy;
      }
      localPort_ = static_cast<uint16_t>(v.value);
      return 0;
    case pMaxLineLength:
      if (socket_ != msg::INVALID_SOCKET) {
        SetErrorText("You cannot change MaxLineSize at this time. A connection is in progress.");
        return kMaxLineBusy;
      }
      // Negative values become 0 before the conversion, as -1 would otherwise turn into the
      // largest size_t.
      return lines_.SetCapacity(v.value < 0 ? 0 : static_cast<size_t>(v.value));
    case pRemoteHost:
      return SetRemoteHost(v.data);
    case pRemotePort:
      return SetRemotePort(static_cast<uint16_t>(v.value));
    case pTimeout:
      SetTimeout(v.value);
      return 0;
    case pWinsockLoaded:
      SetWinsockLoaded(v.value != 0);
      return 0;
    case pWinsockPath:
      SetWinsockPath(v.data);
      return 0;
    case pBytesSent:
    case pSocketHandle:
    case pWinsockInfo:
    case pWinsockMaxDatagramSize:
    case pWinsockMaxSockets:
    case pWinsockStatus:
      return 0;  // read-only: form loading may write them without effect
    default:
      return kUnknownProperty;
  }
}

int TcpConnection::DoMethod(int number, CoreArg* args, int argc) {
  using namespace ipport;
  switch (number) {
    case mConnect: {
      if (argc < 2) return msg::WSAEINVAL;
      // Without a firewall, a call made while a socket is open already ends here with
      // kRemoteHostBusy.
      if (int rc = SetRemoteHost(args[0].data)) return rc;
      if (int rc = SetRemotePort(static_cast<uint16_t>(args[1].value))) return rc;
      return SetConnected(true);
    }
    case mDisconnect:
      return SetConnected(false);
    case mDoEvents:
      // One step of up to 20 ms; its result is ignored because no operation depends on it here.
      Wait(20);
      return 0;
    case mSend:
      if (argc < 1) return msg::WSAEINVAL;
      return Send(args[0].data, args[0].length);
    default:
      return kUnknownProperty;
  }
}

}  // namespace net
