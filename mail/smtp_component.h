/*
 * Maps typed C++ properties and methods onto numbered calls of one engine object; the only data
 * members declared here are the event handlers, so the mail settings live in the engine. Most
 * setters just store a value, but writing Action or Command starts work, as the methods do. A
 * typical use sets MailServer, From, SendTo and MessageText and calls Send, which connects first
 * if there is no connection. Several sends can share one connection until Disconnect ends it.
 */
#pragma once
// TinetSMTP: the component that sends plain-text mail. Every property and
// method goes to its SmtpEngine core by number (mail/smtp_engine.h tells what
// each does); a failure raises EinetSMTP with the core's code and text.
// Threads: see net/component_runtime.h (calls from another thread run on the
// owner thread; events are raised there).

#include <cstdint>
#include <functional>
#include <string>

#include "mail/smtp_engine.h"
#include "net/component_runtime.h"

namespace mail {

// The exception type that OwnExcptnType builds from an error code and its text.
NET_EINET_CLASS(EinetSMTP)

enum class TinetsmtpActions {
  // The order matters: Action casts these values straight to and from the engine's action numbers,
  // so a new name in the middle would shift every later action. The assertion below checks the
  // last one only.
  smtpIdle,
  smtpConnect,
  smtpDisconnect,
  smtpSend,
  smtpResetHeaders,
  smtpExpand,
  smtpVerify,
  // The last three differ from smtpSend only in the verb that opens the transaction: SAML, SOML
  // and SEND in this order, against MAIL for smtpSend.
  smtpSendToTerminalAndEmail,
  smtpSendToTerminalOrEmail,
  smtpSendToTerminalOnly
};
// The names must stay in the order of the enumerators, as they are matched to them by position.
VCL_ENUM(TinetsmtpActions, "smtpIdle", "smtpConnect", "smtpDisconnect", "smtpSend", "smtpResetHeaders",
         "smtpExpand", "smtpVerify", "smtpSendToTerminalAndEmail", "smtpSendToTerminalOrEmail",
         "smtpSendToTerminalOnly")
static_assert(static_cast<int>(TinetsmtpActions::smtpSendToTerminalOnly) == smtp::kSendOnly);

// Cast to and from the integer that the engine passes on to its connection, so these positions are
// part of the interface too.
enum class TinetsmtpFirewallTypes { fwNone, fwTunnel, fwSOCKS4, fwSOCKS5 };
VCL_ENUM(TinetsmtpFirewallTypes, "fwNone", "fwTunnel", "fwSOCKS4", "fwSOCKS5")

using TEndTransferEvent = std::function<void(vcl::TObject* Sender)>;
using TExpandEvent = std::function<void(vcl::TObject* Sender, const std::string& Address)>;
using TPITrailEvent = std::function<void(vcl::TObject* Sender, int Direction, const std::string& Message)>;
using TStartTransferEvent = std::function<void(vcl::TObject* Sender)>;
using TTransferEvent = std::function<void(vcl::TObject* Sender, int BytesTransferred)>;

// Handlers may call back into the component while an action runs, but a second action is refused
// as busy until the first has ended; Interrupt is the exception.
class TinetSMTP : public net::TinetCore {
  VCL_CLASS(TinetSMTP)
 public:
  explicit TinetSMTP(vcl::TComponent* owner);
  ~TinetSMTP() override;

  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  // Shows the action in progress, and smtpIdle between actions. During an automatic connect it
  // reads smtpConnect, whichever action asked for the connection.
  TinetsmtpActions Action() const { return static_cast<TinetsmtpActions>(GetInt(smtp::pAction)); }
  // Runs the action inside the assignment, with its failures reported like those of a method.
  // Assigning smtpIdle does nothing.
  void SetAction(TinetsmtpActions v) { SetInt(smtp::pAction, static_cast<int32_t>(v)); }
  bool AllowExtensions() const { return GetBool(smtp::pAllowExtensions); }
  void SetAllowExtensions(bool v) { SetBool(smtp::pAllowExtensions, v); }
  std::string AttachedFile() const { return GetText(smtp::pAttachedFile); }
  // Only the name is stored; the file is opened when the message body is sent, so a missing file
  // shows up at Send and not here.
  void SetAttachedFile(const std::string& v) { SetText(smtp::pAttachedFile, v); }
  std::string BCc() const { return GetText(smtp::pBCc); }
  void SetBCc(const std::string& v) { SetText(smtp::pBCc, v); }
  std::string Cc() const { return GetText(smtp::pCc); }
  void SetCc(const std::string& v) { SetText(smtp::pCc, v); }
  // Sends the line to the server at once and waits for the reply, connecting first if needed; it
  // is not a stored setting.
  void SetCommand(const std::string& v) { SetText(smtp::pCommand, v); }
  bool Connected() const { return GetBool(smtp::pConnected); }
  std::string Date() const { return GetText(smtp::pDate); }
  void SetDate(const std::string& v) { SetText(smtp::pDate, v); }
  std::string FirewallData() const { return GetBytes(smtp::pFirewallData); }
  void SetFirewallData(const std::string& v) { SetBytes(smtp::pFirewallData, v); }
  std::string FirewallHost() const { return GetText(smtp::pFirewallHost); }
  void SetFirewallHost(const std::string& v) { SetText(smtp::pFirewallHost, v); }
  std::string FirewallPassword() const { return GetText(smtp::pFirewallPassword); }
  void SetFirewallPassword(const std::string& v) { SetText(smtp::pFirewallPassword, v); }
  // The engine carries ports as 32-bit integers; the cast brings the value back to the 16-bit
  // range the setter accepts.
  uint16_t FirewallPort() const { return static_cast<uint16_t>(GetInt(smtp::pFirewallPort)); }
  void SetFirewallPort(uint16_t v) { SetInt(smtp::pFirewallPort, v); }
  TinetsmtpFirewallTypes FirewallType() const {
    return static_cast<TinetsmtpFirewallTypes>(GetInt(smtp::pFirewallType));
  }
  void SetFirewallType(TinetsmtpFirewallTypes v) { SetInt(smtp::pFirewallType, static_cast<int32_t>(v)); }
  std::string FirewallUser() const { return GetText(smtp::pFirewallUser); }
  void SetFirewallUser(const std::string& v) { SetText(smtp::pFirewallUser, v); }
  std::string From() const { return GetText(smtp::pFrom); }
  void SetFrom(const std::string& v) { SetText(smtp::pFrom, v); }
  // If empty at the time of connecting, it is filled with the local host name and keeps that value
  // for later sessions.
  std::string Hello() const { return GetText(smtp::pHello); }
  void SetHello(const std::string& v) { SetText(smtp::pHello, v); }
  std::string LastReply() const { return GetText(smtp::pLastReply); }
  std::string LocalHost() const { return GetText(smtp::pLocalHost); }
  void SetLocalHost(const std::string& v) { SetText(smtp::pLocalHost, v); }
  int32_t MailPort() const { return GetInt(smtp::pMailPort); }
  void SetMailPort(int32_t v) { SetInt(smtp::pMailPort, v); }
  std::string MailServer() const { return GetText(smtp::pMailServer); }
  void SetMailServer(const std::string& v) { SetText(smtp::pMailServer, v); }
  int32_t MaxHeaderLength() const { return GetInt(smtp::pMaxHeaderLength); }
  // The engine keeps the low 16 bits, so 65537 reads back as 1. The limit applies to header values
  // assigned afterwards; those already stored are not folded again.
  void SetMaxHeaderLength(int32_t v) { SetInt(smtp::pMaxHeaderLength, v); }
  // Shares one engine field with Date, so writing either changes both.
  std::string MessageDate() const { return GetText(smtp::pMessageDate); }
  void SetMessageDate(const std::string& v) { SetText(smtp::pMessageDate, v); }
  // The Message-ID of the messages sent (SmtpEngine::SetMessageId); not a
  // property: the sender sets a new one for each message.
  std::string MessageId() const;
  void SetMessageId(const std::string& v);
  // Reads back the text as the engine prepared it for sending, which can differ from what was
  // assigned.
  std::string MessageText() const { return GetText(smtp::pMessageText); }
  void SetMessageText(const std::string& v) { SetText(smtp::pMessageText, v); }
  // A send replaces the stored text with its normalized form, so it may read differently
  // afterwards.
  std::string OtherHeaders() const { return GetText(smtp::pOtherHeaders); }
  void SetOtherHeaders(const std::string& v) { SetText(smtp::pOtherHeaders, v); }
  std::string Password() const { return GetText(smtp::pPassword); }
  // A login is attempted only when both User and Password are non-empty, and only while
  // connecting.
  void SetPassword(const std::string& v) { SetText(smtp::pPassword, v); }
  std::string ReplyTo() const { return GetText(smtp::pReplyTo); }
  void SetReplyTo(const std::string& v) { SetText(smtp::pReplyTo, v); }
  // Doubles as the argument of Expand and Verify, and a successful Verify overwrites it.
  std::string SendTo() const { return GetText(smtp::pSendTo); }
  void SetSendTo(const std::string& v) { SetText(smtp::pSendTo, v); }
  int32_t SocketHandle() const { return GetInt(smtp::pSocketHandle); }
  std::string Subject() const { return GetText(smtp::pSubject); }
  void SetSubject(const std::string& v) { SetText(smtp::pSubject, v); }
  int32_t Timeout() const { return GetInt(smtp::pTimeout); }
  void SetTimeout(int32_t v) { SetInt(smtp::pTimeout, v); }
  std::string User() const { return GetText(smtp::pUser); }
  void SetUser(const std::string& v) { SetText(smtp::pUser, v); }
  std::string WinsockInfo() const { return GetText(smtp::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(smtp::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(smtp::pWinsockLoaded, v); }
  uint16_t WinsockMaxDatagramSize() const {
    return static_cast<uint16_t>(GetInt(smtp::pWinsockMaxDatagramSize));
  }
  uint16_t WinsockMaxSockets() const { return static_cast<uint16_t>(GetInt(smtp::pWinsockMaxSockets)); }
  std::string WinsockPath() const { return GetText(smtp::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(smtp::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(smtp::pWinsockStatus); }

  void Connect() { Call(smtp::mConnect, nullptr, 0); }
  void Disconnect() { Call(smtp::mDisconnect, nullptr, 0); }
  void DoEvents() { Call(smtp::mDoEvents, nullptr, 0); }
  void Expand() { Call(smtp::mExpand, nullptr, 0); }
  // Accepted while another action runs, which is its purpose; the running action then ends early.
  void Interrupt() { Call(smtp::mInterrupt, nullptr, 0); }
  // Clears the message text, the attached file name and the Message-ID along with the headers,
  // while server, login and Hello stay.
  void ResetHeaders() { Call(smtp::mResetHeaders, nullptr, 0); }
  void Send() { Call(smtp::mSend, nullptr, 0); }
  void SendToTerminalAndEmail() { Call(smtp::mSendToTerminalAndEmail, nullptr, 0); }
  void SendToTerminalOnly() { Call(smtp::mSendToTerminalOnly, nullptr, 0); }
  void SendToTerminalOrEmail() { Call(smtp::mSendToTerminalOrEmail, nullptr, 0); }
  void Verify(const std::string& address);

  // Handlers run on the thread that owns the component.
  TEndTransferEvent OnEndTransfer;
  // Besides failed connections it reports each refused BCc recipient, after which the send still
  // goes on.
  net::TErrorEvent OnError;
  TExpandEvent OnExpand;
  // Direction is 0 for a line sent, 1 for a line received and 2 for a note about the connection
  // itself.
  TPITrailEvent OnPITrail;
  TStartTransferEvent OnStartTransfer;
  // BytesTransferred is a running total, not the size of the latest piece; it starts again for the
  // attached file.
  TTransferEvent OnTransfer;

 private:
  // Static so that it can serve as the engine's plain callback; the component arrives as owner
  // instead of as this.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const net::CoreArg* args);
};

}  // namespace mail
