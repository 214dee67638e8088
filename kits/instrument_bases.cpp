// The update-counting bases and the analog display's value model.

#include "kits/instrument_bases.h"

#include <cmath>
#include <mutex>

#include "kits/instrument_drawing.h"
#include "platform/runtime/format_float.h"

namespace kits {

using vcl::TClassBuilder;
using vcl::TClassInfo;

namespace {

// An instrument placed on a windowed owner sits on it.
void parentOnOwner(vcl::TControl& control, vcl::TComponent* owner) {
  // The cast gives null for no owner and for an owner without a window; the control then stays
  // without a parent.
  if (auto* windowed = dynamic_cast<vcl::TWinControl*>(owner)) control.SetParent(windowed);
}

}  // namespace

const TClassInfo& TIvGraphicControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TIvGraphicControl>("TIvGraphicControl", &vcl::TGraphicControl::StaticClass())
          .Property("IvInfo", &TIvGraphicControl::IvInfo)
          .Build();
  return info;
}

const TClassInfo& TIvCustomControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TIvCustomControl>("TIvCustomControl", &vcl::TCustomControl::StaticClass())
          .Property("IvInfo", &TIvCustomControl::IvInfo)
          .Build();
  return info;
}

const TClassInfo& TIvAnalogGControl::StaticClass() {
  using C = TIvAnalogGControl;
  static const TClassInfo info =
      TClassBuilder<C>("TIvAnalogGControl", &TIvGraphicControl::StaticClass())
          .Property("Digit", &C::Digit, &C::SetDigit)
          .Property("LimitUpper", &C::LimitUpper, &C::SetLimitUpper)
          .Property("LimitLower", &C::LimitLower, &C::SetLimitLower)
          .Property("HintOptions", &C::HintOptions, &C::SetHintOptions)
          .Property("SectorSettings", &C::SectorSettings, &C::SetSectorSettings)
          .Property("SignalSettings", &C::SignalSettings, &C::SetSignalSettings)
          .Property("MinMax", &C::MinMax)
          .Property("Value", &C::Value, &C::SetValue)
          .Build();
  return info;
}

// ---- update counting ------------------------------------------------------------

TIvGraphicControl::TIvGraphicControl(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {
  parentOnOwner(*this, owner);
}

void TIvGraphicControl::EndUpdate() {
  // Closing the outermost update recomputes through ParamChange; changes made while it was open
  // are covered by this one run.
  if (update_.End()) Change();
}

void TIvGraphicControl::Change() {
  if (!update_.Updating()) ParamChange();
}

TIvCustomControl::TIvCustomControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
  parentOnOwner(*this, owner);
}

void TIvCustomControl::EndUpdate() {
  // Unlike the graphic base, this one only repaints here: ParamChange does not run when the count
  // closes.
  if (update_.End()) Invalidate();
}

void TIvCustomControl::Change() {
  if (!update_.Updating()) ParamChange();
}

// ---- the analog display ----------------------------------------------------------

TIvAnalogGControl::TIvAnalogGControl(vcl::TComponent* owner)
    : TIvGraphicControl(owner),
      hintOptions_{THintOption::hoAutoHint,   THintOption::hoValue,     THintOption::hoName1,
                   THintOption::hoName2,      THintOption::hoMin,       THintOption::hoMax,
                   THintOption::hoMinMaxDate, THintOption::hoMinMaxTime},
      sectorSettings_(std::make_unique<TSectorSettings>()),
      signalSettings_(std::make_unique<TSignalSettings>()),
      minMax_(std::make_unique<TMinMax>()) {
  Font()->SetName("Arial");
  Font()->SetSize(8);
  // Starts from the present position, so the first ValueChange does not report a move that never
  // took place.
  posLeftTop_ = vcl::Point(Left(), Top());
  // Both start set, so the first check clears them for the default value.
  checkLimits();
}

TIvAnalogGControl::~TIvAnalogGControl() = default;

float TIvAnalogGControl::Value() const {
  return Get(value_);
}

