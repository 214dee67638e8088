/*
 * Runs the SMTP dialogue over the inherited connection: it connects, greets, logs in, sends mail
 * and maps numbered properties and methods onto its fields. Property writes and method calls that
 * start work meet in RunAction, which admits one action at a time through state_, connects if
 * necessary and picks the commands. Exchange is the single step all of them use: send a line, read
 * the reply to its last line, and turn its first digit into success or failure. SendTransaction
 * chains such steps into one mail, with the envelope first, then headers and body, then the
 * closing dot. Results are 0 or an error code, with the text left for the caller.
 */
#include "mail/smtp_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "mail/smtp_text.h"
#include "net/text_helpers.h"
#include "net/winsock_errors.h"
#include "platform/messages/wait.h"
#include "platform/messages/wsa_errors.h"
#include "platform/runtime/paths.h"

namespace mail {

using net::CoreArg;

namespace {

// Shortens only the text shown in the trail event; the command itself is sent whole.
constexpr size_t kTrailLimit = 512;
constexpr size_t kBodyPiece = 8192;
constexpr size_t kFileBlock = 2048;
// Both event limits count the fixed prefix too: "Failed to connect: " takes 19 of these 123
// characters, leaving 104 for the description.
constexpr size_t kConnectFailureLimit = 123;
constexpr size_t kDisconnectLimit = 103;
constexpr size_t kHostNameLimit = 99;

// Puts the state back to idle however the action ends.
class SmtpStateGuard {
 public:
  // Holds a reference, so it must not outlive the engine's state; it is meant as a local inside
  // the running action.
  explicit SmtpStateGuard(std::atomic<int>& state) : state_(state) {}
  ~SmtpStateGuard() { state_.store(0); }

