#pragma once
// The ping core: the raw ICMP port with a reply matcher in place of its
// data event. PingHost sends one echo request and pumps the calling
// thread's messages until the matching echo reply, a matching
// destination-unreachable message, or the time limit.

#include <cstdint>
#include <string>

#include "net/icmp_port.h"

namespace net {

constexpr int kPingUnreachable = 127;

class Ping : public IcmpPort {
 public:
  Ping();

  int PacketSize() const { return packetSize_; }
  void SetPacketSize(int size) { packetSize_ = static_cast<uint16_t>(size < 8 ? 8 : size); }
  const std::string& ResponseSource() const { return responseSource_; }
  int ResponseTime() const { return static_cast<int>(responseTime_); }
  uint8_t TypeOfService() const { return MessageType(); }
  void SetTypeOfService(uint8_t type) { SetMessageType(type); }
  // The last target; writing a host runs a whole ping to it.
  int SetRemoteHost(const std::string& host) { return PingHost(host); }

  // 0 for a matching echo reply (or an empty host), 127 with the
  // unreachable text, 301 with "Timeout." or "Interrupted", 118 for a
  // packet too large for the port, or a Winsock code.
  int PingHost(const std::string& host);

 protected:
  void messageReceived(const IcmpMessage& message, uint32_t source) override;

 private:
  uint16_t packetSize_ = 64;
  int64_t startTick_ = 0;
  int64_t responseTime_ = 0;
  int unreachableCode_ = -1;
  uint32_t identifier_ = 0;
  std::string responseSource_;
};

}  // namespace net
