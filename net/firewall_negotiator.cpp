/*
 * Speaks the client side of three proxy protocols as a state machine fed with received pieces.
 * SendFirewallRequest sends the opening request and sets negotiating_; from then on
 * HandleFirewallReply collects pieces in reply_ and runs the handler of the type again over the
 * whole buffer, which simply returns while too few bytes are there. SOCKS5 takes several rounds,
 * tracked in socks5State_, and reply_ is emptied between them. A negotiation ends in succeed, in
 * socksFailure or in the refusal branch of the tunnel, and each clears negotiating_ before the
 * connected event, so later pieces pass straight through.
 */
#include "net/firewall_negotiator.h"

#include <cstdio>
#include <cstring>

#include "net/text_helpers.h"
#include "net/winsock_errors.h"

namespace net {

namespace {

// High byte first, as SOCKS wants it: port 1080 is 0x0438 and goes out as 04 38.
void putPort(std::string& out, uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

// The value already lies in memory in network order, so its four bytes are copied without a swap.
void putAddress(std::string& out, uint32_t networkOrder) {
  out.append(reinterpret_cast<const char*>(&networkOrder), 4);
}

// The cast matters where char is signed: a byte of 255 would otherwise read as -1 and miss its
// comparison. There is no range check, so callers test the reply's length first.
uint8_t byteAt(const GrowText& text, size_t i) { return static_cast<uint8_t>(text.c_str()[i]); }

}  // namespace

// Overwrites any port set before, so a port of one's own has to be set after the type.
void FirewallNegotiator::SetType(int type) {
  type_ = type;
  port_ = (type == fwSOCKS4 || type == fwSOCKS5) ? 1080 : 80;
}

// The text is stored whole and then cut. The limit of 255 is what fits the one-byte length fields
// in Socks5Login. A non-zero code from SetLength is handed back.
int FirewallNegotiator::SetCredential(GrowText& field, const char* text, size_t length) {
  if (int rc = field.SetLength(length, text)) return rc;
  return length > kCredentialLimit ? field.SetLength(kCredentialLimit) : 0;
}

// ---- Requests -------------------------------------------------------------------

std::string FirewallNegotiator::TunnelRequest(const char* host, uint16_t port, const std::string& user,
                                              const std::string& password) {
  // The host goes out as written, so the proxy looks the name up. Host "example.com" and port 443
  // give "CONNECT example.com:443 HTTP/1.0", a line end and an empty line.
  std::string out = "CONNECT ";
  out += host;
  out += ':';
  out += std::to_string(port);
  out += " HTTP/1.0\r\n";
  // One of the two is enough for the header; the colon stays even when the other is empty. User
  // "a" and password "b" are encoded from "a:b" as "YTpi".
  if (!user.empty() || !password.empty())
    out += "Proxy-authorization: Basic " + Base64Encode(user + ":" + password) + "\r\n";
  out += "\r\n";
  return out;
}

// Eight fixed bytes (version, command, port, address), then the user, whose end the server finds
// by the zero byte. An empty user still sends that byte, nine in all.
std::string FirewallNegotiator::Socks4Request(uint32_t address, uint16_t port, const std::string& user) {
  std::string out{'\x04', '\x01'};
  putPort(out, port);
  putAddress(out, address);
  out += user;
  out += '\0';
  return out;
}

// After the version come the number of methods and the methods: 0 is no login, 2 is user and
// password. Method 2 is offered only when both texts are set, so a user alone gets the plain
// greeting.
std::string FirewallNegotiator::Socks5Greeting(const std::string& user, const std::string& password) {
  if (!user.empty() && !password.empty()) return std::string{'\x05', '\x02', '\x00', '\x02'};
  return std::string{'\x05', '\x01', '\x00'};
}

// Each text is preceded by its length in a single byte, which is why both must be at most 255
// characters long.
std::string FirewallNegotiator::Socks5Login(const std::string& user, const std::string& password) {
  std::string out{'\x01'};
  out += static_cast<char>(user.size());
  out += user;
  out += static_cast<char>(password.size());
  out += password;
  return out;
}

// ---- Negotiation ----------------------------------------------------------------

void FirewallNegotiator::send(const std::string& bytes) { link_.SendRaw(bytes.data(), bytes.size()); }

void FirewallNegotiator::SendFirewallRequest(int status) {
  reply_.Clear();
  if (status != 0 || type_ == fwNone) {
    negotiating_ = false;
    link_.RaiseConnected(status);
    return;
  }
  negotiating_ = true;
  switch (type_) {
    case fwTunnel:
      send(TunnelRequest(link_.RemoteHostText(), link_.RemotePortNumber(), user_.Str(), password_.Str()));
      break;
    case fwSOCKS4: {
      // The SOCKS4 request carries only an IPv4 address, so the name is looked up here first. A
      // failed lookup ends like a refusal, with the connection closed.
      uint32_t address = 0;
      if (int rc = link_.ResolveRemoteHost(address)) {
        socksFailure(WinsockErrorText(rc).c_str());
        return;
      }
      send(Socks4Request(address, link_.RemotePortNumber(), user_.Str()));
      break;
    }
    default:
      send(Socks5Greeting(user_.Str(), password_.Str()));
      socks5State_ = 1;
      break;
  }
}

void FirewallNegotiator::HandleFirewallReply(char* piece, size_t length, bool eol) {
  if (type_ == fwNone || !negotiating_) {
    link_.RaiseDataIn(piece, length, eol);
    return;
  }
  if (reply_.Append(piece, length) != 0) return;
  // Kept for succeed, which must know whether bytes after the proxy's answer formed a whole line.
  pieceEol_ = eol;
  // The splitter took the line end off; a SOCKS answer is binary and may
  // hold the line end's bytes, so it is put back for every type.
  if (eol) {
    const std::string_view e = link_.EolBytes();
    if (reply_.Append(e.data(), e.size()) != 0) return;
  }
  switch (type_) {
    case fwTunnel:
      handleTunnel();
      break;
    case fwSOCKS4:
      handleSocks4();
      break;
    default:
      handleSocks5();
      break;
  }
}

// The bytes after the answer (consumed bytes) belong to the server. When
// the piece that brought them ended at a line end they are a whole line
// (the line end the tunnel put back is taken off again); otherwise they are
// data without a line end.
void FirewallNegotiator::succeed(size_t consumed) {
  // The connected event comes before any data, so the user sees the usual order. The remainder is
  // copied out before reply_ is emptied, because it is a part of that buffer.
  negotiating_ = false;
  link_.RaiseConnected(0);
  std::string rest;
  if (reply_.Length() > consumed) rest.assign(reply_.View().substr(consumed));
  reply_.Clear();
  if (pieceEol_) {
    const std::string_view e = link_.EolBytes();
    // If the line end belonged to the proxy's answer itself, nothing is left over here and no data
    // event follows.
    if (rest.size() >= e.size() && rest.compare(rest.size() - e.size(), e.size(), e) == 0)
      rest.resize(rest.size() - e.size());
  }
  if (!rest.empty()) link_.RaiseDataIn(rest.data(), rest.size(), pieceEol_);
}

void FirewallNegotiator::socksFailure(const char* text) {
  link_.RaiseError(kFirewallError, text);
  negotiating_ = false;
  reply_.Clear();
  link_.RaiseConnected(kFirewallError);
  link_.CloseConnection(0);
}

void FirewallNegotiator::handleTunnel() {
  const std::string_view r = reply_.View();
  // "HTTP/1.0 " is nine characters long, so the first status digit is the tenth byte at the
  // earliest.
  if (r.size() <= 9) return;
  size_t at = r.find(' ');
  while (at != std::string_view::npos && at < r.size() && r[at] == ' ') ++at;
  if (at == std::string_view::npos || at >= r.size()) return;  // status not here yet
  // The first digit decides: 200 opens the tunnel, 407 is a refusal. The text is copied since r
  // looks into reply_, which is cleared before the events. It holds what has arrived so far,
  // perhaps only the status line.
  if (r[at] != '2') {
    const std::string text(r);
    negotiating_ = false;
    reply_.Clear();
    link_.RaiseError(kFirewallError, text.c_str());
    link_.RaiseConnected(kFirewallError);
    return;
  }
  // The header ends at the first empty line, with either kind of line end. For "HTTP/1.0 200
  // OK\n\nabc" the pair is found at 15, 17 bytes are consumed and "abc" goes on as data.
  size_t end = r.find("\r\n\r\n");
  size_t endLength = 4;
  const size_t lf = r.find("\n\n");
  if (lf != std::string_view::npos && (end == std::string_view::npos || lf < end)) {
    end = lf;
    endLength = 2;
  }
  if (end != std::string_view::npos) succeed(end + endLength);
}

void FirewallNegotiator::handleSocks4() {
  // A SOCKS4 answer has a fixed length of eight bytes with the result in the second; 90 means
  // granted.
  if (reply_.Length() < 8) return;
  const uint8_t code = byteAt(reply_, 1);
  switch (code) {
    case 90:
      succeed(8);
      return;
    case 91:
      socksFailure("firewall request rejected or failed");
      return;
    case 92:
      socksFailure("firewall request rejected because identd is not available");
      return;
    case 93:
      socksFailure("firewall request rejected because identd reports different user");
      return;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "unknown firewall error: %d", code);
      socksFailure(text);
      return;
    }
  }
}

