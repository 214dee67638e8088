/*
 * Runs one HTTP request at a time over a TCP connection and exposes it as the TinetHTTP component.
 * A call such as Get sets the URL and enters Perform, which loops over performOnce, once for the
 * first request and once for each redirect followed. performOnce sends the head, then any body,
 * and waits for the server to close the connection, which marks the end of the reply. Incoming
 * data meanwhile goes to parser_, and the status line, headers, cookies and body pieces it finds
 * reach the HttpCore handlers, which store them and fire events. Those events travel by number to
 * TinetHTTP::FireEvents, which calls the user's handlers. The call blocks until the end but
 * handles messages while it waits, so handlers run in the middle of a request, and action_ guards
 * against starting a second one there.
 */
#include "net/http_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "net/text_helpers.h"
#include "platform/messages/wsa_errors.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

namespace {
// Size of the stack buffer for uploads, and so also how often sendBody fires Transfer and looks
// for an early answer.
constexpr size_t kAttachedPiece = 2048;
// Indexed by action number, so the empty strings are placeholders that keep the other names in
// their slots. Perform lets only the four named actions through to performOnce.
const char* const kMethodNames[] = {"", "GET", "POST", "HEAD", "", "PUT"};

// URL schemes are case-insensitive, so "HTTP" has to pass as well as "http".
bool sameNoCase(const std::string& a, const char* b) { return TextCompareNoCase(a.c_str(), b) == 0; }
}  // namespace

// A function-local static is built on the first call, and that is thread-safe. All HttpCore
// objects share this one state.
WinsockState& HTTPWinsock() {
  static WinsockState state;
  return state;
}

HttpCore::HttpCore(EventCallback callback, vcl::TComponent* owner) : IPPMsg(HTTPWinsock(), callback, owner) {
  SetStopAfterReply(false);
  SetProgressToTransfer(true);
}

// Events are detached first so that closing down cannot call into the owner. attached_ is still
// open here only if the object goes away in the middle of an upload.
HttpCore::~HttpCore() {
  DetachEvents();
  if (attached_ >= 0) ::close(attached_);
}

// ---- Events ----------------------------------------------------------------------

void HttpCore::EvError(int code, const char* description) {
  Fire(http::eError, {CoreArg::Int(code), CoreArg::Text(description)});
}
void HttpCore::ConnectedEvent(int status, const char* description) {
  Fire(http::eConnected, {CoreArg::Int(status), CoreArg::Text(description)});
}
// The reply ends when the connection does, so the end of the incoming transfer (direction 1) is
// reported here, just before Disconnected.
void HttpCore::DisconnectedEvent(int status, const char* description) {
  Fire(http::eEndTransfer, {CoreArg::Int(1)});
  Fire(http::eDisconnected, {CoreArg::Int(status), CoreArg::Text(description)});
}

void HttpCore::EvDataIn(const char* text, size_t length, bool eol) { parser_.Feed(text, length, eol); }

void HttpCore::StatusLine(std::string_view line) { statusLine_.assign(line); }

// The raw line is stored with its CRLF restored, so TransferredHeaders reads like the original
// head, while the event gets field and value separately.
void HttpCore::Header(std::string_view line, const std::string& field, const std::string& value) {
  transferredHeaders_.append(line);
  transferredHeaders_ += "\r\n";
  Fire(http::eHeader, {CoreArg::Text(field), CoreArg::Text(value)});
}

void HttpCore::Cookie(const SetCookie& c) {
  Fire(http::eSetCookie, {CoreArg::Text(c.name), CoreArg::Text(c.value), CoreArg::Text(c.expires),
                          CoreArg::Text(c.domain), CoreArg::Text(c.path), CoreArg::Bool(c.secure)});
}

void HttpCore::StartBody() {
  // The head was split at line ends by the SetEol call in sendRequest. That must stop here, or
  // line feeds inside the body would be treated as separators.
  SetEol("", 0);  // the body arrives as it comes
  Fire(http::eStartTransfer, {CoreArg::Int(1)});
}

// Keeps the target for Perform, which parses it once this reply is over, and drops the redirect's
// own headers so they don't mix with those of the final reply.
void HttpCore::Redirect(const std::string& location) {
  location_ = location;
  transferredHeaders_.clear();
}

void HttpCore::HeadTooLong() {
  // The wait for the close ends the connection (not from inside its own
  // receive notification).
  headTooLong_ = true;
  SetAcceptData(false);
}

