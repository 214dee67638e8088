/*
 * Matches, classifies and rewrites cell texts, and steps dates, in free functions that keep no
 * state between calls. A filter expression is cut into terms by MatchStrEx, folded to one case by
 * MatchStr and decided by Matches, which tries the comparison signs first and the wildcard matcher
 * last. Number and date tests read rtl::FormatSettings at each call, so the same text can be
 * classed differently once those settings change. Text positions handed back count from 1, with 0
 * for not found.
 */
#include "grid/smart_util.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace grid {

namespace {

bool isOperator(char c) { return c == '&' || c == ';' || c == '^' || c == '|'; }

// Only a to z change, so the bytes of a multi-byte UTF-8 character pass through and the text keeps
// its length.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The plain numeric conversion: "." as decimal point, nothing left over.
bool plainNumber(std::string_view text, double& value) {
  // std::from_chars takes a leading minus but no plus, so one plus is dropped here; a "+" alone
  // leaves nothing and is no number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Compares text with operand as the comparison tests do: numbers, then
// dates, then bytes (at most 255 of each). Negative, zero or positive.
int compareForTest(std::string_view text, std::string_view operand) {
  double a = 0, b = 0;
  // Both sides must be numbers for this step: "10" is above "9" here, while the byte comparison
  // below would put it under.
  if (plainNumber(text, a) && plainNumber(operand, b)) return a < b ? -1 : (a > b ? 1 : 0);
  rtl::TDateTime da = 0, db = 0;
  if (IsDate(text, da) && IsDate(operand, db)) return da < db ? -1 : (da > db ? 1 : 0);
  // Texts that agree in their first 255 bytes count as equal, whatever follows.
  const int c = text.substr(0, 255).compare(operand.substr(0, 255));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The operand after the comparison character at pos: an optional "=",
// blanks, then up to the next blank.
std::string_view operandAfter(std::string_view term, size_t pos, bool& orEqual) {
  // For ">= 10 x" with pos 0, the "=" at 1 sets orEqual, the blank at 2 is skipped, and the blank
  // at 5 ends the operand "10".
  size_t i = pos + 1;
  orEqual = i < term.size() && term[i] == '=';
  if (orEqual) ++i;
  while (i < term.size() && term[i] == ' ') ++i;
  size_t end = term.find(' ', i);
  if (end == std::string_view::npos) end = term.size();
  return term.substr(i, end - i);
}

// The wildcard matcher. A "*" tries the rest of the pattern against every
// tail of the text; without memory that is exponential in the number of
// stars, so the result of each (pattern position after a star run, text
// position) is kept, and "some tail from here matches" is kept per row.
class WildcardMatcher {
 public:
  // Both texts are kept as views, so they must outlive the matcher.
  WildcardMatcher(std::string_view pattern, std::string_view text) : p_(pattern), t_(text) {}

  // Tells whether the pattern from pi matches the text from ti to its end. Each "!" flips the
  // result of what follows it, so "!!" cancels out, and a mismatch returns invert instead of plain
  // false. "!a*" on "abc" matches "a", finds a tail for the star, and turns that success into
  // false.
  bool Level(size_t pi, size_t ti) {
    bool invert = false;
    for (;;) {
      if (pi < p_.size() && p_[pi] == '!') {
        invert = !invert;
        ++pi;
        continue;
      }
      if (pi < p_.size() && p_[pi] == '*') {
        while (pi < p_.size() && p_[pi] == '*') ++pi;
        return AnyTail(pi, ti) != invert;
      }
      if (pi == p_.size()) return (ti == t_.size()) != invert;
      // A star has been handled above, so "a*" still matches "a"; whatever else is left in the
      // pattern needs a character the text no longer has.
      if (ti == t_.size()) return invert;
      if (p_[pi] != '?' && p_[pi] != t_[ti]) return invert;
      ++pi;
      ++ti;
    }
  }

 private:
  // Some tail of the text from ti on (the empty one included) matches the
  // pattern from pi.
  bool AnyTail(size_t pi, size_t ti) {
    // The reference stays valid while Level adds rows for later stars, because unordered_map does
    // not move its elements when it grows. Those rows have larger keys, so this one is not changed
    // underneath the loop, and the recursion goes no deeper than the number of star runs.
    std::vector<int8_t>& row = rows_[pi];
    // An entry is -1 until worked out, then 0 or 1. Index t_.size() stands for the empty tail.
    if (row.empty()) row.assign(t_.size() + 2, -1);
    if (row[ti] >= 0) return row[ti] != 0;
    // Fill from the end down to ti, so no recursion runs along the text.
    size_t j = t_.size() + 1;
    while (j > ti && row[j - 1] >= 0) --j;
    // The known entries form one block at the end of the row, and j is its first index. With "abc"
    // and entries 2 and 3 known, j is 2, its result is carried over, and the loop fills from 1
    // down to ti.
    bool below = j <= t_.size() && row[j] == 1;
    for (size_t k = j; k-- > ti;) {
      // Once one tail matches, every earlier start has it among its tails too, so Level is not
      // called again.
      below = below || Level(pi, k);
      row[k] = below ? 1 : 0;
    }
    return row[ti] != 0;
  }

  std::string_view p_;
  std::string_view t_;
  std::unordered_map<size_t, std::vector<int8_t>> rows_;
};

}  // namespace

// The signs are looked for anywhere in the term, and one comparison that holds is enough: ">5 <3"
// accepts 7 by the first and 1 by the second. When none holds, the whole term is tried as a
// pattern in which the signs are ordinary characters, so the text "<5" matches the term "<5".
bool Matches(std::string_view term, std::string_view text) {
  const size_t gt = term.find('>');
  const size_t lt = term.find('<');
  if (gt != std::string_view::npos) {
    bool orEqual = false;
    std::string_view operand = operandAfter(term, gt, orEqual);
    const int c = compareForTest(text, operand);
    if (c > 0 || (orEqual && c == 0)) return true;
  }
  if (lt != std::string_view::npos) {
    bool orEqual = false;
    std::string_view operand = operandAfter(term, lt, orEqual);
    const int c = compareForTest(text, operand);
    if (c < 0 || (orEqual && c == 0)) return true;
  }
  WildcardMatcher matcher(term, text);
  return matcher.Level(0, 0);
}

bool MatchStr(std::string_view term, std::string_view text, bool caseSensitive) {
  if (caseSensitive) return Matches(term, text);
  // The upper-cased temporaries live until the call returns, which is as long as the matcher's
  // views need them.
  return Matches(rtl::UpperCase(term), rtl::UpperCase(text));
}

bool MatchStrEx(std::string_view condition, std::string_view text, bool caseSensitive) {
  std::string c = rtl::Trim(condition);
  // Blanks beside an operator go, however many there are.
  std::string packed;
  packed.reserve(c.size());
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i] == ' ') {
      size_t j = i;
      while (j < c.size() && c[j] == ' ') ++j;
      // "a & b" becomes "a&b", while the blanks in "new  york" belong to the term and are kept,
      // both of them.
      const bool beforeOp = j < c.size() && isOperator(c[j]);
      const bool afterOp = !packed.empty() && isOperator(packed.back());
      if (!beforeOp && !afterOp) packed.append(c, i, j - i);
      // The loop's own increment then lands on the first character after the blanks.
      i = j - 1;
      continue;
    }
    packed += c[i];
  }
  bool value = false;
  char op = 0;
  size_t start = 0;
  // The extra step at packed.size() closes the last term. An empty condition is thus one empty
  // term, which matches only an empty text, and so is the gap between two neighbouring operators.
  for (size_t i = 0; i <= packed.size(); ++i) {
    if (i < packed.size() && !isOperator(packed[i])) continue;
    const bool term = MatchStr(std::string_view(packed).substr(start, i - start), text, caseSensitive);
    // op is the operator in front of the term just tested. There is no precedence: "a;b&c" on the
    // text "a" gives true, then true or false, then true and false, so the result is false.
    if (op == 0)
      value = term;
    else if (op == '&')
      value = value && term;
    else
      value = value || term;
    if (i < packed.size()) op = packed[i];
    start = i + 1;
  }
  return value;
}

