#pragma once
// The drawing routines of the instrument controls: colour blending, the
// gradient fill, LED shapes, the slider knob, text placed by an anchor, and
// the small geometry and number helpers the controls share. The settings
// objects' own drawing (bevels, bars, scales) is in instrument_drawing.cpp
// too.
//
// Everything draws through a TCanvas with the platform's pixel rules
// (right and bottom edges exclusive, no anti-aliasing). Round is to the
// nearest integer with halves to the even neighbour, div truncates.

#include <string>

#include "kits/instrument_settings.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/control.h"
#include "platform/vcl/geometry.h"

namespace vcl {
class TCanvas;
}

namespace kits {

// The kit's hand cursor: screen cursor 5 (registered when the kit loads).
constexpr vcl::TCursor crIvHand = 5;

// The anchor of a text placed with IvTextOut.
enum class toPos {
  toTopLeft,
  toTopCenter,
  toTopRight,
  toMidLeft,
  toMidCenter,
  toMidRight,
  toBotLeft,
  toBotCenter,
  toBotRight
};
VCL_ENUM(toPos, "toTopLeft", "toTopCenter", "toTopRight", "toMidLeft", "toMidCenter", "toMidRight",
         "toBotLeft", "toBotCenter", "toBotRight")

struct TIvTextSize {
  int w = 0, h = 0;    // width and height
  int w2 = 0, h2 = 0;  // their halves (div 2)
};

// Color1 blended step steps of the way towards Color2; Color1 itself (not
// its RGB value) when both give the same RGB value.
vcl::TColor IvCalcColor(vcl::TColor color1, vcl::TColor color2, int steps, int step);
// Fills r with a gradient from colorFrom to colorTo.
void IvGradFill(vcl::TCanvas* canvas, const vcl::TRect& r, vcl::TColor colorFrom,
                vcl::TColor colorTo, TGradientStyle style);
// One LED of the shape in r.
void IvDrawLED(vcl::TCanvas* canvas, const vcl::TRect& r, TLEDShape shape, vcl::TColor color,
               vcl::TColor frameColor);
// text with its anchor at (x, y), in the canvas's font and brush.
void IvTextOut(vcl::TCanvas* canvas, int x, int y, toPos pos, const std::string& text);
TIvTextSize IvGetTextSize(vcl::TCanvas* canvas, const std::string& text);
// The width of the widest text of a label list, and the height of the
// list's whole text.
vcl::TSize IvGetMaxTokenSize(vcl::TCanvas* canvas, const std::string& list);
// The text before the first separator, taken off the list with the
// separator (the whole list when there is none).
std::string IvStrToken(std::string& list, char separator);
// steps + 1 values from..to, formatted, each followed by ";".
std::string IvRangeStr(int steps, const std::string& format, double from, double to);
// A slider knob centred on c.
void IvThumb(vcl::TCanvas* canvas, vcl::TPoint c, int size, vcl::TColor color, bool horizontal);
void IvBorder(vcl::TRect& r, int n);
void IvMultiBorder(vcl::TRect& r, int left, int top, int right, int bottom);
vcl::TPoint IvCenterPoint(const vcl::TRect& r);
// Inside r, its bottom edge included.
bool IvInRect(int x, int y, const vcl::TRect& r);
// Inside the circle centred in r whose diameter is r's width.
bool IvInCircle(int x, int y, const vcl::TRect& r);
int IvMaxInt(int a, int b);
double IvLog10(double x);
double IvPower(double base, double exponent);
// 10 to the power Round(log10 x); x not positive counts as 1.
double IvRoundLogValue(double x);

// Round as the kit rounds, saturated to 32 bits; NaN gives 0.
int ivRound(double value);

}  // namespace kits
