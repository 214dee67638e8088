#pragma once
// TcpConnection: the core of the TCP client (TinetIPPort) and the transport
// of every line-protocol core (reply lines, FTP, HTTP, mail). It connects,
// optionally through a firewall (FirewallNegotiator), splits received data
// into pieces at an EOL in a LineBuffer, sends, and raises five events,
// which cores built on it take over by overriding the Ev* entries.
//
// States: idle (no socket) -> connecting -> [negotiating] -> connected ->
// idle. A refused connect raises only OnConnected(code); a close of a
// connected socket raises OnDisconnected (0 "OK", or the reset's code).
// Received pieces go out from the receive loop; a close asked for from
// inside OnDataIn waits until the loop regains control, so the pieces
// already buffered are still delivered first.
//
// Blocking forms (Timeout > 0): Connected := True, Connected := False and
// Send wait in 10 ms wait steps (the thread's messages keep flowing) and end
// with 301 when the wait step stops (deadline "Timeout.", interrupt,
// WM_QUIT). A blocking connect that ends with 301 closes its pending socket.
// Disconnect always closes a socket that is still connecting or negotiating.
//
// GetProperty/SetProperty/DoMethod use the TCP client's numbers (ipport).
// A core with numbers of its own hands the connection's properties on to
// TcpConnection::GetProperty/SetProperty with the ipport number.

#include <cstddef>
#include <cstdint>

#include "net/component_runtime.h"
#include "net/firewall_negotiator.h"
#include "net/grow_text.h"
#include "net/line_buffer.h"
#include "net/socket_object.h"

namespace net {

// The TCP client's numbers.
namespace ipport {

constexpr NameTable<28> kProperties{
    "AcceptData",    "BytesSent",     "Connected",      "DataToSend",
    "EOL",           "FirewallData",  "FirewallHost",   "FirewallPassword",
    "FirewallPort",  "FirewallType",  "FirewallUser",   "InBufferSize",
    "KeepAlive",     "Linger",        "LocalHost",      "LocalPort",
    "MaxLineLength", "OutBufferSize", "RemoteHost",     "RemotePort",
    "SocketHandle",  "Timeout",       "WinsockInfo",    "WinsockLoaded",
    "WinsockMaxDatagramSize", "WinsockMaxSockets", "WinsockPath", "WinsockStatus"};
constexpr NameTable<4> kMethods{"Connect", "Disconnect", "DoEvents", "Send"};
constexpr NameTable<5> kEvents{"Connected", "DataIn", "Disconnected", "Error", "ReadyToSend"};
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));
static_assert(names::alphabetical(kEvents));

#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(AcceptData) NET_P(BytesSent) NET_P(Connected) NET_P(DataToSend) NET_P(EOL)
NET_P(FirewallData) NET_P(FirewallHost) NET_P(FirewallPassword) NET_P(FirewallPort)
NET_P(FirewallType) NET_P(FirewallUser) NET_P(InBufferSize) NET_P(KeepAlive) NET_P(Linger)
NET_P(LocalHost) NET_P(LocalPort) NET_P(MaxLineLength) NET_P(OutBufferSize) NET_P(RemoteHost)
NET_P(RemotePort) NET_P(SocketHandle) NET_P(Timeout) NET_P(WinsockInfo) NET_P(WinsockLoaded)
NET_P(WinsockMaxDatagramSize) NET_P(WinsockMaxSockets) NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
constexpr int mConnect = names::number(kMethods, "Connect");
constexpr int mDisconnect = names::number(kMethods, "Disconnect");
constexpr int mDoEvents = names::number(kMethods, "DoEvents");
constexpr int mSend = names::number(kMethods, "Send");
constexpr int eConnected = names::number(kEvents, "Connected");
constexpr int eDataIn = names::number(kEvents, "DataIn");
constexpr int eDisconnected = names::number(kEvents, "Disconnected");
constexpr int eError = names::number(kEvents, "Error");
constexpr int eReadyToSend = names::number(kEvents, "ReadyToSend");

// The numbers other programs and stored forms rely on.
static_assert(pAcceptData == 1 && pEOL == 5 && pFirewallHost == 7 && pRemotePort == 20 &&
              pTimeout == 22 && pWinsockStatus == 28);
static_assert(mConnect == 1 && mSend == 4 && eConnected == 1 && eReadyToSend == 5);

}  // namespace ipport

class TcpConnection : public SocketObject, protected NegotiationLink {
 public:
  // Error codes of the connection.
  static constexpr int kRemotePortBusy = 100;
  static constexpr int kRemoteHostBusy = 101;
  static constexpr int kNoAddress = 102;
  static constexpr int kAlreadyConnected = 104;
  static constexpr int kLocalPortBusy = 106;
  static constexpr int kMaxLineBusy = 112;
  static constexpr int kNoPort = 116;
  // The most one FD_READ reads before it lets the thread's other messages
  // run (the rest comes with the next FD_READ).
  static constexpr size_t kReceivedPerNotification = 32 * 1024;