bool IsDate(std::string_view text, rtl::TDateTime& date) {
  const std::string format = rtl::UpperCase(rtl::FormatSettings.ShortDateFormat);
  const char sep = rtl::FormatSettings.DateSeparator;
  struct Part {
    size_t pos;
    char kind;
  };
  // Sorting the letters by their place in the format gives the order of the fields: "dd/mm/yyyy"
  // has D at 0, M at 3 and Y at 6, so the first field is the day. A letter the format lacks has
  // position npos and sorts last.
  std::array<Part, 3> parts{{{format.find('D'), 'D'}, {format.find('M'), 'M'}, {format.find('Y'), 'Y'}}};
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.pos < b.pos; });
  const size_t s1 = text.find(sep);
  if (s1 == std::string_view::npos) return false;
  const size_t s2 = text.find(sep, s1 + 1);
  if (s2 == std::string_view::npos) return false;
  const std::string_view fields[3] = {text.substr(0, s1), text.substr(s1 + 1, s2 - s1 - 1),
                                      text.substr(s2 + 1)};
  int day = 0, month = 0, year = 0;
  for (int i = 0; i < 3; ++i) {
    int32_t v = 0;
    if (!rtl::TryStrToInt(fields[i], v)) return false;
    (parts[i].kind == 'D' ? day : parts[i].kind == 'M' ? month : year) = v;
  }
  // With the day first, "12/31/2024" fails here on month 31. A date such as 31 April passes these
  // bounds and is left to TryEncodeDate. The year goes on as written, without the century that
  // shortDate adds.
  if (day >= 32 || month > 12) return false;
  return rtl::TryEncodeDate(year, month, day, date);
}

