#pragma once
// TDravikTrend: a panel that shows the recent history of a whole number as
// a scrolling chart: Add shifts the history one place to the left and puts
// the new value at the right. Five styles (bars, line, scatter squares, 3D
// bars, filled area) over an optional grid, with optional value labels and
// a second ("base") series. Each paint is composed off screen and copied
// once. The series colour is the panel's Color; its bevel and caption are
// not drawn.
//
// Add and Clear may be called from any thread (the state changes at once,
// the repaint is posted); the settings belong to the main thread.

#include <array>
#include <cstdint>

#include "platform/vcl/panels.h"

namespace kits {

enum class TTrendStyle { tsBar, tsLine, tsScatter, ts3D, tsFilled };
VCL_ENUM(TTrendStyle, "tsBar", "tsLine", "tsScatter", "ts3D", "tsFilled")

// toValues: each value written above its point; toTwin: the base series.
enum class TTrendOption { toValues, toTwin };
VCL_ENUM(TTrendOption, "toValues", "toTwin")
using TTrendOptions = vcl::TSet<TTrendOption>;

// gsXGrid: vertical lines; gsYGrid: horizontal lines; gsFull: both.
enum class TGridStyle { gsNone, gsXGrid, gsYGrid, gsFull };
VCL_ENUM(TGridStyle, "gsNone", "gsXGrid", "gsYGrid", "gsFull")

class TDravikTrend : public vcl::TPanel {
  VCL_CLASS(TDravikTrend)
 public:
  static constexpr int kMaxDivisions = 100;

  explicit TDravikTrend(vcl::TComponent* owner);
  ~TDravikTrend() override;

  // Shifts the shown history one place left and appends value, clamped to
  // the range (AutoScale raises MaxVal instead).
  void Add(int32_t value);
  // The shown places to 0.
  void Clear();
  // MaxVal := the largest of every stored value, base value and value.
  void SetAutoMax(int32_t value);
  // color with delta added to each of its colour bytes, each kept in 0..255.
  static vcl::TColor Brightness(vcl::TColor color, int delta);

  // Place i (0..99) of the series and of the base series.
  int32_t Vals(int i) const;
  int32_t BaseVals(int i) const;

  // Always below MaxVal: a value that is not becomes MaxVal - 1.
  int32_t MinVal() const;
  void SetMinVal(int32_t value);
  // Always above MinVal.
  int32_t MaxVal() const;
  void SetMaxVal(int32_t value);
  // Points shown, 2..100.
  int Divisions() const;
  void SetDivisions(int value);
  TTrendOptions Options() const;
  void SetOptions(TTrendOptions value);
  TTrendStyle Style() const;
  void SetStyle(TTrendStyle value);
  vcl::TColor ColorBase() const;
  void SetColorBase(vcl::TColor value);
  vcl::TColor BackGroundColor() const;
  void SetBackGroundColor(vcl::TColor value);
  TGridStyle GridStyle() const;
  void SetGridStyle(TGridStyle value);
  vcl::TColor GridColor() const;
  void SetGridColor(vcl::TColor value);
  // Pixels between vertical grid lines (at most the width); 0 or less is
  // refused.
  int GridXstep() const;
  void SetGridXstep(int value);
  // Value units between horizontal grid lines (at most the height in
  // pixels); 0 or less is refused.
  int GridYstep() const;
  void SetGridYstep(int value);
  bool AutoScale() const;
  void SetAutoScale(bool value);

 protected:
  void PaintView(QPainter& painter) override;
  void Paint() override;

 private:
  struct Chart {
    std::array<int32_t, kMaxDivisions> vals{};
    std::array<int32_t, kMaxDivisions> baseVals{};
    int divisions = 20;
    int32_t minVal = 0;
    int32_t maxVal = 100;
    TTrendStyle style = TTrendStyle::tsBar;
    TTrendOptions options;
    vcl::TColor colorBase = vcl::clAqua;
    vcl::TColor backGroundColor = vcl::clWhite;
    TGridStyle gridStyle = TGridStyle::gsFull;
    vcl::TColor gridColor = vcl::clSilver;
    int gridX = 10;
    int gridY = 10;
    bool autoScale = false;
  };
  // Stores a changed setting and repaints.
  template <class T>
  void setField(T Chart::*field, const T& value);
  // The largest of every stored value, base value and value.
  static int32_t autoMax(const Chart& chart, int32_t value);
  static int32_t maxAbove(const Chart& chart, int32_t value);

  Chart chart_;                        // guarded by the state lock
  static constexpr int kDepth3D = 10;  // H_3d and W_3d
};

}  // namespace kits
