// Lines and figures on a canvas: pen-drawn lines, polygons, rectangles,
// ellipses and arcs, and the brush-only rectangles.

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/vcl/canvas.h"
#include "platform/vcl/canvas_impl.h"

namespace vcl {

using canvas_detail::inImage;
using canvas_detail::kOpaque;
using canvas_detail::PixelSink;
using canvas_detail::rgbOf;
using canvas_detail::rop2;
using canvas_detail::toQRect;

namespace {

// The dash patterns of one-pixel pens: lengths of drawn and skipped runs.
struct Dashes {
  // Even entries are drawn and odd ones skipped, in pixels; entries past count stay zero and are
  // not read.
  int runs[6];
  // Even in each table, so that a repeat begins with a drawn run right after a skipped one.
  int count;
};
// Null stands for an unbroken line. psClear also gets null here, so callers must test
// PenSetup::visible before drawing.
const Dashes* dashesOf(TPenStyle style) {
  static const Dashes dash{{18, 6}, 2};
  static const Dashes dot{{3, 3}, 2};
  static const Dashes dashDot{{9, 6, 3, 6}, 4};
  static const Dashes dashDotDot{{9, 3, 3, 3, 3, 3}, 6};
  switch (style) {
    case TPenStyle::psDash:
      return &dash;
    case TPenStyle::psDot:
      return &dot;
    case TPenStyle::psDashDot:
      return &dashDot;
    case TPenStyle::psDashDotDot:
      return &dashDotDot;
    default:
      return nullptr;
  }
}

// Tells whether the pixel at distance pos along the line is drawn, by taking pos modulo the
// pattern length and subtracting runs until it falls inside one. With dash-dot (9, 6, 3, 6; length
// 24), pos 40 becomes 16, then 7, then 1, which lies in the third run, index 2, so it is drawn.
// pos must not be negative.
bool dashOn(const Dashes* d, int64_t pos) {
  if (!d) return true;
  int length = 0;
  for (int i = 0; i < d->count; ++i) length += d->runs[i];
  int at = static_cast<int>(pos % length);
  for (int i = 0; i < d->count; ++i) {
    if (at < d->runs[i]) return i % 2 == 0;
    at -= d->runs[i];
  }
  return true;
}

// Steps a one-pixel line from (x0, y0) towards (x1, y1), leaving out the
// end point, calling plot(x, y, i) for step i. Only the steps whose major
// coordinate lies in [0, limit) are walked, so a line with far-away ends
// costs no more than one across the surface. Returns the step count.
template <class Plot>
int64_t walkLine(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot) {
  // Widened before subtracting, since the difference of two int coordinates may not fit in an int.
  int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  bool xMajor = adx >= ady;
  int64_t n = xMajor ? adx : ady;
  // A segment of no length plots nothing and adds nothing to the dash phase; returning here also
  // avoids dividing by a zero major below.
  if (n == 0) return 0;
  int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  int64_t start = xMajor ? x0 : y0;
  int step = xMajor ? sx : sy;
  int64_t limit = xMajor ? width : height;
  // Steps i with 0 <= start + i * step < limit.
  int64_t first = 0, last = n - 1;
  // Solves the range for i. Going up from start -5 with limit 10, steps 5 to 14 remain; going down
  // from start 12, steps 3 to 12 do. If last ends up below first, the line misses the surface
  // along this axis and the loop does not run.
  if (step > 0) {
    first = std::max<int64_t>(first, -start);
    last = std::min<int64_t>(last, limit - 1 - start);
  } else {
    first = std::max<int64_t>(first, start - (limit - 1));
    last = std::min<int64_t>(last, start);
  }
  for (int64_t i = first; i <= last; ++i) {
    // The minor offset rounded to the nearest pixel, halves away from the start.
    int64_t off = (2 * i * minor + major) / (2 * major);
    // Example: from (0, 0) to (4, 2), major is 4 and minor 2, so steps 0 to 3 give offsets 0, 1,
    // 1, 2 and the pixels (0,0), (1,1), (2,1), (3,2). The end point (4,2) is left to whatever
    // segment follows.
    int64_t x = xMajor ? x0 + i * sx : x0 + off * sx;
    int64_t y = xMajor ? y0 + off * sy : y0 + i * sy;
    // Only the major coordinate is known to be in range here; the minor one may still lie outside,
    // so plot has to check it.
    plot(static_cast<int>(x), static_cast<int>(y), i);
  }
  // The full length, including steps that were trimmed away, so a caller adding it to its phase
  // keeps the dashes in place however much of the line is visible.
  return n;
}

// Coordinates far beyond any surface are brought in, so that sizes and
// grown bounds cannot overflow; figures that big are off the surface anyway.
constexpr int kFar = 1 << 28;
int bounded(int v) {
  return std::clamp(v, -kFar, kFar);
}
QPoint boundedPoint(const TPoint& p) {
  return QPoint(bounded(p.X), bounded(p.Y));
}
Qt::BrushStyle qtBrushStyle(TBrushStyle style) {
  switch (style) {
    case TBrushStyle::bsSolid:
      return Qt::SolidPattern;
    case TBrushStyle::bsClear:
      return Qt::NoBrush;
    case TBrushStyle::bsHorizontal:
      return Qt::HorPattern;
    case TBrushStyle::bsVertical:
      return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal:
      return Qt::BDiagPattern;
    case TBrushStyle::bsBDiagonal:
      return Qt::FDiagPattern;
    case TBrushStyle::bsCross:
      return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross:
      return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

// Solid and psInsideFrame both end up as a solid line; the inward shift of psInsideFrame is a
// matter of geometry, done in Rectangle.
Qt::PenStyle qtPenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::psDash:
      return Qt::DashLine;
    case TPenStyle::psDot:
      return Qt::DotLine;
    case TPenStyle::psDashDot:
      return Qt::DashDotLine;
    case TPenStyle::psDashDotDot:
      return Qt::DashDotDotLine;
    case TPenStyle::psClear:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// A figure is first drawn as marks into a mask (brush, then pen over it),
// so that every pixel is combined with the surface exactly once whatever
// the pen mode: a XOR ellipse does not cancel itself where its outline
// meets its interior.
class FigureMask {
 public:
  // The marks stand for roles, not for colours on screen. Each has full alpha, so a mask pixel of
  // alpha zero means untouched, and apply tells the roles apart by exact comparison.
  static constexpr QRgb kPenMark = 0xFFFF0000u;
  static constexpr QRgb kGapMark = 0xFF00FF00u;
  static constexpr QRgb kBrushMark = 0xFF0000FFu;

  explicit FigureMask(const QRect& bounds)
      : origin_(bounds.topLeft()), mask_(bounds.size(), QImage::Format_ARGB32) {
    // A new QImage holds undefined pixels, and leftovers with a nonzero alpha would be taken for
    // marks.
    mask_.fill(0);
  }

  // A painter in surface coordinates that writes marks.
  QPainter& painter() {
    // Created on first use, so a mask filled only through mark and line never opens a painter.
    if (!painter_) {
      painter_.emplace(&mask_);
      // Source mode and no antialiasing keep the marks exact: a blended edge pixel would equal
      // none of the three constants and be coloured as brush.
      painter_->setCompositionMode(QPainter::CompositionMode_Source);
      painter_->setRenderHint(QPainter::Antialiasing, false);
      // Lets callers draw in surface coordinates although the mask covers only its bounds: with
      // origin (100, 50), surface pixel (103, 52) lands on mask pixel (3, 2).
      painter_->translate(-origin_.x(), -origin_.y());
    }
    return *painter_;
  }
  void mark(int x, int y, QRgb what) {
    int mx = x - origin_.x(), my = y - origin_.y();
    if (inImage(mask_, mx, my)) mask_.setPixel(mx, my, what);
  }
  // A one-pixel line of pen (and gap) marks; returns its length.
  int64_t line(int x0, int y0, int x1, int y1, const Dashes* dashes, int64_t phase, bool gaps) {
    // Moving both ends by the origin changes neither the step count nor the rounding, so the
    // pixels match those of a walk on the surface, while the walk is trimmed to the mask.
    return walkLine(x0 - origin_.x(), y0 - origin_.y(), x1 - origin_.x(), y1 - origin_.y(),
                    mask_.width(), mask_.height(), [&](int x, int y, int64_t i) {
                      if (!inImage(mask_, x, y)) return;
                      if (dashOn(dashes, phase + i))
                        mask_.setPixel(x, y, kPenMark);
                      else if (gaps)
                        mask_.setPixel(x, y, kGapMark);
                    });
  }

  // Combines each marked pixel with the surface through the pen mode, brush pixels included. The
  // rectangles of a region do not overlap, so no pixel is visited twice. Meant as the last call on
  // a mask, because it ends the painter that painter() would hand out again.
  void apply(PixelSink& sink, QRgb pen, QRgb gap, QRgb brush, TPenMode mode) {
    // Painting has to be finished before the mask's pixels are read directly.
    if (painter_) painter_->end();
    for (const QRect& r : sink.rects()) {
      // sink.at does no bounds check; this intersection keeps the mask index valid, and the sink's
      // region must itself lie within the surface.
      QRect area = r.intersected(QRect(origin_, mask_.size()));
      for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mask_.constScanLine(y - origin_.y()));
        for (int x = area.left(); x <= area.right(); ++x) {
          QRgb m = row[x - origin_.x()];
          if (qAlpha(m) == 0) continue;
          QRgb color = m == kPenMark ? pen : m == kGapMark ? gap : brush;
          QRgb& px = sink.at(x, y);
          // rop2 may invert the upper byte too, so its result is cut to 24 bits and the alpha set
          // back to opaque.
          px = kOpaque | (rop2(mode, color, px) & 0xFFFFFF);
        }
      }
    }
  }

 private:
  QPoint origin_;
  QImage mask_;
  // Declared after mask_, so it is destroyed first; a painter must not outlive the image it paints
  // on.
  std::optional<QPainter> painter_;
};

}  // namespace

// ---- lines and figures ---------------------------------------------------------

namespace {

struct PenSetup {
  bool visible;
  int width;
  // Set only for one-pixel styled pens; null for wide pens, whose style is left to Qt through
  // maskPen.
  const Dashes* dashes;
  bool gaps;  // gaps of a styled pen are drawn in the brush colour
  QRgb color;
  QRgb gapColor;
  TPenMode mode;
};

// Gathers the pen and brush state a figure needs. A pmNop pen counts as invisible because it
// leaves every pixel as it was, and a width below 1 is drawn as 1.
PenSetup penSetup(const TPen& pen, const TBrush& brush) {
  PenSetup s{};
  s.visible = pen.Style() != TPenStyle::psClear && pen.Mode() != TPenMode::pmNop;
  s.width = std::max(1, pen.Width());
  s.dashes = s.width == 1 ? dashesOf(pen.Style()) : nullptr;
  s.gaps = s.dashes && brush.Style() == TBrushStyle::bsSolid;
  s.color = rgbOf(pen.Color());
  s.gapColor = rgbOf(brush.Color());
  s.mode = pen.Mode();
  return s;
}

// A solid one-pixel segment along a row or a column, its end pixel left
// out, drawn span by span instead of pixel by pixel. False for a segment of
// any other kind, which the caller walks.
bool straightSegment(PixelSink& sink, const QImage& image, const PenSetup& pen, int x0, int y0,
                     int x1, int y1) {
  // Dashed lines must be walked, as only walkLine counts the steps that the dash phase depends on.
  if (pen.dashes || (x0 != x1 && y0 != y1)) return false;
  const bool row = y0 == y1;
  const int at = row ? y0 : x0, from = row ? x0 : y0, to = row ? x1 : y1;
  // Outside the surface there is nothing to draw, yet the segment is dealt with: false would make
  // the caller walk it.
  if (at < 0 || at >= (row ? image.height() : image.width())) return true;
  // Turns either direction into a half-open range without the end pixel. From 2 to 5 gives [2, 5);
  // from 5 to 2 gives [3, 6), that is pixels 3, 4 and 5. Equal ends give an empty range.
  int a = from < to ? from : to + 1, b = from < to ? to : from + 1;
  // Trimmed to the image so that a column with far-away ends does not loop over rows that do not
  // exist; the sink then clips to its region.
  a = std::max(a, 0);
  b = std::min(b, row ? image.width() : image.height());
  if (row) {
    if (a < b) sink.span(at, a, b, pen.color, pen.mode);
  } else {
    for (int y = a; y < b; ++y) sink.span(y, at, at + 1, pen.color, pen.mode);
  }
  return true;
}

// The pen colour is the mark rather than the real colour, which apply puts in later.
QPen maskPen(int width, TPenStyle style, Qt::PenJoinStyle join) {
  QPen pen(QColor::fromRgba(FigureMask::kPenMark));
  pen.setStyle(qtPenStyle(style));
  if (width <= 1) {
    pen.setWidth(0);  // cosmetic: the one-pixel rules of the platform
    pen.setCapStyle(Qt::FlatCap);
  } else {
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
  }
  pen.setJoinStyle(join);
  return pen;
}

QBrush maskBrush(const TBrush& brush) {
  return QBrush(QColor::fromRgba(FigureMask::kBrushMark), qtBrushStyle(brush.Style()));
}

// The pixels a figure may touch: its box grown by the pen, within the
// drawable area.
QRect figureBounds(const QRegion& drawable, QRect box, int penWidth) {
  // Half the pen lies on each side of the outline; two more pixels leave room for rounding. A pen
  // of width 5 grows the box by 4 on each side.
  int grow = penWidth / 2 + 2;
  return box.adjusted(-grow, -grow, grow, grow).intersected(drawable.boundingRect());
}

}  // namespace

void TCanvas::MoveTo(int x, int y) {
  penPos_ = TPoint{x, y};
}

// The position moves even if Polyline returns early, for instance with a clear pen, so a following
// LineTo starts from the right place.
void TCanvas::LineTo(int x, int y) {
  Polyline({penPos_, TPoint{x, y}});
  penPos_ = TPoint{x, y};
}

// One-pixel pens write straight to the surface: each segment omits its end, the next one starts
// there, and so a joint is not combined twice. The last point of the whole line stays undrawn.
// Wide pens go through a mask, since their segments overlap at the joints.
void TCanvas::Polyline(const std::vector<TPoint>& points) {
  QImage& image = impl_->target();
  PenSetup pen = penSetup(*pen_, *brush_);
  QRegion area = impl_->drawable();
  if (!pen.visible || points.size() < 2 || area.isEmpty()) return;
  PixelSink sink(image, area);
  if (pen.width == 1) {
    // Carried over the segments so that the dash pattern runs on around corners. Segments taken by
    // straightSegment add nothing, which is harmless because they occur only with an undashed pen.
    int64_t phase = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      const TPoint& a = points[i - 1];
      const TPoint& b = points[i];
      if (straightSegment(sink, image, pen, a.X, a.Y, b.X, b.Y)) continue;
      phase += walkLine(a.X, a.Y, b.X, b.Y, image.width(), image.height(),
                        [&](int x, int y, int64_t step) {
                          if (!inImage(image, x, y)) return;
                          if (dashOn(pen.dashes, phase + step))
                            sink.put(x, y, pen.color, pen.mode);
                          else if (pen.gaps)
                            sink.put(x, y, pen.gapColor, pen.mode);
                        });
    }
  } else {
    QPolygon poly;
    for (const TPoint& p : points) poly << boundedPoint(p);
    QRect bounds = figureBounds(area, poly.boundingRect(), pen.width);
    if (bounds.isEmpty()) return;
    FigureMask mask(bounds);
    QPainter& p = mask.painter();
    p.setPen(maskPen(pen.width, pen_->Style(), Qt::RoundJoin));
    QPolygonF centres;
    // Integer coordinates are pixel corners to a QPainter; half a pixel more centres the wide
    // stroke on the pixel itself.
    for (const TPoint& pt : points) centres << QPointF(boundedPoint(pt)) + QPointF(0.5, 0.5);
    p.drawPolyline(centres);
    // A polyline leaves no brush marks, so the pen colour only fills the unused brush argument.
    mask.apply(sink, pen.color, pen.gapColor, pen.color, pen.mode);
  }
  changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  QImage& image = impl_->target();
  QRegion area = impl_->drawable();
  if (points.size() < 2 || area.isEmpty()) return;
  PenSetup pen = penSetup(*pen_, *brush_);
  QPolygon poly;
  for (const TPoint& p : points) poly << boundedPoint(p);
  QRect bounds = figureBounds(area, poly.boundingRect(), pen.width);
  if (bounds.isEmpty()) return;
  FigureMask mask(bounds);
  QPainter& p = mask.painter();
  if (brush_->Style() != TBrushStyle::bsClear) {
    p.setPen(Qt::NoPen);
    p.setBrush(maskBrush(*brush_));
    // Filled from the plain corner coordinates without a pen; the outline drawn afterwards
    // replaces the marks it crosses. Where the polygon crosses itself, areas enclosed an even
    // number of times stay empty.
    p.drawPolygon(poly, Qt::OddEvenFill);
  }
  if (pen.visible) {
    if (pen.width == 1) {
      int64_t phase = 0;
      for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& a = points[i];
        // The remainder closes the figure: the last point joins back to the first, whose pixel the
        // first segment has already marked.
        const TPoint& b = points[(i + 1) % points.size()];
        phase += mask.line(bounded(a.X), bounded(a.Y), bounded(b.X), bounded(b.Y), pen.dashes,
                           phase, pen.gaps);
      }
    } else {
      p.setPen(maskPen(pen.width, pen_->Style(), Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      QPolygonF centres;
      for (const TPoint& pt : points) centres << QPointF(boundedPoint(pt)) + QPointF(0.5, 0.5);
      p.drawPolygon(centres);
    }
  }
  PixelSink sink(image, area);
  // The brush colour is combined by the pen's mode as well, so an XOR pen also gives an XOR
  // interior.
  mask.apply(sink, pen.color, pen.gapColor, rgbOf(brush_->Color()), pen_->Mode());
  changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  QImage& image = impl_->target();
  x1 = bounded(x1), y1 = bounded(y1), x2 = bounded(x2), y2 = bounded(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  QRegion area = impl_->drawable();
  // Equal edges enclose no pixels, as the right and bottom edges are exclusive; the outline's last
  // column is x2 - 1.
  if (x1 == x2 || y1 == y2 || area.isEmpty()) return;
  PenSetup pen = penSetup(*pen_, *brush_);
  TBrushStyle brushStyle = brush_->Style();
  QRgb brushColor = rgbOf(brush_->Color());
  TPenMode mode = pen_->Mode();
  PixelSink sink(image, area);

  // Solid or empty interiors need no mask: the fill and the outline are disjoint, so writing
  // directly still touches each pixel once, in any mode.
  if (pen.width == 1 &&
      (brushStyle == TBrushStyle::bsSolid || brushStyle == TBrushStyle::bsClear)) {
    // The interior lies inside the outline; without a pen it is the same
    // area, so the figure is one pixel smaller to the right and bottom.
    if (brushStyle == TBrushStyle::bsSolid) {
      // The corners are inclusive. For x from 0 to 10 the outline takes columns 0 and 9 and the
      // interior 1 to 8; without a pen the fill runs from 0 to 8.
      QRect inside = pen.visible ? QRect(QPoint(x1 + 1, y1 + 1), QPoint(x2 - 2, y2 - 2))
                                 : QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2));
      // Rectangles up to two pixels wide or high have no interior inside an outline, and the
      // corners then cross over.
      if (inside.isValid()) sink.fill(inside, brushColor, mode);
    }
    if (pen.visible) {
      // Builds a plot callback for one side, holding its own copy of the phase, so adding that
      // side's length afterwards does not disturb it.
      auto plot = [&](int64_t phase) {
        return [&, phase](int x, int y, int64_t step) {
          if (!inImage(image, x, y)) return;
          if (dashOn(pen.dashes, phase + step))
            sink.put(x, y, pen.color, pen.mode);
          else if (pen.gaps)
            sink.put(x, y, pen.gapColor, pen.mode);
        };
      };
      int w = image.width(), h = image.height();
      if (!pen.dashes) {
        // Four sides would run along a single column and back, combining its pixels twice; one
        // segment up to the exclusive edge covers it once.
        if (x2 - x1 == 1) {
          straightSegment(sink, image, pen, x1, y1, x1, y2);
        } else if (y2 - y1 == 1) {
          straightSegment(sink, image, pen, x1, y1, x2, y1);
        } else {
          // Clockwise, each side leaves its end corner to the next. A 10 by 5 rectangle gets 9 + 4
          // + 9 + 4 = 26 pixels, its whole outline.
          straightSegment(sink, image, pen, x1, y1, x2 - 1, y1);
          straightSegment(sink, image, pen, x2 - 1, y1, x2 - 1, y2 - 1);
          straightSegment(sink, image, pen, x2 - 1, y2 - 1, x1, y2 - 1);
          straightSegment(sink, image, pen, x1, y2 - 1, x1, y1);
        }
      } else if (x2 - x1 == 1 || y2 - y1 == 1) {
        // One pixel wide or high: the outline is a single line.
        if (x2 - x1 == 1)
          walkLine(x1, y1, x1, y2, w, h, plot(0));
        else
          walkLine(x1, y1, x2, y1, w, h, plot(0));
      } else {
        int64_t phase = 0;
        phase += walkLine(x1, y1, x2 - 1, y1, w, h, plot(phase));
        phase += walkLine(x2 - 1, y1, x2 - 1, y2 - 1, w, h, plot(phase));
        phase += walkLine(x2 - 1, y2 - 1, x1, y2 - 1, w, h, plot(phase));
        walkLine(x1, y2 - 1, x1, y1, w, h, plot(phase));
      }
    }
    changed();
    return;
  }

