/*
 * Trims, compares, replaces and formats text byte by byte, with letter case folded for ASCII only,
 * whatever the locale. Case-insensitive comparison and search both go through upper, so they agree
 * on which letters are equal. FormatArgs walks the format once, takes the next argument at each
 * specifier, and builds integers through decimalText or IntToHexBits and floats through
 * FloatToStrF. A specifier that does not fit its argument ends in formatError, which throws.
 */
#include "platform/runtime/strings.h"

#include <algorithm>
#include <cstdio>

#include "platform/runtime/convert.h"

namespace rtl {
namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The cast matters where char is signed: bytes of 0x80 and up would be negative, and UTF-8 letters
// would be trimmed as blanks.
bool isSpaceOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

size_t find(std::string_view text, std::string_view sub, size_t from, bool ignoreCase) {
  if (!ignoreCase) return text.find(sub, from);
  if (sub.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + sub.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < sub.size() && upper(text[i + k]) == upper(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return std::string_view::npos;
}

[[noreturn]] void formatError(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// A negative minDigits, as FormatArgs passes without a precision, adds nothing; 7 with 3 gives
// "007".
std::string decimalText(uint64_t magnitude, int minDigits) {
  std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return digits;
}

}  // namespace

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

std::string TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpaceOrControl(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && isSpaceOrControl(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Letters are folded to upper case, which places "_" (95) after "B" (66). A text that is a prefix
// of the other is the smaller.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = static_cast<unsigned char>(upper(a[i]));
    const int cb = static_cast<unsigned char>(upper(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// Positions count from 1, leaving 0 for not found: "b" in "abc" gives 2.
int Pos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  const size_t at = text.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string StringReplace(std::string_view text, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags) {
  if (oldPattern.empty()) return std::string(text);
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = find(text, oldPattern, from, ignoreCase);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(newPattern);
    // The search goes on after the match in the original text, so inserted text is never searched
    // again: replacing all "aa" by "b" in "aaa" gives "ba".
    from = at + oldPattern.size();
    if ((flags & rfReplaceAll) == 0) break;
  }
  out.append(text.substr(from));
  return out;
}

// A specifier is a percent sign, an optional "-", width and ".precision", then the type letter.
// "%.3d/%.2s" with 7 and "abc" gives "007/ab": precision is a minimum of digits for integers and a
// maximum length for text. Arguments left over are ignored.
std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  size_t next = 0;  // next argument
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    // No digits read as 0, so "%.s" gives an empty text. The limit is tested before each
    // multiplication, keeping n well inside an int.
    auto number = [&]() {
      int n = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        if (n > 100000) formatError(format);
        n = n * 10 + (format[i++] - '0');
      }
      return n;
    };
    const int width = number();
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = number();
    }
    if (i >= format.size() || next >= args.size()) formatError(format);
    const char type = static_cast<char>(format[i++] & ~0x20);  // ASCII upper case
    const FormatArg& arg = args[next++];
    const bool isInteger = arg.kind() == FormatArg::Kind::Integer;
    const bool isFloat = arg.kind() == FormatArg::Kind::Float;
    std::string piece;
    switch (type) {
      case 'D': {
        if (!isInteger) formatError(format);
        const int64_t v = arg.integer();
        // Negating in unsigned arithmetic also holds for the lowest int64, whose magnitude
        // 9223372036854775808 does not fit int64.
        const uint64_t magnitude =
            v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        // The sign is not counted in the precision: -7 with "%.3d" gives "-007".
        piece = (v < 0 ? "-" : "") + decimalText(magnitude, precision);
        break;
      }
      case 'U': {
        if (!isInteger) formatError(format);
        // A narrow argument keeps its 32 bits: -1 prints as 4294967295 rather than
        // 18446744073709551615.
        const uint64_t bits = arg.narrow() ? static_cast<uint32_t>(arg.integer())
                                           : static_cast<uint64_t>(arg.integer());
        piece = decimalText(bits, precision);
        break;
      }
      case 'X': {
        if (!isInteger) formatError(format);
        const uint64_t bits = arg.narrow() ? static_cast<uint32_t>(arg.integer())
                                           : static_cast<uint64_t>(arg.integer());
        piece = IntToHexBits(bits, precision);
        break;
      }
      case 'E':
        if (!isFloat) formatError(format);
        piece = FloatToStrF(arg.floating(), TFloatFormat::ffExponent,
                            precision < 0 ? 15 : precision, 3);
        break;
      case 'F':
      case 'N':
        if (!isFloat) formatError(format);
        piece = FloatToStrF(arg.floating(),
                            type == 'F' ? TFloatFormat::ffFixed : TFloatFormat::ffNumber, 18,
                            precision < 0 ? 2 : precision);
        break;
      case 'S':
        if (arg.kind() != FormatArg::Kind::Text) formatError(format);
        piece = precision >= 0 ? arg.text().substr(0, static_cast<size_t>(precision)) : arg.text();
        break;
      default:
        formatError(format);
    }
    // Width is a minimum counted in bytes; a longer piece is not cut.
    if (static_cast<int>(piece.size()) < width) {
      const size_t pad = static_cast<size_t>(width) - piece.size();
      if (left) {
        piece.append(pad, ' ');
      } else {
        piece.insert(0, pad, ' ');
      }
    }
    out += piece;
  }
  return out;
}

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Without the unsigned value, bytes from 0x80 up could pass the test below as control
    // characters; this way UTF-8 text is copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace rtl
