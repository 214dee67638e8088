// The text helpers of the mini-HTML renderer: stripping, colours, numbers
// and the searches the tags use. No drawing here.

#include <cctype>
#include <climits>
#include <cstdint>

#include "grid/mini_html.h"
#include "platform/runtime/strings.h"

namespace grid {

namespace {

struct NamedColor {
  const char* name;
  vcl::TColor color;
};

// Values are laid out as 0x00BBGGRR, so clred is 0x0000FF and clblue 0xFF0000. Names must be in
// lower case, because Text2Color lowers its argument and compares for equality.
constexpr NamedColor kColors[] = {
    {"clred", 0x0000FF},
    {"clblack", 0x000000},
    {"clblue", 0xFF0000},
    {"clgreen", 0x008000},
    {"claqua", 0xFFFF00},
    {"clyellow", 0x00FFFF},
    {"clfuchsia", 0xFF00FF},
    {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00},
    {"clsilver", 0xC0C0C0},
    {"clgray", 0x808080},
    {"clolive", 0x008080},
    {"clnavy", 0x800000},
    {"clpurple", 0x800080},
    {"clteal", 0x808000},
    {"clmaroon", 0x000080},
    {"clbackground", vcl::clBackground},
    {"clactivecaption", vcl::clActiveCaption},
    {"clinactivecaption", vcl::clInactiveCaption},
    {"clmenu", vcl::clMenu},
    {"clwindow", vcl::clWindow},
    {"clwindowframe", vcl::clWindowFrame},
    {"clmenutext", vcl::clMenuText},
    {"clwindowtext", vcl::clWindowText},
    {"clcaptiontext", vcl::clCaptionText},
    {"clactiveborder", vcl::clActiveBorder},
    {"clinactiveborder", vcl::clInactiveBorder},
    {"clappworkspace", vcl::clAppWorkSpace},
    {"clhighlight", vcl::clHighlight},
    {"clhighlighttext", vcl::clHighlightText},
    {"clbtnface", vcl::clBtnFace},
    {"clbtnshadow", vcl::clBtnShadow},
    {"clgraytext", vcl::clGrayText},
    {"clbtntext", vcl::clBtnText},
    {"clinactivecaptiontext", vcl::clInactiveCaptionText},
    {"clbtnhighlight", vcl::clBtnHighlight},
    {"cl3ddkshadow", vcl::cl3DDkShadow},
    {"cl3dlight", vcl::cl3DLight},
    {"clinfotext", vcl::clInfoText},
    {"clinfobk", vcl::clInfoBk},
};

}  // namespace

// Break tags are replaced before the loop that drops everything between < and the next >; the
// other way round the breaks would be lost.
std::string HTMLStrip(std::string_view text) {
  std::string s(text);
  // Each pass replaces one tag and the inserted CR LF holds none, so the loop ends.
  while (TagReplaceString("<BR>", "\r\n", s)) {
  }
  while (TagReplaceString("<HR>", "\r\n", s)) {
  }
  std::string out;
  size_t i = 0;
  for (;;) {
    const size_t lt = s.find('<', i);
    if (lt == std::string::npos) break;
    out.append(s, i, lt - i);
    const size_t gt = s.find('>', lt);
    // A < that is never closed is kept with all that follows it, so "x < 5" comes out unchanged.
    if (gt == std::string::npos) {
      out.append(s, lt, std::string::npos);
      return out;
    }
    i = gt + 1;
  }
  out.append(s, i, std::string::npos);
  return out;
}

vcl::TColor Text2Color(std::string_view name) {
  const std::string lower = rtl::LowerCase(name);
  for (const NamedColor& c : kColors)
    if (lower == c.name) return c.color;
  // An unknown name gives 0, the same value as clblack.
  return 0;
}

int HexVal(std::string_view twoChars) {
  if (twoChars.size() < 2) return 0;
  // With upper-case digits, "1F" gives 1 * 16 + 15 = 31.
  auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
  return (digit(twoChars[0]) * 16 + digit(twoChars[1])) & 0xFF;
}

// Red goes into the low byte and blue into the high one: "#FF8000" gives 255 + 128 * 256 + 0 =
// 0x0080FF. A part missing from a short text counts as 0.
vcl::TColor Hex2Color(std::string_view text) {
  auto part = [&](size_t from) { return from < text.size() ? HexVal(text.substr(from, 2)) : 0; };
  return part(1) + part(3) * 256 + part(5) * 65536;
}

int IPos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  const std::string s = rtl::UpperCase(text);
  const size_t p = s.find(rtl::UpperCase(sub));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

bool TagReplaceString(std::string_view what, std::string_view by, std::string& text) {
  const int p = IPos(what, text);
  if (p == 0) return false;
  // The position comes from an upper-cased copy, so this relies on rtl::UpperCase keeping the byte
  // length.
  text.replace(static_cast<size_t>(p - 1), what.size(), by);
  return true;
}

// Takes spaces, a sign and a base prefix in that order: "$1F", "x1F" and "0x1F" give 31, "-$10"
// gives -16 and "12px" gives 12.
int IStrToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int d;
    if (std::isdigit(c))
      d = c - '0';
    else if (base == 16 && std::isxdigit(c))
      d = std::toupper(c) - 'A' + 10;
    else
      break;
    if (d >= base) break;
    // value stays within INT_MAX, so neither this product nor the final negation can overflow.
    // "2147483648" stops before its last digit and gives 214748364.
    const int64_t next = value * base + d;
    if (next > INT_MAX) break;  // what was read so far stands
    value = next;
  }
  return static_cast<int>(negative ? -value : value);
}

std::string DBTagStrip(std::string_view text) {
  std::string s(text);
  const size_t p = s.find("<#");
  if (p == std::string::npos) return s;
  // Only the first such tag is changed. The # now stands at p, so the search for the closing >
  // starts there; without one, only the < goes.
  s.erase(p, 1);
  const size_t gt = s.find('>', p);
  if (gt != std::string::npos) s.erase(gt, 1);
  return s;
}

std::string CRLFStrip(std::string_view text, bool toBreaks) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Dropping LF makes a CR LF pair a single break; a lone LF vanishes without one.
    if (c == '\n') continue;
    if (c == '\r') {
      if (toBreaks) out += "<BR>";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace grid
