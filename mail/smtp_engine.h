#pragma once
// The SMTP engine: the core behind TinetSMTP and the sending half of the
// HTML mailer. It keeps the message fields, runs the dialogue with the mail
// server (greeting, EHLO or HELO, AUTH LOGIN, the envelope, DATA, QUIT),
// builds the header block, streams the body and reports progress and every
// refusal through six events.
//
// An action runs to its end inside the call that started it, pumping the
// owner thread's messages while it waits for the server. The action state
// is the only guard: while one action runs, every other action but the
// interrupt is refused with 166, whether it comes from an event handler or
// from another thread; the state returns to idle however the action ends
// (an exception thrown by a handler included).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "net/component_runtime.h"
#include "net/reply_lines.h"
#include "net/tcp_connection.h"

namespace mail {

// The SMTP client's numbers.
namespace smtp {

constexpr net::NameTable<37> kProperties{
    "Action",        "AllowExtensions", "AttachedFile",  "BCc",
    "Cc",            "Command",         "Connected",     "Date",
    "FirewallData",  "FirewallHost",    "FirewallPassword", "FirewallPort",
    "FirewallType",  "FirewallUser",    "From",          "Hello",
    "LastReply",     "LocalHost",       "MailPort",      "MailServer",
    "MaxHeaderLength", "MessageDate",   "MessageText",   "OtherHeaders",
    "Password",      "ReplyTo",         "SendTo",        "SocketHandle",
    "Subject",       "Timeout",         "User",          "WinsockInfo",
    "WinsockLoaded", "WinsockMaxDatagramSize", "WinsockMaxSockets", "WinsockPath",
    "WinsockStatus"};
constexpr net::NameTable<11> kMethods{"Connect",          "Disconnect",
                                      "DoEvents",         "Expand",
                                      "Interrupt",        "ResetHeaders",
                                      "Send",             "SendToTerminalAndEmail",
                                      "SendToTerminalOnly", "SendToTerminalOrEmail",
                                      "Verify"};
constexpr net::NameTable<6> kEvents{"EndTransfer", "Error",         "Expand",
                                    "PITrail",     "StartTransfer", "Transfer"};
static_assert(net::names::alphabetical(kProperties));
static_assert(net::names::alphabetical(kMethods));
static_assert(net::names::alphabetical(kEvents));

#define MAIL_SMTP_P(name) constexpr int p##name = net::names::number(kProperties, #name);
MAIL_SMTP_P(Action) MAIL_SMTP_P(AllowExtensions) MAIL_SMTP_P(AttachedFile) MAIL_SMTP_P(BCc)
MAIL_SMTP_P(Cc) MAIL_SMTP_P(Command) MAIL_SMTP_P(Connected) MAIL_SMTP_P(Date)
MAIL_SMTP_P(FirewallData) MAIL_SMTP_P(FirewallHost) MAIL_SMTP_P(FirewallPassword)
MAIL_SMTP_P(FirewallPort) MAIL_SMTP_P(FirewallType) MAIL_SMTP_P(FirewallUser) MAIL_SMTP_P(From)
MAIL_SMTP_P(Hello) MAIL_SMTP_P(LastReply) MAIL_SMTP_P(LocalHost) MAIL_SMTP_P(MailPort)
MAIL_SMTP_P(MailServer) MAIL_SMTP_P(MaxHeaderLength) MAIL_SMTP_P(MessageDate)
MAIL_SMTP_P(MessageText) MAIL_SMTP_P(OtherHeaders) MAIL_SMTP_P(Password) MAIL_SMTP_P(ReplyTo)
MAIL_SMTP_P(SendTo) MAIL_SMTP_P(SocketHandle) MAIL_SMTP_P(Subject) MAIL_SMTP_P(Timeout)
MAIL_SMTP_P(User) MAIL_SMTP_P(WinsockInfo) MAIL_SMTP_P(WinsockLoaded)
MAIL_SMTP_P(WinsockMaxDatagramSize) MAIL_SMTP_P(WinsockMaxSockets) MAIL_SMTP_P(WinsockPath)
MAIL_SMTP_P(WinsockStatus)
#undef MAIL_SMTP_P

#define MAIL_SMTP_M(name) constexpr int m##name = net::names::number(kMethods, #name);
MAIL_SMTP_M(Connect) MAIL_SMTP_M(Disconnect) MAIL_SMTP_M(DoEvents) MAIL_SMTP_M(Expand)
MAIL_SMTP_M(Interrupt) MAIL_SMTP_M(ResetHeaders) MAIL_SMTP_M(Send)
MAIL_SMTP_M(SendToTerminalAndEmail) MAIL_SMTP_M(SendToTerminalOnly)
MAIL_SMTP_M(SendToTerminalOrEmail) MAIL_SMTP_M(Verify)
#undef MAIL_SMTP_M

constexpr int eEndTransfer = net::names::number(kEvents, "EndTransfer");
constexpr int eError = net::names::number(kEvents, "Error");
constexpr int eExpand = net::names::number(kEvents, "Expand");
constexpr int ePITrail = net::names::number(kEvents, "PITrail");
constexpr int eStartTransfer = net::names::number(kEvents, "StartTransfer");
constexpr int eTransfer = net::names::number(kEvents, "Transfer");

// The numbers stored forms and other programs rely on.
static_assert(pAction == 1 && pBCc == 4 && pCommand == 6 && pDate == 8 && pFirewallType == 13 &&
              pFrom == 15 && pLastReply == 17 && pMailPort == 19 && pMailServer == 20 &&
              pMessageDate == 22 && pMessageText == 23 && pSendTo == 27 && pSubject == 29 &&
              pTimeout == 30 && pWinsockStatus == 37);
static_assert(mConnect == 1 && mDisconnect == 2 && mDoEvents == 3 && mExpand == 4 &&
              mInterrupt == 5 && mResetHeaders == 6 && mSend == 7 && mSendToTerminalAndEmail == 8 &&
              mSendToTerminalOnly == 9 && mSendToTerminalOrEmail == 10 && mVerify == 11);
static_assert(eEndTransfer == 1 && eError == 2 && eExpand == 3 && ePITrail == 4 &&
              eStartTransfer == 5 && eTransfer == 6);

// Action codes (the values of TinetsmtpActions, and two more).
enum Action : int {
  kInterrupt = 0,
  kConnect = 1,
  kDisconnect = 2,
  kSendMail = 3,
  kResetHeaders = 4,
  kExpand = 5,
  kVerify = 6,
  kSendSaml = 7,
  kSendSoml = 8,
  kSendOnly = 9,
  kRawCommand = 10,
};

// Result codes.
constexpr int kNegativeReply = 161;
constexpr int kConnectionFailure = 162;
constexpr int kNoSender = 164;
constexpr int kNoRecipient = 165;
constexpr int kBusy = 166;
constexpr int kCannotOpenFile = 302;
constexpr int kFileReadFailed = 6;

}  // namespace smtp

// The SMTP client's kind (its Winsock state).
net::WinsockState& SMTPWinsock();

class SmtpEngine : public net::IPPMsg {
 public:
  SmtpEngine(net::WinsockState& kind, net::EventCallback callback, vcl::TComponent* owner);
  ~SmtpEngine() override;

