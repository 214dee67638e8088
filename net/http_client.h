/*
 * Publishes one numbered set of properties, methods and events at two levels: a core that runs the
 * transfers and a component with typed accessors on top. HttpCore holds the request settings and
 * is also the receiver of its own parser: reply pieces go into parser_, and what they mean comes
 * back through the private sink overrides. TinetHTTP keeps no copy of the settings; its accessors
 * pass a property number to the inherited getters and setters. The numbers come from the position
 * of a name in the sorted tables, so the tables, the constants and the enums must change together.
 */
#pragma once
// TinetHTTP: one HTTP/1.0 request at a time (GET, HEAD, POST, PUT) over the
// reply-line layer, returning when the server has closed the connection.
// Optional proxy (request line with the full URL) or firewall tunnel, Basic
// authorization, cookies to send, redirects (at most 20 in a row), the body
// saved to LocalFile and its first MaxTransferredData bytes kept. No TLS:
// "https" only selects port 443 (and needs a proxy).
//
// The response is parsed by HttpResponseParser (net/http_response.h).

#include <cstdint>
#include <string>

#include "net/component_runtime.h"
#include "net/http_response.h"
#include "net/reply_lines.h"

namespace net {

namespace http {

// A name's place in this list, counted from 1, is its property number, so inserting one shifts the
// number of each name behind it. A new property needs its entry here at the sorted position, the
// new table size and a NET_P line below.
constexpr NameTable<51> kProperties{
    "Accept",          "Action",        "AttachedFile",     "Authorization",   "Connected",
    "ContentType",     "CookieCount",   "CookieName",       "CookieValue",     "FirewallData",
    "FirewallHost",    "FirewallPassword", "FirewallPort",  "FirewallType",    "FirewallUser",
    "FollowRedirects", "From",          "HTTPMethod",       "HTTPVersion",     "IfModifiedSince",
    "LocalFile",       "LocalHost",     "MaxTransferredData", "OtherHeaders",  "Password",
    "PostData",        "Pragma",        "ProxyAuthorization", "ProxyPassword", "ProxyPort",
    "ProxyServer",     "ProxyUser",     "Referer",          "SocketHandle",    "StatusLine",
    "Timeout",         "TransferredData", "TransferredHeaders", "URL",         "URLPath",
    "URLPort",         "URLScheme",     "URLServer",        "User",            "UserAgent",
    "WinsockInfo",     "WinsockLoaded", "WinsockMaxDatagramSize", "WinsockMaxSockets", "WinsockPath",
    "WinsockStatus"};
// Method numbers are separate from the Action values: mGet is 3 while httpGet is 1, and 3 as an
// action means httpHead. Never pass one where the other is expected.
constexpr NameTable<8> kMethods{"AddCookie", "DoEvents", "Get",  "Head",
                                "Interrupt", "Post",     "Put",  "ResetHeaders"};
constexpr NameTable<8> kEvents{"Connected", "Disconnected", "EndTransfer", "Error",
                               "Header",    "SetCookie",    "StartTransfer", "Transfer"};
// Stops the build when an entry is put in the wrong place, before the numbers derived from the
// order can be used.
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));
static_assert(names::alphabetical(kEvents));

