#pragma once
// The UDP core: one datagram socket bound to LocalHost:LocalPort (0 lets
// the system choose), datagrams sent to RemoteHost:RemotePort, and each
// received datagram handed with its sender's address and port to the data
// step of the core built on it (the SNMP receive parser). ShareLocalPort
// sets SO_REUSEADDR before the bind; on Linux every socket sharing the
// port must set it.

#include <cstdint>

#include "net/datagram_port.h"

namespace net {

class UdpCore : public DatagramPort {
 public:
  UdpCore(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner);

  // While active, the bound address ("0.0.0.0" for all interfaces).
  const char* GetLocalHost() override;
  // While active, the bound port (the one the system chose for 0).
  uint16_t LocalPort() const;
  int SetLocalPort(uint16_t port);
  uint16_t RemotePort() const { return remotePort_; }
  void SetRemotePort(uint16_t port) { remotePort_ = port; }
  bool ShareLocalPort() const { return shareLocalPort_; }
  void SetShareLocalPort(bool share) { shareLocalPort_ = share; }

 protected:
  int PrepareSocket(SOCKET s) override;

 private:
  uint16_t localPort_ = 0;
  bool shareLocalPort_ = false;
  std::string boundHost_;
};

}  // namespace net