  // Runs action A to its end: 0 or the code (the error text tells why).
  int RunAction(int action);

  // Message fields for the mailer, which builds its body itself.
  void SetBodyPreamble(std::string text) { preamble_ = std::move(text); }
  // Stored with the line ends made CR LF and the full stops doubled.
  int SetMessageText(std::string_view text);
  void SetOtherHeaders(std::string_view text) { otherHeaders_.assign(text); }
  const std::string& OtherHeaders() const { return otherHeaders_; }
  // The Message-ID header's value ("<...@host>"), written after Date; none
  // while it is empty, as a reset of the headers leaves it. Line breaks are
  // dropped: the id is one header line.
  void SetMessageId(std::string_view id);
  const std::string& MessageId() const { return messageId_; }
  int ActionState() const { return state_.load(); }

 protected:
  net::CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const net::CoreArg& value) override;
  int DoMethod(int number, net::CoreArg* args, int argc) override;

  // Every event of the engine leaves through here, with the numbers of the
  // SMTP client; a core that publishes other numbers maps them.
  virtual void RaiseEvent(int smtpEvent, std::initializer_list<net::CoreArg> args);

  // The connection's notifications.
  void ConnectedEvent(int status, const char* description) override;
  void DisconnectedEvent(int status, const char* description) override;
  void EvError(int code, const char* description) override;
  void EvReadyToSend() override {}
  // Bytes of a partial send: Transfer while the body travels.
  int Progress(size_t sent) override;

  // The field behind a folded text property; nullptr for other numbers.
  std::string* FoldedField(int number);
  int StoreFolded(int number, const net::CoreArg& value);

 private:
  // Sends the command (after the bytes of before, in the same send) and
  // reads its reply; with no command only reads a reply.
  int Exchange(std::string_view command, std::string_view argument, std::string_view before = {});
  int Connect1();
  int Disconnect();
  int SendTransaction(const char* verb);
  int Walk(const std::string& list, bool fatal);
  int SendAttachedFile();
  int Fail(int code, const char* text);
  std::string Reply() const { return std::string(LastReply(), LastReplyLength()); }

  std::atomic<int> state_{0};
  bool inData_ = false;
  uint16_t maxHeaderLength_ = 72;
  bool allowExtensions_ = true;
  std::string from_, sendTo_, cc_, bcc_, replyTo_, date_, subject_, messageId_;
  std::string otherHeaders_, preamble_, messageText_, attachedFile_;
  std::string hello_, command_, user_, password_;
  std::string errorLine_;  // text of the last refusal (the reply line)
  std::string eventText_;  // texts of the notification events
};

}  // namespace mail
