/*
 * Turns a URL into its parts, writes the request head from them, and cuts the reply into status
 * line, headers and body. The parser is a small state machine: Reset starts a response, Feed takes
 * the pieces as they arrive, joins those of one head line and hands each finished line to line(),
 * which reports to the sink. Head data is collected up to fixed limits, while body data passes
 * through unbuffered. JudgeHttpStatus then decides from the status line whether the result is
 * success, an error or another hop, and a hop goes back through ParseHttpUrl with redirect set.
 */
#include "net/http_response.h"

#include "net/text_helpers.h"
#include "platform/runtime/strings.h"

namespace net {

namespace {

bool startsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && rtl::SameText(text.substr(0, prefix.size()), prefix);
}

// Reads digits up to the first other character: "8080x" gives 8080, and text without a leading
// digit gives 0.
uint16_t leadingPort(std::string_view text) {
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return static_cast<uint16_t>(v);
}

}  // namespace

// ---- URLs ------------------------------------------------------------------------

void ParseHttpUrl(std::string_view text, bool redirect, HttpUrl& url) {
  url.credentialsChanged = false;
  // Kept before anything is overwritten, because the last test in this function compares the new
  // target with the old one.
  const std::string oldScheme = url.scheme;
  const std::string oldServer = url.server;
  const uint16_t oldPort = url.port;
  bool ownCredentials = false;
  // Only a fresh URL goes back to the defaults. A redirect keeps scheme and port, so a Location of
  // "/next" stays on the same server, and url.url still holds the address first asked for.
  if (!redirect) {
    url.url.assign(text);
    url.scheme = "http";
    url.port = 80;
  }
  url.path.clear();
  std::string_view rest = text;
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    url.scheme.assign(text.substr(0, colon));
    if (rtl::SameText(url.scheme, "http")) url.port = 80;
    if (rtl::SameText(url.scheme, "https")) url.port = 443;
    rest = text.substr(colon + 1);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t end = rest.find('/');
    if (end == std::string_view::npos) end = rest.find('?');
    // Without a '/' or '?' end is npos, the whole rest becomes the authority, and the path is
    // filled in as "/" at the end.
    std::string_view authority = rest.substr(0, end);
    if (end != std::string_view::npos) url.path.assign(rest.substr(end));
    std::string_view userInfo;
    const size_t at = authority.find('@');
    std::string_view hostPort = authority;
    if (at != std::string_view::npos) {
      userInfo = authority.substr(0, at);
      hostPort = authority.substr(at + 1);
    }
    std::string_view host = hostPort;
    if (const size_t c = hostPort.find(':'); c != std::string_view::npos) {
      host = hostPort.substr(0, c);
      url.port = leadingPort(hostPort.substr(c + 1));
    }
    // A change of host drops the credentials, for a fresh URL too. It must come before the URL's
    // own user info is stored, or it would erase that. With no earlier server there is nothing to
    // compare, so credentials set before the first URL survive.
    if (!url.server.empty() && host != url.server) {
      url.user.clear();
      url.password.clear();
      url.credentialsChanged = true;
    }
    url.server.assign(host);
    if (at != std::string_view::npos) {
      const size_t c = userInfo.find(':');
      url.user.assign(userInfo.substr(0, c));
      url.password.assign(c == std::string_view::npos ? std::string_view() : userInfo.substr(c + 1));
      // Tells the caller that an authorization value built from the old user and password no
      // longer fits.
      url.credentialsChanged = true;
      ownCredentials = true;
    }
  } else if (!rest.empty() && rest[0] == '/') {
    url.path.assign(rest);
  } else {
    url.path = "/";
    url.path.append(rest);
  }
  if (url.path.empty()) url.path = "/";
  // Credentials were given for one server: a redirect to another port or
  // scheme is another server, however the host is written.
  if (redirect && !ownCredentials && !oldServer.empty() &&
      (url.server != oldServer || url.port != oldPort || !rtl::SameText(url.scheme, oldScheme))) {
    url.user.clear();
    url.password.clear();
    url.credentialsChanged = true;
  }
}

