/*
 * Builds the component's property table, creates and destroys its SmtpEngine, and turns the
 * engine's numbered events into calls of the C++ handlers. The constructor makes the engine, gives
 * it to the base through AttachCore and then writes the starting values through the ordinary
 * setters, so the engine has to be attached first. From then on the engine reports back through
 * FireEvents, which receives the component as its owner pointer. The Message-ID has no property
 * number and is read and written on the engine directly, on the owner thread.
 */
#include "mail/smtp_component.h"

#include <new>

#include "platform/vcl/core/class_builder.h"

namespace mail {

using net::CoreArg;

const vcl::TClassInfo& TinetSMTP::StaticClass() {
  using C = TinetSMTP;
  // LastReply has no setter, since its text comes from the server; a value met while streaming
  // goes to SetDummyAnsiString and leaves the engine untouched.
  auto ignoreText = [](C&, const std::string& v) { SetDummyAnsiString(v); };
  // Stream order; Action is never stored.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetSMTP", &TinetCore::StaticClass())
          .Property("BCc", &C::BCc, &C::SetBCc)
          .Property("Cc", &C::Cc, &C::SetCc)
          .Property("Date", &C::Date, &C::SetDate)
          .Property("FirewallHost", &C::FirewallHost, &C::SetFirewallHost)
          .Property("FirewallPassword", &C::FirewallPassword, &C::SetFirewallPassword)
          .Property("FirewallPort", &C::FirewallPort, &C::SetFirewallPort)
          .Property("FirewallType", &C::FirewallType, &C::SetFirewallType)
          .Property("FirewallUser", &C::FirewallUser, &C::SetFirewallUser)
          .Property("From", &C::From, &C::SetFrom)
          .Property("LastReply", &C::LastReply, ignoreText)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("MailServer", &C::MailServer, &C::SetMailServer)
          .Property("MessageDate", &C::MessageDate, &C::SetMessageDate)
          .Property("MessageText", &C::MessageText, &C::SetMessageText)
          .Property("ReplyTo", &C::ReplyTo, &C::SetReplyTo)
          .Property("SendTo", &C::SendTo, &C::SetSendTo)
          .Property("Subject", &C::Subject, &C::SetSubject)
          .Property("Timeout", &C::Timeout, &C::SetTimeout)
          .With(net::WinsockProperties<C>)
          .Build();
  return info;
}

TinetSMTP::TinetSMTP(vcl::TComponent* owner) : TinetCore(owner) {
  // With nothrow, running out of memory yields null here instead of an exception, and AttachCore
  // receives the pointer together with the text for that failure.
  SmtpEngine* core = new (std::nothrow) SmtpEngine(SMTPWinsock(), &FireEvents, this);
  AttachCore(core, "InetKit SMTP: Error creating component");
  Default([&] { SetBCc(""); });
  Default([&] { SetCc(""); });
  Default([&] { SetDate(""); });
  Default([&] { SetFirewallHost(""); });
  Default([&] { SetFirewallPassword(""); });
  Default([&] { SetFirewallPort(0); });
  Default([&] { SetFirewallType(TinetsmtpFirewallTypes::fwNone); });
  Default([&] { SetFirewallUser(""); });
  Default([&] { SetFrom(""); });
  Default([&] { SetMailServer(""); });
  Default([&] { SetMessageDate(""); });
  Default([&] { SetMessageText(""); });
  Default([&] { SetReplyTo(""); });
  Default([&] { SetSendTo(""); });
  Default([&] { SetSubject(""); });
  Default([&] { SetTimeout(0); });
  Default([&] { SetWinsockLoaded(true); });
}

// The core goes first, while the handler members that FireEvents reads still exist; they are
// destroyed only after this body.
TinetSMTP::~TinetSMTP() { DestroyCore(); }

std::exception_ptr TinetSMTP::OwnExcptnType(int code, const std::string& text) const {
  return std::make_exception_ptr(EinetSMTP(code, text));
}

std::string TinetSMTP::MessageId() const {
  // The cast holds because the constructor attaches an SmtpEngine and nothing else as the core.
  return OnOwnerThread([&] { return static_cast<SmtpEngine*>(Core())->MessageId(); });
}

void TinetSMTP::SetMessageId(const std::string& v) {
  OnOwnerThread([&] { static_cast<SmtpEngine*>(Core())->SetMessageId(v); });
}

void TinetSMTP::Verify(const std::string& address) {
  // The engine stores this address in SendTo, and a positive reply then replaces it with the
  // reply's text.
  CoreArg args[1] = {CoreArg::Text(address)};
  Call(smtp::mVerify, args, 1);
}

// Each case checks that a handler is set and that enough arguments came before it reads them; an
// unknown event number is ignored.
int TinetSMTP::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args) {
  auto* self = static_cast<TinetSMTP*>(owner);
  switch (event) {
    case smtp::eEndTransfer:
      if (self->OnEndTransfer) self->OnEndTransfer(self);
      break;
    case smtp::eError:
      if (self->OnError && argc >= 2) self->OnError(self, args[0].value, args[1].text());
      break;
    case smtp::eExpand:
      if (self->OnExpand && argc >= 1) self->OnExpand(self, args[0].text());
      break;
    case smtp::ePITrail:
      if (self->OnPITrail && argc >= 2) self->OnPITrail(self, args[0].value, args[1].text());
      break;
    case smtp::eStartTransfer:
      if (self->OnStartTransfer) self->OnStartTransfer(self);
      break;
    case smtp::eTransfer:
      if (self->OnTransfer && argc >= 1) self->OnTransfer(self, args[0].value);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace mail
