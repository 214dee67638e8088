// Text on a canvas: TextOut, TextRect, measuring and DrawText's layout.

#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <vector>

#include "platform/vcl/canvas.h"
#include "platform/vcl/canvas_impl.h"
#include "platform/vcl/view.h"

namespace vcl {

using canvas_detail::rgbOf;
using canvas_detail::toQRect;

namespace {

bool fontsAvailable() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The canvas font's measures. Without a GUI application there is no font
// database: sizes are then estimated from the point size and nothing is
// drawn.
class TextMetrics {
 public:
  // Brings the canvas's font cache in line with the font before anything is measured. The snapshot
  // is compared with the one last used, and a difference drops the current metrics. The canvas
  // data is kept by reference, so this object must not outlive it.
  TextMetrics(TCanvas::Impl& impl, const TFont& font) : impl_(impl), gui_(fontsAvailable()) {
    TFont::Data data = font.Snapshot();
    if (!impl.fontValid || !(data == impl.fontData)) {
      impl.fontData = data;
      impl.fontValid = true;
      impl.metrics.reset();
    }
    // Runs after a font change and also when the metrics were never made, as when the first
    // measuring came before a GUI application existed. Afterwards the current font is the front
    // entry of the recent list, which width() relies on.
    if (gui_ && !impl.metrics) {
      auto& recent = impl.recentFonts;
      auto it = std::find_if(recent.begin(), recent.end(),
                             [&](const TCanvas::Impl::CachedFont& f) { return f.data == data; });
      if (it == recent.end()) {
        QFont qfont = ToQFont(data);
        // Glyphs as the platform drew them: whole pixels, no kerning.
        qfont.setStyleStrategy(QFont::NoAntialias);
        qfont.setKerning(false);
        constexpr size_t kRecentFonts = 6;
        // The list is kept with the latest used font first, so at six entries the last one is the
        // least recently used and makes room.
        if (recent.size() == kRecentFonts) recent.pop_back();
        recent.insert(recent.begin(), TCanvas::Impl::CachedFont{data, qfont, QFontMetrics(qfont), {}});
      } else if (it != recent.begin()) {
        // Moves the entry found to the front and the ones before it back by one: A, B, C with C
        // wanted becomes C, A, B.
        std::rotate(recent.begin(), it, it + 1);
      }
      impl.qfont = recent.front().qfont;
      impl.metrics.emplace(recent.front().metrics);
    }
  }

  bool canDraw() const { return gui_; }
  const QFont& font() const { return impl_.qfont; }
  int width(const QString& s) const {
    if (s.isEmpty()) return 0;
    if (gui_) {
      // The current font is the first of the recent ones.
      QHash<QString, int>& widths = impl_.recentFonts.front().widths;
      if (auto it = widths.constFind(s); it != widths.cend()) return *it;
      const int w = impl_.metrics->horizontalAdvance(s);
      constexpr qsizetype kWidthsKept = 1024;
      // At 1024 strings the whole table is emptied, which bounds its size without tracking which
      // entry is oldest. Each recent font has its own table, so a font change needs no clearing.
      if (widths.size() >= kWidthsKept) widths.clear();
      widths.insert(s, w);
      return w;
    }
    return vcl::TextExtent(impl_.fontData, FromQString(s)).X;
  }
  int height() const {
    return gui_ ? impl_.metrics->height() : vcl::TextExtent(impl_.fontData, "W").Y;
  }
  // The estimate puts the baseline at four fifths of the height: a height of 15 gives 12.
  int ascent() const { return gui_ ? impl_.metrics->ascent() : height() * 4 / 5; }
  int leading() const { return gui_ ? std::max(0, impl_.metrics->leading()) : 0; }
  int averageCharWidth() const {
    // At least 1, because the layout divides by eight times this value to find tab stops.
    return std::max(1, gui_ ? impl_.metrics->averageCharWidth() : width(QStringLiteral("x")));
  }
  int underlineOffset() const { return gui_ ? impl_.metrics->underlinePos() : 1; }

