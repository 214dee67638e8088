/*
 * Paints the parts of the instruments (gradients, LEDs, bevels, bars, scales, thumbs) and does the
 * rounding, colour stepping and label texts behind them. Gradients are composed in an off-screen
 * bitmap and then copied, while the other parts go straight onto the canvas they are given. The
 * routines leave their pen, brush and font settings behind, so a caller must set what it needs
 * afterwards. The bevel shrinks the rectangle passed in until it is the area left for content. A
 * horizontal scale is laid out from the texts and sizes that the size calculation stored, so that
 * calculation has to run first.
 */
#include "kits/instrument_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/runtime/convert.h"
#include "platform/runtime/format_float.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"

namespace kits {

using vcl::TCanvas;
using vcl::TColor;
using vcl::TRect;

namespace {

// The kit's slide cursor number stands for the platform's hand.
const bool handCursorRegistered = (vcl::SetScreenCursor(crIvHand, vcl::crHandPoint), true);

struct Rgb {
  int r, g, b;
};

Rgb rgbOf(TColor color) {
  // System colours such as clBtnFace carry an index, not channels, and have to be resolved before
  // they are split.
  TColor c = vcl::ColorToRGB(color);
  return {vcl::GetRValue(c), vcl::GetGValue(c), vcl::GetBValue(c)};
}

void line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// A box filled by pen and brush of one colour.
void solidBox(TCanvas* c, int x1, int y1, int x2, int y2, TColor color) {
  // Pen and brush share the colour, so the outline counts as part of the fill. The pen width is
  // used as it stands; a width above 1 would spill past the box.
  c->Pen()->SetColor(color);
  c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  c->Brush()->SetColor(color);
  c->Rectangle(x1, y1, x2, y2);
}

// One frame of the platform's three-dimensional frame routine.
void frame3D(TCanvas* c, TRect& r, TColor topColor, TColor bottomColor) {
  // The platform routine also shrinks r by the frame's one pixel per side, so repeated calls nest
  // inwards.
  vcl::Frame3D(c, r, topColor, bottomColor, 1);
}

// The colours of a gradient: C1 plus k of n steps towards C2.
struct Gradient {
  Rgb c1, c2;
  // Signed: a channel that falls from C1 to C2 has a negative difference.
  int dR, dG, dB;
  int N;  // distinguishable steps, at least 1