int TIvAnalogGControl::Digit() const {
  return Get(digit_);
}

// Reads the range and logFactor1_ without locking; the setters here call it with StateMutex held.
// On a log scale logFactors must have run for the current range.
int TIvAnalogGControl::digitOfValue(double value) const {
  const TSignalSettings& s = *signalSettings_;
  if (!logScale_) return s.digitOf(value);
  if (!s.logRangeValid() || !s.digitRangeValid() || value <= 0) return s.DigitalFrom();
  // logFactor1_ is digits per decade. For values 10 to 1000 over 2000 digits starting at 0 it is
  // 2000 / 2 = 1000, so 100 gives log10(100 / 10) * 1000 = digit 1000.
  return ivRound(std::log10(value * (1.0 / s.ValueFrom())) * logFactor1_) + s.DigitalFrom();
}

void TIvAnalogGControl::SetValue(float value) {
  if (std::isnan(value)) return;
  {
    std::lock_guard lock(StateMutex());
    // A log scale has no place for zero or negative values, so they are ignored. A value beyond
    // the signal range is kept unclamped; ValueChange reports it as an overflow.
    if (value == value_ || (logScale_ && value <= 0)) return;
    value_ = value;
    digit_ = digitOfValue(value);
  }
  InvokeOnMainThread([this] { afterValueWrite(); });
}

void TIvAnalogGControl::SetDigit(int digit) {
  {
    std::lock_guard lock(StateMutex());
    if (digit == digit_) return;
    digit_ = digit;
    const TSignalSettings& s = *signalSettings_;
    if (!logScale_) {
      value_ = static_cast<float>(s.valueOf(digit));
    } else if (logFactor1_ != logFactor2_ && logFactor1_ != 0 && s.digitRangeValid()) {
      // The inverse of digitOfValue. With values 10 to 1000 over 2000 digits from 0, logFactor1_
      // is 1000 and logFactor2_ is log10(1 / 10) = -1, so digit 1000 gives 10^(1 + 1) = 100.
      value_ = static_cast<float>(std::pow(
          10.0, (static_cast<double>(digit) - s.DigitalFrom()) / logFactor1_ - logFactor2_));
    }
  }
  // Outside the lock, because the handlers may set the value again and ParamChange locks the same
  // mutex.
  InvokeOnMainThread([this] { afterValueWrite(); });
}

void TIvAnalogGControl::afterValueWrite() {
  if (IsDesigning())
    ParamChange();
  else
    ValueChange();
}

void TIvAnalogGControl::checkLimits() {
  const float value = Value();
  // Both tests are strict, so a value equal to a limit is within it. The event is raised only when
  // one of the two flags changes, not for each value beyond a limit.
  const bool upper = value > limitUpper_, lower = value < limitLower_;
  if (upper == uLimit_ && lower == lLimit_) return;
  uLimit_ = upper;
  lLimit_ = lower;
  LimitChange();
  if (OnLimit) OnLimit(this, lLimit_, uLimit_);
}

void TIvAnalogGControl::SetLimitUpper(float value) {
  if (value == limitUpper_) return;
  limitUpper_ = value;
  uLimitPPT_ = pptOf(value);
  ValueChange();
}

void TIvAnalogGControl::SetLimitLower(float value) {
  if (value == limitLower_) return;
  // A limit set to 0 reads back as 0.0001, and a value of 0 then lies below it.
  limitLower_ = value == 0 ? 0.0001f : value;
  lLimitPPT_ = pptOf(limitLower_);
  ValueChange();
}

void TIvAnalogGControl::SetHintOptions(THintOptions value) {
  // Compared with the old options before they are replaced; only switching the automatic hint on
  // needs a pass through ValueChange to build the text.
  const bool autoOn =
      value.Contains(THintOption::hoAutoHint) && !hintOptions_.Contains(THintOption::hoAutoHint);
  hintOptions_ = value;
  if (autoOn) ValueChange();
}

