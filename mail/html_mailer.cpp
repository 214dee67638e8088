/*
 * Sends an HTML mail with its images embedded, on top of an SMTP engine, and wraps that engine in
 * a component. Properties reach the core by number: those of the body are kept by the HTML
 * rewriter, the others are translated to the engine's own numbers by name. A send packs plain text
 * and HTML into one MIME message, nests that with the images in a second one, and gives the result
 * to the engine as its message text. One atomic state admits a single send at a time, while an
 * interrupt passes it by. Engine events are renumbered on their way out and end in the component's
 * handlers.
 */
#include "mail/html_mailer.h"

#include <new>

#include "platform/vcl/core/class_builder.h"

namespace mail {

using net::CoreArg;

namespace {

// Stands ahead of the first MIME part, where a mail reader that knows MIME does not display it.
constexpr const char* kPreamble = "\r\nThis is a message encoded in MIME format.\r\n\r\n";

// The SMTP number of a mailer property that the engine keeps (0 for the
// mailer's own).
int EngineNumber(int number) {
  using namespace htmlmailer;
  // GetProperty and SetProperty have dealt with these numbers before they ask, so for them this is
  // only a second barrier against a name that both tables hold.
  switch (number) {
    case pAction:
    case pImageCount:
    case pImageIds:
    case pImages:
    case pMessageHTML:
    case pMessageText:
    case pParseHTML:
      return 0;
    default:
      break;
  }
  // Property numbers count from 1 and table entries from 0: number 1 is entry 0, and the engine's
  // entry 4 is returned as 5. That leaves 0 free to mean "no such property".
  if (number < 1 || number > static_cast<int>(kProperties.size())) return 0;
  const std::string_view name = kProperties[static_cast<size_t>(number - 1)];
  for (size_t i = 0; i < smtp::kProperties.size(); ++i)
    if (smtp::kProperties[i] == name) return static_cast<int>(i + 1);
  return 0;
}

// Puts the state back to 0 on every way out of the scope, exceptions included. Create it only
// after the state has been won; otherwise a refused second send would release the first one's
// hold.
class StateGuard {
 public:
  explicit StateGuard(std::atomic<int>& state) : state_(state) {}
  ~StateGuard() { state_.store(0); }

