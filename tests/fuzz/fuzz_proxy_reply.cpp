// The proxies' answers: any bytes, cut anywhere, as a tunnel, SOCKS4 or
// SOCKS5 reply must end the negotiation cleanly or wait for more, and the
// bytes handed on as server data must be a tail of what arrived.
//
// Input: type (byte 0 % 3), credentials flag, a "*" name flag, cut seed,
// then the proxy's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/firewall_negotiator.h"

namespace {

struct Link : net::NegotiationLink {
  net::FirewallNegotiator* n = nullptr;
  std::string host = "1.2.3.4";
  std::string eol;
  std::string data;
  int connected = -1;
  bool closed = false;
  int SendRaw(const char*, size_t) override { return 0; }
  void RaiseConnected(int status) override {
    if (connected != -1) abort();  // one connected event per attempt
    connected = status;
  }
  void RaiseDataIn(char* piece, size_t length, bool) override { data.append(piece, length); }
  void RaiseError(int, const char*) override {}
  void RaiseDisconnected(int) override {}
  void CloseConnection(int status) override {
    closed = true;
    n->Disconnected(status);
  }
  const char* RemoteHostText() override { return host.c_str(); }
  uint16_t RemotePortNumber() override { return 25; }
  int ResolveRemoteHost(uint32_t& address) override {
    address = 0x04030201;
    return 0;
  }
  std::string_view EolBytes() override { return eol; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Link link;
  net::FirewallNegotiator n(link);
  link.n = &n;
  n.SetType(1 + data[0] % 3);
  if (data[1] & 1) {
    net::FirewallNegotiator::SetCredential(n.User(), "user", 4);
    net::FirewallNegotiator::SetCredential(n.Password(), "pass", 4);
  }
  if (data[1] & 2) link.host = "*name.test";
  link.eol = (data[1] & 4) ? "\r\n" : "";
  uint32_t seed = data[2] | (data[3] << 8);
  const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
  n.SendFirewallRequest(0);
  size_t at = 0;
  while (at < input.size()) {
    seed = seed * 1103515245u + 12345u;
    const size_t len = 1 + (seed >> 16) % 16;
    std::string piece = input.substr(at, len);
    n.HandleFirewallReply(piece.data(), piece.size(), false);
    at += len;
  }
  if (link.connected == 0 && link.data.size() > input.size()) abort();
  if (link.connected == 0 && input.compare(input.size() - link.data.size(), link.data.size(), link.data) != 0) abort();
  return 0;
}