void TIvAnalogGControl::SetSectorSettings(TSectorSettings* value) {
  if (value) sectorSettings_->Assign(*value);
}

void TIvAnalogGControl::SetSignalSettings(TSignalSettings* value) {
  if (value) signalSettings_->Assign(*value);
}

void TIvAnalogGControl::logFactors() {
  const TSignalSettings& s = *signalSettings_;
  // The plain digit count stands in when the log range is not valid, which also avoids dividing by
  // a meaningless logarithm.
  logFactor1_ = s.TotalDigit;
  if (s.ValueFrom() > 0) logFactor2_ = std::log10(1.0 / s.ValueFrom());
  if (s.logRangeValid()) logFactor1_ = s.TotalDigit / std::log10(s.ValueTo() / s.ValueFrom());
}

void TIvAnalogGControl::ParamChange() {
  TIvGraphicControl::ParamChange();
  // Comes first, since the log factors and the digit below are worked out from the recalculated
  // settings.
  signalSettings_->recalculate();
  {
    std::lock_guard lock(StateMutex());
    if (logScale_) {
      logFactors();
      if (value_ <= 0) value_ = 1;
    }
    // The value is kept and the digit follows it, so a new range moves the reading's position, not
    // the reading.
    digit_ = digitOfValue(value_);
  }
  if (OnSettingsChange) OnSettingsChange(this);
}

void TIvAnalogGControl::SetLogScale(bool value) {
  logScale_ = value;
  signalSettings_->LogScale = value;
  sectorSettings_->LogScale = value;
  if (value) {
    {
      std::lock_guard lock(StateMutex());
      if (value_ <= 0) value_ = 0.001f;
    }
    TSignalSettings& s = *signalSettings_;
    // The range setters run outside the lock, because the settings' OnChange leads to ParamChange,
    // which takes StateMutex. A start of zero or less becomes 0.001, as its logarithm would not
    // exist.
    s.SetValueFrom(s.ValueFrom() > 0 ? static_cast<float>(IvRoundLogValue(s.ValueFrom())) : 0.001f);
    s.SetValueTo(static_cast<float>(IvRoundLogValue(s.ValueTo())));
    logFactors();
  }
  {
    std::lock_guard lock(StateMutex());
    // Needs the new range and log factors, so it follows the block above; on a return to the
    // linear scale it maps the same value by the linear rule.
    digit_ = digitOfValue(value_);
  }
  LogScaleChanged();
}

void TIvAnalogGControl::LogScaleChanged() {
  Change();
}

void TIvAnalogGControl::Loaded() {
  TIvGraphicControl::Loaded();
  // Until this is set, font changes such as the constructor's do not run ParamChange.
  fontRouted_ = true;
  signalSettings_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  sectorSettings_->OnChange = [this](vcl::TObject*) { ParamChange(); };
  // Reset before its OnChange is set, so that clearing the extremes does not raise OnMinMaxChange.
  minMax_->reset();
  minMax_->OnChange = [this](vcl::TObject*) { MinMaxChange(); };
}

void TIvAnalogGControl::FontChanged() {
  TIvGraphicControl::FontChanged();
  if (fontRouted_) ParamChange();
}

void TIvAnalogGControl::MinMaxChange() {
  if (OnMinMaxChange) OnMinMaxChange(this);
  ValueChange();
}

