#pragma once
// The firewall negotiation of a TCP connection: reaching the server through
// an HTTP proxy's CONNECT tunnel, a SOCKS4 server or a SOCKS5 server.
//
// The connection connects to the proxy instead of the server; when that
// connect completes it hands over here (SendFirewallRequest), every received
// piece passes here (HandleFirewallReply) until the proxy's answer is
// complete, and only then is the connection reported connected. Bytes that
// follow the proxy's answer in the same piece are the server's: they go on
// as received data, with EOL False unless that piece ended at a line end.
//
// Refusals raise OnError (118, the reason), then OnConnected (118). A SOCKS
// refusal also closes the connection (OnDisconnected (0, "OK")); a refused
// tunnel stays open, its later data delivered as ordinary data (the
// blocking connect of the reply-line layer closes it).
//
// Pure protocol: no sockets, no messages; what it needs of the connection
// is the NegotiationLink.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/grow_text.h"

namespace net {

// What the negotiator needs of its connection.
class NegotiationLink {
 public:
  virtual ~NegotiationLink() = default;
  // Sends bytes before the negotiation has ended (needs only the socket).
  virtual int SendRaw(const char* data, size_t length) = 0;
  // The connection's events.
  virtual void RaiseConnected(int status) = 0;
  virtual void RaiseDataIn(char* piece, size_t length, bool eol) = 0;
  virtual void RaiseError(int code, const char* text) = 0;
  virtual void RaiseDisconnected(int status) = 0;
  // Closes the connection (with its events).
  virtual void CloseConnection(int status) = 0;
  // The server as written (RemoteHost) and its port.
  virtual const char* RemoteHostText() = 0;
  virtual uint16_t RemotePortNumber() = 0;
  // The server's IPv4 address (network order) from RemoteHostText: 0, or
  // the lookup's Winsock code.
  virtual int ResolveRemoteHost(uint32_t& address) = 0;
  // The connection's line end (taken off the pieces it splits).
  virtual std::string_view EolBytes() = 0;
};

class FirewallNegotiator {
 public:
  enum Type { fwNone = 0, fwTunnel = 1, fwSOCKS4 = 2, fwSOCKS5 = 3 };
  static constexpr int kFirewallError = 118;
  static constexpr size_t kCredentialLimit = 255;

  explicit FirewallNegotiator(NegotiationLink& link) : link_(link) {}

  int GetType() const { return type_; }
  // Also sets the port: 1080 for the SOCKS types, 80 otherwise.
  void SetType(int type);
  uint16_t Port() const { return port_; }
  void SetPort(uint16_t port) { port_ = port; }
  GrowText& User() { return user_; }
  GrowText& Password() { return password_; }
  // Stores a user or password text, cut to 255 characters.
  static int SetCredential(GrowText& field, const char* text, size_t length);
  bool Negotiating() const { return negotiating_; }

  // The connect has completed with status: a failure, or type none, raises
  // the connected event at once; otherwise the proxy's request is sent.
  void SendFirewallRequest(int status);
  // Every received piece passes here: straight to OnDataIn unless a
  // negotiation is consuming it.
  void HandleFirewallReply(char* piece, size_t length, bool eol);
  // The connection was closed: ends any negotiation, then OnDisconnected.
  void Disconnected(int status);
  // Ends any negotiation and forgets the collected reply.
  void Reset();

  // The opening requests, as sent.
  static std::string TunnelRequest(const char* host, uint16_t port, const std::string& user,
                                   const std::string& password);
  static std::string Socks4Request(uint32_t address, uint16_t port, const std::string& user);
  static std::string Socks5Greeting(const std::string& user, const std::string& password);
  static std::string Socks5Login(const std::string& user, const std::string& password);

 private:
  void handleTunnel();
  void handleSocks4();
  void handleSocks5();
  // The SOCKS5 connect request (state 3), or the failure path.
  void sendSocks5Connect();
  void succeed(size_t consumed);
  void socksFailure(const char* text);
  void send(const std::string& bytes);

  NegotiationLink& link_;
  int type_ = fwNone;
  int socks5State_ = 0;
  bool negotiating_ = false;
  bool pieceEol_ = false;  // the last piece ended at a line end
  uint16_t port_ = 80;
  GrowText user_;
  GrowText password_;
  GrowText reply_;
};

}  // namespace net
