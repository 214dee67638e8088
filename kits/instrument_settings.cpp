/*
 * Holds the property tables, setters and copying of the settings objects, plus the arithmetic that
 * converts between values, digits and parts per thousand. A setter normally ends in Change, which
 * raises OnChange; fonts, bevels and other nested objects are hooked in the constructors so that
 * their changes climb to the enclosing object. TIvSBevel and TSignalSettings override Change to
 * refresh derived fields before the owner is notified, so code that writes their fields directly
 * must call Change afterwards. Assign copies from an object of its own class and hands other
 * sources to the base class.
 */
#include "kits/instrument_settings.h"

#include <algorithm>
#include <cmath>

#include "kits/instrument_drawing.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/bitmap.h"

namespace kits {

using vcl::TClassBuilder;
using vcl::TClassInfo;

// ---- class information ------------------------------------------------------

const TClassInfo& TIvPersistent::StaticClass() {
  // Built on the first call and kept for the rest of the process. Asking for the parent's
  // StaticClass() inside the builder means the parent's table exists first, whichever class is
  // used first.
  static const TClassInfo info =
      TClassBuilder<TIvPersistent>("TIvPersistent", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

const TClassInfo& TIvInfo::StaticClass() {
  // Properties given a getter alone are read-only.
  static const TClassInfo info = TClassBuilder<TIvInfo>("TIvInfo", &vcl::TPersistent::StaticClass())
                                     .Property("Kit", &TIvInfo::Kit)
                                     .Property("Version", &TIvInfo::Version)
                                     .Property("Notice", &TIvInfo::Notice)
                                     .Property("Mail", &TIvInfo::Mail)
                                     .Property("Web", &TIvInfo::Web)
                                     .Build();
  return info;
}

const TClassInfo& TIvOffset::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TIvOffset>("TIvOffset", &TIvPersistent::StaticClass())
          .Property("Top", &TIvOffset::Top, &TIvOffset::SetTop)
          .Property("Left", &TIvOffset::Left, &TIvOffset::SetLeft)
          .Property("Right", &TIvOffset::Right, &TIvOffset::SetRight)
          .Property("Bottom", &TIvOffset::Bottom, &TIvOffset::SetBottom)
          .Build();
  return info;
}

const TClassInfo& TLED::StaticClass() {
  static const TClassInfo info = TClassBuilder<TLED>("TLED", &TIvPersistent::StaticClass())
                                     .Property("Shape", &TLED::Shape, &TLED::SetShape)
                                     .Property("ColorOn", &TLED::ColorOn, &TLED::SetColorOn)
                                     .Property("ColorOff", &TLED::ColorOff, &TLED::SetColorOff)
                                     .Property("Width", &TLED::Width, &TLED::SetWidth)
                                     .Property("Height", &TLED::Height, &TLED::SetHeight)
                                     .Build();
  return info;
}

const TClassInfo& TIvGradSettings::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TIvGradSettings>("TIvGradSettings", &TIvPersistent::StaticClass())
          .Property("ColorFrom", &TIvGradSettings::ColorFrom, &TIvGradSettings::SetColorFrom)
          .Property("ColorTo", &TIvGradSettings::ColorTo, &TIvGradSettings::SetColorTo)
          .Property("Visible", &TIvGradSettings::Visible, &TIvGradSettings::SetVisible)
          .Property("Style", &TIvGradSettings::Style, &TIvGradSettings::SetStyle)
          .Build();
  return info;
}

const TClassInfo& TIvSBevel::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TIvSBevel>("TIvSBevel", &TIvPersistent::StaticClass())
          .Property("Style", &TIvSBevel::Style, &TIvSBevel::SetStyle)
          .Property("Spacing", &TIvSBevel::Spacing, &TIvSBevel::SetSpacing)
          .Property("BevelLine", &TIvSBevel::BevelLine, &TIvSBevel::SetBevelLine)
          .Property("Width", &TIvSBevel::Width, &TIvSBevel::SetWidth)
          .Property("Color", &TIvSBevel::Color, &TIvSBevel::SetColor)
          .Property("Offset", &TIvSBevel::Offset, &TIvSBevel::SetOffset)
          .Property("ColorShadowFrom", &TIvSBevel::ColorShadowFrom, &TIvSBevel::SetColorShadowFrom)
          .Property("ColorShadowTo", &TIvSBevel::ColorShadowTo, &TIvSBevel::SetColorShadowTo)
          .Property("ColorHighLightFrom", &TIvSBevel::ColorHighLightFrom,
                    &TIvSBevel::SetColorHighLightFrom)
          .Property("ColorHighLightTo", &TIvSBevel::ColorHighLightTo,
                    &TIvSBevel::SetColorHighLightTo)
          .Property("PenColor", &TIvSBevel::PenColor, &TIvSBevel::SetPenColor)
          .Property("SurfaceGrad", &TIvSBevel::SurfaceGrad, &TIvSBevel::SetSurfaceGrad)
          .Build();
  return info;
}