  Gradient(TColor from, TColor to) : c1(rgbOf(from)), c2(rgbOf(to)) {
    dR = c2.r - c1.r, dG = c2.g - c1.g, dB = c2.b - c1.b;
    // The largest channel difference bounds the number of different colours: black to (0, 100,
    // 255) gives 255, and more steps would just repeat some. The floor of 1 keeps divisions by N
    // valid for equal colours.
    N = std::max({std::abs(dR), std::abs(dG), std::abs(dB), 1});
  }
  // k may be fractional and runs from 0 (C1) to n (C2). With dR = 100 and n = 50, k = 10 adds 20
  // to the red of C1.
  TColor at(double k, int n) const {
    const float sR = static_cast<float>(dR) / static_cast<float>(n);
    const float sG = static_cast<float>(dG) / static_cast<float>(n);
    const float sB = static_cast<float>(dB) / static_cast<float>(n);
    return vcl::RGB((c1.r + ivRound(k * sR)) & 255, (c1.g + ivRound(k * sG)) & 255,
                    (c1.b + ivRound(k * sB)) & 255);
  }
  // The bands of the first styles use Trunc instead of Round.
  TColor band(int a, int n) const {
    const float sR = static_cast<float>(dR) / static_cast<float>(n);
    const float sG = static_cast<float>(dG) / static_cast<float>(n);
    const float sB = static_cast<float>(dB) / static_cast<float>(n);
    return vcl::RGB(static_cast<int>(a * sR + c1.r) & 255, static_cast<int>(a * sG + c1.g) & 255,
                    static_cast<int>(a * sB + c1.b) & 255);
  }
};

void gradBands(TCanvas* c, const Gradient& g, int w, int h, bool horizontal) {
  const int length = horizontal ? h : w;
  // No more bands than pixels, so a band is at least one pixel thick and the division by b below
  // is valid.
  int n = std::min(g.N, length);
  const int b = length / n;
  // The whole-pixel thickness leaves a remainder, so the count is taken anew. Length 100 with 30
  // colours gives b = 3 and n = 33; bands 0 to 33 reach pixel 102, and the bitmap's edge cuts the
  // surplus.
  n = std::max(1, length / b);
  for (int a = 0; a <= n; ++a) {
    const TColor color = g.band(a, n);
    if (horizontal)
      solidBox(c, 0, a * b, w, (a + 1) * b, color);
    else
      solidBox(c, a * b, 0, (a + 1) * b, h, color);
  }
}

// Lines across the picture at distance u from a middle line.
void gradLines(TCanvas* c, const Gradient& g, int w, int h, bool horizontal, int middle, int n,
               bool third) {
  const auto across = [&](int at, TColor color) {
    c->Pen()->SetColor(color);
    if (horizontal)
      line(c, 0, at, w, at);
    else
      line(c, at, 0, at, h);
  };
  across(middle, vcl::RGB(g.c1.r, g.c1.g, g.c1.b));
  // Both sides get the same colour at the same distance. For height 100 the middle is 50 and n is
  // 50, which covers rows 0 to 100, the last one falling outside the picture.
  for (int u = 1; u <= n; ++u) {
    const TColor color = g.at(u, n);
    across(middle + u, color);
    // With the middle at a third, the near side ends early: height 90 puts it at 30 with n = 60,
    // so from u = 31 on there are lines on the far side alone.
    if (!third || middle - u >= 0) across(middle - u, color);
  }
}

void gradEllipses(TCanvas* c, const Gradient& g, int w, int h, TGradientStyle style,
                  TColor colorTo) {
  vcl::TPoint m = IvCenterPoint(vcl::Rect(0, 0, w, h));
  // Half-axis growth per step. At k = N the ellipse just touches the sides here; the factors of
  // the other two styles carry it beyond them, to 0.695 or 0.82 of the full width.
  double fx = static_cast<double>(w) / g.N / 2, fy = static_cast<double>(h) / g.N / 2;
  if (style == TGradientStyle::gsElliptic2) {
    fx = static_cast<double>(w) / g.N * 0.695, fy = static_cast<double>(h) / g.N * 0.695;
  } else if (style == TGradientStyle::gsElliptic3) {
    // Moves the centre towards the top left: width 100 gives x = 50 + 1 - 25 = 26.
    m.X += 1 - w / 4, m.Y += 1 - h / 4;
    fx = static_cast<double>(w) / g.N * 0.82, fy = static_cast<double>(h) / g.N * 0.82;
  }
  // Corners that no ellipse reaches keep the end colour.
  solidBox(c, 0, 0, w, h, colorTo);
  // From the largest to the smallest, because each ellipse is filled and covers the middle of the
  // one before it.
  for (int k = g.N; k >= 1; --k) {
    const TColor color = g.at(k, g.N);
    c->Pen()->SetColor(color);
    c->Brush()->SetColor(color);
    const int rx = ivRound(k * fx), ry = ivRound(k * fy);
    c->Ellipse(m.X - rx, m.Y - ry, m.X + rx, m.Y + ry);
  }
}

void gradRectangles(TCanvas* c, const Gradient& g, int w, int h) {
  const vcl::TPoint m = IvCenterPoint(vcl::Rect(0, 0, w, h));
  const double fx = static_cast<double>(w) / g.N / 2, fy = static_cast<double>(h) / g.N / 2;
  // Large boxes first, as the smaller ones are painted over them. The outermost box covers the
  // picture, so no background fill is needed, and k = 0 still leaves one pixel of the start colour
  // thanks to the + 1 below.
  for (int k = g.N; k >= 0; --k) {
    const int rx = ivRound(k * fx), ry = ivRound(k * fy);
    solidBox(c, m.X - rx, m.Y - ry, m.X + rx + 1, m.Y + ry + 1, g.at(k, g.N));
  }
}

void gradDiamonds(TCanvas* c, const Gradient& g, int w, int h, bool first, TColor from, TColor to) {
  const int M = std::max(w, h);
  // Diamonds are outlines, not filled shapes, so there must be enough steps to keep neighbours
  // about a pixel apart; fewer would let the background show between them.
  const int n = std::max(1, first ? std::max(M / 2, g.N) : std::max(M, g.N));
  // The first style ends with its tips on the sides and leaves the corners in the end colour. The
  // second ends at twice that size, where its edges pass through the corners.
  const double fx = first ? static_cast<double>(w) / n / 2 : static_cast<double>(w) / n;
  const double fy = first ? static_cast<double>(h) / n / 2 : static_cast<double>(h) / n;
  const vcl::TPoint m = IvCenterPoint(vcl::Rect(0, 0, w, h));
  solidBox(c, 0, 0, w, h, to);
  for (int k = n; k >= 1; --k) {
    const int rx = ivRound(k * fx), ry = ivRound(k * fy);
    c->Pen()->SetColor(g.at(k, n));
    c->Polyline(
        {{m.X, m.Y - ry}, {m.X + rx, m.Y}, {m.X, m.Y + ry}, {m.X - rx, m.Y}, {m.X, m.Y - ry}});
  }
  // The loop stops at k = 1, so the centre pixel is set on its own.
  c->SetPixels(m.X, m.Y, from);
}

void gradCorner(TCanvas* c, const Gradient& g, int w, int h, bool left) {
  // One step per pixel of the longer side keeps the diagonals close together on both sides.
  const int M = std::max(w, h), n = M;
  if (M == 0) return;
  const double fx = static_cast<double>(w) / M, fy = static_cast<double>(h) / M;
  // Each pass draws two diagonals, one moving away from the starting corner and one from the
  // opposite corner. Their colours run from 0 up and from n down by half steps, so at k = n both
  // lie on the picture's diagonal with the same middle colour.
  for (int k = 0; k <= n; ++k) {
    const int dx = ivRound(k * fx), dy = ivRound(k * fy);
    c->Pen()->SetColor(g.at(k / 2.0, n));
    if (left)
      line(c, 0, dy, dx, -1);
    else
      line(c, w, dy, w - dx, -1);
    c->Pen()->SetColor(g.at(n - k / 2.0, n));
    if (left)
      line(c, w, h - dy, w - dx, h);
    else
      line(c, 0, h - dy, dx, h);
  }
}

}  // namespace

// ---- colours and gradients ------------------------------------------------------

TColor IvCalcColor(TColor color1, TColor color2, int steps, int step) {
  // Returned as passed in, so a system colour stays a system colour.
  if (vcl::ColorToRGB(color1) == vcl::ColorToRGB(color2)) return color1;
  const Rgb a = rgbOf(color1), b = rgbOf(color2);
  const double s = steps == 0 ? 1 : steps;
  // Step 0 gives color1 and step = steps gives color2. A channel going from 0 to 200 in 4 steps is
  // 50 at step 1.
  const auto channel = [&](int c1, int c2) { return (c1 + ivRound((c2 - c1) / s * step)) & 255; };
  return vcl::RGB(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b));
}

