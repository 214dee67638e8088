/*
 * Searches, compares, cuts, parses, encodes and formats byte text in stateless functions, so calls
 * may come in any order. The searches take explicit lengths and treat zero bytes as data, while
 * the comparisons and digit readers stop at the terminator. Several entries are thin fronts: the
 * unbounded comparison runs the bounded one, the pointer form of the Base64 encoder copies out the
 * string form's result, and wsprintfA hands its arguments to wvsprintfA.
 */
#include "net/text_helpers.h"

#include <cstdio>
#include <cstring>

namespace net {

namespace {

// Folds ASCII letters only, so the order of a comparison doesn't depend on the locale and bytes
// above 127 compare as they are.
unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Returns the offset of the first match, or -1. An empty pattern never matches, which also keeps
// pattern[0] from being read.
ptrdiff_t FindPattern(const char* data, size_t n, const char* pattern, size_t m) {
  if (m == 0) return -1;
  if (n < m) return -1;
  for (size_t i = 0; i + m <= n; ++i) {
    if (data[i] == pattern[0] && std::memcmp(data + i, pattern, m) == 0) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

ptrdiff_t FindAny(const char* data, size_t n, const char* set, size_t setLength) {
  for (size_t i = 0; i < n; ++i) {
    if (setLength && std::memchr(set, data[i], setLength)) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

// Counts how many leading bytes of data continue eol from the first place where data[0] occurs in
// it. With eol "\r\n", data "\r\nA" gives 2, "\nA" gives 1 because matching starts at the second
// byte, and "\r\r" gives 1.
size_t LineEndLength(const char* data, size_t n, const char* eol, size_t eolLength) {
  if (n == 0 || eolLength == 0) return 0;
  const void* start = std::memchr(eol, data[0], eolLength);
  if (!start) return 0;
  size_t from = static_cast<const char*>(start) - eol;
  size_t count = 0;
  while (count < n && from + count < eolLength && data[count] == eol[from + count]) ++count;
  return count;
}

// Fills exactly n bytes, padding with zeros. A source of n or more characters leaves the
// destination without a terminator.
void BoundedCopy(char* destination, const char* source, size_t n) {
  size_t i = 0;
  for (; i < n && source[i] != '\0'; ++i) destination[i] = source[i];
  for (; i < n; ++i) destination[i] = '\0';
}

void OverlappingMove(char* destination, const char* source, size_t n) {
  std::memmove(destination, source, n);
}

const char* FindCharacter(const char* text, char c) {
  for (; *text; ++text) {
    if (*text == c) return text;
  }
  return nullptr;
}

const char* FindText(const char* text, const char* needle) { return std::strstr(text, needle); }

int TextCompareNoCase(const char* a, const char* b) {
  // The cast gives the largest size_t, so the comparison ends at a difference or at the common
  // terminator.
  return TextCompareNoCaseN(a, b, static_cast<size_t>(-1));
}

int TextCompareNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = fold(static_cast<unsigned char>(a[i]));
    unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return int(x) - int(y);
    // Both bytes are zero here, since they compared equal; reading on would pass the end of both
    // strings.
    if (x == 0) break;
  }
  return 0;
}

int TextCompareN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return int(x) - int(y);
    if (x == 0) break;
  }
  return 0;
}

// "80abc" gives 80 and text without a leading digit gives 0. Larger values wrap modulo 2^32, so
// "4294967296" also gives 0.
uint32_t ParseLeadingDigits(const char* text) {
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + uint32_t(*text - '0');
  return value;
}

size_t LeadingDigitCount(const char* text) {
  size_t count = 0;
  while (text[count] >= '0' && text[count] <= '9') ++count;
  return count;
}

char* CutAtCharacter(char* text, char c) {
  char* at = std::strchr(text, c);
  // Returning the terminator gives the caller a valid empty rest. Zero needs its own test because
  // strchr finds the terminator, and at + 1 would lie past the string.
  if (!at || c == '\0') return text + std::strlen(text);
  *at = '\0';
  return at + 1;
}

std::string CutAtCharacter(std::string& text, char c) {
  size_t at = text.find(c);
  if (at == std::string::npos) return std::string();
  // The rest is copied before the resize discards it.
  std::string rest = text.substr(at + 1);
  text.resize(at);
  return rest;
}

// Encodes up to the first zero byte. The output needs room for four characters per started group
// of three bytes, plus the terminator.
size_t Base64Encode(const char* text, char* output) {
  const std::string encoded = Base64Encode(std::string_view(text));
  std::memcpy(output, encoded.c_str(), encoded.size() + 1);
  return encoded.size();
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts keep bytes above 127 from sign-extending into the neighbouring bits.
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kBase64Alphabet[v >> 18];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  size_t left = bytes.size() - i;
  // One or two bytes remain and are padded with '=': "M" (77) gives indexes 19 and 16, hence
  // "TQ==".
  if (left) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (left == 2) v |= uint8_t(bytes[i + 1]) << 8;
    out += kBase64Alphabet[v >> 18];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += left == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The buffer must hold kFormatLimit + 1 bytes; longer results are cut. Returns the length without
// the terminator.
int wvsprintfA(char* buffer, const char* format, va_list args) {
  size_t length = 0;
  // Every write goes through this clamp, so length never passes kFormatLimit and the final
  // terminator fits.
  auto put = [&](const char* text, size_t n) {
    size_t room = kFormatLimit - length;
    if (n > room) n = room;
    std::memcpy(buffer + length, text, n);
    length += n;
  };
  const char* p = format;
  while (*p && length < kFormatLimit) {
    if (*p != '%') {
      put(p++, 1);
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      put(p++, 1);
      continue;
    }
    // One conversion: flags, width, precision, "l", then the letter. Each is
    // rebuilt as a printf conversion, so only the forms listed in the
    // header can reach vsnprintf.
    std::string spec = "%";
    while (*p == '-' || *p == '0') spec += *p++;
    int width = 0;
    while (*p >= '0' && *p <= '9' && width < 10000) width = width * 10 + (*p++ - '0');
    while (*p >= '0' && *p <= '9') ++p;
    // -1 means no precision was given, which differs from "%.s", where it is 0 and no text is
    // printed.
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9' && precision < 10000) precision = precision * 10 + (*p++ - '0');
      while (*p >= '0' && *p <= '9') ++p;
    }
    bool isLong = false;
    if (*p == 'l') {
      isLong = true;
      ++p;
    }
    if (width) spec += std::to_string(width);
    char piece[kFormatLimit + 32];
    int n = -1;
    switch (*p) {
      case 's': {
        if (precision >= 0) spec += "." + std::to_string(precision);
        spec += 's';
        const char* s = va_arg(args, const char*);
        // A null string argument prints as empty text.
        n = std::snprintf(piece, sizeof piece, spec.c_str(), s ? s : "");
        break;
      }
      case 'c':
        spec += 'c';
        n = std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, int));
        break;
      case 'd':
      case 'i':
        if (isLong) {
          spec += "ld";
          n = std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, long));
        } else {
          spec += 'd';
          n = std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, int));
        }
        break;
      case 'u':
      case 'x':
      case 'X':
        if (isLong) {
          spec += 'l';
          spec += *p;
          n = std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, unsigned long));
        } else {
          spec += *p;
          n = std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, unsigned));
        }
        break;
      default:
        // Not a conversion of ours: the text stands as written.
        put(start, static_cast<size_t>(p - start));
        // No argument is consumed, and p still stands on the unknown letter, which the next round
        // handles: "%q" comes out as "%" and then "q".
        continue;
    }
    ++p;
    // snprintf returns the length it wanted to write, which can exceed piece, so the count is
    // limited to what was stored.
    if (n > 0) put(piece, std::min(static_cast<size_t>(n), sizeof piece - 1));
  }
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int wsprintfA(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}

}  // namespace net