const TClassInfo& TBarSettings::StaticClass() {
  // The run-time fields, such as BarRect, Value and ppt0, are not listed and so are not
  // properties.
  static const TClassInfo info =
      TClassBuilder<TBarSettings>("TBarSettings", &TIvPersistent::StaticClass())
          .Property("Color", &TBarSettings::Color, &TBarSettings::SetColor)
          .Property("BkColor", &TBarSettings::BkColor, &TBarSettings::SetBkColor)
          .Property("Font", &TBarSettings::Font, &TBarSettings::SetFont)
          .Property("Options", &TBarSettings::Options, &TBarSettings::SetOptions)
          .Property("Style", &TBarSettings::Style, &TBarSettings::SetStyle)
          .Property("Bevel", &TBarSettings::Bevel, &TBarSettings::SetBevel)
          .Property("minWidth", &TBarSettings::minWidth, &TBarSettings::SetminWidth)
          .Property("minHeight", &TBarSettings::minHeight, &TBarSettings::SetminHeight)
          .Build();
  return info;
}

const TClassInfo& TSignalSettings::StaticClass() {
  // LogScale and the fields that recalculate derives are left out: they follow from the owner and
  // from the properties below.
  static const TClassInfo info =
      TClassBuilder<TSignalSettings>("TSignalSettings", &TIvPersistent::StaticClass())
          .Property("DigitalFrom", &TSignalSettings::DigitalFrom, &TSignalSettings::SetDigitalFrom)
          .Property("DigitalTo", &TSignalSettings::DigitalTo, &TSignalSettings::SetDigitalTo)
          .Property("Name1", &TSignalSettings::Name1, &TSignalSettings::SetName1)
          .Property("Name2", &TSignalSettings::Name2, &TSignalSettings::SetName2)
          .Property("ValueFormat", &TSignalSettings::ValueFormat, &TSignalSettings::SetValueFormat)
          .Property("ValueFrom", &TSignalSettings::ValueFrom, &TSignalSettings::SetValueFrom)
          .Property("ValueTo", &TSignalSettings::ValueTo, &TSignalSettings::SetValueTo)
          .Property("ValueUnit", &TSignalSettings::ValueUnit, &TSignalSettings::SetValueUnit)
          .Build();
  return info;
}

const TClassInfo& TMinMax::StaticClass() {
  // The two times have no setter because they change only as a side effect of SetMax and SetMin.
  static const TClassInfo info =
      TClassBuilder<TMinMax>("TMinMax", &TIvPersistent::StaticClass())
          .Property("Max", &TMinMax::Max, &TMinMax::SetMax)
          .Property("MaxDateTime", &TMinMax::MaxDateTime)
          .Property("Min", &TMinMax::Min, &TMinMax::SetMin)
          .Property("MinDateTime", &TMinMax::MinDateTime)
          .Property("MaxColor", &TMinMax::MaxColor, &TMinMax::SetMaxColor)
          .Property("MinColor", &TMinMax::MinColor, &TMinMax::SetMinColor)
          .Property("UseSectorCol", &TMinMax::UseSectorCol, &TMinMax::SetUseSectorCol)
          .Property("MinVisible", &TMinMax::MinVisible, &TMinMax::SetMinVisible)
          .Property("MaxVisible", &TMinMax::MaxVisible, &TMinMax::SetMaxVisible)
          .Build();
  return info;
}

