/*
 * Turns RTF into paragraphs of formatted runs and writes such paragraphs back as RTF. The reader
 * walks its input once, saving states on a stack instead of recursing; control words change the
 * current state or add characters, and text bytes go through a code page before they join the last
 * paragraph. High bytes of UTF-8 text wait in a buffer that has to be flushed before the state
 * changes, or they would take on the wrong look. The writer first gathers fonts and colours, then
 * emits runs that refer to them by position.
 */
#include "grid/rich_text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

namespace grid::rtf {
namespace {

// Windows-1252's 0x80..0x9F; the other bytes are their Latin-1 code points.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t cp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

struct Font {
  int number = 0;
  std::string name;
};

// Where a group's bytes go: into the document, into one of the two tables, or nowhere. Nested
// groups inherit it, so what lies inside a skipped group is skipped too unless a word there names
// another destination.
enum class Destination { Text, FontTable, ColorTable, Skip };

// What a group inherits and may change.
struct State {
  Destination dest = Destination::Text;
  int font = -1;
  // 24 half-points are 12 points, the default of TRichRun::Size.
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false;
  int color = 0;  // index in the colour table, 0 the automatic colour
  int uc = 1;     // fallback characters after \uN
};

// Serves for a single Read(), which moves the document out at the end. The input is held as a
// view, so the caller's text has to outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  TRichDocument Read() {
    // character() appends to the last paragraph, so one must exist before any input is read. Empty
    // input therefore gives one empty paragraph.
    doc_.Paragraphs.emplace_back();
    State state;
    std::vector<State> stack;
    int overflow = 0;  // groups past the depth bound, sharing the last state
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        // Waiting bytes belong to the look in force before the brace, so they are written before
        // the state can change.
        flushBytes(state);
        // With 258 groups open, 256 states are on the stack and overflow is 2: the first two
        // closing braces only count down, the third restores a state. Without the count, the extra
        // braces would pop the states of outer groups.
        if (static_cast<int>(stack.size()) < kMaxGroupDepth)
          stack.push_back(state);
        else
          ++overflow;
        skipFallback_ = 0;
      } else if (c == '}') {
        ++pos_;
        flushBytes(state);
        // Looks at the destination of the group that is ending, so it has to run before the saved
        // state comes back.
        endTableEntry(state);
        if (overflow > 0) {
          --overflow;
        } else if (!stack.empty()) {
          state = stack.back();
          stack.pop_back();
        }
        skipFallback_ = 0;
      } else if (c == '\\') {
        ++pos_;
        control(state);
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        ++pos_;
        if (skipFallback_ > 0) {
          --skipFallback_;
          continue;
        }
        byte(state, static_cast<unsigned char>(c));
      }
    }
    flushBytes(state);
    return std::move(doc_);
  }

 private:
  // A control word or symbol after the backslash.
  void control(State& state) {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    // An escaped byte must not flush: the bytes of one UTF-8 character can arrive as separate
    // escapes, such as \'c3\'a9, and have to meet in pending_ before they are decoded.
    if (c != '\'') flushBytes(state);
    if (!isAlpha(c)) {
      ++pos_;
      controlSymbol(state, c);
      return;
    }
    std::string word;
    while (pos_ < in_.size() && isAlpha(in_[pos_]) && word.size() < 32) word += in_[pos_++];
    while (pos_ < in_.size() && isAlpha(in_[pos_])) ++pos_;  // an overlong word: the rest too
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      hasParam = true;
      // Digits stop adding up once INT_MAX is reached, which keeps the long long from overflowing:
      // 99999999999 stops at 9999999999 and is then cut to 2147483647. The remaining digits are
      // still consumed.
      if (param < INT_MAX) param = param * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    param = std::min<long long>(param, INT_MAX);
    const int value = static_cast<int>(negative ? -param : param);
    // One space belongs to the control word as its delimiter; a second one is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    word_(state, word, hasParam, value);
  }

  void controlSymbol(State& state, char c) {
    switch (c) {
      case '\'': {
        // Both digits must be there. Otherwise just the backslash and the quote are dropped, and
        // what follows is read as ordinary input.
        if (pos_ + 2 <= in_.size() && isHex(in_[pos_]) && isHex(in_[pos_ + 1])) {
          const int b = hex(in_[pos_]) * 16 + hex(in_[pos_ + 1]);
          pos_ += 2;
          if (skipFallback_ > 0) {
            --skipFallback_;
            return;
          }
          byte(state, static_cast<unsigned char>(b), true);
        }
        return;
      }
      case '*':
        // A table keeps its destination here. A known table word after the star, such as
        // \colortbl, still switches to its own.
        if (state.dest == Destination::Text) state.dest = Destination::Skip;
        return;
      case '~':
        character(state, 0xA0);
        return;
      case '_':
        character(state, 0x2011);
        return;
      case '-':
        return;
      // A backslash before a line end acts as \par. With CR LF the CR makes the paragraph, and
      // Read() then passes over the LF.
      case '\r':
      case '\n':
        paragraph(state);
        return;
      case '{':
      case '}':
      case '\\':
        if (skipFallback_ > 0) {
          --skipFallback_;
          return;
        }
        byte(state, static_cast<unsigned char>(c));
        return;
      default:
        return;
    }
  }

  // The order of the tests matters. Destinations and \bin come first and take effect in any group,
  // then the words of the tables; formatting and characters follow the test for Text, so they do
  // nothing elsewhere.
  void word_(State& state, const std::string& w, bool hasParam, int value) {
    const bool on = !hasParam || value != 0;
    if (w == "fonttbl") {
      state.dest = Destination::FontTable;
    } else if (w == "colortbl") {
      state.dest = Destination::ColorTable;
      // A second colour table replaces the first, while fonts accumulate over several font tables.
      colors_.clear();
      entry_ = {};
    } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "header" ||
               w == "footer" || w == "headerl" || w == "headerr" || w == "footerl" ||
               w == "footerr" || w == "footnote" || w == "object" || w == "field" ||
               w == "fldinst" || w == "xe" || w == "tc" || w == "filetbl" || w == "listtable" ||
               w == "listoverridetable" || w == "revtbl" || w == "generator" || w == "themedata" ||
               w == "colorschememapping" || w == "latentstyles" || w == "datastore" ||
               w == "rsidtbl" || w == "mmathPr" || w == "xmlnstbl" || w == "pgdsctbl") {
      state.dest = Destination::Skip;
    } else if (w == "bin") {
      // Binary data: skipped whole, within what is left.
      const size_t n = hasParam && value > 0 ? static_cast<size_t>(value) : 0;
      // This applies in skipped groups too, because raw data may hold braces that would upset the
      // nesting.
      pos_ += std::min(n, in_.size() - pos_);
    } else if (state.dest == Destination::ColorTable) {
      if (w == "red") entry_.r = std::clamp(value, 0, 255);
      if (w == "green") entry_.g = std::clamp(value, 0, 255);
      if (w == "blue") entry_.b = std::clamp(value, 0, 255);
    } else if (w == "f") {
      if (state.dest == Destination::FontTable) {
        // Opens an entry whose name is collected byte by byte until a semicolon or the end of a
        // group in the table.
        fonts_.push_back(Font{value, {}});
        inFontName_ = true;
      } else {
        state.font = value;
      }
    } else if (w == "ansicpg") {
      codePage_ = value;
    } else if (state.dest != Destination::Text) {
      return;
    } else if (w == "par") {
      paragraph(state);
    } else if (w == "line") {
      character(state, '\r', true);
      character(state, '\n', true);
    } else if (w == "tab") {
      character(state, '\t');
    } else if (w == "plain") {
      state.bold = state.italic = state.underline = state.strike = false;
      state.halfPoints = 24;
      state.color = 0;
      state.font = -1;
    } else if (w == "b") {
      state.bold = on;
    } else if (w == "i") {
      state.italic = on;
    } else if (w == "ul") {
      state.underline = on;
    } else if (w == "ulnone") {
      state.underline = false;
    } else if (w == "strike") {
      state.strike = on;
    } else if (w == "fs") {
      // 3276 half-points are 1638 points, the largest size WriteRTF puts out.
      if (hasParam && value > 0) state.halfPoints = std::min(value, 3276);
    } else if (w == "cf") {
      state.color = std::max(0, value);
    } else if (w == "uc") {
      state.uc = std::clamp(value, 0, 16);
    } else if (w == "u" && hasParam) {
      int cp = value;
      // The parameter is a signed 16-bit number, so code units from 0x8000 up arrive negative:
      // -10179 becomes 55357, which is 0xD83D, a high surrogate.
      if (cp < 0) cp += 65536;
      flushBytes(state);
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        highSurrogate_ = static_cast<char32_t>(cp);
      } else if (cp >= 0xDC00 && cp <= 0xDFFF && highSurrogate_) {
        // For 0xD83D followed by 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        character(state, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00));
        highSurrogate_ = 0;
      } else {
        character(state, static_cast<char32_t>(std::max(cp, 0)));
      }
      // Set after a high surrogate as well, since each half of a pair carries its own fallback.
      skipFallback_ = state.uc;
    } else if (w == "emdash") {
      character(state, 0x2014);
    } else if (w == "endash") {
      character(state, 0x2013);
    } else if (w == "lquote") {
      character(state, 0x2018);
    } else if (w == "rquote") {
      character(state, 0x2019);
    } else if (w == "ldblquote") {
      character(state, 0x201C);
    } else if (w == "rdblquote") {
      character(state, 0x201D);
    } else if (w == "bullet") {
      character(state, 0x2022);
    }
  }

  // A text byte: table text, or a character in the code page.
  void byte(State& state, unsigned char b, bool escaped = false) {
    (void)escaped;
    if (state.dest == Destination::FontTable) {
      if (b == ';') {
        inFontName_ = false;
      } else if (inFontName_ && !fonts_.empty() && fonts_.back().name.size() < 64 && b >= 0x20 &&
                 b < 0x7F && b != '{' && b != '}' && b != '\\') {
        // Names keep to plain ASCII, so they write back as they read.
        fonts_.back().name += static_cast<char>(b);
      }
      return;
    }
    if (state.dest == Destination::ColorTable) {
      // A semicolon stores an entry even if no component was named. The usual leading semicolon
      // thus fills index 0, the automatic colour, and the first real colour gets index 1.
      if (b == ';') {
        colors_.push_back(entry_);
        entry_ = {};
      }
      return;
    }
    if (state.dest != Destination::Text) return;
    if (codePage_ == 65001 && b >= 0x80) {
      pending_ += static_cast<char>(b);
      return;
    }
    flushBytes(state);
    character(state, cp1252(b));
  }

  // UTF-8 bytes of a 65001 text, checked before they join the text.
  void flushBytes(State& state) {
    if (pending_.empty()) return;
    std::string bytes;
    bytes.swap(pending_);
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      const int length = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
      char32_t cp = 0;
      bool ok = length > 0 && i + length <= bytes.size();
      if (ok) {
        cp = b & (0x7F >> length);
        for (int k = 1; k < length && ok; ++k) {
          const auto n = static_cast<unsigned char>(bytes[i + k]);
          ok = (n & 0xC0) == 0x80;
          cp = (cp << 6) | (n & 0x3F);
        }
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
        ok = ok && cp >= minimum;
      }
      if (ok) {
        character(state, cp);
        i += length;
      } else {
        character(state, 0xFFFD);
        // Moving on by one byte lets decoding resume at the next possible lead byte. A cut-off E2
        // 82 gives two U+FFFD.
        ++i;
      }
    }
  }

  // lineBreak: the CR LF of a line break, the only way line ends get in.
  void character(const State& state, char32_t cp, bool lineBreak = false) {
    if (state.dest != Destination::Text) return;
    // Control characters other than tabs show nothing.
    if (!lineBreak && ((cp < 0x20 && cp != '\t') || cp == 0x7F)) return;
    TRichParagraph& p = doc_.Paragraphs.back();
    TRichRun run = runFor(state);
    // A run starts only where the look changes, so equal neighbours merge even across group
    // borders.
    if (p.Runs.empty() || !sameLook(p.Runs.back(), run)) p.Runs.push_back(std::move(run));
    appendUtf8(p.Runs.back().Text, cp);
  }

  void paragraph(const State& state) {
    // Needed for the backslash and line end form, which arrives here without word_() having tested
    // the destination.
    if (state.dest != Destination::Text) return;
    doc_.Paragraphs.emplace_back();
  }

  void endTableEntry(const State& state) {
    if (state.dest == Destination::FontTable) inFontName_ = false;
  }

  TRichRun runFor(const State& state) const {
    TRichRun run;
    // There is no early exit, so when a number was defined twice the later font wins.
    for (const Font& f : fonts_)
      if (f.number == state.font) run.Font = f.name;
    // Odd half-points round down, \fs25 to 12 points, and \fs1 is raised from 0 to 1.
    run.Size = std::max(1, state.halfPoints / 2);
    run.Bold = state.bold;
    run.Italic = state.italic;
    run.Underline = state.underline;
    run.StrikeOut = state.strike;
    // Index 0 and indexes past the table leave the run without a colour of its own.
    if (state.color > 0 && state.color < static_cast<int>(colors_.size())) {
      const Rgb& c = colors_[static_cast<size_t>(state.color)];
      run.HasColor = true;
      run.Color = static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
                  (static_cast<uint32_t>(c.b) << 16);
    }
    return run;
  }

  static bool sameLook(const TRichRun& a, const TRichRun& b) {
    return a.Font == b.Font && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Underline == b.Underline && a.StrikeOut == b.StrikeOut && a.HasColor == b.HasColor &&
           a.Color == b.Color;
  }

  static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  static int hex(char c) {
    return isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
  }

  struct Rgb {
    int r = 0, g = 0, b = 0;
  };

  std::string_view in_;
  size_t pos_ = 0;
  TRichDocument doc_;
  std::vector<Font> fonts_;
  std::vector<Rgb> colors_;
  Rgb entry_;
  bool inFontName_ = false;
  int codePage_ = 1252;
  int skipFallback_ = 0;
  char32_t highSurrogate_ = 0;
  std::string pending_;
};

