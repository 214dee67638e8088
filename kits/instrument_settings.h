#pragma once
// The settings objects of the instrument controls (LEDs, bar meters, the
// slider): each groups published properties of its control and asks the
// control to recompute and redraw through OnChange. A setter stores a value
// that differs from the stored one and then calls Change, unless its
// comment says otherwise. Every settings object belongs to the control (or
// settings object) that made it and lives on the main thread.
//
// The drawing the settings do (bevels, bars, scales, LEDs) is in
// instrument_drawing.cpp.

#include <memory>
#include <string>

#include "platform/runtime/date_time.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/object.h"
#include "platform/vcl/core/sets.h"
#include "platform/vcl/font.h"
#include "platform/vcl/geometry.h"

namespace vcl {
class TBitmap;
class TCanvas;
}  // namespace vcl

namespace kits {

enum class TLEDShape { sRound, sArrowLeft, sArrowRight, sArrowUp, sArrowDown, sRectangle };
VCL_ENUM(TLEDShape, "sRound", "sArrowLeft", "sArrowRight", "sArrowUp", "sArrowDown", "sRectangle")

enum class TGradientStyle {
  gsHorizontal1,
  gsHorizontal2,
  gsHorizontal3,
  gsVertical1,
  gsVertical2,
  gsVertical3,
  gsElliptic1,
  gsElliptic2,
  gsElliptic3,
  gsRectangle,
  gsDiamond1,
  gsDiamond2,
  gsTopLeft,
  gsTopRight
};
VCL_ENUM(TGradientStyle, "gsHorizontal1", "gsHorizontal2", "gsHorizontal3", "gsVertical1",
         "gsVertical2", "gsVertical3", "gsElliptic1", "gsElliptic2", "gsElliptic3", "gsRectangle",
         "gsDiamond1", "gsDiamond2", "gsTopLeft", "gsTopRight")

enum class TBevelStyle { bsLowered, bsRaised };
VCL_ENUM(TBevelStyle, "bsLowered", "bsRaised")

enum class TBevelLine { blNone, blOuter, blInner, blBoth };
VCL_ENUM(TBevelLine, "blNone", "blOuter", "blInner", "blBoth")

// opValue: the value text on the bar; opUnit: with its unit; opUseSectorCol:
// the bar in the colour of the value's sector; opBidir: the bar starts at
// the value 0 instead of the lower end.
enum class TBarOption { opValue, opUnit, opUseSectorCol, opBidir };
VCL_ENUM(TBarOption, "opValue", "opUnit", "opUseSectorCol", "opBidir")
using TBarOptions = vcl::TSet<TBarOption>;

// A solid bar, a bar of 4-pixel segments, or a 3-pixel pointer.
enum class TBarStyle { bsBar, bsLED_Bar, bsPoint };
VCL_ENUM(TBarStyle, "bsBar", "bsLED_Bar", "bsPoint")

class TIvPersistent : public vcl::TPersistent {
  VCL_CLASS(TIvPersistent)
 public:
  // Raises OnChange with this object.
  virtual void Change();
  // Raises OnChange with sender (a part of this object that changed).
  virtual void ChangeObject(vcl::TObject* sender);

  vcl::TNotifyEvent OnChange;

 protected:
  template <class T, class V>
  void set(T& field, const V& value) {
    if (field == value) return;
    field = value;
    Change();
  }
};

// What identifies the kit; one instance per process (IvInfo()), read by
// nothing.
class TIvInfo : public vcl::TPersistent {
  VCL_CLASS(TIvInfo)
 public:
  std::string Kit() const { return "Vantorel instrument kit"; }
  std::string Version() const { return "1.0"; }
  std::string Notice() const { return "Part of Vantorel"; }
  std::string Mail() const { return ""; }
  std::string Web() const { return ""; }
};
TIvInfo* IvInfo();

// Extra inner margins of a rectangle.
class TIvOffset : public TIvPersistent {
  VCL_CLASS(TIvOffset)
 public:
  int Top() const { return top_; }
  void SetTop(int value) { set(top_, value); }
  int Left() const { return left_; }
  void SetLeft(int value) { set(left_, value); }
  int Right() const { return right_; }
  void SetRight(int value) { set(right_, value); }
  int Bottom() const { return bottom_; }
  void SetBottom(int value) { set(bottom_, value); }

