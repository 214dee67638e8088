#include "net/ping.h"

#include <new>

#include "platform/messages/clock.h"
#include "platform/messages/wsa_errors.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

PingCore::PingCore(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner)
    : IcmpPort(winsock, callback, owner) {
  SetMessageType(kIcmpEchoRequest);
  SetTimeout(10);
}

int PingCore::PingHost(const char* hostText) {
  const std::string host = hostText ? hostText : "";
  responseSource_.clear();
  if (host.empty()) {
    SetActive(false);
    return 0;
  }
  SetActive(false);
  if (static_cast<int>(packetSize_) - 4 > MaxMessageSize())
    return Fail(kPortMessageTooLong, "Message can't be longer than MaxMessageSize.");
  if (int rc = SetRemoteHost(host.c_str())) return rc;
  if (int rc = SetActive(true)) return rc;

  // Every way out closes the socket and keeps the text of the failure.
  auto finish = [this](int result) {
    const std::string text = GetLastError();
    SetActive(false);
    ClearErrorText();
    if (!text.empty()) SetErrorTextf("%s", text.c_str());
    return result;
  };

  ClearInterrupt();
  ArmDeadline();
  unreachableCode_ = -1;
  identifier_ =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)) + static_cast<uint32_t>(Deadline());
  const std::string request = BuildEchoRequest(MessageType(), packetSize_, identifier_);
  startTick_ = msg::tickCount64();
  if (int rc = SendDatagram(request)) return finish(rc);

  ClearErrorText();
  while (Active()) {
    if (Wait(10) == 0) {
      responseTime_ = 0;
      return finish(kInterrupted);
    }
  }
  if (unreachableCode_ == -1) return finish(0);
  SetErrorTextf("%s", UnreachableText(unreachableCode_).c_str());
  return finish(kUnreachable);
}

void PingCore::MessageReceived(const IcmpMessage& message, uint32_t source) {
  const PingMatch match = MatchPingReply(message, identifier_);
  if (match == PingMatch::None) return;
  if (match == PingMatch::Unreachable) unreachableCode_ = message.code;
  responseSource_ = DottedAddress(source).substr(0, 19);
  responseTime_ = msg::tickCount64() - startTick_;
  SetActive(false);  // closes once the read loop regains control
}

void PingCore::EvError(int code, const char* description) {
  Fire(ping::eError, {CoreArg::Int(code), CoreArg::Text(description)});
}

CoreArg PingCore::GetProperty(int number, int) {
  using namespace ping;
  if (number < 1 || number > static_cast<int>(kProperties.size())) return {};
  switch (number) {
    case pPacketSize:
      return CoreArg::Int(packetSize_);
    case pResponseSource:
      return CoreArg::Text(responseSource_.c_str());
    case pResponseTime:
      return CoreArg::Int(ResponseTime());
    case pTypeOfService:
      return CoreArg::Int(MessageType());
    default: {
      CoreArg out;
      GetSharedProperty(kProperties[number - 1], out);
      return out;
    }
  }
}

int PingCore::SetProperty(int number, int, const CoreArg& v) {
  using namespace ping;
  if (number < 1 || number > static_cast<int>(kProperties.size())) return kUnknownProperty;
  switch (number) {
    case pPacketSize:
      packetSize_ = static_cast<uint16_t>(v.value < 8 ? 8 : v.value);
      return 0;
    case pRemoteHost:
      return PingHost(v.data);
    case pResponseSource:
    case pResponseTime:
      return 0;
    case pTypeOfService:
      SetMessageType(static_cast<uint8_t>(v.value));
      return 0;
    default: {
      int rc = 0;
      return SetSharedProperty(kProperties[number - 1], v, rc) ? rc : kUnknownProperty;
    }
  }
}

int PingCore::DoMethod(int number, CoreArg* args, int argc) {
  switch (number) {
    case ping::mDoEvents:
      Wait(20);
      return 0;
    case ping::mPingHost:
      if (argc < 1) return msg::WSAEINVAL;
      return PingHost(args[0].data);
    default:
      return kUnknownProperty;
  }
}

// ---- The component ----

WinsockState& PingWinsock() {
  static WinsockState state;
  return state;
}

const vcl::TClassInfo& TinetPing::StaticClass() {
  using C = TinetPing;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetPing", &TinetCore::StaticClass())
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("PacketSize", &C::PacketSize, &C::SetPacketSize)
          .Property("QOSFlags", &C::QOSFlags, &C::SetQOSFlags)
          .Property("RemoteHost", &C::RemoteHost, &C::SetRemoteHost)
          .Property("ResponseSource", &C::ResponseSource,
                    [](C&, const std::string& v) { SetDummyAnsiString(v); })
          .Property("ResponseTime", &C::ResponseTime, [](C&, int32_t v) { SetDummyLongint(v); })
          .Property("Timeout", &C::Timeout, &C::SetTimeout)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetPing::TinetPing(vcl::TComponent* owner) : TinetCore(owner) {
  PingCore* core = new (std::nothrow) PingCore(PingWinsock(), &FireEvents, this);
  AttachCore(core, "InetKit Ping: Error creating component");
  Default([&] { SetPacketSize(64); });
  Default([&] { SetQOSFlags(0); });
  Default([&] { SetTimeout(10); });
  Default([&] { SetWinsockLoaded(true); });
}

TinetPing::~TinetPing() {
  DestroyCore();
}

std::exception_ptr TinetPing::OwnExcptnType(int code, const std::string& text) const {
  return std::make_exception_ptr(EinetPing(code, text));
}

int TinetPing::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args) {
  auto* self = static_cast<TinetPing*>(owner);
  if (event == ping::eError && self->OnError && argc >= 2)
    self->OnError(self, args[0].value, args[1].text());
  return 0;
}

}  // namespace net
