// SID bytes and text, without the platform's memory rules: fuzzed alone.
#include <cstring>

#include "platform/winapi/sid.h"

namespace winapi::sid {

bool validBytes(const std::uint8_t* data, std::size_t size) {
  // The count byte may be read only once the fixed eight bytes are known to be there. Extra bytes
  // after the SID are accepted.
  if (!data || size < 8) return false;
  if (data[0] != SID_REVISION || data[1] > SID_MAX_SUB_AUTHORITIES) return false;
  return size >= lengthOf(data);
}

// Trusts the count byte, so callers check the header first. Five sub-authorities give 8 + 20 = 28
// bytes.
std::size_t lengthOf(const std::uint8_t* data) {
  return 8 + 4 * static_cast<std::size_t>(data[1]);
}

std::string toText(const std::uint8_t* data) {
  std::uint64_t authority = 0;
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | data[2 + i];
  std::string out = "S-" + std::to_string(data[0]) + "-";
  // An authority that needs more than 32 bits is written as twelve hex digits, a smaller one in
  // decimal: 2^32 gives 0x000100000000, 5 gives 5.
  if (authority >> 32) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "0x%012llX", static_cast<unsigned long long>(authority));
    out += buf;
  } else {
    out += std::to_string(authority);
  }
  for (std::size_t i = 0; i < data[1]; ++i) {
    const std::uint8_t* p = data + 8 + 4 * i;
    // Sub-authorities are little-endian, unlike the authority: 32,2,0,0 is 544. The top byte is
    // widened to unsigned before the shift so that it can't land in an int's sign bit.
    std::uint32_t sub =
        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    out += "-" + std::to_string(sub);
  }
  return out;
}

std::string toText(const SidBytes& s) {
  return validBytes(s.data(), s.size()) ? toText(s.data()) : std::string();
}

namespace {

// Accepts digits only and writes out only on success. The limit must be at least 9, or the
// subtraction in the range check would wrap.
bool decimal(std::string_view word, std::uint64_t limit, std::uint64_t& out) {
  if (word.empty() || word.size() > 20) return false;
  std::uint64_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    // Tests before multiplying, so n can't overflow. With limit 4294967295 and n = 429496729, a
    // final 5 passes, while a final 6 lowers the bound to 429496728 and is refused.
    if (n > (limit - static_cast<std::uint64_t>(c - '0')) / 10) return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = n;
  return true;
}

bool hexNumber(std::string_view word, std::uint64_t limit, std::uint64_t& out) {
  // Twelve hex digits are 48 bits, so n can't overflow and one limit check after the loop is
  // enough.
  if (word.empty() || word.size() > 12) return false;
  std::uint64_t n = 0;
  for (char c : word) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return false;
    n = n * 16 + static_cast<std::uint64_t>(d);
  }
  if (n > limit) return false;
  out = n;
  return true;
}

}  // namespace

// The number of subs must fit the count byte; callers keep it small. Authority bits above the 48th
// are dropped, and authority 5 ends up in out[7].
SidBytes make(std::uint64_t authority, const std::vector<std::uint32_t>& subs) {
  SidBytes out(8 + 4 * subs.size());
  out[0] = SID_REVISION;
  out[1] = static_cast<std::uint8_t>(subs.size());
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<std::uint8_t>(authority >> (8 * (5 - i)));
  for (std::size_t i = 0; i < subs.size(); ++i)
    for (int b = 0; b < 4; ++b) out[8 + 4 * i + b] = static_cast<std::uint8_t>(subs[i] >> (8 * b));
  return out;
}

std::optional<SidBytes> fromText(std::string_view text) {
  if (text.size() < 2 || (text[0] != 'S' && text[0] != 's') || text[1] != '-') return std::nullopt;
  std::vector<std::string_view> words;
  std::size_t start = 2;
  for (;;) {
    std::size_t cut = text.find('-', start);
    // S-1-5-32-544 is cut into 1, 5, 32 and 544. A trailing dash yields an empty word, which the
    // number parsers refuse.
    words.push_back(
        text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
    // Stops early on long input, so the list stays short whatever the text's length.
    if (words.size() > 2 + SID_MAX_SUB_AUTHORITIES) return std::nullopt;
  }
  // Revision and authority are required, sub-authorities are not: S-1-5 gives an eight-byte SID.
  if (words.size() < 2 || words[0] != "1") return std::nullopt;
  constexpr std::uint64_t kMaxAuthority = (std::uint64_t{1} << 48) - 1;
  std::uint64_t authority = 0;
  std::string_view a = words[1];
  bool ok = (a.size() > 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X'))
                ? hexNumber(a.substr(2), kMaxAuthority, authority)
                : decimal(a, kMaxAuthority, authority);
  if (!ok) return std::nullopt;
  std::vector<std::uint32_t> subs;
  for (std::size_t i = 2; i < words.size(); ++i) {
    std::uint64_t n = 0;
    if (!decimal(words[i], 0xFFFFFFFFu, n)) return std::nullopt;
    subs.push_back(static_cast<std::uint32_t>(n));
  }
  // Still needed after the check in the loop: the last word leaves the loop before that check, so
  // one sub-authority too many can get this far.
  if (subs.size() > SID_MAX_SUB_AUTHORITIES) return std::nullopt;
  return make(authority, subs);
}

}  // namespace winapi::sid