  QRect box(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
  QRect bounds = figureBounds(area, box, pen.width);
  if (bounds.isEmpty()) return;
  FigureMask mask(bounds);
  QPainter& p = mask.painter();
  if (brushStyle != TBrushStyle::bsClear) {
    p.setPen(Qt::NoPen);
    p.setBrush(maskBrush(*brush_));
    p.drawRect(pen.visible ? box : QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  }
  if (pen.visible) {
    if (pen.width == 1) {
      int64_t phase = 0;
      phase += mask.line(x1, y1, x2 - 1, y1, pen.dashes, phase, pen.gaps);
      phase += mask.line(x2 - 1, y1, x2 - 1, y2 - 1, pen.dashes, phase, pen.gaps);
      phase += mask.line(x2 - 1, y2 - 1, x1, y2 - 1, pen.dashes, phase, pen.gaps);
      mask.line(x1, y2 - 1, x1, y1, pen.dashes, phase, pen.gaps);
      // In a rectangle of one pixel all four sides have length zero and would mark nothing.
      if (x2 - x1 == 1 || y2 - y1 == 1) mask.mark(x2 - 1, y2 - 1, FigureMask::kPenMark);
    } else {
      // A wide pen is centred on the outline's pixels; psInsideFrame keeps
      // it inside the rectangle.
      double w = pen.width;
      // The inside path is inset by half the pen: from 0 to 20 with width 4 it runs from 2 to 18,
      // so the stroke covers 0 to 20. Otherwise it passes through the centres of the outer pixels,
      // 0.5 to 19.5, and the stroke spills over the edge.
      QRectF path = pen_->Style() == TPenStyle::psInsideFrame
                        ? QRectF(x1 + w / 2, y1 + w / 2, x2 - x1 - w, y2 - y1 - w)
                        : QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
      p.setPen(maskPen(pen.width, pen_->Style(), Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      p.drawRect(path);
    }
  }
  mask.apply(sink, pen.color, pen.gapColor, brushColor, mode);
  changed();
}

namespace {

// Ellipses and round rectangles: the box's right and bottom pixels are the
// last ones the outline reaches.
QRect figureBox(int& x1, int& y1, int& x2, int& y2) {
  x1 = bounded(x1), y1 = bounded(y1), x2 = bounded(x2), y2 = bounded(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A Qt outline reaches one pixel past a box's width: for 0 to 10 the box is 9 wide and the
  // outline ends on column 9.
  return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

// Ellipses and round rectangles: the brush fills the shape, then the pen
// draws its outline. False when nothing is drawn.
template <class Shape>
bool drawBoxFigure(TCanvas::Impl& impl, const TPen& penObject, const TBrush& brush, int x1, int y1,
                   int x2, int y2, Shape&& shape) {
  QImage& image = impl.target();
  QRect box = figureBox(x1, y1, x2, y2);
  QRegion area = impl.drawable();
  if (x1 == x2 || y1 == y2 || area.isEmpty()) return false;
  PenSetup pen = penSetup(penObject, brush);
  // The extra pixel takes in the right and bottom outline, which the reduced box leaves out.
  QRect bounds = figureBounds(area, box.adjusted(0, 0, 1, 1), pen.width);
  if (bounds.isEmpty()) return false;
  FigureMask mask(bounds);
  QPainter& p = mask.painter();
  if (brush.Style() != TBrushStyle::bsClear) {
    p.setPen(Qt::NoPen);
    p.setBrush(maskBrush(brush));
    // The shape is drawn twice with the same box, first as brush marks and then as pen marks, so
    // that the outline wins where both meet.
    shape(p, box);
  }
  if (pen.visible) {
    p.setPen(maskPen(pen.width, penObject.Style(), Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    shape(p, box);
  }
  PixelSink sink(image, area);
  mask.apply(sink, pen.color, pen.gapColor, rgbOf(brush.Color()), penObject.Mode());
  return true;
}

}  // namespace

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  // The last two arguments are the full width and height of the corner ellipse, while Qt wants
  // radii; the sign is dropped.
  double rx = std::abs(x3) / 2.0, ry = std::abs(y3) / 2.0;
  if (drawBoxFigure(*impl_, *pen_, *brush_, x1, y1, x2, y2,
                    [&](QPainter& p, const QRect& box) { p.drawRoundedRect(box, rx, ry); }))
    changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (drawBoxFigure(*impl_, *pen_, *brush_, x1, y1, x2, y2,
                    [](QPainter& p, const QRect& box) { p.drawEllipse(box); }))
    changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  QImage& image = impl_->target();
  QRect box = figureBox(x1, y1, x2, y2);
  QRegion area = impl_->drawable();
  PenSetup pen = penSetup(*pen_, *brush_);
  // Tested after figureBox has ordered the edges. An arc has no interior, so without a visible pen
  // nothing is left to draw.
  if (x1 == x2 || y1 == y2 || area.isEmpty() || !pen.visible) return;
  QRect bounds = figureBounds(area, box.adjusted(0, 0, 1, 1), pen.width);
  if (bounds.isEmpty()) return;
  // Angles counter-clockwise from three o'clock, y growing upwards.
  double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  // In a box from 0 to 100, the point (100, 50) gives 0 degrees and (50, 0) gives 90, a span of
  // 90. Swapped, the span is -90 and becomes 270, the rest of the way round counter-clockwise.
  double start = std::atan2(cy - y3, x3 - cx) * kDegrees;
  double end = std::atan2(cy - y4, x4 - cx) * kDegrees;
  double span = end - start;
  while (span <= 0) span += 360;  // the same radial twice: the whole ellipse
  FigureMask mask(bounds);
  QPainter& p = mask.painter();
  p.setPen(maskPen(pen.width, pen_->Style(), Qt::RoundJoin));
  // Qt counts arc angles in sixteenths of a degree, positive being counter-clockwise: 90 degrees
  // is passed as 1440.
  p.drawArc(box, static_cast<int>(std::lround(start * 16)),
            static_cast<int>(std::lround(span * 16)));
  PixelSink sink(image, area);
  mask.apply(sink, pen.color, pen.gapColor, pen.color, pen.mode);
  changed();
}

// ---- brush only ------------------------------------------------------------------

void TCanvas::FillRect(const TRect& rect) {
  QImage& image = impl_->target();
  QRect r = toQRect(rect);
  QRegion area = impl_->drawable();
  if (r.isEmpty() || area.isEmpty() || brush_->Style() == TBrushStyle::bsClear) return;
  PixelSink sink(image, area);
  QRgb color = rgbOf(brush_->Color());
  if (brush_->Style() == TBrushStyle::bsSolid) {
    // Brush-only rectangles copy their colour whatever the pen mode is, and they cover the whole
    // rectangle, right up to its exclusive edges.
    sink.fill(r, color, TPenMode::pmCopy);
  } else {
    QRect bounds = r.intersected(area.boundingRect());
    if (bounds.isEmpty()) return;
    FigureMask mask(bounds);
    QPainter& p = mask.painter();
    p.fillRect(r, maskBrush(*brush_));
    // The spaces between hatch lines carry no mark, so the surface shows through them.
    mask.apply(sink, color, color, color, TPenMode::pmCopy);
  }
  changed();
}

namespace {

// The pixels of a rectangle's one-pixel frame, each once.
template <class Fn>
void forFrame(const QRect& r, Fn&& fn) {
  // The rows take the corners and the columns below skip them; a 3 by 3 frame gives 6 + 2 = 8
  // pixels. The inequality tests keep a frame one pixel high or wide from visiting a pixel twice,
  // which would undo an XOR.
  for (int x = r.left(); x <= r.right(); ++x) {
    fn(x, r.top());
    if (r.bottom() != r.top()) fn(x, r.bottom());
  }
  for (int y = r.top() + 1; y < r.bottom(); ++y) {
    fn(r.left(), y);
    if (r.right() != r.left()) fn(r.right(), y);
  }
}

}  // namespace

// Draws in the brush's colour and ignores the pen; a hatched brush gives a plain frame too, as
// only its colour is used.
void TCanvas::FrameRect(const TRect& rect) {
  QImage& image = impl_->target();
  QRect r = toQRect(rect);
  QRegion area = impl_->drawable();
  if (r.isEmpty() || area.isEmpty() || brush_->Style() == TBrushStyle::bsClear) return;
  PixelSink sink(image, area);
  QRgb color = rgbOf(brush_->Color());
  forFrame(r, [&](int x, int y) { sink.put(x, y, color, TPenMode::pmCopy); });
  changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  QImage& image = impl_->target();
  QRect r = toQRect(rect);
  QRegion area = impl_->drawable();
  if (r.isEmpty() || area.isEmpty()) return;
  PixelSink sink(image, area);
  forFrame(r, [&](int x, int y) {
    // XOR with white inverts the colour, so a second call with the same rectangle and clip brings
    // it back. The dots follow surface coordinates, not the rectangle's corner.
    if (((x + y) & 1) == 0) sink.put(x, y, 0xFFFFFF, TPenMode::pmXor);
  });
  changed();
}

// Draws width nested rings and shrinks rect by one pixel a side for each, so the caller gets the
// area left inside: 0 to 10 with width 2 becomes 2 to 8. The canvas pen is not restored: it keeps
// width 1 and, once a ring is drawn, bottomColor.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  canvas->Pen()->SetWidth(1);
  for (int i = 0; i < width; ++i) {
    canvas->Pen()->SetColor(topColor);
    canvas->Polyline(
        {{rect.Left, rect.Bottom - 1}, {rect.Left, rect.Top}, {rect.Right - 1, rect.Top}});
    canvas->Pen()->SetColor(bottomColor);
    // Runs to Left - 1 because the end point is not drawn. The second line thus covers the
    // bottom-left pixel, which the first had drawn in topColor, and the top-right one, where the
    // first stopped short.
    canvas->Polyline({{rect.Right - 1, rect.Top},
                      {rect.Right - 1, rect.Bottom - 1},
                      {rect.Left - 1, rect.Bottom - 1}});
    rect = Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
  }
}

}  // namespace vcl
