/*
 * Writes a double through a picture such as "#,##0.00". FormatFloat chooses a section by sign,
 * scan counts its placeholders into a Layout, FloatToDecimal rounds to that many digits, arrange
 * pads them into integer and fraction, and render walks the section a second time to put them in
 * place. scan and render must agree on what is a quote, a placeholder or an exponent, because
 * render trusts the counts and the position scan found.
 */
#include "platform/runtime/format_float.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/runtime/convert.h"

namespace rtl {
namespace {

bool isQuote(char c) {
  return c == '"' || c == '\'';
}

// Index just past the literal that opens at `i` (an unterminated literal runs
// to the end of the text).
size_t skipLiteral(std::string_view text, size_t i) {
  // text[i] must be the opening quote. Only the same kind closes it, so an apostrophe may stand
  // inside double quotes.
  const size_t close = text.find(text[i], i + 1);
  return close == std::string_view::npos ? text.size() : close + 1;
}

// Gives one to three sections, some possibly empty; a ";" inside quotes does not split.
std::vector<std::string_view> splitSections(std::string_view format) {
  std::vector<std::string_view> sections;
  size_t start = 0, i = 0;
  while (i < format.size() && sections.size() < 2) {
    if (isQuote(format[i])) {
      i = skipLiteral(format, i);
    } else if (format[i] == ';') {
      sections.push_back(format.substr(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  // The third section runs to the end; a further ";" is part of it.
  sections.push_back(format.substr(start));
  return sections;
}

// An "e" without a sign after it is ordinary text. i must lie inside text.
bool isExponentAt(std::string_view text, size_t i) {
  return (text[i] == 'e' || text[i] == 'E') && i + 1 < text.size() &&
         (text[i + 1] == '+' || text[i + 1] == '-');
}

// Placeholders are numbered from 0 across the whole mantissa, "0" and "#" alike. "#,##0.00" gives
// digitCount 6, decimalIndex 4, firstZero 3 and lastZero 6.
struct Layout {
  int digitCount = 0;       // all digit placeholders of the mantissa
  int decimalIndex = -1;    // placeholders before the decimal point
  int firstZero = INT_MAX;  // placeholder index of the first "0"
  int lastZero = 0;         // placeholder index after the last "0"
  bool thousands = false;
  bool scientific = false;
  size_t exponentAt = std::string_view::npos;  // position of the "E"
  int exponentDigits = 0;
};

Layout scan(std::string_view section) {
  Layout layout;
  size_t i = 0;
  while (i < section.size()) {
    const char c = section[i];
    if (isQuote(c)) {
      i = skipLiteral(section, i);
      continue;
    }
    if (c == '#') {
      ++layout.digitCount;
    } else if (c == '0') {
      layout.firstZero = std::min(layout.firstZero, layout.digitCount);
      layout.lastZero = ++layout.digitCount;
    } else if (c == '.') {
      // Only the first point divides the mantissa.
      if (layout.decimalIndex < 0) layout.decimalIndex = layout.digitCount;
    } else if (c == ',') {
      layout.thousands = true;
    } else if (!layout.scientific && isExponentAt(section, i)) {
      layout.scientific = true;
      layout.exponentAt = i;
      i += 2;
      while (i < section.size() && section[i] == '0') {
        ++layout.exponentDigits;
        ++i;
      }
      layout.exponentDigits = std::min(layout.exponentDigits, 4);
      continue;
    }
    ++i;
  }
  // Without a point, every placeholder belongs to the integer part.
  if (layout.decimalIndex < 0) layout.decimalIndex = layout.digitCount;
  return layout;
}

struct Number {
  std::string integer;   // digits before the point, leading zeros as required
  std::string fraction;  // digits after the point, trailing zeros as required
  int exponent = 0;      // scientific only
};

// rec stands for 0.Digits times ten to the Exponent, with empty Digits for zero. Zero therefore
// starts with both parts empty and gets just the zeros the picture demands.
Number arrange(const TFloatRec& rec, const Layout& layout) {
  Number n;
  if (layout.scientific) {
    if (!rec.Digits.empty()) {
      std::string digits = rec.Digits;
      // The mantissa takes as many integer digits as there are placeholders before the point. With
      // "0.00e+00", digits "123" and Exponent 5 become "1", "23" and exponent 4, rendered as
      // 1.23e+04.
      if (static_cast<int>(digits.size()) < layout.decimalIndex)
        digits.resize(static_cast<size_t>(layout.decimalIndex), '0');
      n.integer = digits.substr(0, static_cast<size_t>(layout.decimalIndex));
      n.fraction = digits.substr(static_cast<size_t>(layout.decimalIndex));
      n.exponent = rec.Exponent - layout.decimalIndex;
    }
  } else if (!rec.Digits.empty()) {
    // Digits "15" with Exponent 4 give the integer "1500"; digits "5" with Exponent -2 give the
    // fraction "005".
    if (rec.Exponent > 0) {
      n.integer = rec.Digits.substr(0, static_cast<size_t>(rec.Exponent));
      n.integer.resize(static_cast<size_t>(rec.Exponent), '0');
      if (rec.Exponent < static_cast<int>(rec.Digits.size()))
        n.fraction = rec.Digits.substr(static_cast<size_t>(rec.Exponent));
    } else {
      n.fraction = std::string(static_cast<size_t>(-rec.Exponent), '0') + rec.Digits;
    }
  }
  // Each place from the first "0" to the point must be filled: "#00" requires two digits, so 7
  // becomes "07".
  const int requiredInteger =
      layout.firstZero < layout.decimalIndex ? layout.decimalIndex - layout.firstZero : 0;
  if (static_cast<int>(n.integer.size()) < requiredInteger)
    n.integer.insert(0, static_cast<size_t>(requiredInteger) - n.integer.size(), '0');
  // Places up to the last "0" stay even when they hold zeros; beyond it trailing zeros go. 1.5
  // gives "50" under "0.00" but "5" under "0.##".
  const size_t requiredFraction =
      static_cast<size_t>(std::max(0, layout.lastZero - layout.decimalIndex));
  while (n.fraction.size() > requiredFraction && n.fraction.back() == '0') n.fraction.pop_back();
  if (n.fraction.size() < requiredFraction) n.fraction.resize(requiredFraction, '0');
  return n;
}

std::string render(std::string_view section, const Layout& layout, const Number& n, bool minus) {
  const auto& settings = FormatSettings;
  std::string out = minus ? "-" : "";
  const int integerCount = static_cast<int>(n.integer.size());
  auto putInteger = [&](int from, int to) {  // digits [from, to) of n.integer
    for (int k = from; k < to; ++k) {
      out += n.integer[static_cast<size_t>(k)];
      // Groups are counted from the right: in 1234567 a separator follows the 1 (six digits
      // remain) and the 4 (three remain). Padding zeros are grouped as well.
      const int remaining = integerCount - 1 - k;
      if (layout.thousands && remaining > 0 && remaining % 3 == 0)
        out += settings.ThousandSeparator;
    }
  };
  // Placeholder p of the integer part shows digit p - shift; the first one
  // also shows every digit that has no placeholder of its own.
  const int shift = layout.decimalIndex - integerCount;
  int placeholder = 0;
  bool pointDone = false;
  size_t i = 0;
  while (i < section.size()) {
    const char c = section[i];
    if (isQuote(c)) {
      const size_t close = section.find(c, i + 1);
      if (close == std::string_view::npos) {
        out.append(section.substr(i + 1));
        break;
      }
      out.append(section.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    // exponentAt is npos in a fixed-point section, so this does not match there.
    if (i == layout.exponentAt) {
      out += c;
      const int e = n.exponent;
      if (e < 0) {
        out += '-';
      } else if (section[i + 1] == '+') {
        out += '+';
      }
      std::string digits = std::to_string(e < 0 ? -e : e);
      if (static_cast<int>(digits.size()) < layout.exponentDigits)
        digits.insert(0, static_cast<size_t>(layout.exponentDigits) - digits.size(), '0');
      out += digits;
      i += 2;
      while (i < section.size() && section[i] == '0') ++i;
      continue;
    }
    if (c == '0' || c == '#') {
      if (placeholder < layout.decimalIndex) {
        const int k = placeholder - shift;
        // For 12345 under "##0" the shift is -2: the first placeholder writes "123", the others
        // "4" and "5". For 7 the shift is 2 and the first two write nothing.
        if (placeholder == 0 && k > 0) {
          putInteger(0, k + 1);
        } else if (k >= 0) {
          putInteger(k, k + 1);
        }
      } else {
        const size_t k = static_cast<size_t>(placeholder - layout.decimalIndex);
        // A "#" past the last kept decimal writes nothing.
        if (k < n.fraction.size()) out += n.fraction[k];
      }
      ++placeholder;
    } else if (c == '.') {
      if (!pointDone) {
        pointDone = true;
        // No integer placeholder at all: the integer digits stand here.
        if (layout.decimalIndex == 0) putInteger(0, integerCount);
        // With no decimals left the separator goes too: 2 under "0.##" is "2".
        if (!n.fraction.empty()) out += settings.DecimalSeparator;
      }
    } else if (c != ',') {
      out += c;
    }
    ++i;
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value) {
  if (format.empty() || std::isnan(value) || std::isinf(value)) return FloatToStr(value);
  const std::vector<std::string_view> sections = splitSections(format);
  // A missing or empty section falls back to the first one.
  auto pick = [&](size_t wanted) {
    return wanted < sections.size() && !sections[wanted].empty() ? wanted : 0;
  };
  const bool negative = value < 0;
  size_t index = pick(value > 0 ? 0 : negative ? 1 : 2);
  std::string_view section = sections[index];
  Layout layout = scan(section);

  const int decimals = layout.scientific ? 9999 : layout.digitCount - layout.decimalIndex;
  // Scientific pictures limit the significant digits, at least one even without a placeholder;
  // fixed-point ones limit the decimals.
  const int precision = layout.scientific ? std::max(layout.digitCount, 1) : 15;
  const TFloatRec rec = FloatToDecimal(std::fabs(value), precision, decimals);
  // An Exponent of 19 means 19 integer digits, so 10^18 is the first value to leave here. The test
  // sees the rounded number.
  if (!layout.scientific && rec.Exponent > 18) return FloatToStr(value);

  // The value was rounded away, as -0.04 is under "0.0". The zero section takes over, and the
  // empty digits need no second rounding for its layout.
  if (rec.Digits.empty() && value != 0) {
    index = pick(2);
    section = sections[index];
    layout = scan(section);
  }
  // A negative section has to write its own sign, and a value rounded to zero gets none.
  const bool minus = !rec.Digits.empty() && negative && index == 0;
  return render(section, layout, arrange(rec, layout), minus);
}

}  // namespace rtl
