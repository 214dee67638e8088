#pragma once
// The private state of TCanvas, shared by canvas.cpp (figures, pixels,
// copies) and canvas_text.cpp (text). Not for other files.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <optional>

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

  // The surface, as 32-bit RGB; raises EInvalidOperation without one.
  QImage& target();
  // Where drawing reaches: the clip region within the surface.
  QRegion drawable() const;
};

}  // namespace vcl
