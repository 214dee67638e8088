#pragma once
// TIvHSlider: a horizontal slider for entering an analog value: a trench, a
// knob, a tick scale above and below the trench, optional signal names.
// Moving the knob restores the saved background of its travel area and
// draws the knob at its new place, without repainting the scales.

#include <memory>

#include "kits/instrument_bases.h"
#include "platform/vcl/bitmap.h"

namespace kits {

// opBevelOuter: the outer bevel; opName1, opName2: the signal names at the
// bottom; opScaleText: labels on the scale.
enum class THSliderOption { opBevelOuter, opName1, opName2, opScaleText };
VCL_ENUM(THSliderOption, "opBevelOuter", "opName1", "opName2", "opScaleText")
using THSliderOptions = vcl::TSet<THSliderOption>;

class TIvHSlider : public TIvAnalogCControl {
  VCL_CLASS(TIvHSlider)
 public:
  // A slider made outside a form's loading is ready at once.
  explicit TIvHSlider(vcl::TComponent* owner);
  ~TIvHSlider() override;

  TIvSBevel* BevelOuter() const { return bevelOuter_.get(); }
  void SetBevelOuter(TIvSBevel* value);
  // The knob's long side: at most the width, at least 18.
  int ButtonSize() const { return buttonSize_; }
  void SetButtonSize(int value);
  vcl::TColor ColorTrench() const { return colorTrench_; }
  void SetColorTrench(vcl::TColor value);
  THSliderOptions Options() const { return options_; }
  void SetOptions(THSliderOptions value);
  TScaleSettings* ScaleSettings() const { return scaleSettings_.get(); }
  void SetScaleSettings(TScaleSettings* value);

  // The knob's size, the trench and the knob's travel area as the last
  // paint laid them out; no room for the trench.
  int BtnWidth() const { return btnWidth_; }
  int BtnHeight() const { return btnHeight_; }
  vcl::TRect TrenchRect() const { return rSlide_; }
  vcl::TRect MoveRect() const { return rMove_; }
  bool IsToSmall() const { return isToSmall_; }

 protected:
  void Loaded() override;
  void Paint() override;
  // The input's own, and a repaint.
  void ParamChange() override;
  // The point becomes the digit under it.
  void MouseSlide(vcl::TShiftState shift, int x, int y) override;
  // The knob at the new digit, drawn over the saved travel area.
  void ValueChange() override;

 private:
  std::unique_ptr<TIvSBevel> bevelOuter_;
  int buttonSize_ = 30;
  vcl::TColor colorTrench_ = vcl::clGreen;
  THSliderOptions options_{THSliderOption::opBevelOuter, THSliderOption::opName1,
                           THSliderOption::opName2, THSliderOption::opScaleText};
  std::unique_ptr<TScaleSettings> scaleSettings_;
  bool isToSmall_ = false;
  int btnHeight_ = 30;
  int btnWidth_ = 12;
  bool btnDir_ = false;  // the knob lies (true) or stands
  vcl::TPoint pCenter_;
  vcl::TBitmap bmpSliderArea_{1, 1};
  bool bmpValid_ = false;
  vcl::TRect rSlide_;
  vcl::TRect rScale_;
  vcl::TRect rMove_;
  bool painting_ = false;
};

}  // namespace kits
