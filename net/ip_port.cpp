/*
 * Wraps a TCP connection core in a component. Setters and methods pack their values into arguments
 * and pass them to the core by number, and the core reports back through FireEvents, which picks
 * the user's handler. The constructor must attach the core before it applies defaults, and the
 * destructor takes it down first. All instances share one Winsock state.
 */
#include "net/ip_port.h"

#include <new>

#include "platform/vcl/core/class_builder.h"

namespace net {

WinsockState& IPPortWinsock() {
  // Created on first use; the ICMP port keeps its own, so the two components do not share settings
  // through it.
  static WinsockState state;
  return state;
}

const vcl::TClassInfo& TinetIPPort::StaticClass() {
  using C = TinetIPPort;
  // Built once, on the first call, after the parent class information it refers to.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetIPPort", &TinetCore::StaticClass())
          .Property("EOL", &C::EOL, &C::SetEOL)
          .Property("FirewallHost", &C::FirewallHost, &C::SetFirewallHost)
          .Property("FirewallPassword", &C::FirewallPassword, &C::SetFirewallPassword)
          .Property("FirewallPort", &C::FirewallPort, &C::SetFirewallPort)
          .Property("FirewallType", &C::FirewallType, &C::SetFirewallType)
          .Property("FirewallUser", &C::FirewallUser, &C::SetFirewallUser)
          .Property("InBufferSize", &C::InBufferSize, &C::SetInBufferSize)
          .Property("KeepAlive", &C::KeepAlive, &C::SetKeepAlive)
          .Property("Linger", &C::Linger, &C::SetLinger)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("LocalPort", &C::LocalPort, &C::SetLocalPort)
          .Property("MaxLineLength", &C::MaxLineLength, &C::SetMaxLineLength)
          .Property("OutBufferSize", &C::OutBufferSize, &C::SetOutBufferSize)
          .Property("RemoteHost", &C::RemoteHost, &C::SetRemoteHost)
          .Property("RemotePort", &C::RemotePort, &C::SetRemotePort)
          .Property("Timeout", &C::Timeout, &C::SetTimeout)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetIPPort::TinetIPPort(vcl::TComponent* owner) : TinetCore(owner) {
  // A failed allocation gives null, which AttachCore receives with the error text. Every default
  // below goes through a setter and so needs the attached core.
  TcpConnection* core = new (std::nothrow) TcpConnection(IPPortWinsock(), &FireEvents, this);
  AttachCore(core, "InetKit IPPort: Error creating component");
  Default([&] { SetEOL(""); });
  Default([&] { SetFirewallHost(""); });
  Default([&] { SetFirewallPassword(""); });
  Default([&] { SetFirewallPort(0); });
  Default([&] { SetFirewallType(TinetipportFirewallTypes::fwNone); });
  Default([&] { SetFirewallUser(""); });
  Default([&] { SetInBufferSize(2048); });
  Default([&] { SetKeepAlive(false); });
  // Linger and WinsockLoaded are the only switches that start as true. LocalHost is published but
  // not set here.
  Default([&] { SetLinger(true); });
  Default([&] { SetLocalPort(0); });
  Default([&] { SetMaxLineLength(2048); });
  Default([&] { SetOutBufferSize(2048); });
  Default([&] { SetRemoteHost(""); });
  Default([&] { SetRemotePort(0); });
  Default([&] { SetTimeout(0); });
  Default([&] { SetWinsockLoaded(true); });
}

// Takes the core down in the body, before the handler members are destroyed, so an event fired
// while closing still finds them.
TinetIPPort::~TinetIPPort() { DestroyCore(); }

std::exception_ptr TinetIPPort::OwnExcptnType(int code, const std::string& text) const {
  // Packed but not thrown; the distinct type lets callers catch errors of this component alone.
  return std::make_exception_ptr(EinetIPPort(code, text));
}

void TinetIPPort::Connect(const std::string& host, uint16_t port) {
  // Arguments are read by position: host first, then port. The array only has to live until Call
  // returns.
  CoreArg args[2] = {CoreArg::Text(host), CoreArg::Int(port)};
  Call(ipport::mConnect, args, 2);
}

void TinetIPPort::Disconnect() { Call(ipport::mDisconnect, nullptr, 0); }

void TinetIPPort::DoEvents() { Call(ipport::mDoEvents, nullptr, 0); }

void TinetIPPort::Send(std::string_view bytes) {
  // The view carries its own length, so no terminator is needed.
  CoreArg args[1] = {CoreArg::Bytes(bytes)};
  Call(ipport::mSend, args, 1);
}

int TinetIPPort::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args) {
  // The owner is the object the constructor passed as this, which makes the cast valid.
  auto* self = static_cast<TinetIPPort*>(owner);
  switch (event) {
    case ipport::eConnected:
      // Connected, Disconnected and Error share one shape, a code and a text. Missing handlers and
      // short argument lists are skipped, and the result is 0 either way.
      if (self->OnConnected && argc >= 2) self->OnConnected(self, args[0].value, args[1].text());
      break;
    case ipport::eDataIn:
      // The first argument is the received bytes, the second a flag sent as a number; any non-zero
      // value is true.
      if (self->OnDataIn && argc >= 2) self->OnDataIn(self, args[0].view(), args[1].value != 0);
      break;
    case ipport::eDisconnected:
      if (self->OnDisconnected && argc >= 2) self->OnDisconnected(self, args[0].value, args[1].text());
      break;
    case ipport::eError:
      if (self->OnError && argc >= 2) self->OnError(self, args[0].value, args[1].text());
      break;
    case ipport::eReadyToSend:
      if (self->OnReadyToSend) self->OnReadyToSend(self);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace net
