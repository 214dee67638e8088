#pragma once
// TinetPing: one ICMP echo request, then a wait (the calling thread's
// messages keep flowing) until the matching echo reply, a matching
// destination-unreachable message, or the time limit. Its core, PingCore,
// is the raw ICMP port with the reply matcher in place of the data event:
// other programs' pings, the request itself looped back and unrelated
// errors are ignored.
//
// PingHost results: 0 for the reply (or an empty host), 127 with the
// unreachable text and ResponseSource the router that sent it, 301 with
// "Timeout." (ResponseTime 0) or "Interrupted", 118 when PacketSize does
// not fit the ICMP buffer, or the Winsock code of the lookup, socket or send.

#include <cstdint>
#include <string>

#include "net/component_runtime.h"
#include "net/icmp_port.h"

namespace net {

namespace ping {

constexpr NameTable<16> kProperties{"LocalHost",
                                    "PacketSize",
                                    "QOSFlags",
                                    "RemoteHost",
                                    "ResponseSource",
                                    "ResponseTime",
                                    "SocketHandle",
                                    "Timeout",
                                    "TimeToLive",
                                    "TypeOfService",
                                    "WinsockInfo",
                                    "WinsockLoaded",
                                    "WinsockMaxDatagramSize",
                                    "WinsockMaxSockets",
                                    "WinsockPath",
                                    "WinsockStatus"};
constexpr NameTable<2> kMethods{"DoEvents", "PingHost"};
constexpr NameTable<1> kEvents{"Error"};
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));

#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(LocalHost)
NET_P(PacketSize) NET_P(QOSFlags) NET_P(RemoteHost) NET_P(ResponseSource) NET_P(ResponseTime)
    NET_P(SocketHandle) NET_P(Timeout) NET_P(TimeToLive) NET_P(TypeOfService) NET_P(WinsockInfo)
        NET_P(WinsockLoaded) NET_P(WinsockMaxDatagramSize) NET_P(WinsockMaxSockets)
            NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
                constexpr int mDoEvents = names::number(kMethods, "DoEvents");
constexpr int mPingHost = names::number(kMethods, "PingHost");
constexpr int eError = 1;
static_assert(pRemoteHost == 4 && pTimeout == 8 && pTimeToLive == 9 && pTypeOfService == 10 &&
              pWinsockStatus == 16);

}  // namespace ping

class PingCore : public IcmpPort {
 public:
  static constexpr int kUnreachable = 127;

  PingCore(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner);

  int PingHost(const char* host);
  const std::string& ResponseSource() const { return responseSource_; }
  int32_t ResponseTime() const { return static_cast<int32_t>(responseTime_); }

 protected:
  void MessageReceived(const IcmpMessage& message, uint32_t source) override;
  void EvError(int code, const char* description) override;
  void EvReadyToSend() override {}
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;

 private:
  uint16_t packetSize_ = 64;
  int64_t startTick_ = 0;
  int64_t responseTime_ = 0;
  int unreachableCode_ = -1;
  uint32_t identifier_ = 0;
  std::string responseSource_;
};

NET_EINET_CLASS(EinetPing)

WinsockState& PingWinsock();

class TinetPing : public TinetCore {
  VCL_CLASS(TinetPing)
 public:
  explicit TinetPing(vcl::TComponent* owner);
  ~TinetPing() override;
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  std::string LocalHost() const { return GetText(ping::pLocalHost); }
  void SetLocalHost(const std::string& v) { SetText(ping::pLocalHost, v); }
  uint16_t PacketSize() const { return static_cast<uint16_t>(GetInt(ping::pPacketSize)); }
  void SetPacketSize(uint16_t v) { SetInt(ping::pPacketSize, v); }
  uint16_t QOSFlags() const { return static_cast<uint16_t>(GetInt(ping::pQOSFlags)); }
  void SetQOSFlags(uint16_t v) { SetInt(ping::pQOSFlags, v); }
  std::string RemoteHost() const { return GetText(ping::pRemoteHost); }
  // Runs a whole ping, as PingHost.
  void SetRemoteHost(const std::string& v) { SetText(ping::pRemoteHost, v); }
  std::string ResponseSource() const { return GetText(ping::pResponseSource); }
  int32_t ResponseTime() const { return GetInt(ping::pResponseTime); }
  int32_t SocketHandle() const { return GetInt(ping::pSocketHandle); }
  int32_t Timeout() const { return GetInt(ping::pTimeout); }
  void SetTimeout(int32_t v) { SetInt(ping::pTimeout, v); }
  uint16_t TimeToLive() const { return static_cast<uint16_t>(GetInt(ping::pTimeToLive)); }
  void SetTimeToLive(uint16_t v) { SetInt(ping::pTimeToLive, v); }
  uint8_t TypeOfService() const { return static_cast<uint8_t>(GetInt(ping::pTypeOfService)); }
  void SetTypeOfService(uint8_t v) { SetInt(ping::pTypeOfService, v); }
  std::string WinsockInfo() const { return GetText(ping::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(ping::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(ping::pWinsockLoaded, v); }
  int32_t WinsockMaxDatagramSize() const { return GetInt(ping::pWinsockMaxDatagramSize); }
  int32_t WinsockMaxSockets() const { return GetInt(ping::pWinsockMaxSockets); }
  std::string WinsockPath() const { return GetText(ping::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(ping::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(ping::pWinsockStatus); }

  void DoEvents() { Call(ping::mDoEvents, nullptr, 0); }
  void PingHost(const std::string& host) {
    CoreArg args[1] = {CoreArg::Text(host)};
    Call(ping::mPingHost, args, 1);
  }

  TErrorEvent OnError;

 private:
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