 private:
  TCanvas::Impl& impl_;
  bool gui_;
};

QColor qcolor(TColor color) {
  return QColor::fromRgb(rgbOf(color));
}

// Positions in a QString that keep surrogate pairs whole.
int nextPos(const QString& s, int i) {
  // Steps over two units only when both halves of a pair are there; a lone surrogate counts as one
  // position.
  if (i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) return i + 2;
  return i + 1;
}
// Callers must pass i above 0; from 0 the result would be -1.
int prevPos(const QString& s, int i) {
  if (i >= 2 && s[i - 1].isLowSurrogate() && s[i - 2].isHighSurrogate()) return i - 2;
  return i - 1;
}

// "&x" shows x underlined; "&&" shows "&"; a lone "&" at the end shows
// nothing.
QString stripPrefixes(const QString& s, std::vector<int>& underlined) {
  // The positions collected refer to the result, not to the input: "&Save && E&xit" becomes "Save
  // & Exit" with 0 and 8 underlined.
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] != QLatin1Char('&')) {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) break;
    if (s[i] != QLatin1Char('&')) underlined.push_back(static_cast<int>(out.size()));
    out += s[i];
  }
  return out;
}

// One line as it will be drawn. The width belongs to the text in shown, so it is measured again
// when an ellipsis shortens that text.
struct TextLine {
  QString shown;
  std::vector<int> underline;  // positions in shown
  int width = 0;
};

// Measures and draws with the same tab arithmetic, so that alignment, underlines and backgrounds
// computed from width() match what draw() paints. It keeps a reference to the metrics, which must
// live longer.
class DrawTextLayout {
 public:
  DrawTextLayout(const TextMetrics& m, uint32_t format)
      : m_(m), tabs_(format & DT_EXPANDTABS), tabWidth_(8 * m.averageCharWidth()) {}

  // Width of a line, tabs going to the next multiple of eight average
  // characters.
  int width(const QString& s) const {
    if (!tabs_ || !s.contains(QLatin1Char('\t'))) return m_.width(s);
    int x = 0;
    const QStringList parts = s.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      x += m_.width(parts[i]);
      // A tab moves on even from an exact stop: with stops 48 apart, 40 goes to 48 and 48 goes to
      // 96.
      if (i + 1 < parts.size()) x = (x / tabWidth_ + 1) * tabWidth_;
    }
    return x;
  }

  void draw(QPainter& p, const QString& s, int x, int baseline) const {
    if (!tabs_ || !s.contains(QLatin1Char('\t'))) {
      p.drawText(QPoint(x, baseline), s);
      return;
    }
    // The offset counts from the line's own start, so tab stops shift along with a centred or
    // right-aligned line.
    int at = 0;
    const QStringList parts = s.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      p.drawText(QPoint(x + at, baseline), parts[i]);
      at += m_.width(parts[i]);
      if (i + 1 < parts.size()) at = (at / tabWidth_ + 1) * tabWidth_;
    }
  }

 private:
  const TextMetrics& m_;
  bool tabs_;
  int tabWidth_;
};

// Line ranges [start, end) of one paragraph wrapped at maxWidth: breaks
// fall on spaces, which are dropped at the break; a word wider than the
// line stays whole unless cut (cutWords) after its last fitting character.
void wrapParagraph(const QString& text, int p0, int p1, int maxWidth, bool cutWords,
                   const DrawTextLayout& layout, std::vector<std::pair<int, int>>& lines) {
  // Measures from the line's start each time instead of adding up word widths, so tabs inside the
  // line count as they will be drawn.
  auto width = [&](int a, int b) { return layout.width(text.mid(a, b - a)); };
  auto space = [&](int i) { return text[i] == QLatin1Char(' '); };
  // An empty paragraph still gives one empty range; the loop below would give none and blank lines
  // would lose their height.
  if (p0 == p1) {
    lines.emplace_back(p0, p1);
    return;
  }
  int pos = p0;
  while (pos < p1) {
    // lineEnd is where the line stops, -1 while no word has been taken; next is where the
    // following line starts, past the spaces dropped. With 10 pixels a character and a width of
    // 75, "aaa bbb ccc" takes "aaa" (30), then "aaa bbb" (70), and refuses 110, giving [0, 7) and
    // [8, 11).
    int lineEnd = -1, next = p1;
    int i = pos;
    for (;;) {
      int j = i;
      while (j < p1 && space(j)) ++j;  // spaces leading the paragraph
      while (j < p1 && !space(j)) ++j;
      bool fits = width(pos, j) <= maxWidth;
      if (!fits && lineEnd >= 0) break;
      if (!fits && cutWords) {
        // The first character is taken without measuring, so each cut line moves forward even when
        // maxWidth is zero.
        int e = nextPos(text, pos);
        while (e < j && width(pos, nextPos(text, e)) <= maxWidth) e = nextPos(text, e);
        lineEnd = e;
        next = e;
        break;
      }
      lineEnd = j;
      int k = j;
      while (k < p1 && space(k)) ++k;
      next = k;
      if (!fits || k >= p1) break;
      i = k;
    }
    lines.emplace_back(pos, lineEnd);
    pos = next;
  }
}

}  // namespace

