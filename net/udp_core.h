#pragma once
// The UDP core: one datagram socket bound to a local address and port,
// datagrams sent to the remote address and port, and received datagrams
// handed, with their sender's address and port, to the data step of the
// component built on it.

#include <cstdint>
#include <string>

#include "net/datagram_port.h"

namespace net {

class UdpCore : public DatagramPort {
 public:
  UdpCore();

  // While active, the bound address and port (the one the system chose).
  std::string LocalHost() const;
  int LocalPort() const;
  int SetLocalPort(int port);
  int RemotePort() const { return remotePort_; }
  void SetRemotePort(int port) { remotePort_ = static_cast<uint16_t>(port); }
  bool ShareLocalPort() const { return shareLocalPort_; }
  void SetShareLocalPort(bool share) { shareLocalPort_ = share; }

 protected:
  int prepareSocket(msg::SOCKET s) override;

 private:
  uint16_t localPort_ = 0;
  bool shareLocalPort_ = false;
};

}  // namespace net