 private:
  std::atomic<int>& state_;
};

bool IsSendAction(int action) {
  return action == smtp::kSendMail || action == smtp::kSendSaml || action == smtp::kSendSoml ||
         action == smtp::kSendOnly;
}

// The result is placed before " FROM:", so each verb opens a transaction of the same shape;
// kSendMail takes the default.
const char* VerbOf(int action) {
  switch (action) {
    case smtp::kSendSaml:
      return "SAML";
    case smtp::kSendSoml:
      return "SOML";
    case smtp::kSendOnly:
      return "SEND";
    default:
      return "MAIL";
  }
}

// A length of 0 with a non-null pointer means NUL-terminated text, so a caller passing an empty
// value needs a terminator or a null pointer.
std::string ArgText(const CoreArg& value) {
  if (!value.data) return {};
  return value.length ? std::string(value.data, value.length) : std::string(value.data);
}

}  // namespace

// One state shared by all SMTP engines of the process, built on first use so that it does not
// depend on the initialization order of other globals.
net::WinsockState& SMTPWinsock() {
  static net::WinsockState state;
  return state;
}

SmtpEngine::SmtpEngine(net::WinsockState& kind, net::EventCallback callback, vcl::TComponent* owner)
    : IPPMsg(kind, callback, owner) {
  // Replies are then cut at CR LF, which Exchange relies on when it looks at one reply line at a
  // time.
  Lines().SetEol("\r\n");
  Lines().SetMode(net::LineBuffer::Mode::Pattern);
  SetRemotePort(25);
}

SmtpEngine::~SmtpEngine() {
  // Closes without a QUIT: the dialogue would wait for a reply and raise events during
  // destruction.
  if (SocketHandle() != msg::INVALID_SOCKET) Close(0);
}

void SmtpEngine::RaiseEvent(int smtpEvent, std::initializer_list<CoreArg> args) { Fire(smtpEvent, args); }

int SmtpEngine::Fail(int code, const char* text) {
  SetErrorText(text);
  return code;
}

// ---- Notifications of the connection ----------------------------------------------------

void SmtpEngine::ConnectedEvent(int status, const char* description) {
  // Success is only a trail note and failure becomes an error event; the return code of the
  // connecting action is produced separately in Connect1.
  if (status == 0) {
    RaiseEvent(smtp::ePITrail, {CoreArg::Int(2), CoreArg::Text("Connected.")});
    return;
  }
  const std::string text =
      ("Failed to connect: " + std::string(description ? description : "")).substr(0, kConnectFailureLimit);
  RaiseEvent(smtp::eError, {CoreArg::Int(smtp::kConnectionFailure), CoreArg::Text(text)});
}

void SmtpEngine::DisconnectedEvent(int status, const char* description) {
  if (status == 0) {
    RaiseEvent(smtp::ePITrail, {CoreArg::Int(2), CoreArg::Text("Disconnected.")});
    return;
  }
  const std::string text =
      ("Disconnected " + std::string(description ? description : "")).substr(0, kDisconnectLimit);
  RaiseEvent(smtp::eError, {CoreArg::Int(smtp::kConnectionFailure), CoreArg::Text(text)});
}

void SmtpEngine::EvError(int code, const char* description) {
  RaiseEvent(smtp::eError, {CoreArg::Int(code), CoreArg::Text(description ? description : "")});
}

int SmtpEngine::Progress(size_t sent) {
  // The server took more of the message: its time limit starts again.
  ArmDeadline();
  // inData_ keeps transfer events out of the dialogue, so sending commands or the header block
  // extends the time limit without counting as message progress.
  if (inData_) RaiseEvent(smtp::eTransfer, {CoreArg::Int(static_cast<int32_t>(sent))});
  return 0;
}

// ---- The dialogue ----------------------------------------------------------------------------

int SmtpEngine::Exchange(std::string_view command, std::string_view argument,
                         std::string_view before) {
  // Drops the text of an earlier step, so an error text found after this call belongs to this
  // exchange.
  ClearErrorText();
  // The time limit is each reply's: a slow server that answers every step
  // in time gets the mail, however long the whole message takes.
  ArmDeadline();
  int rc;
  // An empty command sends nothing and only waits for a reply, which is how Connect1 reads the
  // server's greeting.
  if (!command.empty()) {
    std::string trail(command);
    if (!argument.empty()) {
      trail += ' ';
      trail += argument;
    }
    if (trail.size() > kTrailLimit) trail.resize(kTrailLimit);
    RaiseEvent(smtp::ePITrail, {CoreArg::Int(0), CoreArg::Text(trail)});
    // The bytes in before travel ahead of the command in the same call and do not appear in the
    // trail; this is how a message body goes out together with its closing dot.
    rc = SendCommand(std::string(command).c_str(), std::string(argument).c_str(), "\r\n", before);
  } else {
    rc = ReadReply();
  }
  for (;;) {
    if (rc) return rc;
    const std::string line = Reply();
    RaiseEvent(smtp::ePITrail, {CoreArg::Int(1), CoreArg::Text(line)});
    // An empty line yields NUL, which matches no positive digit and so ends as a negative reply.
    const char first = line.empty() ? '\0' : line[0];
    const bool positive = first == '1' || first == '2' || first == '3';
    // Each positive line of an EXPN answer is one event with the code and separator cut off:
    // "250-someone" gives "someone", and a bare "250" gives an empty text.
    if (state_.load() == smtp::kExpand && positive)
      RaiseEvent(smtp::eExpand, {CoreArg::Text(line.size() > 4 ? line.substr(4) : std::string())});
    // Reads on after a continuation line or a preliminary 1xx reply. For "250-first" and then "250
    // last", the dash in position 3 keeps the loop going and the second line decides the result.
    if ((line.size() >= 4 && line[3] == '-') || first == '1') {
      ArmDeadline();
      rc = ReadReply();
      continue;
    }
    if (first == '2' || first == '3') return 0;
    // Kept in a member because line ends with this call, while the error text is read later.
    errorLine_ = line;
    return Fail(smtp::kNegativeReply, errorLine_.c_str());
  }
}

// Also used on an open connection, where it skips connecting and the server's greeting but still
// introduces itself and logs in again.
int SmtpEngine::Connect1() {
  if (!IsConnected()) {
    RaiseEvent(smtp::ePITrail, {CoreArg::Int(2), CoreArg::Text("Connecting to mail server.")});
    // The interrupt code passes through without a Winsock text, since it is not a socket error.
    int rc = ConnectAndWait();
    // Set after the wait: a handler's refused call may have left its text.
    if (rc && rc != kInterrupted) {
      errorLine_ = net::WinsockErrorText(rc);
      SetErrorText(errorLine_.c_str());
    }
    if (rc) return rc;
    // The server speaks first; sending EHLO before this greeting is read would pair every later
    // command with the reply to the one before it.
    if ((rc = Exchange({}, {}))) return rc;
  }
  if (hello_.empty()) {
    char name[256] = {};
    Winsock().gethostname(name, sizeof name);
    // The buffer is zeroed, so a failed call leaves an empty name; a longer name is cut to 99
    // characters.
    hello_.assign(name, strnlen(name, kHostNameLimit));
  }
  int rc;
  if (allowExtensions_) {
    rc = Exchange("EHLO", hello_);
    // A server that refused EHLO may take HELO; one that is gone cannot,
    // and the failure that ended it stays the session's.
    if (rc && IsConnected()) rc = Exchange("HELO", hello_);
  } else {
    rc = Exchange("HELO", hello_);
  }
  if (rc) return rc;
  // The server prompts for the name and then the password with 3xx replies, which Exchange counts
  // as success; a refusal at any of the three steps ends the connect action.
  if (!user_.empty() && !password_.empty()) {
    if ((rc = Exchange("AUTH LOGIN", {}))) return rc;
    if ((rc = Exchange(net::Base64Encode(user_), {}))) return rc;
    if ((rc = Exchange(net::Base64Encode(password_), {}))) return rc;
  }
  return 0;
}

int SmtpEngine::Disconnect() {
  int result = 0;
  if (IsConnected()) {
    result = Exchange("QUIT", {});
    // An interrupt during QUIT counts as success, since the connection is closed below in any
    // case.
    if (result == kInterrupted) {
      result = 0;
      ClearErrorText();
    } else if (result) {
      RaiseEvent(smtp::ePITrail, {CoreArg::Int(2), CoreArg::Text("Forcing disconnection from mail server.")});
    }
  }
  // Runs whatever QUIT returned, so a refused or unanswered QUIT still frees the socket.
  if (SocketHandle() != msg::INVALID_SOCKET) Close(0);
  // Let the close's own notifications run now, not in some later wait.
  for (int i = 0; i < 100 && msg::waitStep(0).dispatched; ++i) {
  }
  // A failed QUIT is still reported, even though the connection is closed by now.
  return result;
}

// Names each address of a list to the server as a recipient. With fatal set, the first refusal
// ends the send; without it a refusal is only reported. Lost connections and interrupts end it
// either way.
int SmtpEngine::Walk(const std::string& list, bool fatal) {
  for (const std::string& address : WalkAddresses(list)) {
    const int rc = Exchange("RCPT TO:<" + address + ">", {});
    if (rc == 0) continue;
    if (rc != smtp::kNegativeReply || fatal) return rc;
    RaiseEvent(smtp::eError, {CoreArg::Int(smtp::kNegativeReply), CoreArg::Text(Reply())});
    // The refusal has been reported as an event, so its text must not remain behind a send that
    // goes on to succeed.
    ClearErrorText();
  }
  return 0;
}

int SmtpEngine::SendTransaction(const char* verb) {
  // A send that fails inside the body returns with this still set, so each transaction clears it
  // first.
  inData_ = false;
  if (from_.empty()) return Fail(smtp::kNoSender, "Please specify a sender (From).");
  if (sendTo_.empty()) return Fail(smtp::kNoRecipient, "Please specify a recipient (To).");
  int rc;
  // Clears any sender and recipients the server still holds from a transaction that broke off
  // earlier on this connection.
  if ((rc = Exchange("RSET", {}))) return rc;
  if ((rc = Exchange(std::string(verb) + " FROM:" + EnvelopeSender(from_), {}))) return rc;
  // Recipients of all three lists must be named before DATA; To and Cc are strict, Bcc is lenient.
  if ((rc = Walk(sendTo_, true))) return rc;
  if ((rc = Walk(cc_, true))) return rc;
  if ((rc = Walk(bcc_, false))) return rc;
  if ((rc = Exchange("DATA", {}))) return rc;

  // Bcc addresses were given to the server as recipients and are deliberately absent from the
  // header, so the other readers do not see them.
  std::string header = "To: " + sendTo_ + "\r\nFrom: " + from_;
  if (!subject_.empty()) header += "\r\nSubject: " + subject_;
  if (!replyTo_.empty()) header += "\r\nReply-To: " + replyTo_;
  if (!date_.empty()) header += "\r\nDate: " + date_;
  if (!messageId_.empty()) header += "\r\nMessage-ID: " + messageId_;
  if (!cc_.empty()) header += "\r\nCc: " + cc_;
  header += "\r\n";
  if (!otherHeaders_.empty()) {
    // Stored back, so the property shows the normalized text after a send.
    otherHeaders_ = NormalizeOtherHeaders(otherHeaders_);
    header += otherHeaders_;
  }
  // The header already ends in a line break, so this one makes the blank line that separates it
  // from the body.
  header += "\r\n";

  // A message that fits one piece goes out in one send with its end (the
  // line break and "."), so no part of it waits for the peer's ACK of
  // another; its events come as for the pieces below.
  if (attachedFile_.empty() &&
      header.size() + preamble_.size() + messageText_.size() <= kBodyPiece) {
    // Moving is fine because this branch returns and never reaches the later uses of header.
    std::string block = std::move(header);
    inData_ = true;
    if (!messageText_.empty()) {
      RaiseEvent(smtp::eStartTransfer, {});
      block += preamble_;
      block += messageText_;
      RaiseEvent(smtp::eTransfer,
                 {CoreArg::Int(static_cast<int32_t>(messageText_.size() + preamble_.size()))});
      RaiseEvent(smtp::eEndTransfer, {});
    }
    // Cleared before the block is really sent, so Progress adds no transfer event to the one
    // raised above.
    inData_ = false;
    // Puts the closing "." on a line of its own even when the text does not end in a line break.
    block += "\r\n";
    return Exchange(".", {}, block);
  }

  // Sent while inData_ is still false, so header bytes raise no transfer events.
  if ((rc = SendData(header.data(), header.size()))) return rc;
  inData_ = true;
  if (!messageText_.empty()) {
    RaiseEvent(smtp::eStartTransfer, {});
    if ((rc = SendData(preamble_.data(), preamble_.size()))) return rc;
    // A text of 20000 bytes goes out as 8192, 8192 and 3616 bytes, and each event reports the
    // total so far including the preamble.
    for (size_t done = 0; done < messageText_.size();) {
      const size_t n = std::min(kBodyPiece, messageText_.size() - done);
      if ((rc = SendData(messageText_.data() + done, n))) return rc;
      done += n;
      RaiseEvent(smtp::eTransfer, {CoreArg::Int(static_cast<int32_t>(done + preamble_.size()))});
    }
    RaiseEvent(smtp::eEndTransfer, {});
  }
  if (!attachedFile_.empty()) {
    RaiseEvent(smtp::eStartTransfer, {});
    if ((rc = SendAttachedFile())) return rc;
    RaiseEvent(smtp::eEndTransfer, {});
  }
  inData_ = false;
  // The server takes or refuses the message as a whole here, so the reply to the dot decides the
  // result of the send.
  return Exchange(".", {}, "\r\n");
}

int SmtpEngine::SendAttachedFile() {
  const std::string path = rtl::mapWindowsPath(attachedFile_);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail(smtp::kCannotOpenFile, "Can't open file for reading.");
  char block[kFileBlock];
  std::string out;
  size_t sent = 0;
  // The file goes on the line where the text ended: a "." there starts no
  // line and is sent as it is.
  const std::string& before = messageText_.empty() ? preamble_ : messageText_;
  // Lives outside the read loop so that it carries over between blocks: with "\n" as the last byte
  // of one block and "." as the first of the next, the dot is still doubled.
  bool lineStart = before.empty() || before.back() == '\n';
  int rc = 0;
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, file);
    // Zero bytes means end of file or a read error, and ferror tells them apart; a short but
    // non-empty read is sent first.
    if (n == 0) {
      if (std::ferror(file)) rc = smtp::kFileReadFailed;
      break;
    }
    out.clear();
    for (size_t i = 0; i < n; ++i) {
      // A line starting with a dot gets a second one, which the receiver removes; otherwise a line
      // holding only "." would end the message early. "\n.\r\n" goes out as "\n..\r\n".
      if (block[i] == '.' && lineStart) out += '.';
      out += block[i];
      lineStart = block[i] == '\n';
    }
    if ((rc = SendData(out.data(), out.size()))) break;
    // Counts bytes of the file, not the added dots, so the final total equals the bytes read.
    sent += n;
    Progress(sent);
  }
  // Every failure after the open leaves the loop by break, so the file is closed on each path.
  std::fclose(file);
  return rc;
}