int TCanvas::TextWidth(std::string_view text) const {
  return TextMetrics(*impl_, *font_).width(ToQString(text));
}

// The height is that of one line of the font, whatever the text holds.
int TCanvas::TextHeight(std::string_view text) const {
  (void)text;
  return TextMetrics(*impl_, *font_).height();
}

TSize TCanvas::TextExtent(std::string_view text) const {
  TextMetrics m(*impl_, *font_);
  return TSize{m.width(ToQString(text)), m.height()};
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  QImage& image = impl_->target();
  TextMetrics m(*impl_, *font_);
  QString s = ToQString(text);
  int width = m.width(s);
  QRegion area = impl_->drawable();
  if (m.canDraw() && !s.isEmpty() && !area.isEmpty()) {
    QPainter p(&image);
    // The clip is set before the origin moves, since it is in image coordinates and would
    // otherwise shift and turn with the text.
    p.setClipRegion(area);
    p.translate(x, y);
    // The escapement is divided by ten to get degrees, and the sign is turned because QPainter
    // rotates clockwise: 900 becomes -90, text running upwards from (x, y).
    if (impl_->escapement != 0) p.rotate(-impl_->escapement / 10.0);
    if (brush_->Style() != TBrushStyle::bsClear)
      p.fillRect(QRect(0, 0, width, m.height()), qcolor(brush_->Color()));
    p.setFont(m.font());
    p.setPen(qcolor(font_->Color()));
    p.drawText(QPoint(0, m.ascent()), s);
  }
  // The pen moves on by the measured width even when the text was clipped away or could not be
  // drawn.
  penPos_ = TPoint{x + width, y};
  changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  QImage& image = impl_->target();
  TextMetrics m(*impl_, *font_);
  QRegion area = impl_->drawable().intersected(toQRect(rect));
  // No pixel can change here, so changed() is not called either.
  if (area.isEmpty()) return;
  {
    QPainter p(&image);
    p.setClipRegion(area);
    // The background fills the whole rectangle, not just the text's extent, and does so for empty
    // text too.
    if (brush_->Style() != TBrushStyle::bsClear) p.fillRect(toQRect(rect), qcolor(brush_->Color()));
    QString s = ToQString(text);
    if (m.canDraw() && !s.isEmpty()) {
      p.setFont(m.font());
      p.setPen(qcolor(font_->Color()));
      p.drawText(QPoint(x, y + m.ascent()), s);
    }
  }
  changed();
}

