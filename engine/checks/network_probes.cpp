#include "engine/checks/network_probes.h"

#include "engine/monitoring_pass.h"
#include "net/icmp_port.h"
#include "net/ip_port.h"

namespace engine {

namespace {
// "Message too long": a datagram larger than the port's buffer; the port
// reads on, and it was not our reply (ours is a few bytes).
constexpr int kDatagramTooLarge = 10040;
}  // namespace

NetworkProbes::NetworkProbes()
    : inetICMPPort1(std::make_unique<net::TinetICMPPort>(nullptr)),
      inetIPPort1(std::make_unique<net::TinetIPPort>(nullptr)) {
  inetICMPPort1->OnDataIn = [this](vcl::TObject*, std::uint8_t type, std::uint8_t,
                                   const std::string& data, bool, const std::string& source) {
    onIcmpData(type, data, source);
  };
  inetICMPPort1->OnError = [this](vcl::TObject*, int code, const std::string&) {
    onIcmpError(code);
  };
  inetICMPPort1->OnReadyToSend = [this](vcl::TObject*) {
    if (pingTicker_) pingReady_ = true;
  };
  inetIPPort1->OnConnected = [this](vcl::TObject*, int status, const std::string&) {
    onConnected(status);
  };
  inetIPPort1->OnError = [this](vcl::TObject*, int, const std::string&) { onIpError(); };
}

NetworkProbes::~NetworkProbes() = default;

// ---- PING

void NetworkProbes::BeginPing(TimeOutTicker& ticker, const std::string& address) {
  pingTicker_ = &ticker;
  pingAddress_ = address;
  pingReady_ = false;
}

void NetworkProbes::EndPing() {
  pingTicker_ = nullptr;
  pingReady_ = false;
}

void NetworkProbes::onIcmpData(std::uint8_t type, const std::string& data,
                               const std::string& source) {
  // A raw socket sees every ICMP message to this host, our own request to
  // a local address included: only the echo of our request counts.
  if (!pingTicker_ || type != 0 || data != kPingData || source != pingAddress_) return;
  if (pingTicker_->Running()) pingTicker_->Complete();
}

void NetworkProbes::onIcmpError(int code) {
  if (!pingTicker_ || code == kDatagramTooLarge) return;
  if (pingTicker_->Running()) pingTicker_->Fail();
}

// ---- TCP/IP

void NetworkProbes::BeginConnect(TimeOutTicker& ticker) {
  connectTicker_ = &ticker;
  portConnected_ = true;
}

void NetworkProbes::EndConnect() {
  connectTicker_ = nullptr;
}

void NetworkProbes::onConnected(int status) {
  if (!connectTicker_) return;
  portConnected_ = status == 0;
  if (status == 0)
    connectTicker_->Complete();
  else
    connectTicker_->Fail();
}

void NetworkProbes::onIpError() {
  if (!connectTicker_) return;
  portConnected_ = false;
  connectTicker_->Fail();
}

}  // namespace engine