void TIvAnalogGControl::ValueChange() {
  // Moves are noticed only here, by comparing with the position of the previous pass.
  if (Left() != posLeftTop_.X || Top() != posLeftTop_.Y) {
    posLeftTop_ = vcl::Point(Left(), Top());
    if (OnPosChanged) OnPosChanged(this);
  }
  const float value = Value();
  const int digit = Digit();
  const TSignalSettings& s = *signalSettings_;
  digitStr_ = std::to_string(digit);
  valueStr_ = rtl::FormatFloat(s.ValueFormat(), value);
  // Still unclamped at this point: the sector tests and the overflow checks need positions below 0
  // or above 1000.
  ppt_ = s.pptOfDigit(digit);

  for (int n = 0; n < 3; ++n) {
    const bool in = sectorSettings_->contains(n, ppt_);
    // Where sectors overlap, the highest-numbered one gives the colour. Outside all three the last
    // colour stays.
    if (in) actSectorCol_ = sectorSettings_->color(n);
    if (in == inSector_[n]) continue;
    inSector_[n] = in;
    if (OnSectorChange) OnSectorChange(this, n == 0, n == 1, n == 2, in);
  }

  checkLimits();

  // Overflow is reported on entering, on changing sides and on coming back, not on each value
  // beyond the range. The handler gets the true position and ppt_ is cut afterwards: at 1200 it
  // receives 1200, and drawing then uses 1000.
  if (ppt_ < 0) {
    if (!lOverflow_) {
      lOverflow_ = true;
      uOverflow_ = false;
      OverflowChange();
      if (OnOverflow) OnOverflow(this, ppt_);
    }
    ppt_ = 0;
  } else if (ppt_ > 1000) {
    if (!uOverflow_) {
      uOverflow_ = true;
      lOverflow_ = false;
      OverflowChange();
      if (OnOverflow) OnOverflow(this, ppt_);
    }
    ppt_ = 1000;
  } else if (lOverflow_ || uOverflow_) {
    lOverflow_ = uOverflow_ = false;
    OverflowChange();
    if (OnOverflow) OnOverflow(this, ppt_);
  }

  if (IsDesigning()) {
    // In the designer the extremes just follow the value, so trial settings leave no trace in the
    // recorded minimum and maximum.
    maxPPT_ = minPPT_ = ppt_;
  } else {
    if (minMax_->Min() > value) {
      const float old = minMax_->Min();
      // Stored before MinMaxChange, which calls ValueChange again: the nested pass then finds the
      // value no longer below the minimum and does not recurse further. The first value after a
      // reset replaces kNoMin without an event.
      minMax_->SetMin(value);
      minPPT_ = ppt_;
      if (old != TMinMax::kNoMin) MinMaxChange();
    }
    // A separate test, not an else, because the first value after a reset is both minimum and
    // maximum.
    if (minMax_->Max() < value) {
      const float old = minMax_->Max();
      minMax_->SetMax(value);
      maxPPT_ = ppt_;
      if (old != TMinMax::kNoMax) MinMaxChange();
    }
  }

  if (hintOptions_.Contains(THintOption::hoAutoHint) && !IsDesigning()) {
    std::string hint;
    const auto addLine = [&hint](const std::string& line) {
      // The separator goes in front of each line but the first, so the hint does not end in an
      // empty line.
      if (!hint.empty()) hint += '\r';
      hint += line;
    };
    const auto extreme = [&](const char* label, float at, rtl::TDateTime when) {
      std::string line = label + rtl::FormatFloat(s.ValueFormat(), at) + " " + s.ValueUnit();
      if (hintOptions_.Contains(THintOption::hoMinMaxDate)) line += " " + rtl::DateToStr(when);
      if (hintOptions_.Contains(THintOption::hoMinMaxTime)) line += " " + rtl::TimeToStr(when);
      addLine(line);
    };
    if (hintOptions_.Contains(THintOption::hoValue))
      addLine("Value= " + valueStr_ + " " + s.ValueUnit());
    if (hintOptions_.Contains(THintOption::hoMin))
      extreme("MIN= ", minMax_->Min(), minMax_->MinDateTime());
    if (hintOptions_.Contains(THintOption::hoMax))
      extreme("MAX= ", minMax_->Max(), minMax_->MaxDateTime());
    if (hintOptions_.Contains(THintOption::hoName1)) addLine(s.Name1());
    if (hintOptions_.Contains(THintOption::hoName2)) addLine(s.Name2());
    SetHint(hint);
  }

  // Raised last, when the texts, sectors, limits, extremes and hint all match the value the
  // handler will read.
  if (OnValueChange) OnValueChange(this);
}

}  // namespace kits