// Works in stages: prefixes are stripped, the text is cut into ranges, the ranges become measured
// lines, and then either rect is sized or the lines are drawn. All positions from the second stage
// on refer to the stripped text.
int TCanvas::DrawText(std::string_view text, TRect& rect, uint32_t format) {
  TextMetrics m(*impl_, *font_);
  DrawTextLayout layout(m, format);
  const bool single = format & DT_SINGLELINE;
  QString s = ToQString(text);
  // Line breaks are removed without a space in their place: "a", CR LF, "b" becomes "ab".
  if (single) s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  std::vector<int> underlined;
  if (!(format & DT_NOPREFIX)) s = stripPrefixes(s, underlined);
  if (format & DT_HIDEPREFIX) underlined.clear();

  if (s.isEmpty()) {
    if (format & DT_CALCRECT) {
      rect.Right = rect.Left;
      rect.Bottom = rect.Top;
    }
    return 0;
  }

  // Lines: paragraphs end at CR, LF or CR LF; the text's last line break
  // starts no line of its own.
  std::vector<std::pair<int, int>> ranges;
  const int maxWidth = rect.Right - rect.Left;
  int start = 0;
  const int n = static_cast<int>(s.size());
  while (start <= n) {
    int end = start;
    if (!single)
      while (end < n && s[end] != QLatin1Char('\r') && s[end] != QLatin1Char('\n')) ++end;
    else
      end = n;
    if (format & DT_WORDBREAK)
      wrapParagraph(s, start, end, maxWidth, format & DT_EDITCONTROL, layout, ranges);
    else
      ranges.emplace_back(start, end);
    if (end >= n) break;
    int next = end + 1;
    // CR LF is skipped as one break. "a", CR LF, CR LF, "b" thus gives three lines, the middle one
    // empty.
    if (s[end] == QLatin1Char('\r') && next < n && s[next] == QLatin1Char('\n')) ++next;
    if (next >= n) break;
    start = next;
  }

  std::vector<TextLine> lines;
  lines.reserve(ranges.size());
  for (auto [a, b] : ranges) {
    TextLine line;
    line.shown = s.mid(a, b - a);
    // Turns positions in the whole text into positions in the line: 8 in the range [5, 12) becomes
    // 3. A position in spaces dropped by wrapping falls in no line.
    for (int u : underlined)
      if (u >= a && u < b) line.underline.push_back(u - a);
    line.width = layout.width(line.shown);
    if ((format & DT_END_ELLIPSIS) && line.width > maxWidth) {
      const QString ellipsis = QStringLiteral("...");
      int k = static_cast<int>(line.shown.size());
      // Takes off one whole character at a time until the rest fits together with the dots. With
      // 10 pixels a character and a width of 50, "abcdefg" ends as "ab...". At k = 0 the dots stay
      // even if they are too wide.
      while (k > 0 && layout.width(line.shown.left(k) + ellipsis) > maxWidth)
        k = prevPos(line.shown, k);
      line.shown = line.shown.left(k) + ellipsis;
      std::erase_if(line.underline, [k](int u) { return u >= k; });
      line.width = layout.width(line.shown);
    }
    lines.push_back(std::move(line));
  }

  const int lineHeight = m.height() + ((format & DT_EXTERNALLEADING) ? m.leading() : 0);
  const int total = lineHeight * static_cast<int>(lines.size());
  // Only measures: Left and Top stay, and the right edge follows the widest line, so rect can
  // shrink or grow.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, line.width);
    rect.Right = rect.Left + widest;
    rect.Bottom = rect.Top + total;
    return total;
  }

  int top = rect.Top;
  // Vertical placement applies to single-line text only. With Top 10, Bottom 40 and a line height
  // of 16, centring gives a top of 17.
  if (single && (format & DT_VCENTER))
    top = (rect.Top + rect.Bottom - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    top = rect.Bottom - lineHeight;
  // For a line placed this way the result reaches from rect.Top to the line's bottom: 17 - 10 + 16
  // = 23.
  const int result =
      (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - rect.Top + lineHeight : total;

  QImage& image = impl_->target();
  QRegion area = impl_->drawable();
  // DT_NOCLIP lifts only the limit to rect; the canvas's drawable area still applies.
  if (!(format & DT_NOCLIP)) area = area.intersected(toQRect(rect));
  if (!m.canDraw() || area.isEmpty()) return result;
  {
    QPainter p(&image);
    p.setClipRegion(area);
    p.setFont(m.font());
    const QColor textColor = qcolor(font_->Color());
    const bool opaque = brush_->Style() != TBrushStyle::bsClear;
    int y = top;
    for (const TextLine& line : lines) {
      int x = rect.Left;
      if (format & DT_CENTER)
        x = (rect.Left + rect.Right - line.width) / 2;
      else if (format & DT_RIGHT)
        x = rect.Right - line.width;
      // Only the line's own width is filled, so the rest of rect keeps what was there.
      if (opaque) p.fillRect(QRect(x, y, line.width, lineHeight), qcolor(brush_->Color()));
      p.setPen(textColor);
      layout.draw(p, line.shown, x, y + m.ascent());
      for (int u : line.underline) {
        // Measured from the line's start so that tabs before the character count; nextPos then
        // covers both halves of a surrogate pair.
        int ux = x + layout.width(line.shown.left(u));
        int uw = layout.width(line.shown.mid(u, nextPos(line.shown, u) - u));
        p.fillRect(QRect(ux, y + m.ascent() + m.underlineOffset(), uw, 1), textColor);
      }
      y += lineHeight;
    }
  }
  changed();
  return result;
}

}  // namespace vcl