std::string BasicAuthorization(const std::string& user, const std::string& password) {
  // An empty result makes BuildHttpRequest leave the header out. One of the two is enough to send
  // it: "u" and "p" give "Basic dTpw".
  if (user.empty() && password.empty()) return {};
  return "Basic " + Base64Encode(user + ":" + password);
}

// ---- Packed list -----------------------------------------------------------------

size_t PackedStringList::offsetOf(size_t index) const {
  // A record is a three-byte length, high byte first, then the text and a zero byte. "ab" takes 3
  // + 2 + 1 = 6 bytes, so entry 1 behind it starts at 6. The index may equal the count, which
  // gives the end of the buffer, but must not exceed it.
  size_t at = 0;
  for (size_t i = 0; i < index; ++i) {
    // The casts to uint8_t matter: where char is signed, a length byte of 0x80 or more would turn
    // negative and spoil the sum.
    const size_t n = (static_cast<uint8_t>(bytes_[at]) << 16) | (static_cast<uint8_t>(bytes_[at + 1]) << 8) |
                     static_cast<uint8_t>(bytes_[at + 2]);
    at += 3 + n + 1;
  }
  return at;
}

void PackedStringList::Resize(size_t count) {
  // Shrinking cuts the buffer at the first dropped record; growing adds empty entries.
  if (count < count_) {
    bytes_.resize(offsetOf(count));
    count_ = count;
  }
  while (count_ < count) Append({});
}

std::string_view PackedStringList::Get(size_t index) const {
  if (index >= count_) return {};
  const size_t at = offsetOf(index);
  const size_t n = (static_cast<uint8_t>(bytes_[at]) << 16) | (static_cast<uint8_t>(bytes_[at + 1]) << 8) |
                   static_cast<uint8_t>(bytes_[at + 2]);
  // The view points into bytes_, so it must not be used after a Set, Append or Resize.
  return std::string_view(bytes_).substr(at + 3, n);
}

void PackedStringList::Set(size_t index, std::string_view value) {
  if (index >= count_) return;
  // Offset and old length are taken before the replacement, which may change the record's size and
  // shift the records behind it.
  const size_t at = offsetOf(index);
  const size_t old = Get(index).size();
  std::string record;
  record += static_cast<char>((value.size() >> 16) & 0xFF);
  record += static_cast<char>((value.size() >> 8) & 0xFF);
  record += static_cast<char>(value.size() & 0xFF);
  record.append(value);
  record += '\0';
  bytes_.replace(at, 3 + old + 1, record);
}

void PackedStringList::Append(std::string_view value) {
  // Four zero bytes are a complete empty record, length 0 plus the terminator. The count has to
  // rise before Set, which ignores an index outside the list.
  bytes_.append(4, '\0');
  ++count_;
  Set(count_ - 1, value);
}

// ---- Request ---------------------------------------------------------------------