  // r moved inwards by the four margins.
  vcl::TRect SetOffset(const vcl::TRect& r) const;
  void Assign(const vcl::TPersistent& source) override;

 private:
  int top_ = 0, left_ = 0, right_ = 0, bottom_ = 0;
};

// The lamp of an LED control.
class TLED : public TIvPersistent {
  VCL_CLASS(TLED)
 public:
  TLEDShape Shape() const { return shape_; }
  void SetShape(TLEDShape value) { set(shape_, value); }
  vcl::TColor ColorOn() const { return colorOn_; }
  void SetColorOn(vcl::TColor value) { set(colorOn_, value); }
  vcl::TColor ColorOff() const { return colorOff_; }
  void SetColorOff(vcl::TColor value) { set(colorOff_, value); }
  // 4 to 40 pixels; other values are ignored.
  int Width() const { return width_; }
  void SetWidth(int value);
  int Height() const { return height_; }
  void SetHeight(int value);

  // Where the control has placed the lamp.
  vcl::TRect Rect;

  // The lamp in Rect, lit or not, framed in clBtnShadow.
  void Draw(vcl::TCanvas* canvas, bool on) const;

 private:
  TLEDShape shape_ = TLEDShape::sRound;
  vcl::TColor colorOn_ = vcl::clLime;
  vcl::TColor colorOff_ = vcl::clBtnFace;
  int width_ = 13;
  int height_ = 13;
};

class TIvGradSettings : public TIvPersistent {
  VCL_CLASS(TIvGradSettings)
 public:
  vcl::TColor ColorFrom() const { return colorFrom_; }
  void SetColorFrom(vcl::TColor value) { set(colorFrom_, value); }
  vcl::TColor ColorTo() const { return colorTo_; }
  void SetColorTo(vcl::TColor value) { set(colorTo_, value); }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { set(visible_, value); }
  TGradientStyle Style() const { return style_; }
  void SetStyle(TGradientStyle value) { set(style_, value); }

  void Assign(const vcl::TPersistent& source) override;

 private:
  vcl::TColor colorFrom_ = 0xE2E2E2;
  vcl::TColor colorTo_ = 0x8F8F8F;
  bool visible_ = false;
  TGradientStyle style_ = TGradientStyle::gsHorizontal1;
};

// A framed area: shaded frames, optional outer and inner lines, room
// between the frame and the content, and an optional gradient surface.
class TIvSBevel : public TIvPersistent {
  VCL_CLASS(TIvSBevel)
 public:
  TIvSBevel();
  ~TIvSBevel() override;

  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle value) { set(style_, value); }
  int Spacing() const { return spacing_; }
  void SetSpacing(int value) { set(spacing_, value); }
  TBevelLine BevelLine() const { return bevelLine_; }
  void SetBevelLine(TBevelLine value) { set(bevelLine_, value); }
  // Number of one-pixel shaded frames; negative values are ignored.
  int Width() const { return width_; }
  void SetWidth(int value);
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value) { set(color_, value); }
  TIvOffset* Offset() const { return offset_.get(); }
  void SetOffset(TIvOffset* value);
  vcl::TColor ColorShadowFrom() const { return shadowFrom_; }
  void SetColorShadowFrom(vcl::TColor value) { set(shadowFrom_, value); }
  vcl::TColor ColorShadowTo() const { return shadowTo_; }
  void SetColorShadowTo(vcl::TColor value) { set(shadowTo_, value); }
  vcl::TColor ColorHighLightFrom() const { return highLightFrom_; }
  void SetColorHighLightFrom(vcl::TColor value) { set(highLightFrom_, value); }
  vcl::TColor ColorHighLightTo() const { return highLightTo_; }
  void SetColorHighLightTo(vcl::TColor value) { set(highLightTo_, value); }
  vcl::TColor PenColor() const { return penColor_; }
  void SetPenColor(vcl::TColor value) { set(penColor_, value); }
  TIvGradSettings* SurfaceGrad() const { return surfaceGrad_.get(); }
  void SetSurfaceGrad(TIvGradSettings* value);

  // Spacing + Width, plus the lines.
  int TotalWidth() const { return totalWidth_; }

  // Recomputes TotalWidth, then raises OnChange.
  void Change() override;
  void Assign(const vcl::TPersistent& source) override;

  // Fills r, draws the frames, lines and surface, and leaves r on the
  // content rectangle.
  void PaintFilledBevel(vcl::TCanvas* canvas, vcl::TRect& r) const;
  // The shaded frames around r (filled with color first when fill), r left
  // inside them.
  void PaintGradBevel(vcl::TCanvas* canvas, vcl::TRect& r, vcl::TColor color, bool fill,
                      bool raised) const;

 private:
  TBevelStyle style_ = TBevelStyle::bsRaised;
  int spacing_ = 5;
  TBevelLine bevelLine_ = TBevelLine::blNone;
  int width_ = 2;
  vcl::TColor color_ = vcl::clBtnFace;
  std::unique_ptr<TIvOffset> offset_;
  vcl::TColor shadowFrom_ = vcl::clBtnShadow;
  vcl::TColor shadowTo_ = vcl::clBtnShadow;
  vcl::TColor highLightFrom_ = vcl::clBtnHighlight;
  vcl::TColor highLightTo_ = vcl::clBtnHighlight;
  vcl::TColor penColor_ = vcl::clBlack;
  std::unique_ptr<TIvGradSettings> surfaceGrad_;
  int totalWidth_ = 7;
};