void IvGradFill(TCanvas* canvas, const TRect& r, TColor colorFrom, TColor colorTo,
                TGradientStyle style) {
  const int w = r.Width(), h = r.Height();
  // An empty rectangle draws nothing; the styles below divide by sizes that must be at least 1.
  if (w <= 0 || h <= 0) return;
  // Drawing at origin 0 in a bitmap of the exact size lets the styles overshoot their edges
  // without touching anything around r.
  vcl::TBitmap picture(w, h);
  TCanvas* c = picture.Canvas();
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  const Gradient g(colorFrom, colorTo);
  using enum TGradientStyle;
  if (vcl::ColorToRGB(colorFrom) == vcl::ColorToRGB(colorTo)) {
    solidBox(c, 0, 0, w, h, colorFrom);
  } else {
    switch (style) {
      case gsHorizontal1:
      case gsVertical1:
        gradBands(c, g, w, h, style == gsHorizontal1);
        break;
      case gsHorizontal2:
        gradLines(c, g, w, h, true, std::max(1, h / 2), std::max(1, h / 2), false);
        break;
      case gsVertical2:
        gradLines(c, g, w, h, false, std::max(1, w / 2), std::max(1, w / 2), false);
        break;
      case gsHorizontal3:
        // The middle line sits at a third, so the longer side needs about two thirds of the height
        // in steps.
        gradLines(c, g, w, h, true, h / 3, std::max(1, ivRound(h * 0.67)), true);
        break;
      case gsVertical3:
        gradLines(c, g, w, h, false, w / 3, std::max(1, ivRound(w * 0.67)), true);
        break;
      case gsElliptic1:
      case gsElliptic2:
      case gsElliptic3:
        gradEllipses(c, g, w, h, style, colorTo);
        break;
      case gsRectangle:
        gradRectangles(c, g, w, h);
        break;
      case gsDiamond1:
      case gsDiamond2:
        gradDiamonds(c, g, w, h, style == gsDiamond1, colorFrom, colorTo);
        break;
      case gsTopLeft:
      case gsTopRight:
        gradCorner(c, g, w, h, style == gsTopLeft);
        break;
    }
  }
  canvas->StretchDraw(r, picture);
}