std::string BuildHttpRequest(const HttpRequestFields& f) {
  std::string out = f.method + " ";
  // A proxy needs the full URL to know where to connect, while a server gets the path alone.
  if (f.viaProxy) {
    out += f.url.scheme + "://" + f.url.server;
    if (f.url.port != f.defaultPort) out += ":" + std::to_string(f.url.port);
  }
  out += f.url.path + " " + f.version;
  // A caller's own Host line replaces the generated one, but it is recognised only at the very
  // start of otherHeaders.
  if (!startsNoCase(f.otherHeaders, "Host:")) {
    // A server naming sites by host and port tells them apart only when
    // the port is there (RFC 9110, 7.2).
    out += "\r\nHost: " + f.url.server;
    const uint16_t schemePort = rtl::SameText(f.url.scheme, "https") ? 443 : 80;
    if (f.url.port != schemePort) out += ":" + std::to_string(f.url.port);
  }
  // Each field begins with the line break instead of ending with one, so the break after the last
  // field is written once, below the cookies.
  auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) out += std::string("\r\n") + name + value;
  };
  add("Authorization: ", f.authorization);
  add("Proxy-Authorization: ", f.proxyAuthorization);
  add("Accept: ", f.accept);
  add("From: ", f.from);
  add("User-Agent: ", f.userAgent);
  add("IfModifiedSince: ", f.ifModifiedSince);
  add("Referer: ", f.referer);
  add("Pragma: ", f.pragma);
  // All cookies share one header line: a=1 and b=2 become "Cookie: a=1; b=2".
  if (!f.cookies.empty()) {
    out += "\r\nCookie: ";
    for (size_t i = 0; i < f.cookies.size(); ++i) {
      if (i) out += "; ";
      out += f.cookies[i].first + "=" + f.cookies[i].second;
    }
  }
  // Ends the last generated line. No blank line is added in this function, so the caller must send
  // the one that closes the head.
  out += "\r\n";
  if (!f.otherHeaders.empty()) {
    // Trailing line ends are removed and one is put back, so "X: 1" and "X: 1\r\n\r\n" give the
    // same line. A blank line left in would end the head early.
    std::string other = f.otherHeaders;
    while (other.size() >= 2 && other.compare(other.size() - 2, 2, "\r\n") == 0) other.resize(other.size() - 2);
    if (!other.empty() && other.back() == '\n') other.pop_back();
    out += other + "\r\n";
  }
  return out;
}

// ---- Response --------------------------------------------------------------------

SetCookie ParseSetCookie(std::string_view value) {
  SetCookie c;
  size_t semi = value.find(';');
  std::string_view first = value.substr(0, semi);
  const size_t eq = first.find('=');
  // Without an '=' the whole first part is the name and the value stays empty.
  c.name.assign(first.substr(0, eq));
  if (eq != std::string_view::npos) c.value.assign(first.substr(eq + 1));
  while (semi != std::string_view::npos) {
    std::string_view rest = value.substr(semi + 1);
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    semi = rest.find(';');
    const std::string_view attr = rest.substr(0, semi);
    // Turns the position within rest back into one within value. In "a=1; path=/; secure" rest
    // starts at 5 and its ';' is at 6, so the next round continues from 11.
    if (semi != std::string_view::npos) semi += static_cast<size_t>(rest.data() - value.data());
    const size_t e = attr.find('=');
    const std::string_view name = attr.substr(0, e);
    const std::string_view v = e == std::string_view::npos ? std::string_view() : attr.substr(e + 1);
    // Attribute names match in any case, unknown ones are skipped, and a repeated one overwrites
    // the earlier value.
    if (rtl::SameText(name, "EXPIRES"))
      c.expires.assign(v);
    else if (rtl::SameText(name, "DOMAIN"))
      c.domain.assign(v);
    else if (rtl::SameText(name, "PATH"))
      c.path.assign(v);
    else if (rtl::SameText(name, "SECURE"))
      c.secure = true;
  }
  return c;
}

void SplitHeaderLine(std::string_view line, std::string& field, std::string& value) {
  field.clear();
  value.clear();
  if (line.empty()) return;
  // A leading blank marks a continuation line, returned with an empty field. The unsigned cast
  // keeps bytes above 0x7F from comparing as negative and being taken for blanks.
  if (static_cast<unsigned char>(line[0]) <= ' ') {
    value.assign(line.substr(1));
    return;
  }
  const size_t colon = line.find(':');
  field.assign(line.substr(0, colon));
  if (colon == std::string_view::npos) return;
  std::string_view v = line.substr(colon + 1);
  // Removes one blank at most; further ones belong to the value.
  if (!v.empty() && v[0] == ' ') v.remove_prefix(1);
  value.assign(v);
}

void HttpResponseParser::Reset(bool followRedirects) {
  // The body, ignore and too-long states are left only here, so a response fed without a Reset
  // would be treated as the tail of the last one.
  state_ = kStatus;
  follow_ = followRedirects;
  partial_.clear();
  headBytes_ = 0;
}

