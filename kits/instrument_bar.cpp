/*
 * Draws a bar meter from the value state its base class keeps. A settings change runs ParamChange,
 * which asks for a repaint; Paint draws the two bevels, stores the rectangle for the bar and ends
 * in ValueChange, which draws the bar there. A new value at run time goes straight to ValueChange
 * and relies on the rectangle of the last Paint.
 */
#include "kits/instrument_bar.h"

#include "platform/vcl/canvas.h"

namespace kits {

const vcl::TClassInfo& TIvBar::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TIvBar>("TIvBar", &TIvAnalogGControl::StaticClass())
          .Property("LogScale", &TIvBar::LogScale, &TIvBar::SetLogScale)
          .Property("BarSettings", &TIvBar::BarSettings)
          .Property("BevelOuter", &TIvBar::BevelOuter, &TIvBar::SetBevelOuter)
          .Build();
  return info;
}

TIvBar::TIvBar(vcl::TComponent* owner)
    : TIvAnalogGControl(owner),
      barSettings_(std::make_unique<TBarSettings>()),
      bevelOuter_(std::make_unique<TIvSBevel>()) {
  BeginUpdate();
  barSettings_->SetminWidth(25);
  barSettings_->SetminHeight(12);
  barSettings_->SetOptions({TBarOption::opValue, TBarOption::opUnit});
  bevelOuter_->SetSpacing(5);
  bevelOuter_->SetWidth(2);
  SetBounds(Left(), Top(), 164, 28);
  if (!IsLoading()) Loaded();
}

TIvBar::~TIvBar() = default;

void TIvBar::SetBevelOuter(TIvSBevel* value) {
  if (value && value != bevelOuter_.get()) bevelOuter_->Assign(*value);
}

void TIvBar::Loaded() {
  TIvAnalogGControl::Loaded();
  bevelOuter_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  barSettings_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  // Closes the constructor's BeginUpdate, last of all, so that ParamChange runs with both handlers
  // in place.
  EndUpdate();
}

void TIvBar::ParamChange() {
  TIvAnalogGControl::ParamChange();
  barSettings_->ppt0 = pptOf(0);
  Invalidate();
}

void TIvBar::Paint() {
  if (UpdateCount() > 0) return;
  barSettings_->ValueUnit = SignalSettings()->ValueUnit();
  const int outer = 2 * bevelOuter_->TotalWidth();
  const int minWidth = outer + barSettings_->minWidth();
  const int minHeight = outer + 2 * barSettings_->Bevel()->TotalWidth() + barSettings_->minHeight();
  // Grown before r is taken, so the bevels are laid out on the final size.
  if (Width() < minWidth) SetWidth(minWidth);
  if (Height() < minHeight) SetHeight(minHeight);
  vcl::TRect r = vcl::Rect(0, 0, Width(), Height());
  vcl::TCanvas* canvas = Canvas();
  bevelOuter_->PaintFilledBevel(canvas, r);
  barSettings_->Bevel()->PaintFilledBevel(canvas, r);
  barSettings_->BarRect = r;
  ValueChange();
}

void TIvBar::ValueChange() {
  // The inherited call comes first because it refreshes the value text, the bar position and the
  // sector flags read below.
  TIvAnalogGControl::ValueChange();
  if (!Visible()) return;
  barSettings_->Value = ValueStr();
  // The base keeps the colour of the last sector after the value has left it, so membership is
  // tested before that colour is used.
  const bool inSector = InSector(1) || InSector(2) || InSector(3);
  barSettings_->SectorCol = barSettings_->Options().Contains(TBarOption::opUseSectorCol) && inSector
                                ? ActSectorCol()
                                : barSettings_->Color();
  barSettings_->PaintBar(Canvas(), PPT());
}

}  // namespace kits