// The code point at text[i] (valid UTF-8 assumed, else the byte), and its length.
char32_t decode(std::string_view text, size_t i, int& length) {
  const auto b = static_cast<unsigned char>(text[i]);
  length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text counts as a single byte, so the loop below cannot
  // read past it.
  if (i + length > text.size()) length = 1;
  if (length == 1) return b;
  char32_t cp = b & (0x7F >> length);
  for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return cp;
}

void writeText(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    int length = 1;
    const char32_t cp = decode(text, i, length);
    i += length;
    if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\t') {
      out += "\\tab ";
    } else if (cp == '\r') {
      // CR LF inside a paragraph is a line break
      if (i < text.size() && text[i] == '\n') ++i;
      out += "\\line ";
    } else if (cp == '\n') {
      out += "\\line ";
    } else if (cp < 0x20 || cp == 0x7F) {
      continue;
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(cp))) + "?";
    } else {
      const char32_t v = cp - 0x10000;
      out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(0xD800 + (v >> 10)))) + "?";
      out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)))) + "?";
    }
  }
}

}  // namespace

std::string TRichParagraph::Text() const {
  std::string text;
  for (const TRichRun& r : Runs) text += r.Text;
  return text;
}

std::string TRichDocument::PlainText() const {
  std::string text;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Paragraphs[i].Text();
  }
  return text;
}

