/*
 * Puts a typed component front on a mailer core that is addressed by number. Three sorted name
 * tables give each property, method and event its number, and compile-time checks hold those
 * numbers in place. An accessor of the front passes its number to an inherited helper or to
 * GetIndexed and SetIndexed, while the core answers property and method requests by number in its
 * overrides. Events carry a number too, and FireEvents receives it with the owning component.
 * Callers set the properties first and then call Send, which takes no arguments.
 */
#pragma once
// TinetHTMLMailer: sends an HTML alert with its local images embedded. The
// HTML written to MessageHTML is rewritten (html_body_rewriter.h): each local
// image becomes a "cid:" reference and an entry of the image table, and a
// plain-text version is derived. Send builds a multipart/related message
// around a multipart/alternative part (text/plain, text/html) plus one
// base64 part per image, sends it with its SMTP engine and says QUIT.
//
// The send's result is that of the mail transaction: once the server has
// taken the message, a failing QUIT only closes the connection (a caller
// that retries must not send the message twice).

#include <atomic>
#include <cstdint>
#include <string>

#include "mail/html_body_rewriter.h"
#include "mail/mime_message.h"
#include "mail/smtp_component.h"
#include "mail/smtp_engine.h"
#include "net/component_runtime.h"

namespace mail {

namespace htmlmailer {

// A name's position, counted from 1, is its number: Action is 1, BCc is 2, WinsockStatus is 35. A
// name inserted in the middle therefore moves every number behind it, and the order cannot be
// chosen freely because the checks below demand an alphabetical table.
constexpr net::NameTable<35> kProperties{
    "Action",        "BCc",           "Cc",               "Date",
    "FirewallData",  "FirewallHost",  "FirewallPassword", "FirewallPort",
    "FirewallType",  "FirewallUser",  "From",             "ImageCount",
    "ImageIds",      "Images",        "LastReply",        "LocalHost",
    "MailPort",      "MailServer",    "MaxHeaderLength",  "MessageDate",
    "MessageHTML",   "MessageText",   "OtherHeaders",     "ParseHTML",
    "ReplyTo",       "SendTo",        "SocketHandle",     "Subject",
    "Timeout",       "WinsockInfo",   "WinsockLoaded",    "WinsockMaxDatagramSize",
    "WinsockMaxSockets", "WinsockPath", "WinsockStatus"};
constexpr net::NameTable<3> kMethods{"DoEvents", "Interrupt", "Send"};
// Each name here has a handler member of the same name with "On" in front in TinetHTMLMailer. A
// new event needs an entry here, an e constant and a handler, and it renumbers the events sorted
// behind it.
constexpr net::NameTable<5> kEvents{"EndTransfer", "Error", "PITrail", "StartTransfer", "Transfer"};
// These checks run at compile time, so a name added out of order stops the build instead of giving
// a component whose table is no longer sorted.
static_assert(net::names::alphabetical(kProperties));
static_assert(net::names::alphabetical(kMethods));
static_assert(net::names::alphabetical(kEvents));

// The macro pastes the name behind "p" and also turns it into the text to look up, so constant and
// table entry cannot drift apart: MAIL_HM_P(Timeout) defines pTimeout as the number of "Timeout",
// which is 29. It is undefined again after its last use so that it does not leak into files that
// include this header.
#define MAIL_HM_P(name) constexpr int p##name = net::names::number(kProperties, #name);
// The order of these uses has no effect, since each value comes from the table.
MAIL_HM_P(Action) MAIL_HM_P(BCc) MAIL_HM_P(Cc) MAIL_HM_P(Date) MAIL_HM_P(FirewallData)
MAIL_HM_P(FirewallHost) MAIL_HM_P(FirewallPassword) MAIL_HM_P(FirewallPort) MAIL_HM_P(FirewallType)
MAIL_HM_P(FirewallUser) MAIL_HM_P(From) MAIL_HM_P(ImageCount) MAIL_HM_P(ImageIds) MAIL_HM_P(Images)
MAIL_HM_P(LastReply) MAIL_HM_P(LocalHost) MAIL_HM_P(MailPort) MAIL_HM_P(MailServer)
MAIL_HM_P(MaxHeaderLength) MAIL_HM_P(MessageDate) MAIL_HM_P(MessageHTML) MAIL_HM_P(MessageText)
MAIL_HM_P(OtherHeaders) MAIL_HM_P(ParseHTML) MAIL_HM_P(ReplyTo) MAIL_HM_P(SendTo)
MAIL_HM_P(SocketHandle) MAIL_HM_P(Subject) MAIL_HM_P(Timeout) MAIL_HM_P(WinsockInfo)
MAIL_HM_P(WinsockLoaded) MAIL_HM_P(WinsockMaxDatagramSize) MAIL_HM_P(WinsockMaxSockets)
MAIL_HM_P(WinsockPath) MAIL_HM_P(WinsockStatus)
#undef MAIL_HM_P
constexpr int mDoEvents = net::names::number(kMethods, "DoEvents");
constexpr int mInterrupt = net::names::number(kMethods, "Interrupt");
constexpr int mSend = net::names::number(kMethods, "Send");
constexpr int eEndTransfer = net::names::number(kEvents, "EndTransfer");
constexpr int eError = net::names::number(kEvents, "Error");
constexpr int ePITrail = net::names::number(kEvents, "PITrail");
constexpr int eStartTransfer = net::names::number(kEvents, "StartTransfer");
constexpr int eTransfer = net::names::number(kEvents, "Transfer");

// Sorting alone would accept a new name that shifts the others; these fixed numbers do not. A name
// added between ImageIds and Images, for example, would make pImages 15 and fail here. Change the
// expected values only together with everything that relies on the numbers.
static_assert(pAction == 1 && pFirewallData == 5 && pFirewallUser == 10 && pImageCount == 12 &&
              pImageIds == 13 && pImages == 14 && pMessageHTML == 21 && pParseHTML == 24 &&
              pTimeout == 29 && pWinsockStatus == 35);
// The same guard for the methods and, below, for the events.
static_assert(mDoEvents == 1 && mInterrupt == 2 && mSend == 3);
static_assert(eEndTransfer == 1 && eError == 2 && ePITrail == 3 && eStartTransfer == 4 && eTransfer == 5);

constexpr int kBadImageIndex = 169;

}  // namespace htmlmailer

// The HTML mailer's kind (its Winsock state).
net::WinsockState& HTMLMailerWinsock();

// The mailer's core: its SMTP engine, the body rewriter with the image
// table, and the two MIME containers of the message.
class HtmlMailerCore : public SmtpEngine {
 public:
  // The callback and the owner belong together: FireEvents, the front's static event function, has
  // no object of its own and learns from its owner argument which component an event concerns.
  HtmlMailerCore(net::EventCallback callback, vcl::TComponent* owner);