namespace {

// The short-date readers' common part: first and second fields in the order
// given, the year last.
rtl::TDateTime shortDate(std::string_view text, bool dayFirst) {
  char sep = 0;
  // The order of this list decides, not the order in the text: "1-2/3" is split at "/", finds no
  // second one and gives 0.0.
  for (char c : {'/', '.', '-'})
    if (text.find(c) != std::string_view::npos) {
      sep = c;
      break;
    }
  if (!sep) return 0.0;
  const size_t p1 = text.find(sep);
  const size_t p2 = text.find(sep, p1 + 1);
  if (p2 == std::string_view::npos) return 0.0;
  int32_t first = 0, second = 0, year = 0;
  std::string_view yearText = text.substr(p2 + 1);
  if (!rtl::TryStrToInt(text.substr(0, p1), first) ||
      !rtl::TryStrToInt(text.substr(p1 + 1, p2 - p1 - 1), second) ||
      !rtl::TryStrToInt(yearText, year))
    return 0.0;
  size_t digits = 0;
  for (char c : yearText) digits += c >= '0' && c <= '9';
  // Written digits are counted, not the value: "25" becomes 2025 and "26" 1926, but "0024" stays
  // the year 24.
  if (digits < 3) year += (year >= 0 && year <= 25) ? 2000 : 1900;
  const int day = dayFirst ? first : second, month = dayFirst ? second : first;
  rtl::TDateTime date = 0.0;
  return rtl::TryEncodeDate(year, month, day, date) ? date : 0.0;
}

}  // namespace

rtl::TDateTime StrToShortDateEU(std::string_view text) { return shortDate(text, true); }
rtl::TDateTime StrToShortdateUS(std::string_view text) { return shortDate(text, false); }

// Starts from both number types and strikes out what a character rules out. With "," for thousands
// and "." for decimals, "1234" stays an integer, "1,234.5" loses integer at the comma and is a
// float, and "12a" loses both.
int IsType(std::string_view text) {
  if (text.empty()) return 2;
  const char thousands = rtl::FormatSettings.ThousandSeparator;
  const char decimal = rtl::FormatSettings.DecimalSeparator;
  bool integer = true, floating = true;
  int minus = 0, decimals = 0;
  int lastThousand = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') ++minus;
    if (c == decimal) ++decimals;
    const bool digit = c >= '0' && c <= '9';
    if (!digit && c != '-') integer = false;
    // If both settings name the same character, it is read as the decimal separator.
    if (c == thousands && c != decimal) {
      // A thousands separator may not come first or stand fewer than three places after the last
      // one: in "1,2,3" they are at 1 and 3, so the text is no number.
      if (i == 0 || (lastThousand >= 0 && static_cast<int>(i) - lastThousand < 3)) floating = false;
      lastThousand = static_cast<int>(i);
    } else if (!digit && c != '-' && c != decimal) {
      floating = false;
    }
  }
  if (minus > 1 || decimals > 1) return 2;
  if (integer) return 0;
  return floating ? 1 : 2;
}

TTextType TextType(std::string_view text, bool htmlEnabled) {
  if (text.empty()) return TTextType::ttText;
  // The order matters: a formula or rich text that also contains a tag keeps its own type.
  if (text.front() == '=') return TTextType::ttFormula;
  if (text.substr(0, 2) == "{\\") return TTextType::ttRTF;
  // Opening tags are looked for in upper case only; "<b>x</b>" is still found by its closing tag.
  if (htmlEnabled && (text.find("</") != std::string_view::npos ||
                      text.find("<B") != std::string_view::npos ||
                      text.find("<I") != std::string_view::npos))
    return TTextType::ttHTML;
  return TTextType::ttText;
}

bool IsURL(std::string_view text) {
  return text.find("://") != std::string_view::npos || text.find("mailto:") != std::string_view::npos;
}

