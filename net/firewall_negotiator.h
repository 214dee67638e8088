#pragma once
// The firewall negotiation of a TCP connection: its settings (type, port,
// user, password) and the three points where the connection hands over to
// it. Every connection goes through them; with type none they pass the
// connection's events straight on.
//
// Negotiation through an HTTP tunnel or a SOCKS4/SOCKS5 server is not built
// yet. Until it is, a connection that asks for one fails the way a refused
// negotiation does: OnError (118), OnConnected (118), then the close with
// OnDisconnected (0). The settings are stored and read back already.

#include <cstddef>
#include <cstdint>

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
  // the connected event at once; otherwise the negotiation begins.
  void SendFirewallRequest(int status);
  // Every received piece passes here: straight to OnDataIn unless a
  // negotiation is consuming it.
  void HandleFirewallReply(char* piece, size_t length, bool eol);
  // The connection was closed: ends any negotiation, then OnDisconnected.
  void Disconnected(int status);
  // Ends any negotiation and forgets the collected reply.
  void Reset();

 private:
  NegotiationLink& link_;
  int type_ = fwNone;
  bool negotiating_ = false;
  uint16_t port_ = 80;
  GrowText user_;
  GrowText password_;
  GrowText reply_;
};

}  // namespace net