// The bar of a bar meter.
class TBarSettings : public TIvPersistent {
  VCL_CLASS(TBarSettings)
 public:
  TBarSettings();
  ~TBarSettings() override;

  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value) { set(color_, value); }
  vcl::TColor BkColor() const { return bkColor_; }
  void SetBkColor(vcl::TColor value) { set(bkColor_, value); }
  // The font of the value text.
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(vcl::TFont* value);
  TBarOptions Options() const { return options_; }
  void SetOptions(TBarOptions value) { set(options_, value); }
  TBarStyle Style() const { return style_; }
  void SetStyle(TBarStyle value) { set(style_, value); }
  TIvSBevel* Bevel() const { return bevel_.get(); }
  // Copies the given bevel's settings.
  void SetBevel(TIvSBevel* value);
  // Above 0; Change is called even for the same value.
  int minWidth() const { return minWidth_; }
  void SetminWidth(int value);
  int minHeight() const { return minHeight_; }
  void SetminHeight(int value);

  // Run-time values the bar meter fills in before drawing.
  int w = 0;
  int h = 0;
  vcl::TRect BarRect;
  std::string ValueUnit;
  std::string Value;
  vcl::TColor SectorCol = vcl::clLime;
  int ppt0 = 0;

  // Draws the bar for a position of ppt (0..1000) into BarRect.
  void PaintBar(vcl::TCanvas* canvas, int ppt);

 private:
  vcl::TColor color_ = vcl::clLime;
  vcl::TColor bkColor_ = vcl::clBlack;
  std::unique_ptr<vcl::TFont> font_;
  TBarOptions options_;
  TBarStyle style_ = TBarStyle::bsBar;
  std::unique_ptr<TIvSBevel> bevel_;
  int minWidth_ = 5;
  int minHeight_ = 5;
  // The picture of the value text, kept between values.
  std::unique_ptr<vcl::TBitmap> text_;
};

// The range of an analog control: digits DigitalFrom..DigitalTo stand for
// values ValueFrom..ValueTo; a position in parts per thousand (PPT) runs
// from 0 at the lower end to 1000 at the upper end.
class TSignalSettings : public TIvPersistent {
  VCL_CLASS(TSignalSettings)
 public:
  int DigitalFrom() const { return digitalFrom_; }
  void SetDigitalFrom(int value) { set(digitalFrom_, value); }
  int DigitalTo() const { return digitalTo_; }
  void SetDigitalTo(int value) { set(digitalTo_, value); }
  std::string Name1() const { return name1_; }
  void SetName1(const std::string& value) { set(name1_, value); }
  std::string Name2() const { return name2_; }
  void SetName2(const std::string& value) { set(name2_, value); }
  // A float picture ("##0.0").
  std::string ValueFormat() const { return valueFormat_; }
  void SetValueFormat(const std::string& value) { set(valueFormat_, value); }
  // Ignored when equal to either end; 0 is stored as 0.000001.
  float ValueFrom() const { return valueFrom_; }
  void SetValueFrom(float value);
  float ValueTo() const { return valueTo_; }
  void SetValueTo(float value);
  std::string ValueUnit() const { return valueUnit_; }
  void SetValueUnit(const std::string& value) { set(valueUnit_, value); }