const TClassInfo& TSectorSettings::StaticClass() {
  using S = TSectorSettings;
  static const TClassInfo info =
      TClassBuilder<S>("TSectorSettings", &TIvPersistent::StaticClass())
          .Property("Sector1Color", &S::Sector1Color, &S::SetSector1Color)
          .Property("Sector1From", &S::Sector1From, &S::SetSector1From)
          .Property("Sector1To", &S::Sector1To, &S::SetSector1To)
          .Property("Sector2Color", &S::Sector2Color, &S::SetSector2Color)
          .Property("Sector2From", &S::Sector2From, &S::SetSector2From)
          .Property("Sector2To", &S::Sector2To, &S::SetSector2To)
          .Property("Sector3Color", &S::Sector3Color, &S::SetSector3Color)
          .Property("Sector3From", &S::Sector3From, &S::SetSector3From)
          .Property("Sector3To", &S::Sector3To, &S::SetSector3To)
          .Property("Offset", &S::Offset, &S::SetOffset)
          .Property("WidthOffset", &S::WidthOffset, &S::SetWidthOffset)
          .Build();
  return info;
}

const TClassInfo& TScaleSettings::StaticClass() {
  using S = TScaleSettings;
  static const TClassInfo info =
      TClassBuilder<S>("TScaleSettings", &TIvPersistent::StaticClass())
          .Property("Color", &S::Color, &S::SetColor)
          .Property("PointerColor", &S::PointerColor, &S::SetPointerColor)
          .Property("Font", &S::Font, &S::SetFont)
          .Property("Steps", &S::Steps, &S::SetSteps)
          .Property("SubSteps", &S::SubSteps, &S::SetSubSteps)
          .Property("DrawLine", &S::DrawLine, &S::SetDrawLine)
          .Property("ValueFormat", &S::ValueFormat, &S::SetValueFormat)
          .Property("ValueFormatLog", &S::ValueFormatLog, &S::SetValueFormatLog)
          .Property("PosLeftTop", &S::PosLeftTop, &S::SetPosLeftTop)
          .Build();
  return info;
}

// ---- TIvPersistent, TIvInfo, TIvOffset, TLED, TIvGradSettings -----------------

void TIvPersistent::Change() {
  // Until an owner hooks OnChange a change is silent, which lets constructors set up their parts
  // first and hook them last.
  if (OnChange) OnChange(this);
}

void TIvPersistent::ChangeObject(vcl::TObject* sender) {
  if (OnChange) OnChange(sender);
}

TIvInfo* IvInfo() {
  // Created on first use and never deleted, so the pointer stays usable until the process ends,
  // even during static destruction.
  static TIvInfo* info = new TIvInfo;
  return info;
}

// Changes nothing in this object, in spite of its name. With margins left 5, top 2, right 5 and
// bottom 3, the rectangle (0, 0, 100, 50) gives (5, 2, 95, 47). Margins larger than the rectangle
// are not caught and give one whose edges have crossed.
vcl::TRect TIvOffset::SetOffset(const vcl::TRect& r) const {
  return vcl::Rect(r.Left + left_, r.Top + top_, r.Right - right_, r.Bottom - bottom_);
}

void TIvOffset::Assign(const vcl::TPersistent& source) {
  const auto* o = dynamic_cast<const TIvOffset*>(&source);
  if (!o) return TIvPersistent::Assign(source);
  // Written to the fields directly so that the four margins raise one OnChange together; it is
  // raised even when nothing differs.
  top_ = o->top_;
  left_ = o->left_;
  right_ = o->right_;
  bottom_ = o->bottom_;
  Change();
}

void TLED::SetWidth(int value) {
  if (value >= 4 && value <= 40) set(width_, value);
}

void TLED::SetHeight(int value) {
  if (value >= 4 && value <= 40) set(height_, value);
}

void TIvGradSettings::Assign(const vcl::TPersistent& source) {
  const auto* g = dynamic_cast<const TIvGradSettings*>(&source);
  if (!g) return TIvPersistent::Assign(source);
  // Goes through the setters, so OnChange is raised once for each setting that differs and not at
  // all for an equal source.
  SetColorFrom(g->colorFrom_);
  SetColorTo(g->colorTo_);
  SetVisible(g->visible_);
  SetStyle(g->style_);
}

// ---- TIvSBevel ------------------------------------------------------------------

TIvSBevel::TIvSBevel()
    : offset_(std::make_unique<TIvOffset>()), surfaceGrad_(std::make_unique<TIvGradSettings>()) {
  // The parts report through the bevel's own Change, so the owner gets the bevel as sender and
  // never sees the part itself.
  offset_->OnChange = [this](vcl::TObject*) { Change(); };
  surfaceGrad_->OnChange = [this](vcl::TObject*) { Change(); };
}

