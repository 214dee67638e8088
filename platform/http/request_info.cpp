/*
 * Turns a raw HTTP request into the parts a handler asks for: the decoded document, the query
 * items and the Basic credentials. The THTTPRequestInfo constructor does all the parsing once,
 * cutting the target at '?' and the query at '&' before decoding, so an encoded separator never
 * splits anything. The accessors then only read stored results, apart from Header, which searches
 * the raw header list on each call.
 */
#include "platform/http/request_info.h"
#include "platform/runtime/strings.h"

#include <array>

namespace http {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using rtl::SameText;

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Strict base64 (standard alphabet); padding optional but, when present,
// only at the end and only as much as the length calls for.
std::optional<std::string> decodeBase64(std::string_view text) {
  // Built once, on the first call. Characters outside the alphabet keep -1, and the index is cast
  // to unsigned char because a plain char may be negative.
  static const std::array<int, 256> values = [] {
    std::array<int, 256> v{};
    v.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(alphabet[i])] = i;
    return v;
  }();
  size_t padding = 0;
  while (!text.empty() && text.back() == '=') {
    text.remove_suffix(1);
    ++padding;
  }
  // Four characters carry three bytes, so one left over holds only six bits and cannot make a
  // byte. "TQ" and "TQ==" pass, but "TQ=" fails the next check, as 2 + 1 is no multiple of 4.
  if (text.size() % 4 == 1 || padding > 2) return std::nullopt;
  if (padding > 0 && (text.size() + padding) % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = values[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // Each character adds six bits, and a byte leaves once eight are waiting. For "TW" the values
    // are 19 and 22: bits is 19 * 64 + 22 = 1238, count is 12, then 4, and 1238 >> 4 is 77, 'M'.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

}  // namespace

std::string decodeUrl(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Together with the loop's own step this passes both digits. The decoded byte is not
        // looked at again, so "%2B" stays '+' even when plusAsSpace is set.
        i += 2;
        continue;
      }
    }
    out.push_back(plusAsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::vector<std::string_view> splitQuery(std::string_view rawQuery) {
  std::vector<std::string_view> items;
  size_t pos = 0;
  while (pos <= rawQuery.size()) {
    size_t end = rawQuery.find('&', pos);
    if (end == std::string_view::npos) end = rawQuery.size();
    // The items are views into rawQuery, so its text must outlive them. "a&&b" gives "a" and "b".
    if (end > pos) items.push_back(rawQuery.substr(pos, end - pos));
    pos = end + 1;
  }
  return items;
}

std::optional<TBasicCredentials> parseBasicAuthorization(std::string_view headerValue) {
  std::string_view value = trimBlanks(headerValue);
  size_t blank = value.find_first_of(" \t");
  if (blank == std::string_view::npos || !SameText(value.substr(0, blank), "Basic"))
    return std::nullopt;
  std::string_view token = trimBlanks(value.substr(blank));
  if (token.empty()) return std::nullopt;
  std::optional<std::string> decoded = decodeBase64(token);
  if (!decoded) return std::nullopt;
  size_t colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  // Only the first ':' separates, so a password may hold more of them: "u:a:b" gives "u" and
  // "a:b".
  return TBasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

THTTPRequestInfo::THTTPRequestInfo(TRawRequest raw) : raw_(std::move(raw)) {
  // Views the member, since the parameter has been moved from by now.
  std::string_view target = raw_.Target;
  size_t question = target.find('?');
  document_ = decodeUrl(target.substr(0, question), false);
  if (question != std::string_view::npos) query_ = std::string(target.substr(question + 1));
  std::vector<std::string_view> items = splitQuery(query_);
  if (!items.empty()) rawFirstParam_ = std::string(items.front());
  for (std::string_view item : items) params_.Add(decodeUrl(item, true));
  std::string authorization = Header("Authorization");
  if (!authorization.empty()) credentials_ = parseBasicAuthorization(authorization);
}

std::string THTTPRequestInfo::FirstParam() const {
  return params_.Count() > 0 ? params_.Get(0) : std::string();
}

std::string THTTPRequestInfo::Header(std::string_view name) const {
  // Headers stay in a list, so a repeated name gives the value that was sent first.
  for (const auto& [key, value] : raw_.Headers)
    if (SameText(key, name)) return value;
  return {};
}

}  // namespace http