void FirewallNegotiator::sendSocks5Connect() {
  const char* host = link_.RemoteHostText();
  std::string out{'\x05', '\x01', '\x00'};
  // A leading '*' leaves the lookup to the proxy: "*example.com" is sent as address type 3, the
  // length 11 and the name, cut at 255 for its one-byte length. Without it the name is resolved
  // here and sent as type 1 with four address bytes.
  if (host[0] == '*') {
    const size_t m = std::strlen(host + 1) > 255 ? 255 : std::strlen(host + 1);
    out += '\x03';
    out += static_cast<char>(m);
    out.append(host + 1, m);
  } else {
    uint32_t address = 0;
    if (int rc = link_.ResolveRemoteHost(address)) {
      socksFailure(WinsockErrorText(rc).c_str());
      return;
    }
    out += '\x01';
    putAddress(out, address);
  }
  putPort(out, link_.RemotePortNumber());
  socks5State_ = 3;
  send(out);
}

void FirewallNegotiator::handleSocks5() {
  const size_t n = reply_.Length();
  switch (socks5State_) {
    case 1: {
      // Each round reads its answer from byte 0, so reply_ has to be cleared before the next
      // request is sent.
      if (n < 2) return;
      const uint8_t method = byteAt(reply_, 1);
      if (method == 0) {
        reply_.Clear();
        sendSocks5Connect();
      } else if (method == 2) {
        reply_.Clear();
        socks5State_ = 2;
        send(Socks5Login(user_.Str(), password_.Str()));
      } else if (method == 255) {
        socksFailure("no acceptable firewall authentication methods");
      } else {
        socksFailure("unknown firewall authentication method");
      }
      return;
    }
    case 2: {
      if (n < 2) return;
      const uint8_t status = byteAt(reply_, 1);
      if (status != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "firewall authentication failed: %d", status);
        socksFailure(text);
        return;
      }
      reply_.Clear();
      sendSocks5Connect();
      return;
    }
    default: {
      // Five bytes are needed before the length is known: byte 3 is the address type and byte 4
      // the length of a name.
      if (n < 5) return;
      // The reply's length follows its address type; what is beyond it is
      // the server's.
      size_t length = 10;
      // Four leading bytes and two for the port surround the address: 4+4+2 is 10 for IPv4, 4+16+2
      // is 22 for IPv6. A name adds its length byte, so 11 characters make 7+11, or 18.
      switch (byteAt(reply_, 3)) {
        case 3:
          length = 7 + byteAt(reply_, 4);
          break;
        case 4:
          length = 22;
          break;
        default:
          break;
      }
      if (n < length) return;
      static const char* const kTexts[] = {nullptr,
                                           "general SOCKS server failure",
                                           "connection not allowed by ruleset",
                                           "network unreachable",
                                           "host unreachable",
                                           "connection refused",
                                           "TTL expired",
                                           "command not supported",
                                           "address type not supported"};
      // The code is the index into kTexts, whose last entry is 8. Entry 0 is null because code 0
      // is success and never looked up.
      const uint8_t code = byteAt(reply_, 1);
      if (code == 0) {
        succeed(length);
      } else if (code <= 8) {
        socksFailure(kTexts[code]);
      } else {
        char text[64];
        std::snprintf(text, sizeof text, "unknown firewall error: %d", code);
        socksFailure(text);
      }
      return;
    }
  }
}

void FirewallNegotiator::Disconnected(int status) {
  // Reset comes first so that the event's handler finds no negotiation running.
  Reset();
  link_.RaiseDisconnected(status);
}

// Type, port, user and password are settings and stay for the next connect.
void FirewallNegotiator::Reset() {
  negotiating_ = false;
  socks5State_ = 0;
  reply_.Clear();
}

}  // namespace net