TIvSBevel::~TIvSBevel() = default;

void TIvSBevel::SetWidth(int value) {
  if (value >= 0) set(width_, value);
}

void TIvSBevel::SetOffset(TIvOffset* value) {
  // Copies the margins into the bevel's own object. The pointer passed in is not kept, so the
  // caller still owns it.
  if (value) offset_->Assign(*value);
}

void TIvSBevel::SetSurfaceGrad(TIvGradSettings* value) {
  if (value) surfaceGrad_->Assign(*value);
}

void TIvSBevel::Change() {
  // Computed before the notification so that a handler already reads the new width. With spacing 5
  // and width 2 the total is 7 without lines, 8 with an outer or inner line and 9 with both.
  totalWidth_ = spacing_ + width_;
  if (bevelLine_ == TBevelLine::blOuter || bevelLine_ == TBevelLine::blInner) totalWidth_ += 1;
  if (bevelLine_ == TBevelLine::blBoth) totalWidth_ += 2;
  TIvPersistent::Change();
}

void TIvSBevel::Assign(const vcl::TPersistent& source) {
  const auto* b = dynamic_cast<const TIvSBevel*>(&source);
  if (!b) return TIvPersistent::Assign(source);
  style_ = b->style_;
  spacing_ = b->spacing_;
  bevelLine_ = b->bevelLine_;
  width_ = b->width_;
  color_ = b->color_;
  // This already raises the bevel's OnChange through the hook set in the constructor, at a point
  // where the shadow and highlight colours are still the old ones.
  offset_->Assign(*b->offset_);
  shadowFrom_ = b->shadowFrom_;
  shadowTo_ = b->shadowTo_;
  highLightFrom_ = b->highLightFrom_;
  highLightTo_ = b->highLightTo_;
  penColor_ = b->penColor_;
  surfaceGrad_->Assign(*b->surfaceGrad_);
  // Needed although the parts have notified: the fields written directly above raise nothing
  // themselves, and this last call comes when all of them are in place.
  Change();
}

// ---- TBarSettings -----------------------------------------------------------------

TBarSettings::TBarSettings()
    : font_(std::make_unique<vcl::TFont>()), bevel_(std::make_unique<TIvSBevel>()) {
  // The defaults are set before each hook is installed, so building the object raises nothing. The
  // bevel's setters still run its Change, which brings its TotalWidth from 7 to 1.
  font_->SetColor(vcl::clBtnHighlight);
  // Passes the part on as sender, so the owner's handler can tell a change of the font or the
  // bevel from a change of the bar's own properties.
  font_->OnChange = [this](vcl::TObject* sender) { ChangeObject(sender); };
  bevel_->SetStyle(TBevelStyle::bsLowered);
  bevel_->SetSpacing(0);
  bevel_->SetBevelLine(TBevelLine::blNone);
  bevel_->SetWidth(1);
  bevel_->SetColor(vcl::clBtnFace);
  bevel_->OnChange = [this](vcl::TObject* sender) { ChangeObject(sender); };
}

// Defined here because destroying text_ needs the complete TBitmap, which the header only
// forward-declares.
TBarSettings::~TBarSettings() = default;

void TBarSettings::SetFont(vcl::TFont* value) {
  if (!value) return;
  font_->Assign(*value);
  // Tells the owner with this object as sender, in addition to anything the font raises through
  // its own hook during the copy.
  ChangeObject(this);
}

// Passing the bar's own bevel, or null, does nothing and raises no OnChange.
void TBarSettings::SetBevel(TIvSBevel* value) {
  // The bar keeps its own bevel: a form's bevel is copied, never adopted.
  if (value && value != bevel_.get()) bevel_->Assign(*value);
}

void TBarSettings::SetminWidth(int value) {
  if (value <= 0) return;
  minWidth_ = value;
  Change();
}

void TBarSettings::SetminHeight(int value) {
  if (value <= 0) return;
  minHeight_ = value;
  Change();
}

// ---- TSignalSettings ----------------------------------------------------------------