// ---- LEDs, text, knob --------------------------------------------------------------

void IvDrawLED(TCanvas* canvas, const TRect& r, TLEDShape shape, TColor color, TColor frameColor) {
  canvas->Pen()->SetColor(frameColor);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(color);
  const int w2 = r.Width() / 2, h2 = r.Height() / 2;
  switch (shape) {
    case TLEDShape::sRound: {
      canvas->Ellipse(r);
      canvas->Pen()->SetColor(vcl::clBtnHighlight);
      // The highlight scales with the LED: width 40 gives a pen of 5 on an arc inset by 8.
      canvas->Pen()->SetWidth(r.Width() / 8);
      TRect in = r;
      IvBorder(in, r.Width() / 5);
      // Arcs run counterclockwise from the first point to the second, here from top centre to left
      // centre, so the highlight lies on the upper left quarter.
      canvas->Arc(in.Left, in.Top, in.Right, in.Bottom, r.Left + w2, r.Top, r.Left, r.Top + h2);
      canvas->Pen()->SetWidth(1);
      break;
    }
    case TLEDShape::sArrowLeft:
      // Polygon corners are drawn pixels while Right and Bottom lie just outside the rectangle,
      // hence the - 1.
      canvas->Polygon({{r.Left, r.Top + h2}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}});
      break;
    case TLEDShape::sArrowRight:
      canvas->Polygon({{r.Left, r.Top}, {r.Right - 1, r.Top + h2}, {r.Left, r.Bottom - 1}});
      break;
    case TLEDShape::sArrowUp:
      canvas->Polygon({{r.Left + w2, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}});
      break;
    case TLEDShape::sArrowDown:
      canvas->Polygon({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Left + w2, r.Bottom - 1}});
      break;
    case TLEDShape::sRectangle:
      canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 3, 3);
      break;
  }
}

TIvTextSize IvGetTextSize(TCanvas* canvas, const std::string& text) {
  const vcl::TSize size = canvas->TextExtent(text);
  return {size.cx, size.cy, size.cx / 2, size.cy / 2};
}

void IvTextOut(TCanvas* canvas, int x, int y, toPos pos, const std::string& text) {
  const TIvTextSize s = IvGetTextSize(canvas, text);
  // Relies on toPos being numbered row by row with three columns: position 4 is column 1, row 1,
  // centred both ways. The row names the part of the text placed at y, so a top position hangs
  // below the point and a bottom one stands on it.
  const int column = static_cast<int>(pos) % 3, row = static_cast<int>(pos) / 3;
  const int left = column == 0 ? x : column == 1 ? x - s.w2 : x - s.w;
  const int top = row == 0 ? y : row == 1 ? y - s.h2 : y - s.h;
  canvas->TextOut(left, top, text);
}

vcl::TSize IvGetMaxTokenSize(TCanvas* canvas, const std::string& list) {
  // IvStrToken consumes its list, so the measuring works on a copy.
  std::string rest = list;
  int widest = 0;
  while (!rest.empty()) widest = std::max(widest, canvas->TextWidth(IvStrToken(rest, ';')));
  return {widest, canvas->TextHeight(list)};
}