  TcpConnection(WinsockState& kind, EventCallback callback, vcl::TComponent* owner);
  ~TcpConnection() override;

  // ---- Operations for the cores built on the connection ----
  // Opens the socket and starts the connect (never waits): 0 while it is
  // pending, or the code.
  int Connect();
  // Connected := value, with the Timeout semantics above.
  int SetConnected(bool value);
  // Takes an accepted socket as this connection's, connected at once (the
  // connected event follows). 0, or the Winsock code of the registration.
  int AdoptConnected(SOCKET s);
  // Closes with a notification's status (0 for a disconnect).
  int Close(int status);
  // Sends with the Timeout semantics; BytesSent tells what was accepted.
  int Send(const char* data, size_t length);
  // One send step before the negotiation has ended (needs only the socket).
  int SendRaw(const char* data, size_t length) override;
  // One send step of a connected, negotiated connection, never waiting:
  // 0, 10035 when only BytesSent bytes were taken, or the code.
  int SendStep(const char* data, size_t length) { return sendOnce(data, length, false); }
  // Connected, and no negotiation running.
  bool IsConnected() const { return connected_ && !negotiator_.Negotiating(); }
  SOCKET SocketHandle() const { return socket_; }
  int SetRemoteHost(const char* text);
  int SetRemotePort(uint16_t port);
  uint16_t RemotePort() const { return remotePort_; }
  uint32_t RemoteAddress() const { return remoteAddress_; }
  int32_t BytesSent() const { return bytesSent_; }
  bool AcceptData() const { return acceptData_; }
  void SetAcceptData(bool value);
  int SetEol(const char* data, size_t length);
  LineBuffer& Lines() { return lines_; }
  FirewallNegotiator& Negotiator() { return negotiator_; }
  const char* GetLocalHost() override;

 protected:
  // ---- The five event entries ----
  // The defaults raise the TCP client's events through the callback.
  virtual void EvConnected(int status, const char* description);
  virtual void EvDataIn(const char* text, size_t length, bool eol);
  virtual void EvDisconnected(int status, const char* description);
  virtual void EvError(int code, const char* description);
  virtual void EvReadyToSend();

  msg::LRESULT WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) override;
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;

  // NegotiationLink
  void RaiseConnected(int status) override;
  void RaiseDataIn(char* piece, size_t length, bool eol) override;
  void RaiseError(int code, const char* text) override;
  void RaiseDisconnected(int status) override;
  void CloseConnection(int status) override { Close(status); }
  const char* RemoteHostText() override { return remoteHost_.c_str(); }
  uint16_t RemotePortNumber() override { return remotePort_; }
  int ResolveRemoteHost(uint32_t& address) override;
  std::string_view EolBytes() override { return lines_.Eol(); }

 private:
  enum class ReceiveMode { Normal, Drain, Flush };

  int sendOnce(const char* data, size_t length, bool raw);
  void receiveLoop(ReceiveMode mode);
  void deliver(char* piece, size_t length, bool eol);
  // fresh: a socket just made, whose options are the system's defaults.
  void applyOptions(bool fresh);
  int applyBufferSize(int option, int32_t& field, int32_t value);
  void cleanUp();
  void postRead();
  int winsockError(int code);  // a method's text for 10035 and 10057
  // The proxy's answer is read even while data delivery is off (a blocking
  // connect switches it off until the connection stands).
  bool accepting() const { return acceptData_ || negotiator_.Negotiating(); }

  int32_t inBufferSize_ = 2048;
  int32_t outBufferSize_ = 2048;
  SOCKET socket_ = msg::INVALID_SOCKET;
  uint32_t remoteAddress_ = 0;
  GrowText remoteHost_;
  uint16_t remotePort_ = 0;
  uint16_t localPort_ = 0;
  msg::LPARAM pendingCloseStatus_ = 0;
  int32_t bytesSent_ = 0;
  FirewallNegotiator negotiator_{*this};
  uint32_t firewallAddress_ = 0;
  GrowText firewallData_;
  LineBuffer lines_;
  bool connected_ = false;
  bool acceptData_ = true;
  bool inReceive_ = false;
  bool linger_ = true;
  bool keepAlive_ = false;
  bool closePending_ = false;
  bool readyToSend_ = false;
  int connectStatus_ = 0;
  int disconnectStatus_ = 0;
  std::string scratch_;  // texts handed out by GetProperty
};

}  // namespace net