// Makes a compile-time constant from the name's position: NET_P(URL) looks up "URL" in kProperties
// and defines pURL as 39. The macro argument is both the identifier suffix and the looked-up text,
// so the two cannot drift apart.
#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(Accept) NET_P(Action) NET_P(AttachedFile) NET_P(Authorization) NET_P(Connected)
NET_P(ContentType) NET_P(CookieCount) NET_P(CookieName) NET_P(CookieValue) NET_P(FirewallData)
NET_P(FirewallHost) NET_P(FirewallPassword) NET_P(FirewallPort) NET_P(FirewallType)
NET_P(FirewallUser) NET_P(FollowRedirects) NET_P(From) NET_P(HTTPMethod) NET_P(HTTPVersion)
NET_P(IfModifiedSince) NET_P(LocalFile) NET_P(LocalHost) NET_P(MaxTransferredData)
NET_P(OtherHeaders) NET_P(Password) NET_P(PostData) NET_P(Pragma) NET_P(ProxyAuthorization)
NET_P(ProxyPassword) NET_P(ProxyPort) NET_P(ProxyServer) NET_P(ProxyUser) NET_P(Referer)
NET_P(SocketHandle) NET_P(StatusLine) NET_P(Timeout) NET_P(TransferredData)
NET_P(TransferredHeaders) NET_P(URL) NET_P(URLPath) NET_P(URLPort) NET_P(URLScheme)
NET_P(URLServer) NET_P(User) NET_P(UserAgent) NET_P(WinsockInfo) NET_P(WinsockLoaded)
NET_P(WinsockMaxDatagramSize) NET_P(WinsockMaxSockets) NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
#define NET_M(name) constexpr int m##name = names::number(kMethods, #name);
NET_M(AddCookie) NET_M(DoEvents) NET_M(Get) NET_M(Head) NET_M(Interrupt) NET_M(Post) NET_M(Put)
NET_M(ResetHeaders)
#undef NET_M
#define NET_E(name) constexpr int e##name = names::number(kEvents, #name);
NET_E(Connected) NET_E(Disconnected) NET_E(EndTransfer) NET_E(Error) NET_E(Header) NET_E(SetCookie)
NET_E(StartTransfer) NET_E(Transfer)
#undef NET_E
static_assert(pAccept == 1 && pFirewallType == 14 && pMaxTransferredData == 23 && pURL == 39 &&
              pWinsockStatus == 51);
// Pins the first and last numbers of the two short tables. An insertion or removal breaks the
// build here, so that a renumbering is noticed.
static_assert(mAddCookie == 1 && mResetHeaders == 8 && eConnected == 1 && eTransfer == 8);

// The order differs from the method table, and the values are fixed because TinethttpActions below
// is converted to and from them by plain casts.
enum Action { httpIdle = 0, httpGet = 1, httpPost = 2, httpHead = 3, httpResetHeaders = 4, httpPut = 5 };

}  // namespace http

WinsockState& HTTPWinsock();

// The sink base is private, so outside code cannot deliver response events, while the class itself
// can still hand *this to its parser. The parser calls the overrides while it is being fed, so
// they run in the middle of receiving, not after it.
class HttpCore : public IPPMsg, private HttpResponseSink {
 public:
  static constexpr int kBusy = 143;
  // JudgeHttpStatus returns this number as a literal 151, so a change here must be made there as
  // well.
  static constexpr int kStatusNotFollowed = 151;
  static constexpr int kNoServer = 152;
  static constexpr int kBadScheme = 153;
  static constexpr int kBadCookieIndex = 156;
  static constexpr int kFileError = 302;
  static constexpr int kMaxRedirects = 20;

  HttpCore(EventCallback callback, vcl::TComponent* owner);
  ~HttpCore() override;

  int Perform(int action);
  int SetUrl(const std::string& text);

 protected:
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;

  // The arguments have the form HttpResponseParser::Feed takes: eol true means that a line end
  // followed the piece and was taken off, false that the line may go on in the next piece.
  void EvDataIn(const char* text, size_t length, bool eol) override;
  void EvError(int code, const char* description) override;
  void ConnectedEvent(int status, const char* description) override;
  void DisconnectedEvent(int status, const char* description) override;
  // Forwards to EvError, so errors reported under either name take a single path.
  void Error(int code, const char* text) override { EvError(code, text); }

 private:
  // HttpResponseSink
  void StatusLine(std::string_view line) override;
  // The line arrives without its CR. An empty field marks a line that began with a blank, which
  // continues the header before it.
  void Header(std::string_view line, const std::string& field, const std::string& value) override;
  // Comes straight after Header for the same Set-Cookie line, so a cookie is reported twice, first
  // raw and then split.
  void Cookie(const SetCookie& cookie) override;
  // Called once per response before the first Body call, also when the head is followed by no data
  // or when the reply had no status line at all.
  void StartBody() override;
  // Replaces the Header call for a Location line when the parser was reset with following on. The
  // parser then drops the rest of that response, so no StartBody comes after it.
  void Redirect(const std::string& location) override;
  // One call is one piece, not one line or the whole body. The data may hold zero bytes, so only
  // length tells where it ends.
  void Body(const char* data, size_t length) override;
  // The last call for that response: the parser discards further input until its next Reset.
  void HeadTooLong() override;

