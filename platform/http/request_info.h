#pragma once
// What a request handler learns of one HTTP request.
//
// Decoding, exactly:
// - Document is the request target up to its first '?', percent-decoded
//   once: "%XX" with two hexadecimal digits becomes that byte, a '%' not
//   followed by two hexadecimal digits stays as it is, '+' stays '+'. So
//   "%252e" gives "%2e", not ".". Nothing else is done to it: "." and ".."
//   parts, doubled slashes, backslashes and bytes that are not UTF-8 reach the
//   handler as sent, and keeping a file path inside a folder is the handler's
//   business. (A document holding a NUL byte after decoding never reaches a
//   handler: the server answers 400, as no file name can hold one.)
// - QueryParams is the text after that first '?', as sent (further '?' are
//   part of it).
// - Params holds the query's items in the order sent: the query is split at
//   '&', empty items are dropped, and each item is percent-decoded once with
//   '+' read as a blank. An item is kept whole ("name=value", or just "text"
//   for a query that is not of that form), so TStrings' Names and Values work
//   on it and a query such as "DOMAIN\\SERVER" is one item.
// - Basic credentials come from an "Authorization: Basic <base64>" header;
//   the decoded text is split at its first ':'. Anything malformed (another
//   scheme, bad base64, no ':') gives no credentials.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vcl/core/string_list.h"

namespace http {

// Percent-decoding of one part of a URL, as described above; plusAsSpace
// reads '+' as a blank (query items).
std::string decodeUrl(std::string_view text, bool plusAsSpace);

// The raw items of a query in the order sent, split at '&', empty ones
// dropped, not decoded.
std::vector<std::string_view> splitQuery(std::string_view rawQuery);

struct TBasicCredentials {
  std::string Username;
  std::string Password;
};

// The credentials of an Authorization header value, nullopt unless it is a
// well-formed Basic one. The scheme name is matched without case; blanks
// around the token are allowed; base64 padding may be left out.
std::optional<TBasicCredentials> parseBasicAuthorization(std::string_view headerValue);

using THeaderList = std::vector<std::pair<std::string, std::string>>;

// A request as read from the connection, before any decoding.
struct TRawRequest {
  std::string Command;  // "GET", "HEAD", "POST", ...
  std::string Target;   // the request target as sent: "/path?query"
  std::string Version;  // "HTTP/1.1"
  THeaderList Headers;  // name, value
  std::string Body;
  std::string RemoteIP;
  int RemotePort = 0;
};

class THTTPRequestInfo {
 public:
  explicit THTTPRequestInfo(TRawRequest raw);

  const std::string& Command() const { return raw_.Command; }
  const std::string& Document() const { return document_; }
  const std::string& QueryParams() const { return query_; }
  const vcl::TStringList& Params() const { return params_; }
  // The first item of the query, decoded (Params[0]); "" when there is none.
  std::string FirstParam() const;
  // The same item as sent, not decoded; "" when there is none.
  const std::string& RawFirstParam() const { return rawFirstParam_; }
  // The request target as sent.
  const std::string& URI() const { return raw_.Target; }
  const std::string& Version() const { return raw_.Version; }
  // The Host header, "" when there is none.
  std::string Host() const { return Header("Host"); }
  const std::string& RemoteIP() const { return raw_.RemoteIP; }
  int RemotePort() const { return raw_.RemotePort; }

  bool AuthExists() const { return credentials_.has_value(); }
  std::string AuthUsername() const { return credentials_ ? credentials_->Username : ""; }
  std::string AuthPassword() const { return credentials_ ? credentials_->Password : ""; }

  // The first value of a header, the name matched without case; "" when absent.
  std::string Header(std::string_view name) const;
  const THeaderList& Headers() const { return raw_.Headers; }
  // The request body (POST), as sent.
  const std::string& Body() const { return raw_.Body; }

 private:
  TRawRequest raw_;
  std::string document_;
  std::string query_;
  std::string rawFirstParam_;
  vcl::TStringList params_;
  std::optional<TBasicCredentials> credentials_;
};

}  // namespace http