  // 0 interrupts (and closes), 1 builds and sends.
  int RunMailerAction(int action);
  // Hands out the core's own rewriter, not a copy. The reference is valid only while the core
  // lives, and a change made through it changes this mailer's body and image table.
  HtmlBodyRewriter& Body() { return body_; }

 protected:
  // The number is a position in kProperties, so 21 asks for MessageHTML. The index has a meaning
  // for the image properties, the only ones whose accessors below take one.
  net::CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const net::CoreArg& value) override;
  int DoMethod(int number, net::CoreArg* args, int argc) override;
  // Being an override, this receives the events the engine raises through its virtual hook, so the
  // mailer can handle them in its own terms.
  void RaiseEvent(int smtpEvent, std::initializer_list<net::CoreArg> args) override;

 private:
  int BuildAndSend();
  int CheckImageIndex(int index);

  // Atomic, so that single reads and writes from different threads are well defined without a
  // lock. A test followed by a change is still two steps unless it is done with one
  // compare-and-exchange.
  std::atomic<int> mailerState_{0};
  HtmlBodyRewriter body_;
  MimeMessage alternative_;
  MimeMessage related_;
  std::string errorCopy_;  // a container's failure text, kept past its reset
};

NET_EINET_CLASS(EinetHTMLMailer)

enum class TinethtmlmailerActions { htmlmailerIdle, htmlmailerSend };
// The texts stand in the order of the enumerators. htmlmailerIdle is 0 and htmlmailerSend is 1,
// the same numbers RunMailerAction takes, and the Action accessors cast between enum and integer
// without translating, so the order must stay.
VCL_ENUM(TinethtmlmailerActions, "htmlmailerIdle", "htmlmailerSend")