// Takes one piece of the body and passes it on three ways: to the local file if one is named, to
// transferredData_ up to its limit, and to the Transfer event in full with the running byte count.
void HttpCore::Body(const char* data, size_t length) {
  bodyCount_ += static_cast<uint32_t>(length);
  if (!localFile_.empty() && !localFileFailed_) {
    // The file is opened on the first piece, so a reply without a body neither creates it nor
    // empties an existing one.
    if (LocalFileHandle() < 0) {
      const std::string path = rtl::mapWindowsPath(localFile_);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        // Stays set until the next sendRequest, so the error is raised once per request and not
        // again for each later piece.
        localFileFailed_ = true;
        EvError(kFileError, "Can't open local file for writing.");
        return;
      }
      SetLocalFileHandle(fd);
    }
    size_t done = 0;
    // write may accept fewer bytes than it was given, so the loop goes on from done until the
    // whole piece is out.
    while (done < length) {
      const ssize_t n = ::write(LocalFileHandle(), data + done, length - done);
      if (n <= 0) {
        CloseLocalFile();
        localFileFailed_ = true;
        EvError(7, "Error writing to LocalFile.");
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  // Zero or a negative limit means unlimited. With a limit of 4096 and 4000 bytes held, a 200-byte
  // piece adds only its first 96 bytes; later pieces add nothing, but the file and the event still
  // receive them.
  const size_t max = static_cast<size_t>(maxTransferredData_ < 0 ? 0 : maxTransferredData_);
  if (max == 0 || transferredData_.size() < max) {
    const size_t room = max == 0 ? length : std::min(length, max - transferredData_.size());
    transferredData_.append(data, room);
  }
  Fire(http::eTransfer, {CoreArg::Int(1), CoreArg::Int(static_cast<int32_t>(bodyCount_)), CoreArg::Bytes(data, length)});
}

// ---- Actions ---------------------------------------------------------------------

int HttpCore::SetUrl(const std::string& text) {
  ParseHttpUrl(text, false, url_);
  // Only a URL that changes the credentials replaces authorization_, so a value set directly
  // through Authorization survives a URL without a new user or password.
  if (url_.credentialsChanged) rebuildAuthorization();
  return 0;
}

void HttpCore::rebuildAuthorization() { authorization_ = BasicAuthorization(url_.user, url_.password); }
void HttpCore::rebuildProxyAuthorization() {
  proxyAuthorization_ = BasicAuthorization(proxyUser_, proxyPassword_);
}

// Entry point for all actions, and the place that turns them into a result: 0 for success or an
// error code. The -1 from performOnce means "follow the redirect" and never leaves this method.
int HttpCore::Perform(int action) {
  // Event handlers run during a request and may call back in here. Only httpIdle gets through
  // then, since that is how Interrupt stops the running action.
  if (action_ != 0 && action != http::httpIdle) {
    SetErrorText("Busy performing current action.");
    return kBusy;
  }
  ArmDeadline();
  ClearErrorText();
  statusLine_.clear();
  location_.clear();
  if (action == http::httpIdle) {
    if (action_ != 0) Interrupt();
    Close(0);
    return 0;
  }
  // Reached only with no action running, because the busy check has already refused it otherwise;
  // the fields of a request in progress cannot be cleared this way.
  if (action == http::httpResetHeaders) {
    transferredData_.clear();
    resetHeaders();
    return 0;
  }
  if (action != http::httpGet && action != http::httpHead && action != http::httpPost && action != http::httpPut)
    return msg::WSAEINVAL;
  int rc = 0;
  std::string lastStatus;
  for (int redirects = 0;; ++redirects) {
    action_ = action;
    rc = performOnce(action);
    // Remaining messages are handled while action_ is still set, so a handler called from here
    // cannot start a new request before this one has returned.
    DrainMessages(100);
    if (Interrupted() && rc == 0) rc = kInterrupted;
    action_ = 0;
    if (rc != -1) break;
    // The first request is number 0, so at most kMaxRedirects + 1 requests are sent. With a limit
    // of 5, for example, the sixth reply that redirects ends the loop.
    if (redirects == kMaxRedirects) {
      // A redirect loop must end: the last status stands.
      rc = kStatusNotFollowed;
      SetErrorTextf("%s", lastStatus.c_str());
      break;
    }
    // The text must be saved now: it was set by statusRules for this reply, and later steps may
    // replace it.
    lastStatus = GetLastError();
    // Overwrites url_ itself, so after a followed redirect the URL properties describe the new
    // location and not the one first asked for.
    ParseHttpUrl(location_, true, url_);
    if (url_.credentialsChanged) rebuildAuthorization();
    WaitForDisconnect();
    for (int i = 0; i < 3; ++i) Wait(10);
    // Every hop gets a fresh time limit, so a chain of redirects is not cut short by the time
    // earlier hops took.
    ArmDeadline();
  }
  return rc;
}

// Clears what the last reply left, connects to the proxy or the server, and sends the request line
// and headers. The caller chooses end: the blank line that closes the head, or nothing when it has
// more header lines to add. Because the clearing happens for each hop, the transferred data and
// headers describe the last one.
int HttpCore::sendRequest(const char* method, std::string_view end) {
  transferredHeaders_.clear();
  transferredData_.clear();
  bodyCount_ = 0;
  localFileFailed_ = false;
  headTooLong_ = false;
  parser_.Reset(followRedirects_ != 0);
  // Until StartBody switches it off, input is split at line feeds, as the parser needs for the
  // head.
  SetEol("\n", 1);
  if (url_.server.empty()) {
    SetErrorText("No server specified in URL");
    return kNoServer;
  }
  int rc;
  // With a proxy the connection goes to the proxy's host and port, and the scheme is not checked
  // here, since it is the proxy that contacts the server. A direct connection accepts http only.
  if (!proxyServer_.empty()) {
    if ((rc = SetRemoteHost(proxyServer_.c_str())) != 0 || (rc = SetRemotePort(proxyPort_)) != 0) return rc;
  } else {
    if (!sameNoCase(url_.scheme, "http")) {
      SetErrorText("Specified URLScheme is invalid.");
      return kBadScheme;
    }
    if ((rc = SetRemoteHost(url_.server.c_str())) != 0 || (rc = SetRemotePort(url_.port)) != 0) return rc;
  }
  if ((rc = ConnectAndWait()) != 0) return rc;
  HttpRequestFields f;
  f.method = method;
  f.url = url_;
  f.viaProxy = !proxyServer_.empty();
  f.version = httpVersion_;
  f.authorization = authorization_;
  f.proxyAuthorization = proxyAuthorization_;
  f.accept = accept_;
  f.from = from_;
  f.userAgent = userAgent_;
  f.ifModifiedSince = ifModifiedSince_;
  f.referer = referer_;
  f.pragma = pragma_;
  f.otherHeaders = otherHeaders_;
  // cookies_ is a flat list of name, value, name, value. Testing i + 1 keeps a name without a
  // value from being read as a pair.
  for (size_t i = 0; i + 1 < cookies_.Count(); i += 2)
    f.cookies.emplace_back(cookies_.Get(i), cookies_.Get(i + 1));
  std::string request = BuildHttpRequest(f);
  request += end;
  return SendData(request.data(), request.size());
}

// Waits for the server to close, which is how the end of the reply is recognised. Returns 0 then,
// kInterrupted if Wait gives up, or kReplyTooLong if the parser refused the head.
int HttpCore::waitForClose() {
  SetAcceptData(true);
  while (SocketHandle() != msg::INVALID_SOCKET) {
    if (headTooLong_) {
      Close(0);
      break;
    }
    if (Wait(10) == 0) return kInterrupted;
  }
  // Tested again outside the loop because the connection may have closed on its own after the flag
  // was set, and a cut-off head must not be judged as a complete reply.
  if (headTooLong_) {
    SetErrorTextf("Response head over %d bytes (or a line over %d): connection closed.",
                  static_cast<int>(HttpResponseParser::kMaxHeadBytes),
                  static_cast<int>(HttpResponseParser::kMaxLineLength));
    return kReplyTooLong;
  }
  return 0;
}

// Turns the wait result and the status line into a return code. A failed wait takes precedence, as
// the status line may then be missing or incomplete. follow is set only for -1, a redirect to be
// followed; any other nonzero code is an error whose text is left for the caller.
int HttpCore::statusRules(int waitResult, int action, bool& follow) {
  follow = false;
  if (waitResult != 0) return waitResult;
  std::string text;
  const int rc = JudgeHttpStatus(statusLine_, static_cast<FollowMode>(followRedirects_),
                                 action == http::httpPost || action == http::httpPut, location_, url_.scheme, text);
  if (rc == 0) return 0;
  SetErrorTextf("%s", text.c_str());
  if (rc == -1) follow = true;
  return rc == -1 ? -1 : rc;
}

// Sends postData_ first and the attached file after it, reporting progress with direction 0.
// Example: 10 bytes of post data and a 5000-byte file go out as 10, 2048, 2048 and 904 bytes, and
// the three Transfer events report 2058, 4106 and 5010.
int HttpCore::sendBody() {
  Fire(http::eStartTransfer, {CoreArg::Int(0)});
  if (int rc = SendData(postData_.data(), postData_.size())) return rc;
  uint64_t count = postData_.size();
  if (attached_ >= 0) {
    char buffer[kAttachedPiece];
    for (;;) {
      const ssize_t n = ::read(attached_, buffer, sizeof buffer);
      if (n < 0) {
        SetErrorText("Can't open file for reading.");
        return kFileError;
      }
      if (n == 0) break;
      if (int rc = SendData(buffer, static_cast<size_t>(n))) return rc;
      count += static_cast<uint64_t>(n);
      Fire(http::eTransfer, {CoreArg::Int(0), CoreArg::Int(static_cast<int32_t>(count)), CoreArg::Text("")});
      // A server that has already answered with a failure stops the upload.
      bool follow;
      // Only positive results stop the upload; a redirect gives -1 and is dealt with after the
      // body has been sent. The 0 argument stands for "no wait failed", so the status alone is
      // judged.
      if (!statusLine_.empty() && statusRules(0, http::httpPost, follow) > 0) return kStatusNotFollowed;
    }
  }
  // Reached only after the whole body went out; the early returns above leave this event out.
  Fire(http::eEndTransfer, {CoreArg::Int(0)});
  return 0;
}

// One request and its reply, without following redirects. Returns 0, an error code, or -1 when
// Perform should go on to location_.
int HttpCore::performOnce(int action) {
  const bool body = action == http::httpPost || action == http::httpPut;
  // A GET or HEAD ends with the blank line, sent with the head.
  int rc = sendRequest(kMethodNames[action], body ? "" : "\r\n");
  if (rc == 0 && body) {
    // The length must be known before the body starts, so the file size is taken with fstat and
    // added: 10 bytes of post data and a 5000-byte file give Content-Length 5010.
    contentLength_ = postData_.size();
    std::string head;
    if (!contentType_.empty()) head += "Content-Type: " + contentType_ + "\r\n";
    if (!attachedFile_.empty()) {
      const std::string path = rtl::mapWindowsPath(attachedFile_);
      attached_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      if (attached_ < 0 || ::fstat(attached_, &st) != 0) {
        if (attached_ >= 0) ::close(attached_);
        attached_ = -1;
        // The request line and first headers are already sent, but the head is unfinished, so the
        // connection is useless for anything else and has to go.
        Close(0);
        SetErrorText("Can't open attached file for reading.");
        return kFileError;
      }
      contentLength_ += static_cast<uint64_t>(st.st_size);
    }
    // The second CRLF is the blank line that sendRequest left out for POST and PUT.
    head += "Content-Length: " + std::to_string(contentLength_) + "\r\n\r\n";
    rc = SendData(head.data(), head.size());
    // Receiving is enabled before the upload so that a server's early answer can reach statusLine_
    // while sendBody is still running.
    SetAcceptData(true);
    if (rc == 0 && contentLength_ > 0) rc = sendBody();
    // Runs whether the upload worked or not. Resetting to -1 matters because the destructor closes
    // any descriptor it finds here, and the number may by then belong to another file.
    if (attached_ >= 0) ::close(attached_);
    attached_ = -1;
  }
  if (rc != 0) {
    if (SocketHandle() != msg::INVALID_SOCKET) Close(0);
    return rc;
  }
  const int waited = waitForClose();
  // A request given up must not leave its connection to the next one.
  if (waited != 0 && SocketHandle() != msg::INVALID_SOCKET) Close(0);
  bool follow;
  const int result = statusRules(waited, action, follow);
  return follow ? -1 : result;
}

// Back to an empty http URL on port 80, with no post data, credentials, files or cookies. The
// proxy server and port, user agent, HTTP version and redirect mode are kept.
void HttpCore::resetHeaders() {
  url_.url.clear();
  url_.server.clear();
  url_.path.clear();
  url_.user.clear();
  url_.password.clear();
  url_.scheme = "http";
  url_.port = 80;
  for (std::string* s : {&postData_, &contentType_, &authorization_, &proxyUser_, &proxyPassword_,
                         &proxyAuthorization_, &accept_, &from_, &ifModifiedSince_, &referer_, &pragma_,
                         &otherHeaders_, &statusLine_, &attachedFile_, &localFile_})
    s->clear();
  cookies_.Resize(0);
}

// ---- Numbered interface -------------------------------------------------------------

CoreArg HttpCore::GetProperty(int number, int index) {
  using namespace http;
  // Passing c_str() means the text ends at the first zero byte. PostData and TransferredData may
  // contain such bytes and are returned with Bytes instead.
  auto text = [&](const std::string& s) { return CoreArg::Text(s.c_str()); };
  switch (number) {
    case pAccept: return text(accept_);
    case pAction: return CoreArg::Int(action_);
    case pAttachedFile: return text(attachedFile_);
    case pAuthorization: return text(authorization_);
    case pConnected: return CoreArg::Bool(IsConnected());
    case pContentType: return text(contentType_);
    case pCookieCount: return CoreArg::Int(static_cast<int32_t>(cookies_.Count() / 2));
    case pCookieName:
    case pCookieValue: {
      // Maps a 1-based cookie index to its slot: cookie 1 has its name in slot 0 and value in slot
      // 1, cookie 3 uses slots 4 and 5. For an index below 1 the subtraction wraps around, but the
      // next line then doesn't use i.
      const size_t i = static_cast<size_t>(index < 1 ? 0 : index) * 2 - (number == pCookieName ? 2 : 1);
      // The copy in a member is zero-terminated and outlives this call, neither of which a local
      // view would guarantee.
      scratch_.assign(index >= 1 ? cookies_.Get(i) : std::string_view());
      return text(scratch_);
    }
    case pFirewallData: return TcpConnection::GetProperty(ipport::pFirewallData, 0);
    case pFirewallHost: return TcpConnection::GetProperty(ipport::pFirewallHost, 0);
    case pFirewallPassword: return TcpConnection::GetProperty(ipport::pFirewallPassword, 0);
    case pFirewallPort: return TcpConnection::GetProperty(ipport::pFirewallPort, 0);
    case pFirewallType: return TcpConnection::GetProperty(ipport::pFirewallType, 0);
    case pFirewallUser: return TcpConnection::GetProperty(ipport::pFirewallUser, 0);
    case pFollowRedirects: return CoreArg::Int(followRedirects_);
    case pFrom: return text(from_);
    case pHTTPMethod: return text(httpMethod_);
    case pHTTPVersion: return text(httpVersion_);
    case pIfModifiedSince: return text(ifModifiedSince_);
    case pLocalFile: return text(localFile_);
    case pLocalHost: return TcpConnection::GetProperty(ipport::pLocalHost, 0);
    case pMaxTransferredData: return CoreArg::Int(maxTransferredData_);
    case pOtherHeaders: return text(otherHeaders_);
    case pPassword: return text(url_.password);
    case pPostData: return CoreArg::Bytes(postData_);
    case pPragma: return text(pragma_);
    case pProxyAuthorization: return text(proxyAuthorization_);
    case pProxyPassword: return text(proxyPassword_);
    case pProxyPort: return CoreArg::Int(proxyPort_);
    case pProxyServer: return text(proxyServer_);
    case pProxyUser: return text(proxyUser_);
    case pReferer: return text(referer_);
    case pSocketHandle: return CoreArg::Int(SocketHandle());
    case pStatusLine: return text(statusLine_);
    case pTimeout: return CoreArg::Int(Timeout());
    case pTransferredData: return CoreArg::Bytes(transferredData_);
    case pTransferredHeaders: return text(transferredHeaders_);
    case pURL: return text(url_.url);
    case pURLPath: return text(url_.path);
    case pURLPort: return CoreArg::Int(url_.port);
    case pURLScheme: return text(url_.scheme);
    case pURLServer: return text(url_.server);
    case pUser: return text(url_.user);
    case pUserAgent: return text(userAgent_);
    case pWinsockInfo: return CoreArg::Text(WinsockInfo());
    case pWinsockLoaded: return CoreArg::Bool(WinsockLoaded());
    case pWinsockMaxDatagramSize: return CoreArg::Int(WinsockMaxDatagramSize());
    case pWinsockMaxSockets: return CoreArg::Int(WinsockMaxSockets());
    case pWinsockPath: return CoreArg::Text(WinsockPath());
    case pWinsockStatus: return CoreArg::Text(WinsockStatus());
    default: return {};
  }
}

int HttpCore::SetProperty(int number, int index, const CoreArg& v) {
  using namespace http;
  const std::string t = v.text();
  switch (number) {
    case pAccept: accept_ = t; return 0;
    // Assigning Action runs the whole request; the assignment returns when the request has
    // finished or failed.
    case pAction: return Perform(v.value);
    case pAttachedFile: attachedFile_ = t; return 0;
    case pAuthorization: authorization_ = t; return 0;
    case pContentType: contentType_ = t; return 0;
    // Two slots per cookie, so a count of 3 makes 6 slots. Negative counts are taken as 0.
    case pCookieCount: cookies_.Resize(static_cast<size_t>(v.value < 0 ? 0 : v.value) * 2); return 0;
    case pCookieName:
    case pCookieValue:
      // With two cookies there are 4 slots: index 2 needs 4 and passes, index 3 needs 6 and is
      // refused. Writing never adds a cookie; CookieCount or AddCookie must make room first.
      if (index < 1 || static_cast<size_t>(index) * 2 > cookies_.Count()) {
        SetErrorText("Invalid cookie index (out of range).");
        return kBadCookieIndex;
      }
      cookies_.Set(static_cast<size_t>(index) * 2 - (number == pCookieName ? 2 : 1), t);
      return 0;
    case pFirewallData: return TcpConnection::SetProperty(ipport::pFirewallData, 0, v);
    case pFirewallHost: return TcpConnection::SetProperty(ipport::pFirewallHost, 0, v);
    case pFirewallPassword: return TcpConnection::SetProperty(ipport::pFirewallPassword, 0, v);
    case pFirewallPort: return TcpConnection::SetProperty(ipport::pFirewallPort, 0, v);
    case pFirewallType: return TcpConnection::SetProperty(ipport::pFirewallType, 0, v);
    case pFirewallUser: return TcpConnection::SetProperty(ipport::pFirewallUser, 0, v);
    case pFollowRedirects: followRedirects_ = v.value; return 0;
    case pFrom: from_ = t; return 0;
    case pHTTPMethod: httpMethod_ = t; return 0;
    case pHTTPVersion: httpVersion_ = t; return 0;
    case pIfModifiedSince: ifModifiedSince_ = t; return 0;
    case pLocalFile: localFile_ = t; return 0;
    case pLocalHost: return TcpConnection::SetProperty(ipport::pLocalHost, 0, v);
    case pMaxTransferredData: maxTransferredData_ = v.value; return 0;
    case pOtherHeaders: otherHeaders_ = t; return 0;
    // Rebuilding replaces whatever Authorization held, so a hand-made header value has to be set
    // after User and Password.
    case pPassword: url_.password = t; rebuildAuthorization(); return 0;
    case pPostData: postData_.assign(v.view()); return 0;
    case pPragma: pragma_ = t; return 0;
    case pProxyAuthorization: proxyAuthorization_ = t; return 0;
    // The proxy password also becomes the firewall password, and the same goes for the user below.
    // Each pair shares its target, so the last write to either property decides what the firewall
    // settings hold.
    case pProxyPassword:
      proxyPassword_ = t;
      rebuildProxyAuthorization();
      return TcpConnection::SetProperty(ipport::pFirewallPassword, 0, v);
    case pProxyPort: proxyPort_ = static_cast<uint16_t>(v.value); return 0;
    case pProxyServer: proxyServer_ = t; return 0;
    case pProxyUser:
      proxyUser_ = t;
      rebuildProxyAuthorization();
      return TcpConnection::SetProperty(ipport::pFirewallUser, 0, v);
    case pReferer: referer_ = t; return 0;
    case pTimeout: SetTimeout(v.value); return 0;
    case pURL: return SetUrl(t);
    case pURLPath: url_.path = t; return 0;
    case pURLPort: url_.port = static_cast<uint16_t>(v.value); return 0;
    case pURLScheme: url_.scheme = t; return 0;
    case pURLServer: url_.server = t; return 0;
    case pUser: url_.user = t; rebuildAuthorization(); return 0;
    case pUserAgent: userAgent_ = t; return 0;
    case pWinsockLoaded: SetWinsockLoaded(v.value != 0); return 0;
    case pWinsockPath: SetWinsockPath(v.data); return 0;
    // Read-only properties: a write is ignored and reported as success, unlike an unknown number,
    // which is an error.
    case pConnected: case pSocketHandle: case pStatusLine: case pTransferredData: case pTransferredHeaders:
    case pWinsockInfo: case pWinsockMaxDatagramSize: case pWinsockMaxSockets: case pWinsockStatus:
      return 0;
    default: return kUnknownProperty;
  }
}

int HttpCore::DoMethod(int number, CoreArg* args, int argc) {
  using namespace http;
  switch (number) {
    case mAddCookie:
      if (argc < 2) return msg::WSAEINVAL;
      // Name and value must be appended together and in this order, because every reader of
      // cookies_ finds them by even and odd slot.
      cookies_.Append(args[0].view().data() ? std::string_view(args[0].text()) : std::string_view());
      cookies_.Append(args[1].text());
      return 0;
    case mDoEvents: Wait(20); return 0;
    case mGet: case mHead: case mPost: case mPut: {
      if (argc < 1) return msg::WSAEINVAL;
      if (int rc = SetUrl(args[0].text())) return rc;
      const int action = number == mGet ? httpGet : number == mHead ? httpHead : number == mPost ? httpPost : httpPut;
      return Perform(action);
    }
    // Goes through Perform with httpIdle, the one action accepted while another is running.
    case mInterrupt: return Perform(httpIdle);
    case mResetHeaders: return Perform(httpResetHeaders);
    default: return kUnknownProperty;
  }
}

// ---- Wrapper ---------------------------------------------------------------------

const vcl::TClassInfo& TinetHTTP::StaticClass() {
  using C = TinetHTTP;
  // Built once, on the first call, and shared by all instances. The chain lists only some of the
  // numbers GetProperty knows; PostData and StatusLine, for example, are not named in it.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetHTTP", &TinetCore::StaticClass())
          .Property("Accept", &C::Accept, &C::SetAccept)
          .Property("Action", &C::Action, &C::SetAction)
          .Property("FirewallHost", &C::FirewallHost, &C::SetFirewallHost)
          .Property("FirewallPassword", &C::FirewallPassword, &C::SetFirewallPassword)
          .Property("FirewallPort", &C::FirewallPort, &C::SetFirewallPort)
          .Property("FirewallType", &C::FirewallType, &C::SetFirewallType)
          .Property("FirewallUser", &C::FirewallUser, &C::SetFirewallUser)
          .Property("FollowRedirects", &C::FollowRedirects, &C::SetFollowRedirects)
          .Property("LocalFile", &C::LocalFile, &C::SetLocalFile)
          .Property("LocalHost", &C::LocalHost, &C::SetLocalHost)
          .Property("MaxTransferredData", &C::MaxTransferredData, &C::SetMaxTransferredData)
          .Property("Password", &C::Password, &C::SetPassword)
          .Property("ProxyPassword", &C::ProxyPassword, &C::SetProxyPassword)
          .Property("ProxyPort", &C::ProxyPort, &C::SetProxyPort)
          .Property("ProxyServer", &C::ProxyServer, &C::SetProxyServer)
          .Property("ProxyUser", &C::ProxyUser, &C::SetProxyUser)
          .Property("Timeout", &C::Timeout, &C::SetTimeout)
          .Property("URL", &C::URL, &C::SetURL)
          .Property("User", &C::User, &C::SetUser)
          .Property("UserAgent", &C::UserAgent, &C::SetUserAgent)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetHTTP::TinetHTTP(vcl::TComponent* owner) : TinetCore(owner) {
  // The nothrow form yields a null pointer when memory runs out, so AttachCore gets the chance to
  // report the failure with the given text.
  AttachCore(new (std::nothrow) HttpCore(&FireEvents, this), "InetKit HTTP: Error creating component");
  Default([&] { SetAccept(""); });
  Default([&] { SetFirewallHost(""); });
  Default([&] { SetFirewallPassword(""); });
  Default([&] { SetFirewallUser(""); });
  Default([&] { SetLocalFile(""); });
  Default([&] { SetPassword(""); });
  Default([&] { SetProxyPassword(""); });
  Default([&] { SetProxyServer(""); });
  Default([&] { SetProxyUser(""); });
  Default([&] { SetURL(""); });
  Default([&] { SetUser(""); });
  Default([&] { SetFirewallPort(0); });
  Default([&] { SetFirewallType(TinethttpFirewallTypes::fwNone); });
  Default([&] { SetFollowRedirects(TinethttpFollowRedirects::frNever); });
  // TransferredData thus keeps the first 4096 bytes of a body by default. Larger replies need
  // LocalFile, the Transfer event or a higher limit.
  Default([&] { SetMaxTransferredData(4096); });
  Default([&] { SetProxyPort(80); });
  Default([&] { SetTimeout(0); });
  Default([&] { SetUserAgent("Vantorel"); });
  Default([&] { SetWinsockLoaded(true); });
}

// The core is destroyed in this body, while the event handler members still exist, because
// FireEvents reads them through the owner pointer.
TinetHTTP::~TinetHTTP() { DestroyCore(); }

std::exception_ptr TinetHTTP::OwnExcptnType(int code, const std::string& text) const {
  return std::make_exception_ptr(EinetHTTP(code, text));
}

// The range is checked here because reading through the core has no error code: GetProperty can
// only return a value.
std::string TinetHTTP::CookieName(int i) const {
  if (i < 1 || i > CookieCount()) TreatErr(280, "Invalid cookie index (out of range).");
  return OnOwnerThread([&] { return Core()->Get(http::pCookieName, i).text(); });
}
std::string TinetHTTP::CookieValue(int i) const {
  if (i < 1 || i > CookieCount()) TreatErr(280, "Invalid cookie index (out of range).");
  return OnOwnerThread([&] { return Core()->Get(http::pCookieValue, i).text(); });
}
// Needs no check of its own, since SetProperty in the core refuses a bad index with a code that is
// handed to TreatErr.
void TinetHTTP::SetCookieName(int i, const std::string& v) {
  OnOwnerThread([&] {
    if (int rc = Core()->Set(http::pCookieName, i, CoreArg::Text(v))) TreatErr(rc, "");
  });
}
void TinetHTTP::SetCookieValue(int i, const std::string& v) {
  OnOwnerThread([&] {
    if (int rc = Core()->Set(http::pCookieValue, i, CoreArg::Text(v))) TreatErr(rc, "");
  });
}

void TinetHTTP::AddCookie(const std::string& name, const std::string& value) {
  CoreArg args[2] = {CoreArg::Text(name), CoreArg::Text(value)};
  Call(http::mAddCookie, args, 2);
}
void TinetHTTP::DoEvents() { Call(http::mDoEvents, nullptr, 0); }
// Shared by the four request methods, which differ only in the method number that DoMethod maps to
// an action.
void TinetHTTP::callUrl(int method, const std::string& url) {
  CoreArg args[1] = {CoreArg::Text(url)};
  Call(method, args, 1);
}
void TinetHTTP::Get(const std::string& url) { callUrl(http::mGet, url); }
void TinetHTTP::Head(const std::string& url) { callUrl(http::mHead, url); }
void TinetHTTP::Post(const std::string& url) { callUrl(http::mPost, url); }
void TinetHTTP::Put(const std::string& url) { callUrl(http::mPut, url); }
void TinetHTTP::Interrupt() { Call(http::mInterrupt, nullptr, 0); }
void TinetHTTP::ResetHeaders() { Call(http::mResetHeaders, nullptr, 0); }

// Receives the core's events by number and calls the matching handler. The cast holds because the
// constructor registers this function together with this. An event is dropped when no handler is
// assigned or when it has fewer arguments than the handler needs.
int TinetHTTP::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* a) {
  auto* self = static_cast<TinetHTTP*>(owner);
  switch (event) {
    case http::eConnected:
      if (self->OnConnected && argc >= 2) self->OnConnected(self, a[0].value, a[1].text());
      break;
    case http::eDisconnected:
      if (self->OnDisconnected && argc >= 2) self->OnDisconnected(self, a[0].value, a[1].text());
      break;
    case http::eEndTransfer:
      if (self->OnEndTransfer && argc >= 1) self->OnEndTransfer(self, a[0].value);
      break;
    case http::eError:
      if (self->OnError && argc >= 2) self->OnError(self, a[0].value, a[1].text());
      break;
    case http::eHeader:
      if (self->OnHeader && argc >= 2) self->OnHeader(self, a[0].text(), a[1].text());
      break;
    case http::eSetCookie:
      if (self->OnSetCookie && argc >= 6)
        self->OnSetCookie(self, a[0].text(), a[1].text(), a[2].text(), a[3].text(), a[4].text(), a[5].value != 0);
      break;
    case http::eStartTransfer:
      if (self->OnStartTransfer && argc >= 1) self->OnStartTransfer(self, a[0].value);
      break;
    case http::eTransfer:
      // The piece is passed as a view with its length, not as text, so body data with zero bytes
      // arrives whole.
      if (self->OnTransfer && argc >= 3) self->OnTransfer(self, a[0].value, a[1].value, a[2].view());
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace net
