#pragma once
// TIvBar: a bar meter showing an analog value as a solid, segmented or
// pointer bar inside two bevels, optionally with its value written on the
// bar. A new value redraws only the bar area.

#include <memory>

#include "kits/instrument_bases.h"

namespace kits {

class TIvBar : public TIvAnalogGControl {
  VCL_CLASS(TIvBar)
 public:
  // A bar made outside a form's loading is ready at once.
  explicit TIvBar(vcl::TComponent* owner);
  ~TIvBar() override;

  TBarSettings* BarSettings() const { return barSettings_.get(); }
  TIvSBevel* BevelOuter() const { return bevelOuter_.get(); }
  void SetBevelOuter(TIvSBevel* value);

 protected:
  void Loaded() override;
  // The display's recomputation, the position of the value 0, a repaint.
  void ParamChange() override;
  // The bevels and the bar; a bar below its minimum size grows to it first.
  void Paint() override;
  // The bar for the new value, drawn on the control's picture.
  void ValueChange() override;

 private:
  std::unique_ptr<TBarSettings> barSettings_;
  std::unique_ptr<TIvSBevel> bevelOuter_;
};

}  // namespace kits
