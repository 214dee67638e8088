// Pictures and copies on a canvas: Draw, StretchDraw, CopyRect and the
// raster operations they combine pixels with.

#include <QPainter>
#include <cstdint>

#include "platform/vcl/canvas.h"
#include "platform/vcl/canvas_impl.h"
#include "platform/vcl/win_control.h"

namespace vcl {

using canvas_detail::kOpaque;
using canvas_detail::rgbOf;
using canvas_detail::toQRect;

namespace {

// A ternary raster operation: bit (pattern * 4 + source * 2 + destination)
// of the code's operation byte is the result for those input bits.
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  // The common operations are answered directly, since this runs for each copied pixel; other
  // codes take the loop below.
  switch (code) {
    case 0xCC:
      return s;
    case 0x66:
      return s ^ d;
    case 0x88:
      return s & d;
    case 0xEE:
      return s | d;
    default:
      break;
  }
  // Each set bit of the code adds the positions whose inputs match its index, for all 32 bits at
  // once. Code 0x5A has bits 1, 3, 4 and 6 set: 1 and 3 select d without p, 4 and 6 select p
  // without d, which makes p ^ d.
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

}  // namespace

// ---- pictures and copies -----------------------------------------------------------

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  // An empty graphic returns before the surface is needed, so it neither raises on a canvas
  // without one nor reports a change.
  if (graphic.Empty()) return;
  graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  graphic.Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  const QImage* from = source.impl_->surface;
  // Only the source is checked here; CopyImage checks this canvas through target().
  if (!from) throw EInvalidOperation("Canvas does not allow drawing");
  CopyImage(dest, *from, sourceRect, copyMode_);
}

namespace {

// Calls fn(x, y, sourceX, sourceY) for every destination pixel in reach,
// the source scaled to the destination by nearest pixels. A source that is
// the surface itself is read from a copy taken first.
template <class Fn>
void forCopiedPixels(QImage& surface, const QRegion& area, const QRect& dest, const QImage& source,
                     const QRect& from, Fn&& fn) {
  // This also keeps the divisions by dw and dh below from dividing by zero.
  if (dest.isEmpty() || from.isEmpty()) return;
  const QImage* src = &source;
  QImage copy;
  int offX = 0, offY = 0;
  // Comparing the pixel addresses also catches another QImage that shares the surface's data.
  // Without the copy, overlapping areas would read pixels already overwritten. Only the needed
  // part is copied, and offX and offY translate source positions into it.
  if (&source == &surface || source.constBits() == surface.constBits()) {
    QRect part = from.intersected(source.rect());
    copy = source.copy(part);
    src = &copy;
    offX = part.left();
    offY = part.top();
  }
  int64_t dw = dest.width(), dh = dest.height(), sw = from.width(), sh = from.height();
  if (dw == sw && dh == sh) {
    // One to one: no scaling to work out per pixel.
    const int dx = from.left() - dest.left() - offX, dy = from.top() - dest.top() - offY;
    // These are the destination pixels that have a source pixel. With dest at x 10, from at x 2
    // and a source 5 wide, dx is -8 and reach covers 8 to 12, so 10 to 12 are drawn from 2 to 4.
    const QRect reach = src->rect().translated(-dx, -dy);
    for (const QRect& clip : area) {
      const QRect r = clip.intersected(dest).intersected(reach);
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* srow = reinterpret_cast<const QRgb*>(src->constScanLine(y + dy)) + dx;
        QRgb* drow = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) fn(drow[x], srow[x]);
      }
    }
    return;
  }
  for (const QRect& clip : area) {
    QRect r = clip.intersected(dest);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      // The 64-bit sh keeps the product from overflowing. Two rows stretched to four read rows 0,
      // 0, 1, 1. Rows outside the source are skipped, leaving the destination as it was.
      int sy = static_cast<int>(from.top() + (y - dest.top()) * sh / dh) - offY;
      if (sy < 0 || sy >= src->height()) continue;
      const QRgb* srow = reinterpret_cast<const QRgb*>(src->constScanLine(sy));
      QRgb* drow = reinterpret_cast<QRgb*>(surface.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) {
        int sx = static_cast<int>(from.left() + (x - dest.left()) * sw / dw) - offX;
        if (sx < 0 || sx >= src->width()) continue;
        fn(drow[x], srow[sx]);
      }
    }
  }
}

QImage asRgb32(const QImage& image) {
  QImage::Format f = image.format();
  // Returning the image as it is shares its pixels rather than copying them. Other formats,
  // premultiplied ones included, are converted so that the colour bytes can be used directly.
  if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) return image;
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

void TCanvas::CopyImage(const TRect& dest, const QImage& source, const TRect& sourceRect,
                        TCopyMode mode) {
  QImage& image = impl_->target();
  QRegion area = impl_->drawable();
  QImage src = asRgb32(source);
  // The operation byte sits in bits 16 to 23 of the mode. The pattern input is the plain brush
  // colour, the same for each pixel.
  uint8_t code = static_cast<uint8_t>((static_cast<uint32_t>(mode) >> 16) & 0xFF);
  QRgb pattern = rgbOf(brush_->Color());
  // target() may just have converted the surface, so the addresses are compared after it. Passing
  // the surface itself lets forCopiedPixels see the overlap and read from a copy.
  const QImage& from = source.constBits() == image.constBits() ? image : src;
  if (code == 0xCC)  // a plain copy, the common case
    forCopiedPixels(image, area, toQRect(dest), from, toQRect(sourceRect),
                    [](QRgb& d, QRgb s) { d = kOpaque | s; });
  else
    forCopiedPixels(image, area, toQRect(dest), from, toQRect(sourceRect),
                    [&](QRgb& d, QRgb s) { d = kOpaque | (rop3(code, pattern, s, d) & 0xFFFFFF); });
  changed();
}

void TCanvas::CopyImageTransparent(const TRect& dest, const QImage& source, const TRect& sourceRect,
                                   TColor transparentColor) {
  QImage& image = impl_->target();
  QRegion area = impl_->drawable();
  QImage src = asRgb32(source);
  QRgb key = rgbOf(transparentColor);
  forCopiedPixels(image, area, toQRect(dest), source.constBits() == image.constBits() ? image : src,
                  toQRect(sourceRect), [&](QRgb& d, QRgb s) {
                    // The comparison ignores alpha and needs an exact match. Scaling by nearest
                    // pixels suits this, as it creates no mixed colours around the key.
                    if ((s & 0xFFFFFF) != key) d = kOpaque | (s & 0xFFFFFF);
                  });
  changed();
}

void TCanvas::BlendImage(const TRect& dest, const QImage& source, const TRect& sourceRect) {
  QImage& image = impl_->target();
  QRegion area = impl_->drawable();
  QRect to = toQRect(dest), from = toQRect(sourceRect);
  // With nothing to draw this returns without OnChange, whereas CopyImage and CopyImageTransparent
  // raise it even then.
  if (area.isEmpty() || to.isEmpty() || from.isEmpty()) return;
  {
    // The inner block ends the painter before changed() runs, so a handler can use the image
    // freely.
    QPainter p(&image);
    p.setClipRegion(area);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(to, source, from);
  }
  changed();
}
}  // namespace vcl