int SmtpEngine::RunAction(int action) {
  ClearErrorText();
  // Handled ahead of the busy check, since it is aimed at an action that already holds the state.
  if (action == smtp::kInterrupt) {
    // The running action (if any) ends with 301 and then goes idle.
    Interrupt();
    return 0;
  }
  // Numbers outside the range, idle included, succeed without doing anything.
  if (action < smtp::kConnect || action > smtp::kRawCommand) return 0;
  int expected = 0;
  // The exchange tests and claims the state in one step, so of two threads only one gets in, and a
  // handler that starts an action from an event is refused.
  if (!state_.compare_exchange_strong(expected, action))
    return Fail(smtp::kBusy, "Busy performing current action.");
  // Created only after the state is won; any earlier, a refused call would set the running
  // action's state to idle.
  SmtpStateGuard idle(state_);
  // An interrupt asked for while idle must not end the action that starts now.
  ClearInterrupt();
  ArmDeadline();
  switch (action) {
    case smtp::kConnect:
      return Connect1();
    case smtp::kDisconnect:
      return Disconnect();
    case smtp::kResetHeaders:
      // Connection settings, Hello, the login and the header length limit are left out, so the
      // next message can use the same session.
      for (std::string* s : {&from_, &sendTo_, &cc_, &bcc_, &replyTo_, &date_, &subject_, &messageId_,
                             &otherHeaders_, &preamble_, &messageText_, &attachedFile_})
        s->clear();
      return 0;
    default:
      break;
  }
  if (!IsConnected()) {
    // Exchange raises an expand event for positive lines while the state is kExpand; showing
    // kConnect here keeps the greeting and EHLO lines out of an expansion.
    state_.store(smtp::kConnect);
    if (int rc = Connect1()) return rc;
    state_.store(action);
  }
  if (IsSendAction(action)) return SendTransaction(VerbOf(action));
  if (action == smtp::kExpand) return Exchange("EXPN", sendTo_);
  if (action == smtp::kVerify) {
    const int rc = Exchange("VRFY", sendTo_);
    // The reply is read here because its text is the result: "250 someone" stores "someone" in
    // SendTo, while a refusal leaves SendTo as it was.
    const std::string line = Reply();
    if (rc == 0) sendTo_ = line.size() > 4 ? line.substr(4) : std::string();
    return rc;
  }
  // With an empty command nothing is sent, and the action only waits for a reply.
  return Exchange(command_, {});  // raw command
}