namespace {

// The span of a range by the kit's rule; total is left alone when the ends
// are in an order the rule leaves out (ValueFrom >= 0 >= ValueTo).
template <class T>
void span(T from, T to, T& total) {
  // In each branch the result is to - from: -30..-10 gives 30 - 10 = 20, -50..50 gives 50 + 50 =
  // 100, and 20..100 gives 100 - 20 = 80. A reversed range on one side of zero comes out negative,
  // such as -80 for 100..20, and the callers' tests for a total above 0 reject it.
  if (from < 0 && to < 0)
    total = std::abs(from) - std::abs(to);
  else if (from < 0)
    total = std::abs(to) + std::abs(from);
  else if (to > 0)
    total = std::abs(to) - std::abs(from);
}

}  // namespace

void TSignalSettings::recalculate() {
  span(valueFrom_, valueTo_, TotalValue);
  span(digitalFrom_, digitalTo_, TotalDigit);
  // The test prevents a division by zero and leaves the previous factor in place for an empty or
  // reversed range. With the defaults, 100 / 1000 gives 0.1 per digit.
  if (TotalDigit > 0) ValuePerDigit = TotalValue / static_cast<float>(TotalDigit);
  if (TotalValue > 0) {
    // The stale factors that remain when this block is skipped are not used by the conversions,
    // because they check the range first.
    DigitPerValue = static_cast<float>(TotalDigit) / TotalValue;
    PPTPerValue = 1000.0f / TotalValue;
    // A picture may hold a second section after a semicolon. The longer side is kept, and the
    // later one on a tie: "##0.0;-##0.0" gives "-##0.0".
    const auto semi = valueFormat_.find(';');
    if (semi == std::string::npos) {
      ValueSizeStr = valueFormat_;
    } else {
      std::string before = valueFormat_.substr(0, semi), after = valueFormat_.substr(semi + 1);
      ValueSizeStr = after.size() < before.size() ? before : after;
    }
  }
}

void TSignalSettings::Change() {
  // Must come first: a handler of OnChange may convert values and would otherwise work with the
  // factors of the old range.
  recalculate();
  TIvPersistent::Change();
}

void TSignalSettings::setEnd(float& field, float value, bool zeroAsTiny) {
  // NaN needs its own test because it compares unequal to everything and would pass the other two.
  // Refusing a value equal to either end also keeps an edit from making the range empty.
  if (std::isnan(value) || value == valueFrom_ || value == valueTo_) return;
  // The tiny value stands in for 0 at the lower end because logRangeValid wants that end above 0.
  // The upper end may be 0, as in -50..0.
  field = zeroAsTiny && value == 0 ? 0.000001f : value;
  // field refers to valueFrom_ or valueTo_ itself, so the nested call compares against the value
  // just stored. When rounding changes nothing, that call returns at once, which ends the
  // recursion.
  if (LogScale) setEnd(field, static_cast<float>(IvRoundLogValue(field)), zeroAsTiny);
  Change();
}

void TSignalSettings::SetValueFrom(float value) {
  setEnd(valueFrom_, value, true);
}

void TSignalSettings::SetValueTo(float value) {
  setEnd(valueTo_, value, false);
}

void TSignalSettings::Assign(const vcl::TPersistent& source) {
  const auto* s = dynamic_cast<const TSignalSettings*>(&source);
  if (!s) return TIvPersistent::Assign(source);
  // The derived fields are not copied: each setter that stores a value recalculates them. LogScale
  // is left as this object has it.
  SetDigitalFrom(s->digitalFrom_);
  SetDigitalTo(s->digitalTo_);
  SetValueFormat(s->valueFormat_);
  SetValueFrom(s->valueFrom_);
  SetValueTo(s->valueTo_);
  SetValueUnit(s->valueUnit_);
  SetName1(s->name1_);
  SetName2(s->name2_);
}

int TSignalSettings::digitOf(double value) const {
  if (!valueRangeValid() || !digitRangeValid()) return digitalFrom_;
  // With digits 200..1000 for values 0..100 there are 8 digits per value, so 25 gives 25 * 8 + 200
  // = 400. Nothing is clamped: 150 gives 1400, beyond the upper end.
  return ivRound((value - valueFrom_) * DigitPerValue + digitalFrom_);
}

double TSignalSettings::valueOf(int digit) const {
  if (!valueRangeValid() || !digitRangeValid()) return valueFrom_;
  // The inverse of digitOf: in the same ranges digit 400 gives 200 * 0.125 + 0 = 25. Converting to
  // double before subtracting avoids integer overflow with distant digits.
  return (static_cast<double>(digit) - digitalFrom_) * ValuePerDigit + valueFrom_;
}

