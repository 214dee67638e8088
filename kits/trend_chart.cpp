/*
 * Keeps a history of whole numbers and draws it. All chart data and settings sit in one Chart
 * struct: a setter changes it under the state lock, lets the lock go and asks for a repaint. Paint
 * copies the struct under the same lock and draws from the copy, so an Add arriving meanwhile
 * cannot mix two states in one picture. Each path that changes minVal or maxVal keeps minVal the
 * smaller, because Paint divides by their difference.
 */
#include "kits/trend_chart.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "kits/instrument_drawing.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"

namespace kits {

using vcl::TCanvas;
using vcl::TColor;

const vcl::TClassInfo& TDravikTrend::StaticClass() {
  using C = TDravikTrend;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TDravikTrend", &vcl::TPanel::StaticClass())
          .Property("MinVal", &C::MinVal, &C::SetMinVal)
          .Property("MaxVal", &C::MaxVal, &C::SetMaxVal)
          .Property("Divisions", &C::Divisions, &C::SetDivisions)
          .Property("Options", &C::Options, &C::SetOptions)
          .Property("Style", &C::Style, &C::SetStyle)
          .Property("ColorBase", &C::ColorBase, &C::SetColorBase)
          .Property("BackGroundColor", &C::BackGroundColor, &C::SetBackGroundColor)
          .Property("GridStyle", &C::GridStyle, &C::SetGridStyle)
          .Property("GridColor", &C::GridColor, &C::SetGridColor)
          .Property("GridXstep", &C::GridXstep, &C::SetGridXstep)
          .Property("GridYstep", &C::GridYstep, &C::SetGridYstep)
          .Property("AutoScale", &C::AutoScale, &C::SetAutoScale)
          .Build();
  return info;
}

TDravikTrend::TDravikTrend(vcl::TComponent* owner) : vcl::TPanel(owner) {
  SetColor(vcl::clRed);
  SetDivisions(20);
}

TDravikTrend::~TDravikTrend() = default;

// Shared by the settings whose limits do not depend on another field. An equal value returns
// early, without a repaint.
template <class T>
void TDravikTrend::setField(T Chart::*field, const T& value) {
  {
    std::lock_guard lock(StateMutex());
    if (chart_.*field == value) return;
    chart_.*field = value;
  }
  Invalidate();
}

// ---- the history ---------------------------------------------------------------------

int32_t TDravikTrend::autoMax(const Chart& chart, int32_t value) {
  // Scans all 100 places of both series, so a large value left hidden when Divisions was reduced
  // still holds the maximum up.
  int32_t most = value;
  for (int i = 0; i < kMaxDivisions; ++i) most = std::max({most, chart.vals[i], chart.baseVals[i]});
  return most;
}

// Keeps the range at least 1 wide: an all-zero history with minVal 0 gives 1. The addition cannot
// overflow, since minVal stays below maxVal.
int32_t TDravikTrend::maxAbove(const Chart& chart, int32_t value) {
  return value > chart.minVal ? value : chart.minVal + 1;
}

void TDravikTrend::Add(int32_t value) {
  {
    std::lock_guard lock(StateMutex());
    Chart& c = chart_;
    // With 20 divisions, places 1..19 move to 0..18 and the old place 0 is lost. std::copy allows
    // this overlap because the target starts before the source.
    std::copy(c.vals.begin() + 1, c.vals.begin() + c.divisions, c.vals.begin());
    // The lower clamp holds with AutoScale too. The scaled maximum is worked out afresh each time,
    // so it can also fall once a peak has left the history.
    if (value < c.minVal) value = c.minVal;
    // The maximum is taken before the new value is stored.
    if (c.autoScale)
      c.maxVal = maxAbove(c, autoMax(c, value));
    else if (value > c.maxVal)
      value = c.maxVal;
    c.vals[c.divisions - 1] = value;
  }
  Invalidate();
}

void TDravikTrend::Clear() {
  {
    std::lock_guard lock(StateMutex());
    std::fill(chart_.vals.begin(), chart_.vals.begin() + chart_.divisions, 0);
  }
  Invalidate();
}

void TDravikTrend::SetAutoMax(int32_t value) {
  int32_t most;
  {
    std::lock_guard lock(StateMutex());
    most = autoMax(chart_, value);
  }
  SetMaxVal(most);
}

int32_t TDravikTrend::Vals(int i) const {
  std::lock_guard lock(StateMutex());
  return i >= 0 && i < kMaxDivisions ? chart_.vals[i] : 0;
}

int32_t TDravikTrend::BaseVals(int i) const {
  std::lock_guard lock(StateMutex());
  return i >= 0 && i < kMaxDivisions ? chart_.baseVals[i] : 0;
}

TColor TDravikTrend::Brightness(TColor color, int delta) {
  const auto c = static_cast<uint32_t>(color);
  // Each byte is limited by itself, so none carries into its neighbour: 208 + 60 stops at 255, 40
  // - 60 at 0.
  const auto channel = [&](int shift) {
    return std::clamp(static_cast<int>((c >> shift) & 0xFF) + delta, 0, 255);
  };
  return channel(0) + channel(8) * 256 + channel(16) * 65536;
}

// ---- settings ----------------------------------------------------------------------------

int32_t TDravikTrend::MinVal() const {
  return Get(chart_.minVal);
}

void TDravikTrend::SetMinVal(int32_t value) {
  {
    std::lock_guard lock(StateMutex());
    // With maxVal 100, a minimum of 150 becomes 99. To move a range from 0..100 to 200..300, set
    // MaxVal first, or the minimum ends at 99.
    if (value >= chart_.maxVal) {
      if (chart_.maxVal == std::numeric_limits<int32_t>::min()) return;
      value = chart_.maxVal - 1;
    }
    if (value == chart_.minVal) return;
    chart_.minVal = value;
  }
  Invalidate();
}

int32_t TDravikTrend::MaxVal() const {
  return Get(chart_.maxVal);
}

void TDravikTrend::SetMaxVal(int32_t value) {
  {
    std::lock_guard lock(StateMutex());
    if (value <= chart_.minVal) {
      if (chart_.minVal == std::numeric_limits<int32_t>::max()) return;
      value = chart_.minVal + 1;
    }
    if (value == chart_.maxVal) return;
    chart_.maxVal = value;
  }
  Invalidate();
}

int TDravikTrend::Divisions() const {
  return Get(chart_.divisions);
}
void TDravikTrend::SetDivisions(int value) {
  // Two leaves tsFilled a segment to draw; 100 is the size of the arrays. Stored values do not
  // move, so a larger count brings hidden places back into view at the right.
  setField(&Chart::divisions, std::clamp(value, 2, kMaxDivisions));
}
TTrendOptions TDravikTrend::Options() const {
  return Get(chart_.options);
}
void TDravikTrend::SetOptions(TTrendOptions value) {
  setField(&Chart::options, value);
}
TTrendStyle TDravikTrend::Style() const {
  return Get(chart_.style);
}
void TDravikTrend::SetStyle(TTrendStyle value) {
  setField(&Chart::style, value);
}
TColor TDravikTrend::ColorBase() const {
  return Get(chart_.colorBase);
}
void TDravikTrend::SetColorBase(TColor value) {
  setField(&Chart::colorBase, value);
}
TColor TDravikTrend::BackGroundColor() const {
  return Get(chart_.backGroundColor);
}
void TDravikTrend::SetBackGroundColor(TColor value) {
  setField(&Chart::backGroundColor, value);
}
TGridStyle TDravikTrend::GridStyle() const {
  return Get(chart_.gridStyle);
}
void TDravikTrend::SetGridStyle(TGridStyle value) {
  setField(&Chart::gridStyle, value);
}
TColor TDravikTrend::GridColor() const {
  return Get(chart_.gridColor);
}
void TDravikTrend::SetGridColor(TColor value) {
  setField(&Chart::gridColor, value);
}
int TDravikTrend::GridXstep() const {
  return Get(chart_.gridX);
}
void TDravikTrend::SetGridXstep(int value) {
  // The outer max keeps the step at 1 even while the panel has no width, because Paint takes a
  // remainder by it.
  if (value > 0) setField(&Chart::gridX, std::max(1, std::min(value, Width())));
}
int TDravikTrend::GridYstep() const {
  return Get(chart_.gridY);
}
void TDravikTrend::SetGridYstep(int value) {
  if (value > 0) setField(&Chart::gridY, std::max(1, std::min(value, Height())));
}
bool TDravikTrend::AutoScale() const {
  return Get(chart_.autoScale);
}
void TDravikTrend::SetAutoScale(bool value) {
  setField(&Chart::autoScale, value);
}

// ---- painting ------------------------------------------------------------------------------

void TDravikTrend::PaintView(QPainter& painter) {
  // The chart covers the panel: no bevel, no caption.
  vcl::TCustomControl::PaintView(painter);
}

namespace {

void chartLine(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// The smallest multiple of step at or above v.
int64_t multipleAtOrAbove(int64_t v, int64_t step) {
  // Integer division cuts toward zero. With step 10, 25 gives 2 and is raised to 3, so 30; -25
  // gives -2, and -20 already lies above it.
  int64_t q = v / step;
  if (q * step < v) ++q;
  return q * step;
}

void setPenAndBrush(TCanvas* c, TColor color) {
  c->Pen()->SetColor(color);
  c->Brush()->SetColor(color);
}

std::string text(int64_t value) {
  return std::to_string(value);
}

}  // namespace

void TDravikTrend::Paint() {
  Chart c;
  {
    std::lock_guard lock(StateMutex());
    c = chart_;
  }
  const int W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  const TColor series = Color();
  vcl::TBitmap picture(W, H);
  TCanvas* p = picture.Canvas();
  const vcl::TRect r = vcl::Rect(0, 0, W, H);
  p->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  p->Brush()->SetColor(c.backGroundColor);
  p->FillRect(r);
  p->Pen()->SetWidth(1);
  // Taken in 64 bits, since a range such as -2000000000..2000000000 does not fit int32_t. It is at
  // least 1.
  const int64_t range = static_cast<int64_t>(c.maxVal) - c.minVal;
  const double yscale = (r.Bottom - r.Top) / 100.0;

  if (c.gridStyle != TGridStyle::gsNone) {
    p->Pen()->SetColor(c.gridColor);
    // Vertical lines keep their distance from the right edge, where the
    // newest value is.
    if (c.gridStyle != TGridStyle::gsYGrid)
      for (int e = r.Left + 1; e <= r.Right - 1; ++e)
        if (e % c.gridX == 0) chartLine(p, r.Right - e, r.Top, r.Right - e, r.Bottom - 1);
    if (c.gridStyle != TGridStyle::gsXGrid) {
      // The multiples of the step in the range, one per whole percentage
      // (more would fall on the same rows).
      for (int64_t v = multipleAtOrAbove(int64_t{c.minVal} + 1, c.gridY);
           v <= c.maxVal - int64_t{1};) {
        const int64_t percent = (v - c.minVal) * 100 / range;
        const int y = r.Bottom - ivRound(percent * yscale);
        chartLine(p, r.Left, y, r.Right - 1, y);
        // The first value, rounded up, that reaches the next whole percentage. With range 0..1000
        // and step 1, the line at 1 has percentage 0, so the next is at 10, not 2. With range
        // 0..100 and step 10 nothing is skipped.
        const int64_t nextPercentAt = c.minVal + ((percent + 1) * range + 99) / 100;
        v = std::max(v + c.gridY, multipleAtOrAbove(nextPercentAt, c.gridY));
      }
    }
  }

  double step = (W - 6.0) / c.divisions;
  p->Brush()->SetColor(series);
  // Pixels above the bottom edge, a margin of 3 included. With span 100 and range 0..100, the
  // value 0 gives 3, 50 gives 53 and 100 gives 103.
  const auto height = [&](int64_t v, int span) {
    return static_cast<int>((v - c.minVal) * span / range + 3);
  };
  const auto halfStep = [](double s) { return ivRound(s / 2); };
  const auto valueText = [&](int x, int y, const std::string& t) {
    // The brush keeps this colour afterwards, so whatever is filled next has to set its own colour
    // again, as both bar styles do.
    p->Brush()->SetColor(c.backGroundColor);
    p->TextOut(x - p->TextWidth(t) / 2, y, t);
  };
  // Labels are drawn by tsBar and ts3D, the base series by tsLine, tsScatter and ts3D; tsFilled
  // uses neither option.
  const bool values = c.options.Contains(TTrendOption::toValues);
  const bool twin = c.options.Contains(TTrendOption::toTwin);

  switch (c.style) {
    case TTrendStyle::tsBar: {
      p->Font()->SetName("Arial");
      p->Font()->SetHeight(8);
      for (int i = 0; i < c.divisions; ++i) {
        const int x1 = ivRound(3 + i * step), x2 = ivRound(x1 + step);
        // With labels the bars give up 8 more pixels, so the label above a bar at maxVal still
        // starts at y = 3.
        const int h = height(c.vals[i], values ? H - 8 - 6 : H - 6);
        p->Brush()->SetColor(series);
        p->Rectangle(x1, H - 3, x2, H - h);
        if (values) valueText(ivRound(x1 + halfStep(step)), H - h - 8, text(c.vals[i]));
      }
      break;
    }
    case TTrendStyle::tsLine: {
      const auto polyline = [&](const std::array<int32_t, kMaxDivisions>& series, TColor color) {
        std::vector<vcl::TPoint> points;
        for (int i = 0; i < c.divisions; ++i)
          points.push_back({ivRound(3 + i * step + halfStep(step)), H - height(series[i], H - 6)});
        p->Pen()->SetColor(color);
        p->Polyline(points);
      };
      polyline(c.vals, series);
      if (twin) polyline(c.baseVals, c.colorBase);
      break;
    }
    case TTrendStyle::tsScatter: {
      const int rr = std::max(1, ivRound(step / 4));
      const auto square = [&](int x, int64_t v, TColor color) {
        setPenAndBrush(p, color);
        // The span leaves out the square's full side, 2 * rr, so a square at maxVal still ends 3
        // pixels below the top.
        const int y = height(v, H - 2 * rr - 6);
        p->Rectangle(x - rr, H - y, x + rr, H - y - 2 * rr);
      };
      for (int i = 0; i < c.divisions; ++i) {
        const int x = ivRound(3 + i * step + 2 * rr);
        square(x, c.vals[i], series);
        if (twin) square(x, c.baseVals[i], c.colorBase);
      }
      break;
    }
    case TTrendStyle::ts3D: {
      step = (W - kDepth3D - 6.0) / c.divisions;
      p->Font()->SetName("Arial");
      p->Font()->SetHeight(8);
      const int d = kDepth3D;
      // Left edge of the current bar, taken over from the previous right edge so that rounding
      // leaves no gap. Going left to right lets each front face cover the side of the bar before
      // it.
      int xl = 3;
      for (int i = 0; i < c.divisions; ++i) {
        const int x = ivRound(3 + (i + 1) * step);
        int top = height(c.vals[i], H - d - 6);
        int bottom = twin ? height(c.baseVals[i], H - d - 6) : 3;
        // With a base series the bar runs between the two values, whichever is larger: value 30
        // and base 80 fill from 30 to 80.
        if (bottom > top) std::swap(top, bottom);
        setPenAndBrush(p, series);
        p->Polygon({{xl, H - bottom}, {x, H - bottom}, {x, H - top}, {xl, H - top}});
        setPenAndBrush(p, Brightness(series, -60));
        p->Polygon({{x, H - bottom}, {x + d, H - d - bottom}, {x + d, H - d - top}, {x, H - top}});
        setPenAndBrush(p, Brightness(series, 60));
        p->Polygon({{x, H - top}, {x + d, H - d - top}, {xl + d, H - d - top}, {xl, H - top}});
        if (values) {
          // The difference of two int32_t values may need more than 32 bits, hence the widening
          // before the subtraction.
          const int64_t shown = twin ? std::abs(int64_t{c.vals[i]} - c.baseVals[i]) : c.vals[i];
          valueText(ivRound(xl + halfStep(step)), H - top - 8, text(shown));
        }
        xl = x;
      }
      break;
    }
    case TTrendStyle::tsFilled: {
      setPenAndBrush(p, series);
      // Each pass fills the strip between two neighbouring points, so 20 divisions give 19 strips.
      for (int i = 0; i + 1 < c.divisions; ++i) {
        const int x = ivRound(3 + i * step + step / 2), x2 = ivRound(x + step);
        p->Polygon({{x, H - 3},
                    {x2, H - 3},
                    {x2, H - height(c.vals[i + 1], H - 6)},
                    {x, H - height(c.vals[i], H - 6)}});
      }
      break;
    }
  }
  Canvas()->Draw(0, 0, picture);
}

}  // namespace kits
