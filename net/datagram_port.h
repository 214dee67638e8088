#pragma once
// The socket work shared by the raw ICMP port and the UDP core: one
// datagram socket driven by notifications to a hidden window of the thread
// that created the port, the socket options, sending, and the read loop
// with its deferred close.
//
// Winsock behaviour kept on Linux: a datagram longer than the buffer is
// reported as 10040 (Linux would cut it silently), and a send to address 0
// is refused with 10049 (Linux would deliver it to this host).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/messages/async_select.h"
#include "platform/messages/window.h"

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
constexpr int kOutOfMemory = 200;
constexpr int kInterrupted = 301;

// The error texts of one kind of port.
struct DatagramPortTexts {
  const char* alreadyActive;
  const char* localHostActive;
  const char* mustBeActive;
};

// The IPv4 address (network order) of a dotted text or a host name; "" is
// 0. A failed lookup gives a Winsock code (11001) and leaves address alone.
int resolveIPv4(const std::string& text, uint32_t& address);
// Dotted text of an address in network order.
std::string addressText(uint32_t address);

class DatagramPort {
 public:
  enum class Kind { Icmp, Udp };
  static constexpr msg::UINT kUdpMessage = msg::WM_USER + 102;   // 1126
  static constexpr msg::UINT kIcmpMessage = msg::WM_USER + 103;  // 1127
  static constexpr size_t kDefaultBufferSize = 2048;

  explicit DatagramPort(Kind kind);
  virtual ~DatagramPort();
  DatagramPort(const DatagramPort&) = delete;
  DatagramPort& operator=(const DatagramPort&) = delete;

  // Properties. Setters give 0 or a code; the last error text holds the
  // code's text when the port has one.
  bool Active() const { return socket_ != msg::INVALID_SOCKET; }
  int SetActive(bool active);
  bool AcceptData() const { return acceptData_; }
  int SetAcceptData(bool accept);
  int InBufferSize() const { return inBufferSize_; }
  int SetInBufferSize(int size);
  int OutBufferSize() const { return outBufferSize_; }
  int SetOutBufferSize(int size);
  bool DontRoute() const { return dontRoute_; }
  int SetDontRoute(bool dontRoute);
  int TimeToLive() const;
  int SetTimeToLive(int ttl);
  int QOSFlags() const;
  int SetQOSFlags(int tos);
  std::string LocalHost() const;
  int SetLocalHost(const std::string& host);
  std::string RemoteHost() const;
  int SetRemoteHost(const std::string& host);
  int SocketHandle() const { return socket_; }
  int Timeout() const { return static_cast<int>(timeoutMillis_ / 1000); }
  void SetTimeout(int seconds) { timeoutMillis_ = static_cast<int64_t>(seconds) * 1000; }

  // Sends one datagram to the remote address (and port); a partial send
  // counts as success.
  int sendDatagram(std::string_view bytes);

  // One wait step of the calling thread: false when waiting must stop (the
  // deadline passed, an interrupt was asked for, a quit is pending or the
  // window is gone), with the reason in the last error text.
  bool waitForSocketEvents(int64_t milliseconds);
  // The DoEvents method: one step of 20 ms.
  void DoEvents() { waitForSocketEvents(20); }
  void Interrupt() { interruptRequested_ = true; }
  // Arms the deadline from Timeout (a zero Timeout leaves it alone).
  void armDeadline();

  const std::string& lastErrorText() const { return errorText_; }
  void clearErrorText() { errorText_.clear(); }
  msg::HWND window() const { return window_.handle(); }

  // Events.
  std::function<void(int code, const std::string& description)> OnError;
  std::function<void()> OnReadyToSend;

 protected:
  // One received datagram: bytes, sender (network order) and port (host
  // order, 0 for ICMP). A non-zero result ends the read loop.
  virtual int dataReceived(std::string_view bytes, uint32_t source, uint16_t sourcePort) = 0;
  // Socket set-up of the kind between creation and notification; a
  // non-zero result closes the socket.
  virtual int prepareSocket(msg::SOCKET s) = 0;
  int fail(int code, const char* text);

  Kind kind_;
  DatagramPortTexts texts_;
  msg::SOCKET socket_ = msg::INVALID_SOCKET;
  uint32_t localAddress_ = 0;
  uint32_t remoteAddress_ = 0;
  uint16_t remotePort_ = 0;
  size_t bufferCapacity_ = kDefaultBufferSize;
  bool useConnection_ = false;

 private:
  int activate();
  int deactivate();
  int readLoop(bool draining);
  msg::LRESULT windowProc(msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam);
  int applyOption(int level, int option, int value);

  msg::Window window_;
  std::string buffer_;
  std::string errorText_;
  int inBufferSize_ = static_cast<int>(kDefaultBufferSize);
  int outBufferSize_ = static_cast<int>(kDefaultBufferSize);
  bool dontRoute_ = false;
  int timeToLive_ = 0;
  int qosFlags_ = 0;
  bool acceptData_ = true;
  bool inReceive_ = false;
  bool closePending_ = false;
  int64_t timeoutMillis_ = 0;
  int64_t deadline_ = 0;
  bool interruptRequested_ = false;
};

}  // namespace net