// ---- Properties ---------------------------------------------------------------------------------

void SmtpEngine::SetMessageId(std::string_view id) {
  messageId_.clear();
  // Line breaks are dropped so the id stays within its header line: "a\r\nb" becomes "ab" instead
  // of starting a new line after "a".
  for (char c : id)
    if (c != '\r' && c != '\n') messageId_ += c;
}

int SmtpEngine::SetMessageText(std::string_view text) {
  try {
    messageText_ = StuffMessageText(text);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

// The single list of header fields that are folded on assignment. Both GetProperty and SetProperty
// ask it first, so a field added here needs no case there; null means the number is handled
// elsewhere.
std::string* SmtpEngine::FoldedField(int number) {
  switch (number) {
    case smtp::pBCc:
      return &bcc_;
    case smtp::pCc:
      return &cc_;
    case smtp::pDate:
    case smtp::pMessageDate:
      return &date_;
    case smtp::pFrom:
      return &from_;
    case smtp::pReplyTo:
      return &replyTo_;
    case smtp::pSendTo:
      return &sendTo_;
    case smtp::pSubject:
      return &subject_;
    default:
      return nullptr;
  }
}

// Folds with the limit in force now, so MaxHeaderLength has to be set before the headers it should
// apply to.
int SmtpEngine::StoreFolded(int number, const CoreArg& value) {
  std::string* field = FoldedField(number);
  if (!field) return kUnknownProperty;
  *field = FoldHeaderText(ArgText(value), maxHeaderLength_);
  return 0;
}

CoreArg SmtpEngine::GetProperty(int number, int index) {
  using namespace smtp;
  // Asked before the switch, so the numbers FoldedField knows never reach the cases below.
  if (std::string* field = FoldedField(number)) return CoreArg::Text(field->c_str());
  switch (number) {
    case pAction:
      return CoreArg::Int(state_.load());
    case pAllowExtensions:
      return CoreArg::Bool(allowExtensions_);
    case pAttachedFile:
      return CoreArg::Text(attachedFile_.c_str());
    case pCommand:
      return CoreArg::Text(command_.c_str());
    case pConnected:
      return CoreArg::Bool(IsConnected());
    case pHello:
      return CoreArg::Text(hello_.c_str());
    case pLastReply:
      return CoreArg::Text(LastReply());
    // The mail names are aliases: port and server are the connection's remote port and host, and
    // no second copy is kept here.
    case pMailPort:
      return TcpConnection::GetProperty(net::ipport::pRemotePort, index);
    case pMailServer:
      return TcpConnection::GetProperty(net::ipport::pRemoteHost, index);
    case pMaxHeaderLength:
      return CoreArg::Int(maxHeaderLength_);
    case pMessageText:
      return CoreArg::Text(messageText_.c_str());
    case pOtherHeaders:
      return CoreArg::Text(otherHeaders_.c_str());
    case pPassword:
      return CoreArg::Text(password_.c_str());
    case pUser:
      return CoreArg::Text(user_.c_str());
    case pFirewallData:
      return TcpConnection::GetProperty(net::ipport::pFirewallData, index);
    case pFirewallHost:
      return TcpConnection::GetProperty(net::ipport::pFirewallHost, index);
    case pFirewallPassword:
      return TcpConnection::GetProperty(net::ipport::pFirewallPassword, index);
    case pFirewallPort:
      return TcpConnection::GetProperty(net::ipport::pFirewallPort, index);
    case pFirewallType:
      return TcpConnection::GetProperty(net::ipport::pFirewallType, index);
    case pFirewallUser:
      return TcpConnection::GetProperty(net::ipport::pFirewallUser, index);
    case pLocalHost:
      return TcpConnection::GetProperty(net::ipport::pLocalHost, index);
    case pSocketHandle:
      return TcpConnection::GetProperty(net::ipport::pSocketHandle, index);
    case pTimeout:
      return TcpConnection::GetProperty(net::ipport::pTimeout, index);
    case pWinsockInfo:
      return TcpConnection::GetProperty(net::ipport::pWinsockInfo, index);
    case pWinsockLoaded:
      return TcpConnection::GetProperty(net::ipport::pWinsockLoaded, index);
    case pWinsockMaxDatagramSize:
      return TcpConnection::GetProperty(net::ipport::pWinsockMaxDatagramSize, index);
    case pWinsockMaxSockets:
      return TcpConnection::GetProperty(net::ipport::pWinsockMaxSockets, index);
    case pWinsockPath:
      return TcpConnection::GetProperty(net::ipport::pWinsockPath, index);
    case pWinsockStatus:
      return TcpConnection::GetProperty(net::ipport::pWinsockStatus, index);
    // Unknown numbers read as an empty value, whereas writing one is an error.
    default:
      return {};
  }
}

int SmtpEngine::SetProperty(int number, int index, const CoreArg& value) {
  using namespace smtp;
  try {
    if (FoldedField(number)) return StoreFolded(number, value);
    switch (number) {
      case pAction:
        // The assignment returns only when the action has ended, and its error code becomes the
        // result of the write.
        return RunAction(value.value);
      case pAllowExtensions:
        allowExtensions_ = value.value != 0;
        return 0;
      case pAttachedFile:
        attachedFile_ = ArgText(value);
        return 0;
      case pCommand:
        command_ = ArgText(value);
        // The command is stored first because RunAction takes no text and reads it from the field;
        // a refusal as busy therefore still leaves the new text stored.
        return RunAction(kRawCommand);
      case pHello:
        hello_ = ArgText(value);
        return 0;
      case pMailPort:
        return TcpConnection::SetProperty(net::ipport::pRemotePort, index, value);
      case pMailServer:
        return TcpConnection::SetProperty(net::ipport::pRemoteHost, index, value);
      case pMaxHeaderLength:
        // Keeps the low 16 bits: 70000 is stored as 4464.
        maxHeaderLength_ = static_cast<uint16_t>(value.value);
        return 0;
      case pMessageText:
        return SetMessageText(ArgText(value));
      case pOtherHeaders:
        otherHeaders_ = ArgText(value);
        return 0;
      case pPassword:
        password_ = ArgText(value);
        return 0;
      case pUser:
        user_ = ArgText(value);
        return 0;
      case pFirewallData:
        return TcpConnection::SetProperty(net::ipport::pFirewallData, index, value);
      case pFirewallHost:
        return TcpConnection::SetProperty(net::ipport::pFirewallHost, index, value);
      case pFirewallPassword:
        return TcpConnection::SetProperty(net::ipport::pFirewallPassword, index, value);
      case pFirewallPort:
        return TcpConnection::SetProperty(net::ipport::pFirewallPort, index, value);
      case pFirewallType:
        return TcpConnection::SetProperty(net::ipport::pFirewallType, index, value);
      case pFirewallUser:
        return TcpConnection::SetProperty(net::ipport::pFirewallUser, index, value);
      case pLocalHost:
        return TcpConnection::SetProperty(net::ipport::pLocalHost, index, value);
      case pTimeout:
        return TcpConnection::SetProperty(net::ipport::pTimeout, index, value);
      case pWinsockLoaded:
        return TcpConnection::SetProperty(net::ipport::pWinsockLoaded, index, value);
      case pWinsockPath:
        return TcpConnection::SetProperty(net::ipport::pWinsockPath, index, value);
      case pConnected:
      case pLastReply:
      case pSocketHandle:
      case pWinsockInfo:
      case pWinsockMaxDatagramSize:
      case pWinsockMaxSockets:
      case pWinsockStatus:
        return 0;  // read-only: form loading may write them without effect
      default:
        return kUnknownProperty;
    }
  } catch (const std::bad_alloc&) {
    // Turns an allocation failure in the try block into a code, including one inside an action
    // started by a write.
    return kOutOfMemory;
  }
}

int SmtpEngine::DoMethod(int number, CoreArg* args, int argc) {
  using namespace smtp;
  switch (number) {
    case mConnect:
      return RunAction(kConnect);
    case mDisconnect:
      return RunAction(kDisconnect);
    case mDoEvents:
      Wait(20);
      return 0;
    case mExpand:
      return RunAction(kExpand);
    case mInterrupt:
      return RunAction(kInterrupt);
    case mResetHeaders:
      return RunAction(kResetHeaders);
    case mSend:
      return RunAction(kSendMail);
    case mSendToTerminalAndEmail:
      return RunAction(kSendSaml);
    case mSendToTerminalOnly:
      return RunAction(kSendOnly);
    case mSendToTerminalOrEmail:
      return RunAction(kSendSoml);
    case mVerify:
      // Checked before the address is stored: RunAction would refuse too, but only after SendTo
      // had changed under the running action.
      if (state_.load() != 0) return Fail(kBusy, "Busy performing current action.");
      // The result can be ignored because pSendTo is a number FoldedField knows. Without an
      // argument, the address already in SendTo is verified.
      if (argc >= 1) StoreFolded(pSendTo, args[0]);
      return RunAction(kVerify);
    default:
      return kUnknownProperty;
  }
}

}  // namespace mail