// Cuts the first token off list and drops its separator. "A;B;" yields "A", then "B", and is then
// empty, so a trailing separator makes no extra token; without a separator the whole list is the
// token.
std::string IvStrToken(std::string& list, char separator) {
  const auto at = list.find(separator);
  std::string token;
  if (at == std::string::npos) {
    token.swap(list);
  } else {
    token = list.substr(0, at);
    list.erase(0, at + 1);
  }
  return token;
}

std::string IvRangeStr(int steps, const std::string& format, double from, double to) {
  std::string out;
  if (steps <= 0) return out;
  const float step =
      (static_cast<float>(from) - static_cast<float>(to)) / static_cast<float>(steps);
  for (int i = 0; i <= steps; ++i) {
    // Runs from the from value to the to value, giving steps + 1 texts. For 0 to 100 in 4 steps,
    // step is -25 and i = 1 gives 100 + 3 * -25 = 25. Working from i instead of adding up avoids a
    // growing rounding error.
    const float value = static_cast<float>(to) + static_cast<float>(steps - i) * step;
    out += rtl::FormatFloat(format, value) + ";";
  }
  return out;
}

void IvThumb(TCanvas* canvas, vcl::TPoint c, int size, TColor color, bool horizontal) {
  // Size 50 makes a horizontal thumb of 51 by 21 pixels; the + 1 in the rectangle keeps the centre
  // pixel in the middle.
  const int hw = horizontal ? size / 2 : ivRound(size * 0.2);
  const int hh = horizontal ? ivRound(size * 0.2) : size / 2;
  const TColor frame = color == vcl::clBtnShadow ? vcl::clBtnShadow : vcl::clBlack;
  TRect k = vcl::Rect(c.X - hw, c.Y - hh, c.X + hw + 1, c.Y + hh + 1);
  solidBox(canvas, k.Left, k.Top, k.Right, k.Bottom, vcl::clBtnFace);
  // Each frame takes a pixel off k, so the second lies inside the first and the coloured face
  // fills what is left after the last inset.
  frame3D(canvas, k, vcl::clBtnShadow, frame);
  frame3D(canvas, k, vcl::clBtnHighlight, vcl::clBtnShadow);
  IvBorder(k, size / 25);
  canvas->Pen()->SetColor(frame);
  canvas->Brush()->SetColor(color);
  canvas->Rectangle(k);
}

// ---- geometry and numbers ----------------------------------------------------------------

void IvBorder(TRect& r, int n) {
  IvMultiBorder(r, n, n, n, n);
}

void IvMultiBorder(TRect& r, int left, int top, int right, int bottom) {
  r = vcl::Rect(r.Left + left, r.Top + top, r.Right - right, r.Bottom - bottom);
}

vcl::TPoint IvCenterPoint(const TRect& r) {
  return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
}

bool IvInRect(int x, int y, const TRect& r) {
  return r.Left <= x && x < r.Right && r.Top <= y && y <= r.Bottom;
}

bool IvInCircle(int x, int y, const TRect& r) {
  const vcl::TPoint m = IvCenterPoint(r);
  // The radius comes from the width alone, so r is taken to be square. A point on the rim counts
  // as inside.
  const double radius = r.Width() / 2.0, dx = x - m.X, dy = y - m.Y;
  return dx * dx + dy * dy <= radius * radius;
}

int IvMaxInt(int a, int b) {
  return std::max(a, b);
}

double IvLog10(double x) {
  return std::log10(x);
}

double IvPower(double base, double exponent) {
  return std::pow(base, exponent);
}

double IvRoundLogValue(double x) {
  // The nearest power of ten on the logarithmic scale: 300 gives 100 and 400 gives 1000. Zero and
  // negative numbers, which have no logarithm, count as 1.
  return IvPower(10, ivRound(IvLog10(x > 0 ? x : 1)));
}

int ivRound(double value) {
  // A NaN passes through clamp unchanged, so it is dealt with first. The clamp then keeps the
  // conversion to int defined for huge and infinite values.
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int>(rtl::Round(std::clamp(value, lo, hi)));
}

