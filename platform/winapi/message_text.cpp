/*
 * Expands the inserts and escapes of a message text in one pass from left to right. Plain
 * characters are copied, and format hands a numbered insert with its argument to expand, which has
 * parseSpec split the spec and leaves the conversion to snprintf. A refused insert has added
 * nothing to the output, so format can then copy it as it was written. No state is kept between
 * calls.
 */
#include "platform/winapi/message_text.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

namespace winapi::msgtext {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A spec is flags, width, precision, an optional size and one conversion;
// '*' (width from the arguments) is not taken. prefix: flags, width and
// precision.
bool parseSpec(std::string_view spec, std::string_view& prefix, char& conversion, bool& wide) {
  std::size_t i = 0;
  while (i < spec.size() && std::strchr("-+ #0", spec[i])) ++i;
  while (i < spec.size() && isDigit(spec[i])) ++i;
  if (i < spec.size() && spec[i] == '.') {
    ++i;
    while (i < spec.size() && isDigit(spec[i])) ++i;
  }
  prefix = spec.substr(0, i);
  wide = false;
  if (i < spec.size() && (spec[i] == 'l' || spec[i] == 'h')) {
    ++i;
  } else if (spec.substr(i, 3) == "I64") {
    wide = true;
    i += 3;
  }
  // Exactly one character must be left for the conversion, so "-10" (none left) and "5dd" (two
  // left) are both refused.
  if (i + 1 != spec.size()) return false;
  conversion = spec[i];
  // strchr also finds the terminator of its list, so a NUL has to be ruled out first.
  return conversion != '\0' && std::strchr("sdiuxXoc", conversion) != nullptr;
}

// Widths and precisions above this are refused: a message is never padded
// to megabytes.
constexpr long kMaxField = 4096;

bool fieldTooWide(std::string_view prefix) {
  long n = 0;
  for (char c : prefix) {
    // A non-digit restarts the count, so width and precision are measured apart: "-10.5" gives 10,
    // then 5. Testing after each digit keeps n from overflowing on a long run of digits.
    n = isDigit(c) ? n * 10 + (c - '0') : 0;
    if (n > kMaxField) return true;
  }
  return false;
}

bool expand(std::string_view spec, std::uintptr_t arg, std::string& out) {
  std::string_view prefix;
  char conversion = 's';
  bool wide = false;
  if (!spec.empty() && (!parseSpec(spec, prefix, conversion, wide) || fieldTooWide(prefix)))
    return false;
  if (conversion == 's' && !arg) return false;
  if (conversion == 's' && prefix.empty()) {
    // No width or precision: copied whole, whatever its length.
    out += reinterpret_cast<const char*>(arg);
    return true;
  }
  // The size letters l and h are dropped, as the value is cast to fit below; I64 becomes ll. So
  // "08lx" gives "%08x" and "5I64d" gives "%5lld".
  std::string fmt = "%" + std::string(prefix) + (wide ? "ll" : "") + conversion;
  char buffer[kMaxField * 2 + 64];
  int n;
  if (conversion == 's') {
    n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), reinterpret_cast<const char*>(arg));
  } else if (conversion == 'c') {
    n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<int>(arg & 0xFF));
  } else if (wide) {
    unsigned long long v = arg;
    bool sign = conversion == 'd' || conversion == 'i';
    n = sign ? std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<long long>(v))
             : std::snprintf(buffer, sizeof buffer, fmt.c_str(), v);
  } else {
    // Just the low 32 bits count: 0xFFFFFFFF prints as -1 with d and as 4294967295 with u.
    auto v = static_cast<std::uint32_t>(arg);
    bool sign = conversion == 'd' || conversion == 'i';
    n = sign ? std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<int>(v))
             : std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<unsigned>(v));
  }
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // Only a text with a width and no precision gets here.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt.c_str(), reinterpret_cast<const char*>(arg));
  big.pop_back();
  out += big;
  return true;
}

}  // namespace

std::string format(std::string_view text, const std::uintptr_t* args, std::size_t argCount,
                   bool ignoreInserts) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c != '%' || ignoreInserts || i + 1 == text.size()) {
      out += c;
      ++i;
      continue;
    }
    char next = text[i + 1];
    if (isDigit(next) && next != '0') {
      std::size_t start = i;
      std::size_t j = i + 1;
      unsigned number = static_cast<unsigned>(text[j++] - '0');
      // At most two digits belong to the number: "%123" is insert 12 followed by a plain "3".
      if (j < text.size() && isDigit(text[j])) number = number * 10 + static_cast<unsigned>(text[j++] - '0');
      std::string_view spec;
      if (j < text.size() && text[j] == '!') {
        std::size_t close = text.find('!', j + 1);
        // Without a closing mark the "!" stays plain text and the insert has no spec.
        if (close != std::string_view::npos) {
          spec = text.substr(j + 1, close - j - 1);
          j = close + 1;
        }
      }
      // The first digit is not 0, so number is at least 1 and the index cannot wrap.
      bool done = number <= argCount && args && expand(spec, args[number - 1], out);
      if (!done) out.append(text.substr(start, j - start));
      i = j;
      continue;
    }
    switch (next) {
      case '0': return out;
      case 'n': out += "\r\n"; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += ' '; break;
      default: out += next; break;  // %% %. %! "% " and anything else
    }
    i += 2;
  }
  return out;
}

}  // namespace winapi::msgtext