void StripURLProtocol(std::string& text) {
  // Anything in front of the "://" goes with it. "mailto:" is looked for only when there is no
  // "://".
  if (size_t p = text.find("://"); p != std::string::npos)
    text.erase(0, p + 3);
  else if (size_t m = text.find("mailto:"); m != std::string::npos)
    text.erase(0, m + 7);
}

// "r12c3" is upper-cased, its C found at 3, and "12" and "3" give Y 12 and X 3. The shortest name
// is "R1C1", hence the length test. cell is written only after both numbers have been read, so a
// failure leaves it alone.
bool NameToCell(std::string_view name, TGridCellName& cell) {
  const std::string n = rtl::UpperCase(name);
  if (n.size() < 4 || n[0] != 'R') return false;
  const size_t c = n.find('C');
  if (c == std::string::npos) return false;
  int32_t row = 0, col = 0;
  if (!rtl::TryStrToInt(std::string_view(n).substr(1, c - 1), row)) return false;
  if (!rtl::TryStrToInt(std::string_view(n).substr(c + 1), col)) return false;
  cell.X = col;
  cell.Y = row;
  return true;
}

// Only text is folded, so a lower-case letter in sub is never found. Folding keeps the length, so
// the position also holds for the original text.
int FIPos(std::string_view sub, std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = upperAscii(c);
  const size_t p = upper.find(sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int VarPos(std::string_view sub, std::string_view text, int& position) {
  const size_t p = text.find(sub);
  position = p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
  return position;
}

// The order of text decides, not that of charSet: ";," on "a,b;c" gives the comma.
char FirstChar(std::string_view charSet, std::string_view text) {
  for (char c : text)
    if (charSet.find(c) != std::string_view::npos) return c;
  return '\0';
}

// All four edges belong to the rectangle; with left above right it holds no cell.
bool IsInGridRect(int left, int top, int right, int bottom, int c, int r) {
  return c >= left && c <= right && r >= top && r <= bottom;
}

int Max(int a, int b) { return a > b ? a : b; }
int Min(int a, int b) { return a < b ? a : b; }

// Turns a formatted number into one with "." for decimals and a leading minus. "(1,234.50)" is
// marked negative by its brackets, loses the "(" and the comma, and stops at ")", giving
// "-1234.50".
std::string RemoveSeps(std::string_view text) {
  const char thousands = rtl::FormatSettings.ThousandSeparator;
  const char decimal = rtl::FormatSettings.DecimalSeparator;
  bool negative = false;
  std::string_view s = text;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') negative = true;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Skips a currency sign or other prefix. A minus met here is only remembered, so it is not
  // written twice, and at least one character is left.
  while (s.size() >= 2 && !isDigit(s[0]) && s[0] != thousands && s[0] != decimal) {
    if (s[0] == '-') negative = true;
    s.remove_prefix(1);
  }
  std::string out;
  for (char c : s) {
    // This test comes first, so with "." for thousands and "," for decimals "1.234,5" drops its
    // dot before the comma becomes one: "1234.5".
    if (c == thousands) continue;
    if (c == decimal)
      out += '.';
    else if (isDigit(c) || c == '-' || c == '.')
      out += c;
    else
      break;
  }
  return negative ? "-" + out : out;
}

std::string CLFToLF(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The two characters, a backslash and an n, become a single CR, the mark GetNextLine and
    // LinesInText take as a line break.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void StringToPassword(std::string& text, char ch) { std::fill(text.begin(), text.end(), ch); }

void OemToString(std::string& text) { (void)text; }

std::string DoubleToSingleChar(char ch, std::string_view text) {
  // Pairs are taken from the left: four in a row become two.
  std::string out;
  // A matched pair advances i twice, so the second of the pair cannot start another: three in a
  // row become two.
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == ch && i + 1 < text.size() && text[i + 1] == ch) ++i;
  }
  return out;
}

void LineFeedsToCSV(std::string& text) {
  text = '"' + rtl::StringReplace(text, "\r\n", "\n", rtl::rfReplaceAll) + '"';
}

void CSVToLineFeeds(std::string& text) {
  // Expects line breaks as bare LF, the form LineFeedsToCSV leaves; a CR already in front of one
  // would end up doubled.
  if (text.find('\n') == std::string::npos) return;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  text = out;
}

void JavaToLineFeeds(std::string& text) { text = rtl::StringReplace(text, "~", "\r\n", rtl::rfReplaceAll); }

// Takes the first line off text, so repeated calls walk through it: "a\r\nb" gives "a" and leaves
// "b". A lone LF is no break. Without multiLine the rest is thrown away.
void GetNextLine(std::string& text, bool multiLine, std::string& line) {
  const size_t cr = text.find('\r');
  if (cr == std::string::npos) {
    line = text;
    text.clear();
    return;
  }
  line = text.substr(0, cr);
  size_t rest = cr + 1;
  if (rest < text.size() && text[rest] == '\n') ++rest;
  if (multiLine)
    text.erase(0, rest);
  else
    text.clear();
}

// Counts breaks, not contents: an empty text has one line, and "a\r" has two although GetNextLine
// leaves nothing after the first.
int LinesInText(std::string_view text, bool multiLine) {
  if (!multiLine) return 1;
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\r'));
}

// Doubled occurrences pair from the left, so the third of three in a row
// is a single one (a quoted field ending in a quote: "a""").
int SinglePos(char ch, std::string_view text, int& position) {
  // In a""b" the quotes at indexes 1 and 2 are skipped as a pair, and the one at 4 is single,
  // giving 5.
  position = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ch) continue;
    if (i + 1 < text.size() && text[i + 1] == ch) {
      ++i;
      continue;
    }
    position = static_cast<int>(i) + 1;
    break;
  }
  return position;
}