// ---- the settings' drawing ----------------------------------------------------------------

void TLED::Draw(TCanvas* canvas, bool on) const {
  IvDrawLED(canvas, Rect, shape_, on ? colorOn_ : colorOff_, vcl::clBtnShadow);
}

void TIvSBevel::PaintGradBevel(TCanvas* canvas, TRect& r, TColor color, bool fill,
                               bool raised) const {
  if (fill) {
    canvas->Pen()->SetWidth(1);
    solidBox(canvas, r.Left, r.Top, r.Right, r.Bottom, color);
  }
  // Each frame shrinks r, so on return r is the area inside the bevel. With width 4 the colours
  // stand at 1/4, 2/4, 3/4 and the full end colour. A sunken bevel swaps the light and dark sides
  // and runs each blend backwards.
  for (int i = 1; i <= width_; ++i) {
    if (raised)
      frame3D(canvas, r, IvCalcColor(highLightFrom_, highLightTo_, width_, i),
              IvCalcColor(shadowFrom_, shadowTo_, width_, i));
    else
      frame3D(canvas, r, IvCalcColor(shadowTo_, shadowFrom_, width_, i),
              IvCalcColor(highLightTo_, highLightFrom_, width_, i));
  }
}

void TIvSBevel::PaintFilledBevel(TCanvas* canvas, TRect& r) const {
  // r shrinks from here on, but the outer line still needs the original edge.
  const TRect outer = r;
  canvas->Pen()->SetWidth(1);
  solidBox(canvas, r.Left, r.Top, r.Right, r.Bottom, color_);
  TRect surface = r;
  // The gradient also covers the spacing, which is taken off r just at the end.
  IvBorder(surface, totalWidth_ - spacing_);
  const bool outerLine = bevelLine_ == TBevelLine::blOuter || bevelLine_ == TBevelLine::blBoth;
  const bool innerLine = bevelLine_ == TBevelLine::blInner || bevelLine_ == TBevelLine::blBoth;
  if (outerLine) IvBorder(r, 1);
  PaintGradBevel(canvas, r, color_, true, style_ == TBevelStyle::bsRaised);
  if (surfaceGrad_->Visible())
    IvGradFill(canvas, surface, surfaceGrad_->ColorFrom(), surfaceGrad_->ColorTo(),
               surfaceGrad_->Style());
  canvas->Pen()->SetColor(penColor_);
  canvas->Pen()->SetWidth(1);
  // A clear brush makes Rectangle draw the outline alone; a solid one would paint over the surface
  // gradient.
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  if (innerLine) {
    canvas->Rectangle(r);
    IvBorder(r, 1);
  }
  if (outerLine) canvas->Rectangle(outer);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  // What remains in r is handed back to the caller as the content area.
  IvBorder(r, spacing_);
  r = offset_->SetOffset(r);
}