  int performOnce(int action);
  // Connects and sends the request head, then end (one send for both).
  int sendRequest(const char* method, std::string_view end);
  int waitForClose();
  // The decision comes back in two ways, the result code as the return value and the wish to go on
  // to another address through follow.
  int statusRules(int waitResult, int action, bool& follow);
  int sendBody();
  void resetHeaders();
  void rebuildAuthorization();
  void rebuildProxyAuthorization();

  HttpUrl url_;
  // Bound to this very object, so a copied or moved core would need a parser of its own. It must
  // be reset before each response, including each hop of a redirect.
  HttpResponseParser parser_{*this};
  PackedStringList cookies_;
  int action_ = 0;
  int followRedirects_ = 0;
  uint16_t proxyPort_ = 80;
  int32_t maxTransferredData_ = 4096;
  uint32_t bodyCount_ = 0;
  uint64_t contentLength_ = 0;
  // Apart from the version these start empty, and BuildHttpRequest leaves out the header line of
  // an optional field that is empty.
  std::string accept_, attachedFile_, authorization_, contentType_, from_, httpMethod_,
      httpVersion_ = "HTTP/1.0", ifModifiedSince_, localFile_, otherHeaders_, postData_, pragma_,
      proxyAuthorization_, proxyPassword_, proxyServer_, proxyUser_, referer_, statusLine_,
      transferredData_, transferredHeaders_, userAgent_, location_;
  int attached_ = -1;  // AttachedFile while it is sent
  bool localFileFailed_ = false;
  bool headTooLong_ = false;
  std::string scratch_;
};

NET_EINET_CLASS(EinetHTTP)

using THTTPStatusEvent = std::function<void(vcl::TObject* Sender, int StatusCode, const std::string& Description)>;
using THTTPDirectionEvent = std::function<void(vcl::TObject* Sender, int Direction)>;
using THTTPHeaderEvent = std::function<void(vcl::TObject* Sender, const std::string& Field, const std::string& Value)>;
using THTTPSetCookieEvent =
    std::function<void(vcl::TObject* Sender, const std::string& Name, const std::string& Value,
                       const std::string& Expires, const std::string& Domain, const std::string& Path, bool Secure)>;
using THTTPTransferEvent =
    std::function<void(vcl::TObject* Sender, int Direction, int BytesTransferred, std::string_view Text)>;

// Must list the same values in the same order as http::Action, since the Action property casts
// between the integer and this type without a check.
enum class TinethttpActions { httpIdle, httpGet, httpPost, httpHead, httpResetHeaders, httpPut };
VCL_ENUM(TinethttpActions, "httpIdle", "httpGet", "httpPost", "httpHead", "httpResetHeaders", "httpPut")
enum class TinethttpFollowRedirects { frNever, frAlways, frSameScheme };
// The names stand in enumerator order. The first value, frNever, is 0, the number followRedirects_
// starts with.
VCL_ENUM(TinethttpFollowRedirects, "frNever", "frAlways", "frSameScheme")
enum class TinethttpFirewallTypes { fwNone, fwTunnel, fwSOCKS4, fwSOCKS5 };
VCL_ENUM(TinethttpFirewallTypes, "fwNone", "fwTunnel", "fwSOCKS4", "fwSOCKS5")