class TinetHTMLMailer : public net::TinetCore {
  // The front keeps no copy of a property. Its getters ask by number each time, and its own data
  // members are the event handlers.
  VCL_CLASS(TinetHTMLMailer)
 public:
  explicit TinetHTMLMailer(vcl::TComponent* owner);
  ~TinetHTMLMailer() override;

  // The exception travels as an exception_ptr, so a caller can rethrow it without knowing its
  // type.
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  TinethtmlmailerActions Action() const {
    return static_cast<TinethtmlmailerActions>(GetInt(htmlmailer::pAction));
  }
  void SetAction(TinethtmlmailerActions v) { SetInt(htmlmailer::pAction, static_cast<int32_t>(v)); }
  std::string BCc() const { return GetText(htmlmailer::pBCc); }
  void SetBCc(const std::string& v) { SetText(htmlmailer::pBCc, v); }
  std::string Cc() const { return GetText(htmlmailer::pCc); }
  void SetCc(const std::string& v) { SetText(htmlmailer::pCc, v); }
  std::string Date() const { return GetText(htmlmailer::pDate); }
  void SetDate(const std::string& v) { SetText(htmlmailer::pDate, v); }
  // The one property that goes through the byte helpers instead of the text helpers: the string is
  // a container of raw bytes here and may hold zero bytes.
  std::string FirewallData() const { return GetBytes(htmlmailer::pFirewallData); }
  void SetFirewallData(const std::string& v) { SetBytes(htmlmailer::pFirewallData, v); }
  std::string FirewallHost() const { return GetText(htmlmailer::pFirewallHost); }
  void SetFirewallHost(const std::string& v) { SetText(htmlmailer::pFirewallHost, v); }
  std::string FirewallPassword() const { return GetText(htmlmailer::pFirewallPassword); }
  void SetFirewallPassword(const std::string& v) { SetText(htmlmailer::pFirewallPassword, v); }
  // The value travels as a 32-bit integer and is narrowed here, which keeps the low 16 bits: 65561
  // would read as 25. The setter takes a uint16_t, so what it passes on lies between 0 and 65535.
  // MailPort below is not narrowed.
  uint16_t FirewallPort() const { return static_cast<uint16_t>(GetInt(htmlmailer::pFirewallPort)); }
  void SetFirewallPort(uint16_t v) { SetInt(htmlmailer::pFirewallPort, v); }
  // Uses the enum of the SMTP component, cast to and from its integer value, so that enum's
  // numbering matters here too.
  TinetsmtpFirewallTypes FirewallType() const {
    return static_cast<TinetsmtpFirewallTypes>(GetInt(htmlmailer::pFirewallType));
  }
  void SetFirewallType(TinetsmtpFirewallTypes v) { SetInt(htmlmailer::pFirewallType, static_cast<int32_t>(v)); }
  std::string FirewallUser() const { return GetText(htmlmailer::pFirewallUser); }
  void SetFirewallUser(const std::string& v) { SetText(htmlmailer::pFirewallUser, v); }
  std::string From() const { return GetText(htmlmailer::pFrom); }
  void SetFrom(const std::string& v) { SetText(htmlmailer::pFrom, v); }
  // Image indexes start at 1, so with a count of 3 they are 1, 2 and 3.
  int32_t ImageCount() const { return GetInt(htmlmailer::pImageCount); }
  void SetImageCount(int32_t v) { SetInt(htmlmailer::pImageCount, v); }
  // 1-based.
  std::string ImageIds(int index) const { return GetIndexed(htmlmailer::pImageIds, index); }
  void SetImageIds(int index, const std::string& v) { SetIndexed(htmlmailer::pImageIds, index, v); }
  std::string Images(int index) const { return GetIndexed(htmlmailer::pImages, index); }
  void SetImages(int index, const std::string& v) { SetIndexed(htmlmailer::pImages, index, v); }
  std::string LastReply() const { return GetText(htmlmailer::pLastReply); }
  std::string LocalHost() const { return GetText(htmlmailer::pLocalHost); }
  void SetLocalHost(const std::string& v) { SetText(htmlmailer::pLocalHost, v); }
  int32_t MailPort() const { return GetInt(htmlmailer::pMailPort); }
  void SetMailPort(int32_t v) { SetInt(htmlmailer::pMailPort, v); }
  std::string MailServer() const { return GetText(htmlmailer::pMailServer); }
  void SetMailServer(const std::string& v) { SetText(htmlmailer::pMailServer, v); }
  int32_t MaxHeaderLength() const { return GetInt(htmlmailer::pMaxHeaderLength); }
  void SetMaxHeaderLength(int32_t v) { SetInt(htmlmailer::pMaxHeaderLength, v); }
  std::string MessageDate() const { return GetText(htmlmailer::pMessageDate); }
  void SetMessageDate(const std::string& v) { SetText(htmlmailer::pMessageDate, v); }
  // The Message-ID of the messages sent (SmtpEngine::SetMessageId); not a
  // property: the sender sets a new one for each message.
  std::string MessageId() const;
  void SetMessageId(const std::string& v);
  // Because the body is rewritten, a caller should not count on reading back exactly the text it
  // wrote.
  std::string MessageHTML() const { return GetText(htmlmailer::pMessageHTML); }
  void SetMessageHTML(const std::string& v) { SetText(htmlmailer::pMessageHTML, v); }
  std::string MessageText() const { return GetText(htmlmailer::pMessageText); }
  void SetMessageText(const std::string& v) { SetText(htmlmailer::pMessageText, v); }
  std::string OtherHeaders() const { return GetText(htmlmailer::pOtherHeaders); }
  void SetOtherHeaders(const std::string& v) { SetText(htmlmailer::pOtherHeaders, v); }
  bool ParseHTML() const { return GetBool(htmlmailer::pParseHTML); }
  void SetParseHTML(bool v) { SetBool(htmlmailer::pParseHTML, v); }
  std::string ReplyTo() const { return GetText(htmlmailer::pReplyTo); }
  void SetReplyTo(const std::string& v) { SetText(htmlmailer::pReplyTo, v); }
  std::string SendTo() const { return GetText(htmlmailer::pSendTo); }
  void SetSendTo(const std::string& v) { SetText(htmlmailer::pSendTo, v); }
  int32_t SocketHandle() const { return GetInt(htmlmailer::pSocketHandle); }
  std::string Subject() const { return GetText(htmlmailer::pSubject); }
  void SetSubject(const std::string& v) { SetText(htmlmailer::pSubject, v); }
  int32_t Timeout() const { return GetInt(htmlmailer::pTimeout); }
  void SetTimeout(int32_t v) { SetInt(htmlmailer::pTimeout, v); }
  // Of the Winsock properties only WinsockLoaded and WinsockPath have setters; the others can only
  // be read.
  std::string WinsockInfo() const { return GetText(htmlmailer::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(htmlmailer::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(htmlmailer::pWinsockLoaded, v); }
  // Narrowed to 16 bits like FirewallPort, as is WinsockMaxSockets.
  uint16_t WinsockMaxDatagramSize() const {
    return static_cast<uint16_t>(GetInt(htmlmailer::pWinsockMaxDatagramSize));
  }
  uint16_t WinsockMaxSockets() const { return static_cast<uint16_t>(GetInt(htmlmailer::pWinsockMaxSockets)); }
  std::string WinsockPath() const { return GetText(htmlmailer::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(htmlmailer::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(htmlmailer::pWinsockStatus); }

  // None of the three methods takes arguments, hence the null array with a count of 0.
  void DoEvents() { Call(htmlmailer::mDoEvents, nullptr, 0); }
  void Interrupt() { Call(htmlmailer::mInterrupt, nullptr, 0); }
  // Everything the message needs, such as MailServer, From, SendTo and the body, has to be set as
  // a property before this call.
  void Send() { Call(htmlmailer::mSend, nullptr, 0); }

  // Handlers run on the thread that owns the component.
  TEndTransferEvent OnEndTransfer;
  net::TErrorEvent OnError;
  TPITrailEvent OnPITrail;
  TStartTransferEvent OnStartTransfer;
  TTransferEvent OnTransfer;

 private:
  // The number passed in is pImageIds or pImages, and the index is the 1-based one of the caller,
  // handed on unchanged by the accessors.
  std::string GetIndexed(int number, int index) const;
  void SetIndexed(int number, int index, const std::string& value);
  // Static, so it can be used where a plain function is expected; argc gives the length of the
  // array args.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const net::CoreArg* args);
};

}  // namespace mail
