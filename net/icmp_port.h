#pragma once
// The core of the raw ICMP port: ICMP messages of any type over a raw IPv4
// socket (root or CAP_NET_RAW). It adds no identifier or sequence fields:
// whatever follows the 4-byte header is the caller's data.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/datagram_port.h"
#include "net/icmp_message.h"

namespace net {

class IcmpPort : public DatagramPort {
 public:
  IcmpPort();

  int MaxMessageSize() const { return static_cast<int>(bufferCapacity_) - 4; }
  // Values above 65536 are taken as 65536; refused while active (112).
  int SetMaxMessageSize(int size);
  uint8_t MessageType() const { return messageType_; }
  void SetMessageType(uint8_t type) { messageType_ = type; }
  uint8_t MessageSubType() const { return messageCode_; }
  void SetMessageSubType(uint8_t code) { messageCode_ = code; }
  bool UseConnection() const { return useConnection_; }
  int SetUseConnection(bool use);

  // Sends one message: MessageType, MessageSubType, the checksum, the data.
  int Send(std::string_view data);
  int SetDataToSend(std::string_view data) { return Send(data); }

  // type, code, data part, checksum matches, sender's dotted address.
  std::function<void(uint8_t, uint8_t, const std::string&, bool, const std::string&)> OnDataIn;

 protected:
  int prepareSocket(msg::SOCKET s) override;
  int dataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) override;
  // One well-formed message; the port reports it through OnDataIn.
  virtual void messageReceived(const IcmpMessage& message, uint32_t source);

 private:
  uint8_t messageType_ = 0;
  uint8_t messageCode_ = 0;
};

}  // namespace net