bool IsRichText(std::string_view text) { return text.starts_with("{\\"); }

TRichDocument ReadRTF(std::string_view rtf) {
  TRichDocument doc = Reader(rtf).Read();
  // The closing "\par" of the last paragraph leaves an empty one behind.
  if (doc.Paragraphs.size() > 1 && doc.Paragraphs.back().Runs.empty()) doc.Paragraphs.pop_back();
  return doc;
}

std::string RTFToPlainText(std::string_view rtf) { return ReadRTF(rtf).PlainText(); }

// A lone CR ends a line too. Text that ends in a line break gets an empty last paragraph, and
// empty text gives one paragraph without runs.
TRichDocument PlainTextDocument(std::string_view text) {
  TRichDocument doc;
  doc.Paragraphs.emplace_back();
  std::string line;
  auto close = [&] {
    if (!line.empty()) {
      TRichRun run;
      run.Text = line;
      doc.Paragraphs.back().Runs.push_back(std::move(run));
    }
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      close();
      doc.Paragraphs.emplace_back();
    } else {
      line += text[i];
    }
  }
  close();
  return doc;
}

// The first pass lists distinct fonts and colours in order of first use. The searches further down
// therefore find their entry, and its position serves as the number in the RTF.
std::string WriteRTF(const TRichDocument& document) {
  std::vector<std::string> fonts;
  std::vector<uint32_t> colors;
  for (const TRichParagraph& p : document.Paragraphs)
    for (const TRichRun& r : p.Runs) {
      if (!r.Font.empty() && std::find(fonts.begin(), fonts.end(), r.Font) == fonts.end())
        fonts.push_back(r.Font);
      if (r.HasColor && std::find(colors.begin(), colors.end(), r.Color) == colors.end())
        colors.push_back(r.Color);
    }
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1";
  if (!fonts.empty()) {
    out += "{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
      out += "{\\f" + std::to_string(i) + " ";
      writeText(out, fonts[i]);
      out += ";}";
    }
    out += "}";
  }
  if (!colors.empty()) {
    // The leading semicolon is entry 0, the automatic colour, hence the + 1 on \cf below.
    out += "{\\colortbl;";
    for (uint32_t c : colors)
      out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
             "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
    out += "}";
  }
  out += "\n";
  for (size_t i = 0; i < document.Paragraphs.size(); ++i) {
    if (i > 0) out += "\\par\n";
    for (const TRichRun& r : document.Paragraphs[i].Runs) {
      // A group of its own and \plain keep one run's look out of the next, so only the styles that
      // are on have to be written.
      out += "{\\plain";
      if (!r.Font.empty())
        out += "\\f" + std::to_string(std::find(fonts.begin(), fonts.end(), r.Font) - fonts.begin());
      out += "\\fs" + std::to_string(std::clamp(r.Size, 1, 1638) * 2);
      if (r.Bold) out += "\\b";
      if (r.Italic) out += "\\i";
      if (r.Underline) out += "\\ul";
      if (r.StrikeOut) out += "\\strike";
      if (r.HasColor)
        out += "\\cf" + std::to_string(std::find(colors.begin(), colors.end(), r.Color) -
                                       colors.begin() + 1);
      // This space ends the last control word and is swallowed on reading, so a text that begins
      // with a digit or a space survives.
      out += " ";
      writeText(out, r.Text);
      out += "}";
    }
  }
  // A final empty paragraph needs its own break: a reader drops the last one.
  if (document.Paragraphs.size() > 1 && document.Paragraphs.back().Runs.empty()) out += "\\par\n";
  out += "}";
  return out;
}

}  // namespace grid::rtf