int NumSingleChar(char ch, std::string_view text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ch) continue;
    if (i + 1 < text.size() && text[i + 1] == ch)
      ++i;
    else
      ++count;
  }
  return count;
}

int NumChar(char ch, std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

char LowCase(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

std::string ShiftCase(std::string_view text) {
  std::string s(text);
  // std::isalpha is undefined for negative values, which char may have for UTF-8 bytes, hence the
  // cast.
  auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  auto isBreak = [](char c) { return c == ' ' || c == '\'' || c == ',' || c == '-' || c == '.'; };
  bool wordStart = true;
  for (char& c : s) {
    if (isLetter(c)) {
      c = wordStart ? upperAscii(c) : LowCase(c);
      wordStart = false;
    } else {
      // Only the listed breaks start a word: "o'brien" becomes "O'Brien", but the r of "3rd" stays
      // small.
      wordStart = isBreak(c);
    }
  }
  // "Mc" names: at the start, and the first " Mc" of the text.
  if (s.size() > 2 && s.compare(0, 2, "Mc") == 0) s[2] = upperAscii(s[2]);
  // The loop above has made "mary mcdonald" into "Mary Mcdonald"; this raises the letter after "
  // Mc".
  if (size_t p = s.find(" Mc"); p != std::string::npos && p + 3 < s.size())
    s[p + 3] = upperAscii(s[p + 3]);
  // Roman numerals at the end: the letter after " I" or " II" within the
  // last three characters.
  const size_t n = s.size();
  if (n >= 3 && s.compare(n - 3, 2, " I") == 0) s[n - 1] = upperAscii(s[n - 1]);
  // Has to run before the next line: "Smith Iii" first becomes "Smith IIi", and only then does "
  // II" match and raise the last letter.
  if (n >= 4 && s.compare(n - 4, 2, " I") == 0) s[n - 2] = upperAscii(s[n - 2]);
  if (n >= 4 && s.compare(n - 4, 3, " II") == 0) s[n - 1] = upperAscii(s[n - 1]);
  return s;
}

rtl::TDateTime GetNextDate(int yearStep, int monthStep, int dayStep, rtl::TDateTime step,
                           rtl::TDateTime date) {
  // A step in days alone needs no calendar, since a TDateTime counts days.
  if (yearStep == 0 && monthStep == 0 && dayStep != 0) return date + dayStep;
  const bool years = yearStep != 0 && monthStep == 0 && dayStep == 0;
  const bool months = yearStep == 0 && monthStep != 0 && dayStep == 0;
  if (!years && !months) return date + step;
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(date, y, m, d);
  if (years) {
    y += yearStep;
  } else {
    m += monthStep;
    // One carry is enough while monthStep lies between -12 and 12: November plus 3 gives 14, which
    // becomes February of the next year.
    if (m > 12) m -= 12, ++y;
    if (m < 1) m += 12, --y;
  }
  // The time of day stays; 31 January plus a month is the last day of
  // February, not an error.
  const double time = std::fabs(date - std::trunc(date));
  rtl::TDateTime next = 0;
  for (int day = d; day >= 1; --day)
    if (rtl::TryEncodeDate(y, m, day, next)) return next >= 0 ? next + time : next - time;
  // Reached when no day of the target month can be encoded, such as for a year out of range.
  return date + step;
}

}  // namespace grid
