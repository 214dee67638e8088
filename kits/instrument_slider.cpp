/*
 * Draws a horizontal slider in two layers and turns mouse points into digits. Paint lays out the
 * scales, the trench and the knob's travel area in an off-screen bitmap, keeps a copy of the
 * travel area without the knob, and then has ValueChange put the knob on top. ValueChange can also
 * run alone when the digit changes, but it needs the rectangles and the copy left by the last
 * Paint. MouseSlide works back from the same trench rectangle. Settings go through ParamChange,
 * which asks for a fresh Paint.
 */
#include "kits/instrument_slider.h"

#include <algorithm>

#include "kits/instrument_drawing.h"
#include "platform/vcl/canvas.h"

namespace kits {

const vcl::TClassInfo& TIvHSlider::StaticClass() {
  using C = TIvHSlider;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TIvHSlider", &TIvAnalogCControl::StaticClass())
          .Property("EnableMouseJump", &C::EnableMouseJump, &C::SetEnableMouseJump)
          .Property("BevelOuter", &C::BevelOuter, &C::SetBevelOuter)
          .Property("ButtonSize", &C::ButtonSize, &C::SetButtonSize)
          .Property("ColorTrench", &C::ColorTrench, &C::SetColorTrench)
          .Property("Options", &C::Options, &C::SetOptions)
          .Property("ScaleSettings", &C::ScaleSettings, &C::SetScaleSettings)
          .Build();
  return info;
}

TIvHSlider::TIvHSlider(vcl::TComponent* owner)
    : TIvAnalogCControl(owner),
      bevelOuter_(std::make_unique<TIvSBevel>()),
      scaleSettings_(std::make_unique<TScaleSettings>()) {
  // The change handlers are attached only in Loaded, so these bevel and scale defaults do not
  // reach ParamChange.
  bevelOuter_->SetSpacing(5);
  bevelOuter_->SetBevelLine(TBevelLine::blOuter);
  bevelOuter_->SetWidth(2);
  scaleSettings_->SetDrawLine(false);
  scaleSettings_->SetSubSteps(5);
  scaleSettings_->Font()->SetSize(8);
  SetBounds(Left(), Top(), 313, 105);
  SetValue(10);
  SetEnableMouseJump(true);
  if (!IsLoading()) Loaded();
}

TIvHSlider::~TIvHSlider() = default;

void TIvHSlider::SetBevelOuter(TIvSBevel* value) {
  if (value && value != bevelOuter_.get()) bevelOuter_->Assign(*value);
}

void TIvHSlider::SetScaleSettings(TScaleSettings* value) {
  if (value && value != scaleSettings_.get()) scaleSettings_->Assign(*value);
}

void TIvHSlider::SetButtonSize(int value) {
  if (value == buttonSize_) return;
  // The lower limit is applied last, so it wins on a slider narrower than 18. With a width of 313,
  // 400 becomes 313 and 5 becomes 18.
  buttonSize_ = std::max(18, std::min(value, Width()));
  ParamChange();
}

void TIvHSlider::SetColorTrench(vcl::TColor value) {
  colorTrench_ = value;
  ParamChange();
}

void TIvHSlider::SetOptions(THSliderOptions value) {
  options_ = value;
  ParamChange();
}

void TIvHSlider::ParamChange() {
  TIvAnalogCControl::ParamChange();
  Invalidate();
}

void TIvHSlider::Loaded() {
  bevelOuter_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  // Paint sets the scale's side for each of its two scales.
  scaleSettings_->OnChange = [this](vcl::TObject*) {
    if (!painting_) ParamChange();
  };
  TIvAnalogCControl::Loaded();
}

void TIvHSlider::Paint() {
  if (IsLoading() || painting_) return;
  painting_ = true;
  // Clears the flag on an early return or an exception too; a flag left set would block later
  // paints.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{painting_};
  const TSignalSettings& signal = *SignalSettings();
  TScaleSettings& scale = *scaleSettings_;
  vcl::TBitmap picture(Width(), Height());
  vcl::TCanvas* p = picture.Canvas();
  vcl::TRect r = vcl::Rect(0, 0, Width(), Height());
  if (options_.Contains(THSliderOption::opBevelOuter)) {
    bevelOuter_->PaintFilledBevel(p, r);
  } else {
    p->Brush()->SetColor(bevelOuter_->Color());
    p->FillRect(vcl::Rect(-1, -1, Width() + 1, Height() + 1));
  }
  p->SetFont(*Font());
  p->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  scale.CalcHSize(p, signal.ValueFrom(), signal.ValueTo());

  const bool name1 = options_.Contains(THSliderOption::opName1);
  const bool name2 = options_.Contains(THSliderOption::opName2);
  if (name2) {
    IvTextOut(p, Width() / 2, r.Bottom, toPos::toBotCenter, signal.Name2());
    r.Bottom -= p->TextHeight("X");
  }
  if (name1) {
    IvTextOut(p, Width() / 2, r.Bottom, toPos::toBotCenter, signal.Name1());
    r.Bottom -= p->TextHeight("X");
  }
  if (name1 || name2) r.Bottom -= bevelOuter_->Spacing();

  // ValueChange tests this flag too, so no knob is drawn with rectangles left from an earlier,
  // larger layout.
  isToSmall_ = r.Width() < 2 || r.Height() < 2;
  vcl::TCanvas* canvas = Canvas();
  if (isToSmall_) {
    canvas->Draw(0, 0, picture);
    return;
  }

  if (options_.Contains(THSliderOption::opScaleText)) {
    scale.CalcHSize(p, signal.ValueFrom(), signal.ValueTo());
    scale.PenW1 = 2;
  } else {
    scale.PenW1 = 2;
    scale.Spacing = scale.TextW = scale.TextH = 0;
    scale.Text.clear();
  }

  // The width may have changed since the size was set, so the limits are applied again. A size of
  // 30 gives a standing knob 12 wide and 30 high.
  buttonSize_ = std::max(18, std::min(buttonSize_, Width()));
  btnHeight_ = btnDir_ ? ivRound(buttonSize_ * 0.4) : buttonSize_;
  btnWidth_ = btnDir_ ? buttonSize_ : ivRound(buttonSize_ * 0.4);

  // Half a label or half a knob, whichever is wider, stays free at both ends for the first and
  // last positions.
  const int m = std::max(scale.TextW / 2, btnWidth_ / 2);
  r.Left += m;
  r.Right -= m;

  rScale_ = vcl::Rect(r.Left, r.Top + scale.TextH / 3, r.Right, r.Bottom);
  scale.SetPosLeftTop(true);
  scale.HorizScala(p, rScale_);

  // f is the top of the trench, which is 5 high. With f = 40 and a knob height of 30 the travel
  // area runs from 27 to 58, so its middle, 42.5, is the trench's middle too.
  const int f = rScale_.Top + scale.TextH / 2 + scale.Spacing + scale.sl1 + 4;
  rSlide_ = vcl::Rect(r.Left - 1, f, r.Right + 1, f + 5);
  const int moveTop = f - btnHeight_ / 2 + 2;
  rMove_ = vcl::Rect(r.Left - btnWidth_ / 2 - 1, moveTop, r.Right + btnWidth_ / 2 + 1,
                     moveTop + btnHeight_ + 1);
  slideRect_ = rMove_;

  rScale_ = vcl::Rect(r.Left, f + 9, r.Right, r.Bottom);
  scale.SetPosLeftTop(false);
  scale.HorizScala(p, rScale_);

  vcl::Frame3D(p, rSlide_, vcl::clBtnShadow, vcl::clBtnHighlight, 1);
  p->Pen()->SetColor(colorTrench_);
  p->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  p->Brush()->SetColor(colorTrench_);
  p->Rectangle(rSlide_);

  // Must come after the scales and trench are drawn and before the knob is, since ValueChange
  // wipes the old knob with this copy.
  bmpSliderArea_.SetSize(rMove_.Width(), rMove_.Height());
  bmpSliderArea_.Canvas()->CopyRect(vcl::Rect(0, 0, rMove_.Width(), rMove_.Height()), *p, rMove_);
  bmpValid_ = true;

  canvas->Draw(0, 0, picture);
  painting_ = false;
  ValueChange();
}

void TIvHSlider::ValueChange() {
  TIvAnalogCControl::ValueChange();
  if (isToSmall_ || (!Visible() && !IsDesigning()) || !bmpValid_) return;
  vcl::TBitmap knob(bmpSliderArea_.Width(), bmpSliderArea_.Height());
  knob.Canvas()->Draw(0, 0, bmpSliderArea_);
  const TSignalSettings& signal = *SignalSettings();
  const double travel = rSlide_.Width();
  // Scales the digit's offset to pixels: with a trench 200 wide, TotalDigit 1000 and DigitalFrom
  // 0, digit 250 lies 50 along. The half knob added below is the room the travel area has left of
  // the trench. An invalid digit range puts the knob at the start.
  const double along =
      signal.digitRangeValid()
          ? travel / signal.TotalDigit * (static_cast<double>(Digit()) - signal.DigitalFrom())
          : 0;
  pCenter_ = vcl::Point(ivRound(along + btnWidth_ / 2), knob.Height() / 2);
  if (EnableMouseJump()) {
    slideRect_ = rMove_;
  } else {
    const int left = pCenter_.X + rMove_.Left - ivRound(buttonSize_ * 0.2) + 1;
    slideRect_ = vcl::Rect(left, rMove_.Top, left + ivRound(buttonSize_ * 0.4) + 1, rMove_.Bottom);
  }
  const vcl::TColor color = !Enabled()  ? vcl::clBtnShadow
                            : Focused() ? ColorFocus()
                                        : ColorNonFocus();
  IvThumb(knob.Canvas(), pCenter_, buttonSize_, color, btnDir_);
  Canvas()->Draw(rMove_.Left, rMove_.Top, knob);
}

// The inverse of the scaling in ValueChange: 50 pixels into a trench 200 wide with TotalDigit 1000
// is 250 above DigitalFrom. A point beyond either end counts as that end; an empty trench or an
// invalid range leaves the digit alone.
void TIvHSlider::MouseSlide(vcl::TShiftState shift, int x, int y) {
  TIvAnalogCControl::MouseSlide(shift, x, y);
  const TSignalSettings& signal = *SignalSettings();
  const int travel = rSlide_.Width();
  if (travel <= 0 || !signal.digitRangeValid()) return;
  x = std::clamp(x, rSlide_.Left, rSlide_.Right);
  SetDigit(ivRound(static_cast<double>(signal.TotalDigit) / travel * (x - rSlide_.Left)) +
           signal.DigitalFrom());
}

}  // namespace kits
