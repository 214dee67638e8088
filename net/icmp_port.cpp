/*
 * Implements the raw ICMP socket core and the component that wraps it. Component setters and
 * methods reach the core by number, through SetProperty and DoMethod; names the core does not
 * handle itself go on to the shared datagram properties. Received bytes run from DataReceived
 * through MessageReceived to Fire, and FireEvents turns the numbered event into a call of the
 * user's handler. Message size and connection mode can change only while the port is inactive.
 */
#include "net/icmp_port.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <new>

#include "platform/messages/wsa_errors.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

namespace {
constexpr int32_t kMaxMessageLimit = 65536;
}

IcmpPort::IcmpPort(WinsockState& winsock, EventCallback callback, vcl::TComponent* owner)
    : DatagramPort(Kind::Icmp, winsock, callback, owner) {
  // The capacity counts the 4-byte ICMP header as well as the data; MaxMessageSize takes it off
  // again.
  bufferCapacity_ = kDefaultBufferSize + 4;
}

int IcmpPort::SetMaxMessageSize(int32_t size) {
  if (Active())
    return Fail(kPortMaxSizeActive, "Cannot change MaxPacketSize while ICMPPort is Active. ");
  // Out-of-range sizes are clamped, not refused: 70000 becomes 65536 and a capacity of 65540, and
  // -1 becomes 0 and a capacity of 4. MaxMessageSize therefore cannot go negative.
  if (size > kMaxMessageLimit) size = kMaxMessageLimit;
  if (size < 0) size = 0;
  bufferCapacity_ = static_cast<size_t>(size) + 4;
  return 0;
}

int IcmpPort::SetUseConnection(bool use) {
  if (Active())
    return Fail(kPortUseConnectionActive,
                "Cannot change UseConnection option while ICMPPort is Active.");
  useConnection_ = use;
  return 0;
}

// The limit applies to the caller's data without the header. Empty data is allowed and sends a
// bare 4-byte message.
int IcmpPort::Send(std::string_view data) {
  if (!Active()) return Fail(kPortMustBeActive, mustBeActiveText_);
  if (data.size() > static_cast<size_t>(MaxMessageSize()))
    return Fail(kPortMessageTooLong, "Message can't be longer than MaxMessageSize.");
  return SendDatagram(BuildIcmpMessage(messageType_, messageCode_, data));
}

// Applies the stored settings to a new socket and returns the first error code, or 0. A later
// change to a setting is not applied by this method until it runs again.
int IcmpPort::PrepareSocket(SOCKET s) {
  // The options in their order; Linux's own option numbers.
  if (int rc = SetIntOption(s, SOL_SOCKET, SO_RCVBUF, InBufferSize())) return rc;
  if (int rc = SetIntOption(s, SOL_SOCKET, SO_SNDBUF, OutBufferSize())) return rc;
  if (int rc = SetIntOption(s, SOL_SOCKET, SO_DONTROUTE, DontRoute() ? 1 : 0)) return rc;
  // Zero means not set, for the time to live as for the type of service below: the option is
  // skipped and the system default stays.
  if (const int32_t ttl = TimeToLive(); ttl != 0)
    if (int rc = SetIntOption(s, IPPROTO_IP, IP_TTL, ttl)) return rc;
  if (const int32_t tos = QOSFlags(); tos != 0)
    if (int rc = SetIntOption(s, IPPROTO_IP, IP_TOS, tos)) return rc;
  // The result is ignored on purpose of flow: a failure here does not stop the socket from being
  // prepared.
  SetIntOption(s, SOL_SOCKET, SO_BROADCAST, 1);
  // Connecting a raw socket sends nothing; it fixes the peer, so the kernel delivers only
  // datagrams from that address.
  if (useConnection_) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = remoteAddress_;
    if (Winsock().connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      const int rc = Winsock().WSAGetLastError();
      // A non-blocking connect may report that it is still in progress, which counts as success.
      if (rc != msg::WSAEWOULDBLOCK) return rc;
    }
  }
  return 0;
}

// ICMP has no ports, so the source port is left unnamed. A short datagram both raises the error
// event and returns its code. The parsed message refers to bytes, so it is valid only during this
// call.
int IcmpPort::DataReceived(std::string_view bytes, uint32_t source, uint16_t) {
  IcmpMessage message;
  if (ReadIcmpMessage(bytes, message) != 0) {
    EvError(kMessageTooShort, "Message too short.");
    return kMessageTooShort;
  }
  MessageReceived(message, source);
  return 0;
}

void IcmpPort::MessageReceived(const IcmpMessage& message, uint32_t source) {
  // A named local, so the text stays alive until the event has been handled.
  const std::string address = DottedAddress(source);
  Fire(icmpport::eDataIn,
       {CoreArg::Int(message.type), CoreArg::Int(message.code), CoreArg::Bytes(message.data),
        CoreArg::Bool(message.checksumOk), CoreArg::Text(address)});
}

void IcmpPort::EvError(int code, const char* description) {
  Fire(icmpport::eError, {CoreArg::Int(code), CoreArg::Text(description)});
}

void IcmpPort::EvReadyToSend() {
  Fire(icmpport::eReadyToSend, {});
}