void HttpResponseParser::Feed(const char* piece, size_t length, bool eol) {
  if (state_ == kIgnore || state_ == kTooLong) return;
  if (state_ == kBody) {
    // Line splitting has stopped: a body piece has no line end taken off.
    if (length) sink_.Body(piece, length);
    return;
  }
  headBytes_ += length + (eol ? 1 : 0);
  // Tested before the piece is stored, so partial_ never grows past kMaxLineLength, and many short
  // lines still run into kMaxHeadBytes.
  if (partial_.size() + length > kMaxLineLength || headBytes_ > kMaxHeadBytes) {
    // Only a response without a status line is a body from its first byte.
    if (!(state_ == kStatus && partial_.empty() && length && piece[0] != 'H')) {
      state_ = kTooLong;
      // Swapping with a temporary releases the memory, which clear() need not do.
      std::string().swap(partial_);
      sink_.HeadTooLong();
      return;
    }
  }
  if (!eol) {
    // The first line must tell at once whether this is a response at all.
    if (state_ == kStatus && partial_.empty() && length && piece[0] != 'H') {
      state_ = kBody;
      sink_.StartBody();
      sink_.Body(piece, length);
      return;
    }
    partial_.append(piece, length);
    return;
  }
  if (partial_.empty()) {
    line(std::string_view(piece, length));
  } else {
    partial_.append(piece, length);
    // The line is moved out first, so the view given to line() stays valid and partial_ is already
    // empty while the sink's callbacks run.
    const std::string whole = std::move(partial_);
    partial_.clear();
    line(whole);
  }
}

void HttpResponseParser::line(std::string_view text) {
  std::string_view stripped = text;
  if (!stripped.empty() && stripped.back() == '\r') stripped.remove_suffix(1);
  if (state_ == kStatus) {
    if (!text.empty() && text[0] == 'H') {
      sink_.StatusLine(stripped);
      state_ = kHeaders;
      return;
    }
    state_ = kBody;
    sink_.StartBody();
    // Uses the unstripped text and puts back the line feed, so a reply without a status line loses
    // no byte: "abc\r" plus "\n" is what arrived.
    if (!text.empty()) sink_.Body(text.data(), text.size());
    sink_.Body("\n", 1);
    return;
  }
  if (stripped.empty()) {
    state_ = kBody;
    sink_.StartBody();
    return;
  }
  std::string field, value;
  SplitHeaderLine(stripped, field, value);
  // The rest of this response is dropped, so a Set-Cookie line after Location goes unreported.
  // With following off, Location is an ordinary header.
  if (follow_ && rtl::SameText(field, "Location")) {
    state_ = kIgnore;
    sink_.Redirect(value);
    return;
  }
  sink_.Header(stripped, field, value);
  if (rtl::SameText(field, "Set-Cookie")) sink_.Cookie(ParseSetCookie(value));
}

int JudgeHttpStatus(const std::string& statusLine, FollowMode follow, bool postOrPut,
                    const std::string& location, const std::string& scheme, std::string& text) {
  text.clear();
  // No status line means the reply was body from its first byte, which counts as success.
  if (statusLine.empty()) return 0;
  const size_t blank = statusLine.find(' ');
  text = blank == std::string::npos ? std::string() : statusLine.substr(blank + 1);
  if (!text.empty() && text[0] == '2') return 0;
  // "HTTP/1.0 302 Found" leaves "302 Found", a redirect. 304 and 305 are excluded, so they end as
  // 151 in every mode.
  const bool redirect = text.size() > 2 && text[0] == '3' && text[1] == '0' && text[2] != '4' && text[2] != '5';
  if (follow == FollowMode::Never || postOrPut || !redirect) return 151;
  if (follow == FollowMode::SameScheme &&
      (location.size() <= scheme.size() || location.compare(0, scheme.size(), scheme) != 0 ||
       location[scheme.size()] != ':'))
    return 151;
  // Not an error code: -1 asks the caller to request the new location.
  return -1;
}

}  // namespace net