void TBarSettings::PaintBar(TCanvas* canvas, int ppt) {
  w = BarRect.Width();
  h = BarRect.Height();
  if (w <= 0 || h <= 0) return;
  // The control's canvas is itself an off-screen picture (the screen shows
  // it at its next paint), so the bar is composed on it directly, in
  // BarRect.
  const int ox = BarRect.Left, oy = BarRect.Top;
  const auto box = [&](int x1, int y1, int x2, int y2, TColor color) {
    solidBox(canvas, ox + x1, oy + y1, ox + x2, oy + y2, color);
  };
  const auto gap = [&](int x1, int y1, int x2, int y2) {
    line(canvas, ox + x1, oy + y1, ox + x2, oy + y2);
  };
  canvas->SetCopyMode(vcl::cmSrcCopy);
  canvas->Pen()->SetWidth(1);
  // Clears the whole bar first, so a shorter bar leaves nothing of a longer one behind.
  box(0, 0, w, h, bkColor_);
  const TColor bar = options_.Contains(TBarOption::opUseSectorCol) ? SectorCol : color_;
  const bool bidir = options_.Contains(TBarOption::opBidir);
  // The shape decides the direction; a square bar counts as vertical.
  const bool horizontal = h < w;
  if (horizontal) {
    switch (style_) {
      case TBarStyle::bsBar: {
        const float f = static_cast<float>(w) / 1000;
        // Width 200 gives 0.2 pixels per ppt, so ppt 750 ends at 150. With opBidir and ppt0 = 500
        // the bar starts at 100 instead of 0.
        box(bidir ? ivRound(f * ppt0) : 0, 0, ivRound(ppt * f), h, bar);
        break;
      }
      case TBarStyle::bsPoint: {
        // The marker is 3 pixels wide and its travel is shortened by as much, so at ppt 1000 it
        // still ends at w.
        const int x = ivRound(ppt * (static_cast<float>(w - 3) / 1000));
        box(x, 0, x + 3, h, bar);
        break;
      }
      case TBarStyle::bsLED_Bar: {
        const float f = static_cast<float>(w) / 4000;
        // An LED takes 4 pixels, 3 lit and 1 gap. Width 200 holds n = 50 of them, and ppt 500
        // lights k = 25. The lit part is drawn as one box and the gaps are cut into it in the
        // background colour.
        const int n = ivRound(f * 1000), offset = (w - 4 * n + 1) / 2, k = ivRound(ppt * f);
        if (k <= 0) break;
        box(offset, 0, 4 * k, h, bar);
        canvas->Pen()->SetColor(bkColor_);
        for (int i = 1; i <= k; ++i) gap(offset + 4 * i - 1, 0, offset + 4 * i - 1, h);
        break;
      }
    }
  } else {
    switch (style_) {
      case TBarStyle::bsBar: {
        const float f = static_cast<float>(h) / 1000;
        // Vertical bars grow upwards while y grows downwards, so positions are taken from h:
        // height 200 at ppt 250 fills rows 150 to 199.
        box(0, h - ivRound(ppt * f), w, h - (bidir ? ivRound(f * ppt0) : 0), bar);
        break;
      }
      case TBarStyle::bsPoint: {
        const int y = ivRound(ppt * (static_cast<float>(h - 3) / 1000));
        box(0, h - y, w, h - y - 3, bar);
        break;
      }
      case TBarStyle::bsLED_Bar: {
        const float f = static_cast<float>(h) / 4000;
        const int n = ivRound(f * 1000), e = (h - 4 * n) / 2, k = ivRound(ppt * f);
        if (k <= 0) break;
        box(0, h - e - 4 * k, w, h - e - 1, bar);
        canvas->Pen()->SetColor(bkColor_);
        // The lowest row is the first gap and is left out of the box; the others follow every 4
        // rows above it.
        for (int i = 0; i < k; ++i) gap(0, h - e - 4 * i - 5, w, h - e - 4 * i - 5);
        break;
      }
    }
  }
  if (!options_.Contains(TBarOption::opValue)) return;
  // The text goes on by XOR: inverted over the lit and the unlit part
  // alike, with no need to know where the bar ends.
  if (!text_ || text_->Width() != w || text_->Height() != h)
    text_ = std::make_unique<vcl::TBitmap>(w, h);
  TCanvas* t = text_->Canvas();
  // Black leaves the target unchanged under XOR, so just the letters have an effect.
  solidBox(t, 0, 0, w, h, vcl::clBlack);
  t->SetFont(*font_);
  // Comes after SetFont, which would replace the colour again.
  t->Font()->SetColor(vcl::clBtnHighlight);
  t->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  const bool unit = options_.Contains(TBarOption::opUnit);
  if (horizontal) {
    IvTextOut(t, w / 2, h / 2, toPos::toMidCenter, unit ? Value + " " + ValueUnit : Value);
  } else if (unit) {
    // In a vertical bar the value stands on the middle line and the unit hangs below it.
    IvTextOut(t, w / 2, h / 2, toPos::toBotCenter, Value);
    IvTextOut(t, w / 2, h / 2, toPos::toTopCenter, ValueUnit);
  } else {
    IvTextOut(t, w / 2, h / 2, toPos::toMidCenter, Value);
  }
  canvas->SetCopyMode(vcl::cmSrcInvert);
  canvas->Draw(ox, oy, *text_);
  // Left at cmSrcInvert, later copies onto this canvas would be inverted as well.
  canvas->SetCopyMode(vcl::cmSrcCopy);
}