  // Copied from the owning control.
  bool LogScale = false;
  // Derived by Change (see recalculate).
  float TotalValue = 100;
  int TotalDigit = 1000;
  float ValuePerDigit = 0.1f;
  float DigitPerValue = 10;
  float PPTPerValue = 10;
  std::string ValueSizeStr = "##0.0";

  // Recomputes the derived values, then raises OnChange.
  void Change() override;
  void Assign(const vcl::TPersistent& source) override;

  // The derived values from the two ranges.
  void recalculate();

  // The conversions, for ranges set in any order: while a range is
  // degenerate (its lower end not below its upper end) a value maps to the
  // digit DigitalFrom and the PPT 0, and a digit to the value ValueFrom.
  bool valueRangeValid() const { return valueFrom_ < valueTo_; }
  bool digitRangeValid() const { return digitalFrom_ < digitalTo_; }
  bool logRangeValid() const { return valueFrom_ > 0 && valueRangeValid(); }
  int digitOf(double value) const;
  double valueOf(int digit) const;
  int pptOf(double value) const;
  int pptOfDigit(int digit) const;

 private:
  void setEnd(float& field, float value, bool zeroAsTiny);

  int digitalFrom_ = 0;
  int digitalTo_ = 1000;
  std::string name1_ = "SignalName1";
  std::string name2_ = "SignalName2";
  std::string valueFormat_ = "##0.0";
  float valueFrom_ = 0;
  float valueTo_ = 100;
  std::string valueUnit_ = "%";
};

// The extremes an analog display has seen. Setting Min or Max stamps the
// time and calls no Change.
class TMinMax : public TIvPersistent {
  VCL_CLASS(TMinMax)
 public:
  static constexpr float kNoMin = 9999999.0f;
  static constexpr float kNoMax = -9999999.0f;

  TMinMax() { reset(); }

  float Max() const { return max_; }
  void SetMax(float value);
  rtl::TDateTime MaxDateTime() const { return maxDateTime_; }
  float Min() const { return min_; }
  void SetMin(float value);
  rtl::TDateTime MinDateTime() const { return minDateTime_; }
  vcl::TColor MaxColor() const { return maxColor_; }
  void SetMaxColor(vcl::TColor value) { set(maxColor_, value); }
  vcl::TColor MinColor() const { return minColor_; }
  void SetMinColor(vcl::TColor value) { set(minColor_, value); }
  bool UseSectorCol() const { return useSectorCol_; }
  void SetUseSectorCol(bool value) { set(useSectorCol_, value); }
  bool MinVisible() const { return minVisible_; }
  void SetMinVisible(bool value) { set(minVisible_, value); }
  bool MaxVisible() const { return maxVisible_; }
  void SetMaxVisible(bool value) { set(maxVisible_, value); }

  // Back to the sentinels, stamped now.
  void reset();

 private:
  float max_ = kNoMax;
  rtl::TDateTime maxDateTime_ = 0;
  float min_ = kNoMin;
  rtl::TDateTime minDateTime_ = 0;
  vcl::TColor maxColor_ = vcl::clAqua;
  vcl::TColor minColor_ = vcl::clAqua;
  bool useSectorCol_ = true;
  bool minVisible_ = true;
  bool maxVisible_ = true;
};

