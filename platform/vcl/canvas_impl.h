#pragma once
// The private state of TCanvas, shared by canvas.cpp (state, pixels,
// clipping), canvas_figures.cpp, canvas_copy.cpp and canvas_text.cpp.
// Not for other files.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/vcl/canvas.h"

namespace vcl {

namespace canvas_detail {

constexpr QRgb kOpaque = 0xFF000000u;

// The 0xRRGGBB value a colour draws with (system colours resolved).
inline QRgb rgbOf(TColor color) {
  TColor c = ColorToRGB(color);
  return static_cast<QRgb>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

inline TColor colorOf(QRgb rgb) {
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// The pixels of rect (empty when Right <= Left or Bottom <= Top), its
// edges brought within reach of 32-bit sizes.
inline QRect toQRect(const TRect& r) {
  constexpr int kFar = 1 << 28;
  int left = std::clamp(r.Left, -kFar, kFar), top = std::clamp(r.Top, -kFar, kFar);
  int right = std::clamp(r.Right, -kFar, kFar), bottom = std::clamp(r.Bottom, -kFar, kFar);
  if (right <= left || bottom <= top) return QRect();
  return QRect(left, top, right - left, bottom - top);
}

inline uint32_t rop2(TPenMode mode, uint32_t p, uint32_t d) {
  switch (mode) {
    case TPenMode::pmBlack:
      return 0;
    case TPenMode::pmWhite:
      return 0xFFFFFF;
    case TPenMode::pmNop:
      return d;
    case TPenMode::pmNot:
      return ~d;
    case TPenMode::pmCopy:
      return p;
    case TPenMode::pmNotCopy:
      return ~p;
    case TPenMode::pmMergePenNot:
      return p | ~d;
    case TPenMode::pmMaskPenNot:
      return p & ~d;
    case TPenMode::pmMergeNotPen:
      return ~p | d;
    case TPenMode::pmMaskNotPen:
      return ~p & d;
    case TPenMode::pmMerge:
      return p | d;
    case TPenMode::pmNotMerge:
      return ~(p | d);
    case TPenMode::pmMask:
      return p & d;
    case TPenMode::pmNotMask:
      return ~(p & d);
    case TPenMode::pmXor:
      return p ^ d;
    case TPenMode::pmNotXor:
      return ~(p ^ d);
  }
  return p;
}

// Writes pixels of a surface within a region.
class PixelSink {
 public:
  PixelSink(QImage& image, const QRegion& area)
      : bits_(image.bits()), stride_(image.bytesPerLine()), rects_(area.begin(), area.end()) {}

  bool empty() const { return rects_.empty(); }
  bool inside(int x, int y) const {
    for (const QRect& r : rects_)
      if (r.contains(x, y)) return true;
    return false;
  }
  QRgb& at(int x, int y) { return reinterpret_cast<QRgb*>(bits_ + y * stride_)[x]; }
  void put(int x, int y, QRgb color, TPenMode mode) {
    if (!inside(x, y)) return;
    QRgb& px = at(x, y);
    px = kOpaque | (rop2(mode, color, px) & 0xFFFFFF);
  }
  // Pixels x0 (inclusive) to x1 (exclusive) of row y.
  void span(int y, int x0, int x1, QRgb color, TPenMode mode) {
    for (const QRect& r : rects_) {
      if (y < r.top() || y > r.bottom()) continue;
      int a = std::max(x0, r.left());
      int b = std::min(x1, r.right() + 1);
      if (a >= b) continue;
      if (mode == TPenMode::pmCopy) {
        std::fill(&at(a, y), &at(a, y) + (b - a), kOpaque | (color & 0xFFFFFF));
        continue;
      }
      for (int x = a; x < b; ++x) {
        QRgb& px = at(x, y);
        px = kOpaque | (rop2(mode, color, px) & 0xFFFFFF);
      }
    }
  }
  void fill(const QRect& rect, QRgb color, TPenMode mode) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      span(y, rect.left(), rect.right() + 1, color, mode);
  }
  const std::vector<QRect>& rects() const { return rects_; }

 private:
  uchar* bits_;
  qsizetype stride_;
  std::vector<QRect> rects_;
};

inline bool inImage(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

}  // namespace canvas_detail

struct TCanvas::Impl {
  QImage* surface = nullptr;
  bool clipped = false;
  QRegion clip;  // meaningful while clipped
  int escapement = 0;

  // The font as drawn, rebuilt when the canvas font changes.
  bool fontValid = false;
  TFont::Data fontData;
  QFont qfont;
  std::optional<QFontMetrics> metrics;
  // The last fonts drawn with, most recent first: text that switches
  // between a few fonts (bold runs, links) does not rebuild them each time.
  // Each keeps the widths of the texts last measured in it: a text is
  // usually measured to place it and then again to draw it.
  struct CachedFont {
    TFont::Data data;
    QFont qfont;
    QFontMetrics metrics;
    QHash<QString, int> widths;
  };
  std::vector<CachedFont> recentFonts;

  // The surface, as 32-bit RGB; raises EInvalidOperation without one.
  QImage& target();
  // Where drawing reaches: the clip region within the surface.
  QRegion drawable() const;
};

}  // namespace vcl