void TScaleSettings::CalcHSize(TCanvas* canvas, double valueFrom, double valueTo) {
  // The font has to be in place before the texts are measured.
  canvas->SetFont(*font_);
  canvas->Pen()->SetColor(color_);
  Text = IvRangeStr(steps_, valueFormat_, valueFrom, valueTo);
  const vcl::TSize size = IvGetMaxTokenSize(canvas, Text);
  TextW = size.cx;
  TextH = size.cy;
  // The sizes below follow from the text height. A height of 14 gives PenW1 = 1, Spacing = 2, sl1
  // = 10, sl2 = 5 and minHeight = 7 + 10 + 2 = 19.
  PenW1 = ivRound(TextH / 14.0);
  Spacing = TextH / 5;
  sl1 = ivRound(TextH / 1.4);
  sl2 = PenW1 == 1 ? sl1 / 2 : ivRound(sl1 / 1.4);
  BarSpace = PenW1 / 2 + 3;
  TotalWidth = ivRound(TextW * steps_ * 1.4);
  minHeight = TextH / 2 + sl1 + Spacing;
}

void TScaleSettings::HorizScala(TCanvas* canvas, const TRect& r) {
  canvas->SetFont(*font_);
  canvas->Pen()->SetColor(color_);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  const int n = steps_;
  // The distance between sub-ticks. Width 200 with 4 steps of 5 sub-steps gives subW = 10 and
  // stepW = 50. Both counts must be above 0.
  const float subW = static_cast<float>(r.Width()) / static_cast<float>(subSteps_ * n);
  const float stepW = static_cast<float>(subSteps_) * subW;
  // Rounds from the index each time, so rounding errors do not add up along the scale.
  const auto x = [&](int i) { return ivRound(i * stepW + r.Left); };
  pos0 = r.Left;
  pos100 = x(n);
  // The labels are consumed as they are drawn; the copy leaves Text intact for the next paint.
  std::string labels = Text;
  const auto tick = [&](int at, int width, int from, int to) {
    canvas->Pen()->SetWidth(width);
    line(canvas, at, from, at, to);
  };
  if (posLeftTop_) {
    // Labels are centred on r.Top, so half their height lies above it. Below come the other half,
    // the spacing and the ticks, which point up from the line.
    LinePos = TextH / 2 + r.Top + Spacing + sl1;
    if (drawLine_) {
      canvas->Pen()->SetWidth(1);
      line(canvas, pos0, LinePos, pos100, LinePos);
    }
    for (int i = 0; i < n; ++i) {
      tick(x(i), PenW1, LinePos, LinePos - sl1);
      IvTextOut(canvas, x(i), r.Top, toPos::toMidCenter, IvStrToken(labels, ';'));
      for (int j = 0; j < subSteps_; ++j)
        tick(ivRound(j * subW + r.Left + i * stepW), PenW2, LinePos, LinePos - sl2);
    }
    // The last label and tick stand outside the loop, because no sub-ticks may follow the right
    // end.
    IvTextOut(canvas, x(n), r.Top, toPos::toMidCenter, IvStrToken(labels, ';'));
    tick(x(n), PenW1, LinePos, LinePos - sl1);
  } else {
    if (drawLine_) {
      canvas->Pen()->SetWidth(1);
      line(canvas, pos0, r.Top, pos100, r.Top);
    }
    // The mirrored layout: the line is at r.Top, the ticks point down and the labels hang below
    // them.
    for (int i = 0; i < n; ++i) {
      tick(x(i), PenW1, r.Top, r.Top + sl1);
      IvTextOut(canvas, x(i), r.Top + sl1 + Spacing, toPos::toTopCenter, IvStrToken(labels, ';'));
      for (int j = 0; j < subSteps_; ++j)
        tick(ivRound(j * subW + r.Left + i * stepW), PenW2, r.Top, r.Top + sl2);
    }
    IvTextOut(canvas, x(n), r.Top + sl1 + Spacing, toPos::toTopCenter, IvStrToken(labels, ';'));
    tick(x(n), PenW1, r.Top, r.Top + sl1);
  }
  canvas->Pen()->SetWidth(1);
}

}  // namespace kits