CoreArg IcmpPort::GetProperty(int number, int) {
  using namespace icmpport;
  // Numbers start at 1 while the table starts at 0, hence number - 1 below. A number outside the
  // table gives an empty argument.
  if (number < 1 || number > static_cast<int>(kProperties.size())) return {};
  switch (number) {
    case pMaxMessageSize:
      return CoreArg::Int(MaxMessageSize());
    case pMessageSubType:
      return CoreArg::Int(messageCode_);
    case pMessageType:
      return CoreArg::Int(messageType_);
    case pUseConnection:
      return CoreArg::Bool(useConnection_);
    default: {
      CoreArg out;
      GetSharedProperty(kProperties[number - 1], out);
      return out;
    }
  }
}

int IcmpPort::SetProperty(int number, int, const CoreArg& v) {
  using namespace icmpport;
  if (number < 1 || number > static_cast<int>(kProperties.size())) return kUnknownProperty;
  switch (number) {
    case pDataToSend:
      // Assigning this property sends at once; nothing is stored.
      return Send(v.view());
    case pMaxMessageSize:
      return SetMaxMessageSize(v.value);
    case pMessageSubType:
      // Only the low 8 bits are kept, here and for the type: 264 becomes 8.
      messageCode_ = static_cast<uint8_t>(v.value);
      return 0;
    case pMessageType:
      messageType_ = static_cast<uint8_t>(v.value);
      return 0;
    case pUseConnection:
      return SetUseConnection(v.value != 0);
    default: {
      int rc = 0;
      // The returned flag tells whether the name was handled; only then does rc hold the outcome.
      return SetSharedProperty(kProperties[number - 1], v, rc) ? rc : kUnknownProperty;
    }
  }
}

int IcmpPort::DoMethod(int number, CoreArg* args, int argc) {
  switch (number) {
    case icmpport::mDoEvents:
      // Lets the port process pending socket work for a bounded wait.
      Wait(20);
      return 0;
    case icmpport::mSend:
      if (argc < 1) return msg::WSAEINVAL;
      return Send(args[0].view());
    default:
      return kUnknownProperty;
  }
}

// ---- The component ----

WinsockState& ICMPPortWinsock() {
  // Created on first use and shared by every TinetICMPPort in the process.
  static WinsockState state;
  return state;
}

const vcl::TClassInfo& TinetICMPPort::StaticClass() {
  using C = TinetICMPPort;
  // Built once, on the first call. MaxMessageSize needs a lambda because its getter returns
  // uint16_t while its setter takes int32_t.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetICMPPort", &TinetCore::StaticClass())
          .Property("InBufferSize", &C::InBufferSize, &C::SetInBufferSize)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("MaxMessageSize", &C::MaxMessageSize,
                    [](C& c, uint16_t v) { c.SetMaxMessageSize(v); })
          .Property("MessageSubType", &C::MessageSubType, &C::SetMessageSubType)
          .Property("MessageType", &C::MessageType, &C::SetMessageType)
          .Property("OutBufferSize", &C::OutBufferSize, &C::SetOutBufferSize)
          .Property("QOSFlags", &C::QOSFlags, &C::SetQOSFlags)
          .Property("RemoteHost", &C::RemoteHost, &C::SetRemoteHost)
          .Property("UseConnection", &C::UseConnection, &C::SetUseConnection)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetICMPPort::TinetICMPPort(vcl::TComponent* owner) : TinetCore(owner) {
  // Allocation failure yields null instead of throwing, and AttachCore gets it together with the
  // error text. The core must be attached before the defaults, since each setter works through it.
  // LocalHost is published but gets no default here.
  IcmpPort* core = new (std::nothrow) IcmpPort(ICMPPortWinsock(), &FireEvents, this);
  AttachCore(core, "InetKit ICMPPort: Error creating component");
  Default([&] { SetInBufferSize(2048); });
  Default([&] { SetMaxMessageSize(2048); });
  Default([&] { SetMessageSubType(0); });
  Default([&] { SetMessageType(0); });
  Default([&] { SetOutBufferSize(2048); });
  Default([&] { SetQOSFlags(0); });
  Default([&] { SetRemoteHost(""); });
  Default([&] { SetUseConnection(false); });
  Default([&] { SetWinsockLoaded(true); });
}

TinetICMPPort::~TinetICMPPort() {
  // Done in this body, while the event handlers still exist, in case the core fires as it closes.
  DestroyCore();
}

std::exception_ptr TinetICMPPort::OwnExcptnType(int code, const std::string& text) const {
  // Returns the exception without throwing it, so the caller decides when to raise it.
  return std::make_exception_ptr(EinetICMPPort(code, text));
}

int TinetICMPPort::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args) {
  // Valid because the constructor passed this object as the core's owner.
  auto* self = static_cast<TinetICMPPort*>(owner);
  switch (event) {
    case icmpport::eDataIn:
      // An event with no handler or too few arguments is dropped. The message data is copied into
      // a string, so a handler does not depend on the receive buffer.
      if (self->OnDataIn && argc >= 5)
        self->OnDataIn(self, static_cast<uint8_t>(args[0].value),
                       static_cast<uint8_t>(args[1].value), std::string(args[2].view()),
                       args[3].value != 0, args[4].text());
      break;
    case icmpport::eError:
      if (self->OnError && argc >= 2) self->OnError(self, args[0].value, args[1].text());
      break;
    case icmpport::eReadyToSend:
      if (self->OnReadyToSend) self->OnReadyToSend(self);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace net
