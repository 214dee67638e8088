#include "platform/vcl/web/layout_budget.h"

#include <algorithm>
#include <initializer_list>

namespace vcl::web {

namespace {

constexpr std::string_view kBreak = "\xE2\x80\x8B";  // U+200B ZERO WIDTH SPACE

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameChar(char c) {
  return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Empty elements, and those the parser ends by itself at a sibling or at
// its parent's end, whose end tags pages often leave out: none nests.
bool nests(std::string_view name) {
  return !oneOf(name, {"area",  "base",   "basefont", "br",      "col",    "embed", "frame",
                       "hr",    "img",    "input",    "isindex", "keygen", "link",  "meta",
                       "param", "source", "track",    "wbr",     "p",      "li",    "dt",
                       "dd",    "option", "optgroup", "tr",      "td",     "th",    "thead",
                       "tbody", "tfoot",  "colgroup", "caption", "html",   "head",  "body"});
}
// Contents the browser does not lay out, which may hold "<" freely.
bool rawText(std::string_view name) {
  return name == "script" || name == "style";
}

// Where `what` (lower case) next starts in text from `from`, in any case.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == what[k]) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

std::size_t pastNext(std::string_view text, char c, std::size_t from) {
  const std::size_t at = text.find(c, from);
  return at == std::string_view::npos ? text.size() : at + 1;
}

// One piece of markup from a "<": a tag, an end tag, or a comment,
// declaration or instruction (other); none when the "<" is text.
struct Markup {
  enum Kind { kNone, kOpen, kClose, kOther } kind = kNone;
  std::string name;  // lower case
  bool selfClosing = false;
  std::size_t end = 0;  // just after it
};

Markup readMarkup(std::string_view s, std::size_t at) {
  Markup m;
  std::size_t i = at + 1;
  if (i >= s.size()) return m;
  if (s[i] == '!' || s[i] == '?') {
    m.kind = Markup::kOther;
    if (s.substr(i, 3) == "!--") {
      const std::size_t close = s.find("-->", i + 3);
      m.end = close == std::string_view::npos ? s.size() : close + 3;
    } else {
      m.end = pastNext(s, '>', i);
    }
    return m;
  }
  const bool closing = s[i] == '/';
  if (closing) ++i;
  if (i >= s.size() || !isLetter(s[i])) {
    if (!closing) return m;
    m.kind = Markup::kOther;
    m.end = pastNext(s, '>', i);
    return m;
  }
  while (i < s.size() && isNameChar(s[i])) m.name += lower(s[i++]);
  // The attributes, up to the ">" outside a quoted value.
  char quote = 0, last = 0;
  bool value = false;  // after "=": a quote opens the value
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '>') break;
    if ((c == '"' || c == '\'') && value) {
      quote = c;
      value = false;
      continue;
    }
    if (c == '=') {
      value = true;
    } else if (!isSpace(c)) {
      value = false;
    }
    if (!isSpace(c)) last = c;
  }
  m.end = i < s.size() ? i + 1 : s.size();
  m.selfClosing = last == '/';
  m.kind = closing ? Markup::kClose : Markup::kOpen;
  return m;
}

// Copies text, a break opportunity after every kLayoutMaxWord bytes
// without a space (never inside a character or, in markup, an entity).
class WordBreaks {
 public:
  WordBreaks(std::string& out, bool entities) : out_(out), entities_(entities) {}
  void reset() {
    run_ = 0;
    entity_ = 0;
  }
  void put(char c) {
    if (isSpace(c)) {
      run_ = 0;
    } else {
      if (run_ >= kLayoutMaxWord && !continuation(c) && entity_ == 0) {
        out_ += kBreak;
        run_ = 0;
      }
      ++run_;
    }
    if (entities_ && c == '&') {
      entity_ = 1;
    } else if (entity_ != 0 && (c == ';' || !(isNameChar(c) || c == '#') || ++entity_ > 32)) {
      entity_ = 0;
    }
    out_ += c;
  }

 private:
  std::string& out_;
  const bool entities_;
  std::size_t run_ = 0;
  int entity_ = 0;  // bytes into an entity ("&name;"), 0 outside one
};

// The budget's end: not inside a UTF-8 character (of other text, 3 bytes
// at most past it).
bool pastBudget(std::string_view s, std::size_t i) {
  return i >= kLayoutMaxBytes + 3 || (i >= kLayoutMaxBytes && !continuation(s[i]));
}

}  // namespace

std::string htmlWithinLayoutBudget(std::string_view html) {
  std::string out;
  out.reserve(std::min(html.size(), kLayoutMaxBytes) + 64);
  WordBreaks words(out, true);
  int depth = 0, tables = 0;
  bool cut = false;
  std::size_t i = 0;
  while (i < html.size() && !cut) {
    const Markup m = html[i] == '<' ? readMarkup(html, i) : Markup{};
    if (m.kind == Markup::kNone) {
      cut = pastBudget(html, i);
      if (!cut) words.put(html[i++]);
      continue;
    }
    // A piece of markup is taken whole, a script or style with its contents.
    std::size_t end = m.end;
    const bool opens = m.kind == Markup::kOpen && !m.selfClosing;
    if (opens && rawText(m.name)) {
      const std::size_t close = findNoCase(html, "</" + m.name, end);
      end = close == std::string_view::npos ? html.size() : pastNext(html, '>', close);
    }
    const bool nesting = opens && nests(m.name) && !rawText(m.name);
    const bool table = m.name == "table";
    if (end > kLayoutMaxBytes ||
        (nesting && (depth >= kLayoutMaxDepth || (table && tables >= kLayoutMaxTables)))) {
      cut = true;
      break;
    }
    if (nesting) {
      ++depth;
      if (table) ++tables;
    } else if (m.kind == Markup::kClose && nests(m.name) && !rawText(m.name)) {
      depth = std::max(0, depth - 1);
      if (table) tables = std::max(0, tables - 1);
    }
    out.append(html.substr(i, end - i));
    words.reset();
    i = end;
  }
  if (cut) out.append("<p>").append(kLayoutCutNote).append("</p>");
  return out;
}

std::string textWithinLayoutBudget(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kLayoutMaxBytes) + 64);
  WordBreaks words(out, false);
  std::size_t i = 0;
  while (i < text.size() && !pastBudget(text, i)) words.put(text[i++]);
  if (i < text.size()) out.append("\n").append(kLayoutCutNote);
  return out;
}

}  // namespace vcl::web