int TSignalSettings::pptOf(double value) const {
  // Only the value range matters here, so a degenerate digit range does not disturb the result. In
  // 0..100 the value 25 gives 25 * 10 = 250.
  if (!valueRangeValid()) return 0;
  return ivRound((value - valueFrom_) * PPTPerValue);
}

int TSignalSettings::pptOfDigit(int digit) const {
  if (!digitRangeValid()) return 0;
  // A valid digit range makes TotalDigit positive, so the division is defined. 1000.0 keeps it in
  // floating point: for digits 200..1000 the factor is 1.25, and digit 400 gives 250, where
  // integer division would have cut the factor to 1.
  return ivRound((1000.0 / TotalDigit) * (static_cast<double>(digit) - digitalFrom_));
}

// ---- TMinMax, TSectorSettings ----------------------------------------------------------

void TMinMax::SetMax(float value) {
  // Stored without comparing it with the old maximum, so the caller decides whether a reading is a
  // new extreme. Storing the same value again still renews the time.
  max_ = value;
  maxDateTime_ = rtl::Now();
}

void TMinMax::SetMin(float value) {
  min_ = value;
  minDateTime_ = rtl::Now();
}

void TMinMax::reset() {
  // The sentinels lie on the wrong sides on purpose: the minimum starts at 9999999 and the maximum
  // at -9999999, so an ordinary first reading is below one and above the other and replaces both.
  SetMin(kNoMin);
  SetMax(kNoMax);
}

void TSectorSettings::Assign(const vcl::TPersistent& source) {
  const auto* s = dynamic_cast<const TSectorSettings*>(&source);
  if (!s) return TIvPersistent::Assign(source);
  // Each differing setting raises its own OnChange, so a handler can run while a sector has its
  // new start but still its old end. The last notification comes after the last difference has
  // been copied.
  SetSector1Color(s->color_[0]);
  SetSector1From(s->from_[0]);
  SetSector1To(s->to_[0]);
  SetSector2Color(s->color_[1]);
  SetSector2From(s->from_[1]);
  SetSector2To(s->to_[1]);
  SetSector3Color(s->color_[2]);
  SetSector3From(s->from_[2]);
  SetSector3To(s->to_[2]);
}

// ---- TScaleSettings ----------------------------------------------------------------------

TScaleSettings::TScaleSettings() : font_(std::make_unique<vcl::TFont>()) {
  // Set before the hook below, so the default font raises nothing.
  font_->SetName("Arial");
  font_->SetSize(14);
  // Unlike in TBarSettings, the sender the owner sees is the scale, not the font.
  font_->OnChange = [this](vcl::TObject*) { Change(); };
}

TScaleSettings::~TScaleSettings() = default;

void TScaleSettings::SetFont(vcl::TFont* value) {
  // No Change is called here; notifying the owner is left to the hook on font_.
  if (value) font_->Assign(*value);
}

void TScaleSettings::SetSteps(int value) {
  // Counts out of range are dropped rather than clamped: 21 leaves the old number of steps and
  // raises nothing.
  if (value < 1 || value > 20) return;
  steps_ = value;
  Change();
}

void TScaleSettings::SetSubSteps(int value) {
  if (value < 1 || value > 10) return;
  subSteps_ = value;
  Change();
}

void TScaleSettings::SetDrawLine(bool value) {
  drawLine_ = value;
  Change();
}

void TScaleSettings::Assign(const vcl::TPersistent& source) {
  const auto* s = dynamic_cast<const TScaleSettings*>(&source);
  if (!s) return TIvPersistent::Assign(source);
  // The metrics and positions, such as TextW and pos0, are not copied; they belong to this scale's
  // own measuring and drawing. SetDrawLine, SetSteps and SetSubSteps notify even for equal values,
  // so OnChange is raised at least three times.
  SetColor(s->color_);
  SetDrawLine(s->drawLine_);
  SetFont(s->font_.get());
  SetPointerColor(s->pointerColor_);
  SetPosLeftTop(s->posLeftTop_);
  SetSteps(s->steps_);
  SetSubSteps(s->subSteps_);
  SetValueFormat(s->valueFormat_);
  SetValueFormatLog(s->valueFormatLog_);
}

}  // namespace kits