class TinetHTTP : public TinetCore {
  VCL_CLASS(TinetHTTP)
 public:
  explicit TinetHTTP(vcl::TComponent* owner);
  ~TinetHTTP() override;
  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

// Defines a getter and setter pair for a text property. The name is pasted onto http::p, so a
// misspelt property fails to compile instead of reaching the wrong number.
#define NET_TEXT(Name) \
  std::string Name() const { return GetText(http::p##Name); } \
  void Set##Name(const std::string& v) { SetText(http::p##Name, v); }
// Integers travel as int32_t and are cast to the declared type on reading, so a uint16_t property
// returns just the low 16 bits of what the core holds.
#define NET_INT(Name, Type) \
  Type Name() const { return static_cast<Type>(GetInt(http::p##Name)); } \
  void Set##Name(Type v) { SetInt(http::p##Name, static_cast<int32_t>(v)); }
  NET_TEXT(Accept) NET_TEXT(AttachedFile) NET_TEXT(Authorization) NET_TEXT(ContentType)
  NET_TEXT(FirewallHost) NET_TEXT(FirewallPassword) NET_TEXT(FirewallUser) NET_TEXT(From)
  NET_TEXT(HTTPMethod) NET_TEXT(HTTPVersion) NET_TEXT(IfModifiedSince) NET_TEXT(LocalFile)
  NET_TEXT(LocalHost) NET_TEXT(OtherHeaders) NET_TEXT(Password) NET_TEXT(Pragma)
  NET_TEXT(ProxyAuthorization) NET_TEXT(ProxyPassword) NET_TEXT(ProxyServer) NET_TEXT(ProxyUser)
  NET_TEXT(Referer) NET_TEXT(URL) NET_TEXT(URLPath) NET_TEXT(URLScheme) NET_TEXT(URLServer)
  NET_TEXT(User) NET_TEXT(UserAgent) NET_TEXT(WinsockPath)
  NET_INT(Action, TinethttpActions) NET_INT(CookieCount, int32_t) NET_INT(FirewallPort, uint16_t)
  NET_INT(FirewallType, TinethttpFirewallTypes) NET_INT(FollowRedirects, TinethttpFollowRedirects)
  NET_INT(MaxTransferredData, int32_t) NET_INT(ProxyPort, uint16_t) NET_INT(Timeout, int32_t)
  NET_INT(URLPort, uint16_t) NET_INT(WinsockLoaded, bool)
#undef NET_TEXT
#undef NET_INT
  bool Connected() const { return GetBool(http::pConnected); }
  // Goes through the byte accessors instead of the text ones. The setter takes a view with its own
  // length, so a zero byte in the data does not end it.
  std::string PostData() const { return GetBytes(http::pPostData); }
  void SetPostData(std::string_view v) { SetBytes(http::pPostData, v); }
  std::string FirewallData() const { return GetBytes(http::pFirewallData); }
  void SetFirewallData(std::string_view v) { SetBytes(http::pFirewallData, v); }
  // From here to WinsockMaxDatagramSize there are getters only, because these values are results
  // of a transfer or of the socket layer.
  std::string StatusLine() const { return GetText(http::pStatusLine); }
  std::string TransferredData() const { return GetBytes(http::pTransferredData); }
  std::string TransferredHeaders() const { return GetText(http::pTransferredHeaders); }
  int32_t SocketHandle() const { return GetInt(http::pSocketHandle); }
  std::string WinsockInfo() const { return GetText(http::pWinsockInfo); }
  std::string WinsockStatus() const { return GetText(http::pWinsockStatus); }
  int32_t WinsockMaxSockets() const { return GetInt(http::pWinsockMaxSockets); }
  int32_t WinsockMaxDatagramSize() const { return GetInt(http::pWinsockMaxDatagramSize); }
  std::string CookieName(int i) const;
  void SetCookieName(int i, const std::string& v);
  std::string CookieValue(int i) const;
  void SetCookieValue(int i, const std::string& v);

  void AddCookie(const std::string& name, const std::string& value);
  void DoEvents();
  void Get(const std::string& url);
  void Head(const std::string& url);
  void Interrupt();
  void Post(const std::string& url);
  void Put(const std::string& url);
  void ResetHeaders();

  // An event without a handler is an empty std::function, and calling that throws
  // std::bad_function_call, so test it before raising the event.
  THTTPStatusEvent OnConnected;
  THTTPStatusEvent OnDisconnected;
  THTTPDirectionEvent OnEndTransfer;
  TErrorEvent OnError;
  THTTPHeaderEvent OnHeader;
  THTTPSetCookieEvent OnSetCookie;
  THTTPDirectionEvent OnStartTransfer;
  THTTPTransferEvent OnTransfer;

 private:
  void callUrl(int method, const std::string& url);
  // Static, so it has no this; the component concerned arrives as owner.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
