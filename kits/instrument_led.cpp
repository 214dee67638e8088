/*
 * Draws an LED lamp with a caption and keeps the picture in step with its settings. Changes to the
 * lamp, its position or the spacing go through ParamChange, which invalidates the control so that
 * Paint lays everything out again. Paint leaves the lamp's place in led_->Rect; StatusChanged and
 * Flash then redraw just the lamp there, without a new layout. painting_ marks a running Paint,
 * which keeps Paint from nesting and Flash from drawing into it.
 */
#include "kits/instrument_led.h"

#include <algorithm>

#include "kits/instrument_drawing.h"
#include "platform/vcl/canvas.h"

namespace kits {

const vcl::TClassInfo& TIvLED::StaticClass() {
  using C = TIvLED;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TIvLED", &TIvBinGControl::StaticClass())
          .Property("Caption", &C::Caption, &C::SetCaption)
          .Property("LED", &C::LED)
          .Property("LED_Position", &C::LED_Position, &C::SetLED_Position)
          .Property("Spacing", &C::Spacing, &C::SetSpacing)
          .Property("Checked", &C::Checked, &C::SetChecked)
          .Property("Flashing", &C::Flashing, &C::SetFlashing)
          .Property("Frequency", &C::Frequency, &C::SetFrequency)
          .Property("StatusInt", &C::StatusInt, &C::SetStatusInt)
          .Property("StatusBit", &C::StatusBit, &C::SetStatusBit)
          .Property("GroupIndex", &C::GroupIndex, &C::SetGroupIndex)
          .Property("Mode", &C::Mode, &C::SetMode)
          .Build();
  return info;
}

TIvLED::TIvLED(vcl::TComponent* owner) : TIvBinGControl(owner), led_(std::make_unique<TLED>()) {
  // Rect is a plain field of the lamp, so Paint can write it without coming back here through
  // OnChange.
  led_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  SetBounds(Left(), Top(), 73, 33);
}

TIvLED::~TIvLED() = default;

void TIvLED::SetName(const std::string& name) {
  // Read before the base class stores the new name, since the test below needs the old one.
  const std::string old = Name();
  TIvBinGControl::SetName(name);
  if (Caption() == old) SetCaption(name);
}

void TIvLED::SetLED_Position(TLEDPos value) {
  if (value == position_) return;
  position_ = value;
  ParamChange();
}

void TIvLED::SetSpacing(int value) {
  if (value == spacing_) return;
  spacing_ = value;
  ParamChange();
}

void TIvLED::ParamChange() {
  Invalidate();
}

void TIvLED::Paint() {
  // A nested call leaves before Done exists, so it cannot clear the flag of the outer Paint.
  if (painting_) return;
  painting_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{painting_};
  // Windowless, the LED leaves its parent showing around the lamp and the
  // caption.
  vcl::TCanvas* canvas = Canvas();
  canvas->SetFont(*Font());
  int lw = led_->Width(), lh = led_->Height();
  // Round LEDs are always circles.
  if (led_->Shape() == TLEDShape::sRound) lw = lh = std::max(lw, lh);
  const int cx = Width() / 2, cy = Height() / 2;
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  vcl::TRect& r = led_->Rect;
  // Adding lh to the halved start, rather than half of it to the centre, keeps odd sizes whole: in
  // a height of 33 a 13-pixel lamp has cy = 16 and runs from 10 to 23. On the left with the
  // default spacing, its caption starts at x = 18.
  switch (position_) {
    case TLEDPos::lpLeft:
      r = vcl::Rect(0, cy - lh / 2, lw, cy - lh / 2 + lh);
      IvTextOut(canvas, r.Right + spacing_, cy, toPos::toMidLeft, Caption());
      break;
    case TLEDPos::lpRight:
      r = vcl::Rect(Width() - lw, cy - lh / 2, Width(), cy - lh / 2 + lh);
      IvTextOut(canvas, r.Left - spacing_, cy, toPos::toMidRight, Caption());
      break;
    case TLEDPos::lpTop:
      r = vcl::Rect(cx - lw / 2, 0, cx - lw / 2 + lw, lh);
      IvTextOut(canvas, cx, r.Bottom + spacing_, toPos::toTopCenter, Caption());
      break;
    case TLEDPos::lpBottom:
      r = vcl::Rect(cx - lw / 2, Height() - lh, cx - lw / 2 + lw, Height());
      IvTextOut(canvas, cx, r.Top - spacing_, toPos::toBotCenter, Caption());
      break;
  }
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  led_->Draw(canvas, Checked());
}

void TIvLED::drawLamp(bool on) {
  // Uses the Rect of the last Paint; a hidden control draws its lamp only in the designer.
  if (Visible() || IsDesigning()) led_->Draw(Canvas(), on);
}

void TIvLED::StatusChanged() {
  drawLamp(Checked());
}

void TIvLED::Flash(bool on) {
  if (!painting_) drawLamp(on);
}

}  // namespace kits