 private:
  std::atomic<int>& state_;
};

// A length of 0 means "read up to the NUL", so an empty text must still end in one. With a length
// given, NUL bytes inside the text are kept.
std::string TextOf(const CoreArg& value) {
  if (!value.data) return {};
  return value.length ? std::string(value.data, value.length) : std::string(value.data);
}

}  // namespace

// Created at the first call and then shared by every mailer core of the process.
net::WinsockState& HTMLMailerWinsock() {
  static net::WinsockState state;
  return state;
}

HtmlMailerCore::HtmlMailerCore(net::EventCallback callback, vcl::TComponent* owner)
    : SmtpEngine(HTMLMailerWinsock(), callback, owner) {}

// The arguments pass through unchanged; only the event number differs between engine and mailer.
void HtmlMailerCore::RaiseEvent(int smtpEvent, std::initializer_list<CoreArg> args) {
  switch (smtpEvent) {
    case smtp::eEndTransfer:
      Fire(htmlmailer::eEndTransfer, args);
      break;
    case smtp::eError:
      Fire(htmlmailer::eError, args);
      break;
    case smtp::ePITrail:
      Fire(htmlmailer::ePITrail, args);
      break;
    case smtp::eStartTransfer:
      Fire(htmlmailer::eStartTransfer, args);
      break;
    case smtp::eTransfer:
      Fire(htmlmailer::eTransfer, args);
      break;
    default:
      break;  // the mailer has no OnExpand
  }
}

// Takes 0 to interrupt and 1 to send; other values just clear the error text and return 0.
int HtmlMailerCore::RunMailerAction(int action) {
  ClearErrorText();
  if (action == 0) {
    // This branch comes before the busy check, because it has to work while a send holds the
    // state. It leaves the state alone: the interrupted send clears it when it returns.
    if (SocketHandle() != msg::INVALID_SOCKET) Close(0);
    return RunAction(smtp::kInterrupt);
  }
  if (action != 1) return 0;
  int expected = 0;
  // Test and set are one atomic step, so of two sends started together one gets kBusy, as does a
  // send started from an event handler of the running one.
  if (!mailerState_.compare_exchange_strong(expected, 1)) {
    SetErrorText("Busy performing current action.");
    return smtp::kBusy;
  }
  StateGuard idle(mailerState_);
  errorCopy_.clear();
  int rc;
  try {
    rc = BuildAndSend();
  } catch (...) {
    // The messages must not keep a half-built mail after an exception either. SetProperty turns a
    // bad_alloc that passes here into a return code.
    alternative_.RunAction(kReset);
    related_.RunAction(kReset);
    throw;
  }
  // The engine's own text wins. Only when it has none is the reason looked for in the two MIME
  // messages, in the order they are built. It is copied to a member before the resets below, so it
  // does not depend on what they do to the original.
  if (rc && !*GetLastError()) {
    const char* text = alternative_.ErrorText() ? alternative_.ErrorText() : related_.ErrorText();
    if (text) {
      errorCopy_ = text;
      SetErrorText(errorCopy_.c_str());
    }
  }
  alternative_.RunAction(kReset);
  related_.RunAction(kReset);
  return rc;
}

// Works from the inside out, since each layer needs the finished text of the one before: encode
// text and HTML, put the result and the images into the outer message, encode that, then send. The
// first non-zero code ends the run and is returned.
int HtmlMailerCore::BuildAndSend() {
  int rc;
  MimeMessage& alt = alternative_;
  if ((rc = alt.RunAction(kReset))) return rc;
  if ((rc = alt.SetPartCount(2))) return rc;
  alt.ContentType = "multipart/alternative";
  // The plain text goes first: in multipart/alternative the later part is the preferred one, so
  // readers that can show HTML pick the second.
  const std::string* texts[2] = {&body_.MessageText(), &body_.MessageHTML()};
  const char* types[2] = {"text/plain", "text/html"};
  for (uint16_t i = 0; i < 2; ++i) {
    if ((rc = alt.SetPartData(i, *texts[i]))) return rc;
    MimePart& part = alt.Part(i);
    part.Encoding = kEncodingQuotedPrintable;
    if ((rc = alt.BuildPartHeaders(part))) return rc;
    part.ContentType = types[i];
    // The texts are UTF-8, as everything the engine stores.
    part.ContentAttributes = "charset=utf-8";
    if ((rc = alt.BuildPartHeaders(part))) return rc;
  }
  if ((rc = alt.RunAction(kEncodeText))) return rc;

  MimeMessage& rel = related_;
  if ((rc = rel.RunAction(kReset))) return rc;
  rel.ContentType = "multipart/related";
  const int images = body_.ImageCount();
  // Part 0 is the text and each image adds one, with a minimum of two parts: 3 images make 4
  // parts, 1 image makes 2, and no image also makes 2.
  if ((rc = rel.SetPartCount(static_cast<size_t>(images < 1 ? 2 : images + 1)))) return rc;
  if ((rc = rel.SetPartData(0, alt.MessageData))) return rc;
  // The attributes can be read only after the inner message has been encoded. A multipart type
  // needs its boundary parameter in this header, or a reader could not split the nested parts.
  rel.Part(0).Headers = "Content-Type: multipart/alternative; " + alt.ContentAttributes + "\r\n\r\n";
  for (int i = 1; i <= images; ++i) {
    // Part i holds image i - 1, because part 0 is taken by the text.
    const HtmlBodyRewriter::Image& image = body_.ImageAt(i - 1);
    MimePart& part = rel.Part(static_cast<size_t>(i));
    // The header says base64 whatever the file's name suggests.
    part.Encoding = kEncodingBase64;
    if ((rc = rel.SetPartFile(static_cast<uint16_t>(i), image.path))) return rc;
    // The id must equal the one the rewriter put into the HTML: a source of "a.gif" became
    // "cid:a46gif" there, and this part answers to it with "Content-ID: <a46gif>".
    part.Headers = "Content-Type: image/gif; name=\"" + image.path + "\"\r\n" +
                   "Content-Transfer-Encoding: base64\r\n" + "Content-ID: <" + image.id + ">\r\n";
  }
  if ((rc = rel.RunAction(kEncodeText))) return rc;

  // Preamble, text and headers must all be set before kSendMail runs. The headers come from the
  // outer message, as they describe the text it has just encoded.
  SetBodyPreamble(kPreamble);
  if ((rc = SetMessageText(rel.MessageData))) return rc;
  SetOtherHeaders(rel.HeaderText);
  if ((rc = RunAction(smtp::kSendMail))) return rc;
  // The server has the message: a failing QUIT only ends the connection.
  if (RunAction(smtp::kDisconnect) != 0 && SocketHandle() != msg::INVALID_SOCKET) Close(0);
  // A failed disconnect may have left a text behind, which must not accompany the 0 returned for a
  // delivered mail.
  ClearErrorText();
  return 0;
}

// Callers count images from 1: with 3 images, 1 to 3 pass while 0 and 4 are refused. The check
// keeps index - 1 inside the used part of the table.
int HtmlMailerCore::CheckImageIndex(int index) {
  if (body_.ImageCount() == 0) {
    SetErrorText("No images available.");
    return htmlmailer::kBadImageIndex;
  }
  if (index < 1 || index > body_.ImageCount()) {
    SetErrorText("Invalid image index.");
    return htmlmailer::kBadImageIndex;
  }
  return 0;
}

CoreArg HtmlMailerCore::GetProperty(int number, int index) {
  using namespace htmlmailer;
  switch (number) {
    case pAction:
      // Reads 1 while a send is running and 0 otherwise.
      return CoreArg::Int(mailerState_.load());
    case pImageCount:
      return CoreArg::Int(body_.ImageCount());
    case pImageIds:
    case pImages: {
      // A read has no return code, so a refused index yields an empty value and shows only in the
      // error text.
      if (CheckImageIndex(index)) return {};
      const HtmlBodyRewriter::Image& image = body_.ImageAt(index - 1);
      return CoreArg::Text((number == pImages ? image.path : image.id).c_str());
    }
    case pMessageHTML:
      return CoreArg::Text(body_.MessageHTML().c_str());
    case pMessageText:
      return CoreArg::Text(body_.MessageText().c_str());
    case pParseHTML:
      return CoreArg::Bool(body_.ParseHTML());
    default:
      break;
  }
  const int engine = EngineNumber(number);
  return engine ? SmtpEngine::GetProperty(engine, index) : CoreArg{};
}

int HtmlMailerCore::SetProperty(int number, int index, const CoreArg& value) {
  using namespace htmlmailer;
  try {
    switch (number) {
      case pAction:
        return RunMailerAction(value.value);
      case pImageCount: {
        // A count outside 0 to 128 is refused, not clipped, and the table stays as it was.
        if (value.value < 0 || value.value > HtmlBodyRewriter::kMaxImages) return kOutOfMemory;
        // Shrinking leaves the dropped entries in the array, so growing has to empty them. Going
        // from 3 to 1 and back to 3 clears entries 1 and 2; otherwise their old paths and ids
        // would return.
        for (int i = body_.ImageCount(); i < value.value; ++i) body_.ImageAt(i) = {};
        body_.SetImageCount(value.value);
        return 0;
      }
      case pImageIds:
      case pImages: {
        if (int rc = CheckImageIndex(index)) return rc;
        HtmlBodyRewriter::Image& image = body_.ImageAt(index - 1);
        (number == pImages ? image.path : image.id) = TextOf(value);
        return 0;
      }
      case pMessageHTML:
        // Also replaces the plain text and the image table, so a caller's own MessageText or
        // images must be set after it. ParseHTML is consulted at this moment; changing it later
        // does not touch a body already stored.
        return body_.SetMessageHTML(TextOf(value));
      case pMessageText:
        body_.SetMessageText(TextOf(value));
        return 0;
      case pParseHTML:
        body_.SetParseHTML(value.value != 0);
        return 0;
      default:
        break;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const int engine = EngineNumber(number);
  return engine ? SmtpEngine::SetProperty(engine, index, value) : kUnknownProperty;
}

// Interrupt and Send take the same path as writing 0 or 1 to Action, busy check included.
int HtmlMailerCore::DoMethod(int number, CoreArg*, int) {
  switch (number) {
    case htmlmailer::mDoEvents:
      Wait(20);
      return 0;
    case htmlmailer::mInterrupt:
      return RunMailerAction(0);
    case htmlmailer::mSend:
      return RunMailerAction(1);
    default:
      return kUnknownProperty;
  }
}

// ---- The component ------------------------------------------------------------------------

const vcl::TClassInfo& TinetHTMLMailer::StaticClass() {
  using C = TinetHTMLMailer;
  // LastReply can appear in a stored form but cannot be set, so the value read back is taken and
  // not passed to the core.
  auto ignoreText = [](C&, const std::string& v) { SetDummyAnsiString(v); };
  // Stream order; Action is never stored.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetHTMLMailer", &TinetCore::StaticClass())
          .Property("BCc", &C::BCc, &C::SetBCc)
          .Property("Cc", &C::Cc, &C::SetCc)
          .Property("Date", &C::Date, &C::SetDate)
          .Property("FirewallHost", &C::FirewallHost, &C::SetFirewallHost)
          .Property("FirewallPassword", &C::FirewallPassword, &C::SetFirewallPassword)
          .Property("FirewallPort", &C::FirewallPort, &C::SetFirewallPort)
          .Property("FirewallType", &C::FirewallType, &C::SetFirewallType)
          .Property("FirewallUser", &C::FirewallUser, &C::SetFirewallUser)
          .Property("From", &C::From, &C::SetFrom)
          .Property("ImageCount", &C::ImageCount, &C::SetImageCount)
          .Property("LastReply", &C::LastReply, ignoreText)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("MailServer", &C::MailServer, &C::SetMailServer)
          .Property("MessageDate", &C::MessageDate, &C::SetMessageDate)
          .Property("MessageHTML", &C::MessageHTML, &C::SetMessageHTML)
          .Property("MessageText", &C::MessageText, &C::SetMessageText)
          .Property("ParseHTML", &C::ParseHTML, &C::SetParseHTML)
          .Property("ReplyTo", &C::ReplyTo, &C::SetReplyTo)
          .Property("SendTo", &C::SendTo, &C::SetSendTo)
          .Property("Subject", &C::Subject, &C::SetSubject)
          .Property("Timeout", &C::Timeout, &C::SetTimeout)
          .With(net::WinsockProperties<C>)
          .Build();
  return info;
}

TinetHTMLMailer::TinetHTMLMailer(vcl::TComponent* owner) : TinetCore(owner) {
  // A failed allocation gives a null pointer here instead of an exception, and AttachCore receives
  // it together with the text to report.
  HtmlMailerCore* core = new (std::nothrow) HtmlMailerCore(&FireEvents, this);
  AttachCore(core, "InetKit HTMLMailer: Error creating component");
  Default([&] { SetBCc(""); });
  Default([&] { SetCc(""); });
  Default([&] { SetDate(""); });
  Default([&] { SetFirewallHost(""); });
  Default([&] { SetFirewallPassword(""); });
  Default([&] { SetFirewallPort(0); });
  Default([&] { SetFirewallType(TinetsmtpFirewallTypes::fwNone); });
  Default([&] { SetFirewallUser(""); });
  Default([&] { SetFrom(""); });
  Default([&] { SetImageCount(0); });
  Default([&] { SetMailServer(""); });
  Default([&] { SetMessageDate(""); });
  Default([&] { SetMessageHTML(""); });
  Default([&] { SetMessageText(""); });
  Default([&] { SetParseHTML(true); });
  Default([&] { SetReplyTo(""); });
  Default([&] { SetSendTo(""); });
  Default([&] { SetSubject(""); });
  Default([&] { SetTimeout(0); });
  Default([&] { SetWinsockLoaded(true); });
}

// The core goes while this object is still whole, because FireEvents casts the owner to this class
// and reads its handlers.
TinetHTMLMailer::~TinetHTMLMailer() { DestroyCore(); }

std::exception_ptr TinetHTMLMailer::OwnExcptnType(int code, const std::string& text) const {
  return std::make_exception_ptr(EinetHTMLMailer(code, text));
}

std::string TinetHTMLMailer::MessageId() const {
  // The cast holds because the constructor attaches no other kind of core.
  return OnOwnerThread([&] { return static_cast<HtmlMailerCore*>(Core())->MessageId(); });
}

void TinetHTMLMailer::SetMessageId(const std::string& v) {
  OnOwnerThread([&] { static_cast<HtmlMailerCore*>(Core())->SetMessageId(v); });
}

std::string TinetHTMLMailer::GetIndexed(int number, int index) const {
  return OnOwnerThread([&] { return Core()->Get(number, index).text(); });
}

// A non-zero code from the core goes to TreatErr, whereas GetIndexed has no code to check.
void TinetHTMLMailer::SetIndexed(int number, int index, const std::string& value) {
  OnOwnerThread([&] {
    if (int rc = Core()->Set(number, index, CoreArg::Text(value))) TreatErr(rc, "");
  });
}

// Static, so that it fits the core's plain callback pointer; the owner is the component given to
// the core at construction. Handlers that are not assigned are skipped, and argc is checked before
// args is indexed.
int TinetHTMLMailer::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args) {
  auto* self = static_cast<TinetHTMLMailer*>(owner);
  switch (event) {
    case htmlmailer::eEndTransfer:
      if (self->OnEndTransfer) self->OnEndTransfer(self);
      break;
    case htmlmailer::eError:
      if (self->OnError && argc >= 2) self->OnError(self, args[0].value, args[1].text());
      break;
    case htmlmailer::ePITrail:
      if (self->OnPITrail && argc >= 2) self->OnPITrail(self, args[0].value, args[1].text());
      break;
    case htmlmailer::eStartTransfer:
      if (self->OnStartTransfer) self->OnStartTransfer(self);
      break;
    case htmlmailer::eTransfer:
      if (self->OnTransfer && argc >= 1) self->OnTransfer(self, args[0].value);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace mail
