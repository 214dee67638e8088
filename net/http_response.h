#pragma once
// The HTTP client's texts, without sockets: URL parsing, the request bytes,
// the response as a parser on received pieces (status line, headers,
// Set-Cookie, Location, body), and the cookie list packed as records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The URL properties a URL text is parsed into.
struct HttpUrl {
  std::string url;
  std::string scheme = "http";
  std::string server;
  uint16_t port = 80;
  std::string path = "/";
  std::string user;
  std::string password;
  // Set when user or password changed: the Authorization header is rebuilt.
  bool credentialsChanged = false;
};

// Parses text into url. A redirect location keeps scheme and port unless it
// names them; setting URL starts from "http" and 80.
void ParseHttpUrl(std::string_view text, bool redirect, HttpUrl& url);

// "Basic " + Base64 of user ":" password, or empty when both are empty.
std::string BasicAuthorization(const std::string& user, const std::string& password);

// Cookies to send: a record count and the records one after another, each a
// 3-byte big-endian length, the bytes and a 0 byte. Record 2i-2 is the name
// of cookie i, record 2i-1 its value.
class PackedStringList {
 public:
  size_t Count() const { return count_; }
  // Shrinking drops records from the end; growing appends empty ones.
  void Resize(size_t count);
  std::string_view Get(size_t index) const;
  // Replaces a record, moving the ones behind it. index < Count().
  void Set(size_t index, std::string_view value);
  void Append(std::string_view value);
  const std::string& Bytes() const { return bytes_; }

 private:
  size_t offsetOf(size_t index) const;
  std::string bytes_;
  size_t count_ = 0;
};

// The request without the blank line that ends it.
struct HttpRequestFields {
  std::string method;
  HttpUrl url;
  bool viaProxy = false;
  uint16_t defaultPort = 80;
  std::string version = "HTTP/1.0";
  std::string authorization, proxyAuthorization, accept, from, userAgent, ifModifiedSince, referer,
      pragma, otherHeaders;
  std::vector<std::pair<std::string, std::string>> cookies;
};
std::string BuildHttpRequest(const HttpRequestFields& f);

struct SetCookie {
  std::string name, value, expires, domain, path;
  bool secure = false;
};
SetCookie ParseSetCookie(std::string_view value);

// A header line's field and value (the value after ":" and one blank).
void SplitHeaderLine(std::string_view line, std::string& field, std::string& value);

// What the response parser reports.
class HttpResponseSink {
 public:
  virtual ~HttpResponseSink() = default;
  virtual void StatusLine(std::string_view /*line*/) {}
  virtual void Header(std::string_view /*line*/, const std::string& /*field*/, const std::string& /*value*/) {}
  virtual void Cookie(const SetCookie& /*cookie*/) {}
  // The headers have ended (state body): line splitting must stop.
  virtual void StartBody() {}
  // A Location header while redirects are followed: the rest is ignored.
  virtual void Redirect(const std::string& /*location*/) {}
  virtual void Body(const char* /*data*/, size_t /*length*/) {}
  // A head line or the whole head grew past its bound: nothing more of
  // this response is taken.
  virtual void HeadTooLong() {}
};

// The response as it arrives: pieces split at LF (eol true: the LF was
// taken off), then raw body pieces. The status line and the headers are
// bounded (a line, and the head as a whole), so a peer that never ends a
// line or the head cannot make them grow without end.
class HttpResponseParser {
 public:
  enum State { kStatus = 0, kHeaders = 1, kBody = 2, kIgnore = 3, kTooLong = 4 };
  static constexpr size_t kMaxLineLength = 16 * 1024;
  static constexpr size_t kMaxHeadBytes = 64 * 1024;
  explicit HttpResponseParser(HttpResponseSink& sink) : sink_(sink) {}
  void Reset(bool followRedirects);
  void Feed(const char* piece, size_t length, bool eol);
  State state() const { return state_; }

 private:
  void line(std::string_view text);
  HttpResponseSink& sink_;
  State state_ = kStatus;
  bool follow_ = false;
  std::string partial_;  // a header line longer than one piece
  size_t headBytes_ = 0;
};

// The status rules after a response: 0 (2xx or no status line), 151 (not
// followed), or -1 (follow the location). text gets the status text.
enum class FollowMode { Never = 0, Always = 1, SameScheme = 2 };
int JudgeHttpStatus(const std::string& statusLine, FollowMode follow, bool postOrPut,
                    const std::string& location, const std::string& scheme, std::string& text);

}  // namespace net
