#pragma once
// The socket work shared by the raw ICMP port and the UDP core: one
// datagram socket whose notifications arrive at the core's hidden window
// (1127 for ICMP, 1126 for UDP), the socket options, sending, and the read
// loop with its deferred close: a deactivation asked for inside a data
// event waits until the loop regains control, and the datagrams still
// queued are reported first while AcceptData is set.
//
// Winsock behaviour kept on Linux: a datagram longer than the buffer is
// reported as 10040 (Linux would cut it silently), and a send to address 0
// is refused with 10049 (Linux would deliver it to this host). An empty
// datagram is ignored: anyone could otherwise switch a listener off with
// one zero-length packet.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "net/socket_object.h"

namespace net {

// Codes of the datagram ports.
constexpr int kPortAlreadyActive = 104;
constexpr int kPortLocalPortActive = 106;
constexpr int kPortLocalHostActive = 107;
constexpr int kPortMustBeActive = 109;
constexpr int kPortMaxSizeActive = 112;
constexpr int kPortRemoteHostConnected = 114;
constexpr int kPortUseConnectionActive = 117;
constexpr int kPortMessageTooLong = 118;

class DatagramPort : public SocketObject {
 public:
  enum class Kind { Icmp, Udp };
  static constexpr size_t kDefaultBufferSize = 2048;

  DatagramPort(Kind kind, WinsockState& winsock, EventCallback callback, vcl::TComponent* owner);
  ~DatagramPort() override;

  bool Active() const { return socket_ != msg::INVALID_SOCKET; }
  int SetActive(bool active);
  bool AcceptData() const { return acceptData_; }
  void SetAcceptData(bool accept);
  int32_t InBufferSize() const { return inBufferSize_; }
  int SetInBufferSize(int32_t size);
  int32_t OutBufferSize() const { return outBufferSize_; }
  int SetOutBufferSize(int32_t size);
  bool DontRoute() const { return dontRoute_; }
  int SetDontRoute(bool dontRoute);
  // While active the socket's values.
  int32_t TimeToLive() const;
  int SetTimeToLive(int32_t ttl);
  int32_t QOSFlags() const;
  int SetQOSFlags(int32_t tos);
  int SetLocalHost(const char* text) override;
  // "" when none, "255.255.255.255" for broadcast.
  std::string RemoteHost() const;
  int SetRemoteHost(const char* text);
  uint32_t RemoteAddress() const { return remoteAddress_; }
  SOCKET SocketHandle() const { return socket_; }

  // Sends one datagram to the remote address (and port); a partial send
  // counts as success.
  int SendDatagram(std::string_view bytes);

  // How many datagrams the kernel dropped on this socket because its
  // receive buffer was full, as the last datagram read reported it (the
  // count since activation; it only grows).
  uint32_t KernelDrops() const { return kernelDrops_; }

 protected:
  // One received datagram, its sender (network order) and port (host order;
  // 0 for ICMP). A non-zero result ends the read loop.
  virtual int DataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) = 0;
  // The kind's socket set-up between creation and notification; a non-zero
  // result closes the socket.
  virtual int PrepareSocket(SOCKET s) = 0;
  // The events every port raises; each component has its own numbers.
  virtual void EvError(int code, const char* description) = 0;
  virtual void EvReadyToSend() = 0;

  msg::LRESULT WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) override;
  // setsockopt with an int value: 0 or the Winsock code.
  int SetIntOption(SOCKET s, int level, int option, int32_t value) const;
  int32_t GetIntOption(int level, int option, int32_t fallback) const;
  // The properties every port shares, looked up by name: true when the
  // name is one of them.
  bool GetSharedProperty(std::string_view name, CoreArg& out);
  bool SetSharedProperty(std::string_view name, const CoreArg& value, int& result);
  int Fail(int code, const char* text) {
    SetErrorText(text);
    return code;
  }

  Kind kind_;
  SOCKET socket_ = msg::INVALID_SOCKET;
  uint32_t remoteAddress_ = 0;
  uint16_t remotePort_ = 0;
  size_t bufferCapacity_ = kDefaultBufferSize;
  bool useConnection_ = false;
  const char* alreadyActiveText_;
  const char* localHostActiveText_;
  const char* mustBeActiveText_;

 private:
  int activate();
  int deactivate();
  int readLoop(bool draining);
  void noteKernelDrops(msghdr& message);
  msg::UINT message() const;

  std::string buffer_;
  std::string scratch_;
  uint32_t kernelDrops_ = 0;
  int32_t inBufferSize_ = static_cast<int32_t>(kDefaultBufferSize);
  int32_t outBufferSize_ = static_cast<int32_t>(kDefaultBufferSize);
  bool dontRoute_ = false;
  int32_t timeToLive_ = 0;
  int32_t qosFlags_ = 0;
  bool acceptData_ = true;
  bool inReceive_ = false;
  bool closePending_ = false;
};

}  // namespace net
