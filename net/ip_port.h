#pragma once
// TinetIPPort: the TCP client component. Connects to RemoteHost:RemotePort,
// delivers received data split at EOL through OnDataIn, sends, and reports
// OnConnected, OnDisconnected, OnError and OnReadyToSend. Everything is done
// by its TcpConnection core; see tcp_connection.h for the behaviour and
// component_runtime.h for threads and errors (EinetIPPort).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/component_runtime.h"
#include "net/tcp_connection.h"

namespace net {

NET_EINET_CLASS(EinetIPPort)

enum class TinetipportFirewallTypes { fwNone, fwTunnel, fwSOCKS4, fwSOCKS5 };
VCL_ENUM(TinetipportFirewallTypes, "fwNone", "fwTunnel", "fwSOCKS4", "fwSOCKS5")

using TConnectedEvent = std::function<void(vcl::TObject* Sender, int StatusCode, const std::string& Description)>;
using TDisconnectedEvent = TConnectedEvent;
// Text is valid only during the call.
using TDataInEvent = std::function<void(vcl::TObject* Sender, std::string_view Text, bool EOL)>;
using TReadyToSendEvent = std::function<void(vcl::TObject* Sender)>;

// The TCP client's kind: its Winsock state, shared by every TinetIPPort.
WinsockState& IPPortWinsock();

class TinetIPPort : public TinetCore {
  VCL_CLASS(TinetIPPort)
 public:
  explicit TinetIPPort(vcl::TComponent* owner);
  ~TinetIPPort() override;

  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  bool AcceptData() const { return GetBool(ipport::pAcceptData); }
  void SetAcceptData(bool v) { SetBool(ipport::pAcceptData, v); }
  int32_t BytesSent() const { return GetInt(ipport::pBytesSent); }
  bool Connected() const { return GetBool(ipport::pConnected); }
  void SetConnected(bool v) { SetBool(ipport::pConnected, v); }
  void SetDataToSend(std::string_view bytes) { SetBytes(ipport::pDataToSend, bytes); }
  std::string EOL() const { return GetBytes(ipport::pEOL); }
  void SetEOL(const std::string& v) { SetBytes(ipport::pEOL, v); }
  std::string FirewallData() const { return GetBytes(ipport::pFirewallData); }
  void SetFirewallData(const std::string& v) { SetBytes(ipport::pFirewallData, v); }
  std::string FirewallHost() const { return GetText(ipport::pFirewallHost); }
  void SetFirewallHost(const std::string& v) { SetText(ipport::pFirewallHost, v); }
  std::string FirewallPassword() const { return GetText(ipport::pFirewallPassword); }
  void SetFirewallPassword(const std::string& v) { SetText(ipport::pFirewallPassword, v); }
  uint16_t FirewallPort() const { return static_cast<uint16_t>(GetInt(ipport::pFirewallPort)); }
  void SetFirewallPort(uint16_t v) { SetInt(ipport::pFirewallPort, v); }
  TinetipportFirewallTypes FirewallType() const {
    return static_cast<TinetipportFirewallTypes>(GetInt(ipport::pFirewallType));
  }
  void SetFirewallType(TinetipportFirewallTypes v) { SetInt(ipport::pFirewallType, static_cast<int32_t>(v)); }
  std::string FirewallUser() const { return GetText(ipport::pFirewallUser); }
  void SetFirewallUser(const std::string& v) { SetText(ipport::pFirewallUser, v); }
  int32_t InBufferSize() const { return GetInt(ipport::pInBufferSize); }
  void SetInBufferSize(int32_t v) { SetInt(ipport::pInBufferSize, v); }
  bool KeepAlive() const { return GetBool(ipport::pKeepAlive); }
  void SetKeepAlive(bool v) { SetBool(ipport::pKeepAlive, v); }
  bool Linger() const { return GetBool(ipport::pLinger); }
  void SetLinger(bool v) { SetBool(ipport::pLinger, v); }
  std::string LocalHost() const { return GetText(ipport::pLocalHost); }
  void SetLocalHost(const std::string& v) { SetText(ipport::pLocalHost, v); }
  uint16_t LocalPort() const { return static_cast<uint16_t>(GetInt(ipport::pLocalPort)); }
  void SetLocalPort(uint16_t v) { SetInt(ipport::pLocalPort, v); }
  int32_t MaxLineLength() const { return GetInt(ipport::pMaxLineLength); }
  void SetMaxLineLength(int32_t v) { SetInt(ipport::pMaxLineLength, v); }
  int32_t OutBufferSize() const { return GetInt(ipport::pOutBufferSize); }
  void SetOutBufferSize(int32_t v) { SetInt(ipport::pOutBufferSize, v); }
  std::string RemoteHost() const { return GetText(ipport::pRemoteHost); }
  void SetRemoteHost(const std::string& v) { SetText(ipport::pRemoteHost, v); }
  uint16_t RemotePort() const { return static_cast<uint16_t>(GetInt(ipport::pRemotePort)); }
  void SetRemotePort(uint16_t v) { SetInt(ipport::pRemotePort, v); }
  int32_t SocketHandle() const { return GetInt(ipport::pSocketHandle); }
  int32_t Timeout() const { return GetInt(ipport::pTimeout); }
  void SetTimeout(int32_t v) { SetInt(ipport::pTimeout, v); }
  std::string WinsockInfo() const { return GetText(ipport::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(ipport::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(ipport::pWinsockLoaded, v); }
  uint16_t WinsockMaxDatagramSize() const {
    return static_cast<uint16_t>(GetInt(ipport::pWinsockMaxDatagramSize));
  }
  uint16_t WinsockMaxSockets() const { return static_cast<uint16_t>(GetInt(ipport::pWinsockMaxSockets)); }
  std::string WinsockPath() const { return GetText(ipport::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(ipport::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(ipport::pWinsockStatus); }

  void Connect(const std::string& host, uint16_t port);
  void Disconnect();
  void DoEvents();
  void Send(std::string_view bytes);

  // Handlers run on the thread that owns the component.
  TConnectedEvent OnConnected;
  TDataInEvent OnDataIn;
  TDisconnectedEvent OnDisconnected;
  TErrorEvent OnError;
  TReadyToSendEvent OnReadyToSend;

 private:
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