// Three colour sectors in parts per thousand.
class TSectorSettings : public TIvPersistent {
  VCL_CLASS(TSectorSettings)
 public:
  vcl::TColor Sector1Color() const { return color_[0]; }
  void SetSector1Color(vcl::TColor value) { set(color_[0], value); }
  int Sector1From() const { return from_[0]; }
  void SetSector1From(int value) { set(from_[0], value); }
  int Sector1To() const { return to_[0]; }
  void SetSector1To(int value) { set(to_[0], value); }
  vcl::TColor Sector2Color() const { return color_[1]; }
  void SetSector2Color(vcl::TColor value) { set(color_[1], value); }
  int Sector2From() const { return from_[1]; }
  void SetSector2From(int value) { set(from_[1], value); }
  int Sector2To() const { return to_[1]; }
  void SetSector2To(int value) { set(to_[1], value); }
  vcl::TColor Sector3Color() const { return color_[2]; }
  void SetSector3Color(vcl::TColor value) { set(color_[2], value); }
  int Sector3From() const { return from_[2]; }
  void SetSector3From(int value) { set(from_[2], value); }
  int Sector3To() const { return to_[2]; }
  void SetSector3To(int value) { set(to_[2], value); }
  int Offset() const { return offset_; }
  void SetOffset(int value) { set(offset_, value); }
  int WidthOffset() const { return widthOffset_; }
  void SetWidthOffset(int value) { set(widthOffset_, value); }

  // Copied from the owning control.
  bool LogScale = false;

  // Sector n (0..2).
  vcl::TColor color(int n) const { return color_[n]; }
  bool contains(int n, int ppt) const { return from_[n] <= ppt && ppt <= to_[n]; }

  void Assign(const vcl::TPersistent& source) override;

 private:
  vcl::TColor color_[3] = {vcl::clYellow, vcl::clGreen, vcl::clRed};
  int from_[3] = {0, 334, 667};
  int to_[3] = {333, 666, 1000};
  int offset_ = 0;
  int widthOffset_ = 0;
};

// A tick scale with labels.
class TScaleSettings : public TIvPersistent {
  VCL_CLASS(TScaleSettings)
 public:
  TScaleSettings();
  ~TScaleSettings() override;

  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value) { set(color_, value); }
  vcl::TColor PointerColor() const { return pointerColor_; }
  void SetPointerColor(vcl::TColor value) { set(pointerColor_, value); }
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(vcl::TFont* value);
  // 1..20; Change is called even for the same value.
  int Steps() const { return steps_; }
  void SetSteps(int value);
  // 1..10; Change is called even for the same value.
  int SubSteps() const { return subSteps_; }
  void SetSubSteps(int value);
  // Change is called even for the same value.
  bool DrawLine() const { return drawLine_; }
  void SetDrawLine(bool value);
  std::string ValueFormat() const { return valueFormat_; }
  void SetValueFormat(const std::string& value) { set(valueFormat_, value); }
  std::string ValueFormatLog() const { return valueFormatLog_; }
  void SetValueFormatLog(const std::string& value) { set(valueFormatLog_, value); }
  // Ticks and labels above the base line.
  bool PosLeftTop() const { return posLeftTop_; }
  void SetPosLeftTop(bool value) { set(posLeftTop_, value); }

  // The metrics CalcHSize computes, and the positions HorizScala drew at.
  bool LogScale = false;
  int LogSteps = 0;
  int sl1 = 14;
  int sl2 = 7;
  int PenW1 = 2;
  int PenW2 = 1;
  int Spacing = 4;
  std::string Text;  // the labels, each followed by ";"
  int TextW = 0;
  int TextH = 0;
  int TotalWidth = 0;
  int minHeight = 0;
  int BarSpace = 0;
  int pos0 = 0;
  int pos100 = 0;
  int LinePos = 0;
  int exp1 = 0;
  int exp2 = 0;

  void Assign(const vcl::TPersistent& source) override;

  // The labels for valueFrom..valueTo and the metrics from their size.
  void CalcHSize(vcl::TCanvas* canvas, double valueFrom, double valueTo);
  // Draws a horizontal scale in r.
  void HorizScala(vcl::TCanvas* canvas, const vcl::TRect& r);

 private:
  vcl::TColor color_ = vcl::clBlack;
  vcl::TColor pointerColor_ = vcl::clLime;
  std::unique_ptr<vcl::TFont> font_;
  int steps_ = 5;
  int subSteps_ = 2;
  bool drawLine_ = true;
  std::string valueFormat_ = "##0";
  std::string valueFormatLog_ = "0e-0";
  bool posLeftTop_ = false;
};

}  // namespace kits
