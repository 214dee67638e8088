/*
 * Steps a number, a float, a date or a time in an edit field, by a pair of arrow buttons or the Up
 * and Down keys. A held arrow repeats its OnClick from a timer; the button pair turns that into an
 * up or down event, and the edit passes it to step(), which calls the setter for the current spin
 * type. The text is the real value: getters parse it anew on each call, and setters limit, format
 * and write it. The caret matters too, since it selects which part of a date or time is stepped.
 */
#include "grid/spin_edit.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/edit_btn.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/view.h"

namespace grid {

namespace {

// The longer first wait lets a short press end before repeating starts.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 100;

// The module's "SgSpinUp" and "SgSpinDown" bitmaps: a small black arrow.
QImage spinGlyph(bool up) {
  QImage image(7, 4, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // Row 0 is the tip, one pixel at x = 3; row 3 spans x = 0 to 6. For the down arrow the rows are
  // placed from the bottom up.
  for (int row = 0; row < 4; ++row) {
    const int y = up ? row : 3 - row;
    for (int x = 3 - row; x <= 3 + row; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  }
  return image;
}

// A raised (or, pushed, sunken) button face with a left or right arrow.
void paintScrollArrow(QPainter& p, const QRect& r, bool left, bool pushed, bool flat) {
  p.fillRect(r, vcl::ToQColor(vcl::clBtnFace));
  const QColor light = vcl::ToQColor(vcl::clBtnHighlight), shadow = vcl::ToQColor(vcl::clBtnShadow),
               dark = vcl::ToQColor(vcl::cl3DDkShadow);
  const int l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
  if (pushed) {
    p.setPen(shadow);
    // QPainter draws a rectangle's outline one pixel beyond its width and height, so it is shrunk
    // by one to stay inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    p.setPen(light);
    p.drawLine(l, t, ri - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(flat ? shadow : dark);
    p.drawLine(l, b, ri, b);
    p.drawLine(ri, t, ri, b);
  }
  const int shift = pushed ? 1 : 0;
  const int cx = r.center().x() + shift, cy = r.center().y() + shift;
  p.setPen(Qt::black);
  // Four columns of 1, 3, 5 and 7 pixels, starting at the tip. The left arrow grows rightwards
  // from cx - 2 to cx + 1, the right arrow the other way.
  for (int k = 0; k < 4; ++k) {
    const int x = left ? cx - 2 + k : cx + 1 - k;
    p.drawLine(x, cy - k, x, cy + k);
  }
}

// Values beyond the int range stop at its ends instead of wrapping.
int clampedToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- TSmartTimerSpeedButton ----

const vcl::TClassInfo& TSmartTimerSpeedButton::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSmartTimerSpeedButton>("TSmartTimerSpeedButton",
                                                 &vcl::TSpeedButton::StaticClass())
          .Build();
  return info;
}

TSmartTimerSpeedButton::TSmartTimerSpeedButton(vcl::TComponent* owner) : vcl::TSpeedButton(owner) {}

TSmartTimerSpeedButton::~TSmartTimerSpeedButton() = default;

// Starts a press: marks the button as held, tells the spin button which arrow it was, and starts
// the repeat if tbAllowTimer is set. Under another kind of parent the notice is skipped.
void TSmartTimerSpeedButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                       int y) {
  vcl::TSpeedButton::MouseDown(button, shift, x, y);
  if (button != vcl::TMouseButton::mbLeft) return;
  held_ = true;
  if (auto* spin = dynamic_cast<TSgSpinButton*>(Parent())) spin->ArrowPressed(this);
  if (TimeBtnState & tbAllowTimer) {
    if (!repeatTimer_) {
      // Made on the first press and reused after that; the button is its owner.
      repeatTimer_ = new vcl::TTimer(this);
      repeatTimer_->OnTimer = [this](vcl::TObject*) { TimerExpired(); };
    }
    // Switched off and on again so that the wait starts afresh. The interval must be set back too,
    // because TimerExpired leaves it at kRepeatMs.
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetInterval(kFirstRepeatMs);
    repeatTimer_->SetEnabled(true);
  }
  if (Parent()) Parent()->Invalidate();
}

void TSmartTimerSpeedButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TSpeedButton::MouseUp(button, shift, x, y);
  if (button != vcl::TMouseButton::mbLeft) return;
  held_ = false;
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
  if (Parent()) Parent()->Invalidate();
}

// Shortens the interval after the first wait, then clicks as long as the button is held and
// enabled. While it is disabled the timer runs on without clicking.
void TSmartTimerSpeedButton::TimerExpired() {
  if (!repeatTimer_) return;
  repeatTimer_->SetInterval(kRepeatMs);
  if (!held_ || !Enabled()) return;
  try {
    if (OnClick) OnClick(this);
  } catch (...) {
    // Stops the repeat before passing the exception on; otherwise a failing handler would raise it
    // again at each tick.
    repeatTimer_->SetEnabled(false);
    throw;
  }
}

// Up and down arrows are drawn by the base class from their glyph. Left and right ones are painted
// directly, so a glyph has no effect on them.
void TSmartTimerSpeedButton::PaintView(QPainter& painter) {
  if (ButtonDirection == TButtonDirection::bdUp || ButtonDirection == TButtonDirection::bdDown) {
    vcl::TSpeedButton::PaintView(painter);
    return;
  }
  paintScrollArrow(painter, QRect(0, 0, Width(), Height()),
                   ButtonDirection == TButtonDirection::bdLeft, Pressed() || Down(), Flat());
}

// ---- TSgSpinButton ----

const vcl::TClassInfo& TSgSpinButton::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSgSpinButton>("TSgSpinButton", &vcl::TWinControl::StaticClass())
          .Property("Direction", &TSgSpinButton::Direction, &TSgSpinButton::SetDirection)
          .Build();
  return info;
}

TSgSpinButton::TSgSpinButton(vcl::TComponent* owner) : vcl::TWinControl(owner) {
  // Both arrows share one click handler, which tells them apart by the sender. This control is
  // owner and parent of each; the parent link is what MouseDown uses to report a press.
  auto makeArrow = [this](TButtonDirection direction) {
    auto* arrow = new TSmartTimerSpeedButton(this);
    arrow->SetParent(this);
    arrow->TimeBtnState = tbAllowTimer;
    arrow->ButtonDirection = direction;
    arrow->SetGlyph(spinGlyph(direction == TButtonDirection::bdUp));
    arrow->SetNumGlyphs(1);
    arrow->OnClick = [this](vcl::TObject* sender) { arrowClicked(sender); };
    return arrow;
  };
  upButton_ = makeArrow(TButtonDirection::bdUp);
  downButton_ = makeArrow(TButtonDirection::bdDown);
  focusedButton_ = upButton_;
  // Comes after both arrows exist, because SetBounds lays them out.
  SetBounds(0, 0, 15, 25);
}

void TSgSpinButton::arrowClicked(vcl::TObject* sender) {
  if (sender == upButton_) {
    if (OnUpClick) OnUpClick(this);
  } else if (OnDownClick) {
    OnDownClick(this);
  }
}

void TSgSpinButton::layout() {
  // Before the arrows are made there is nothing to place.
  if (!upButton_) return;
  const int w = Width(), h = Height();
  if (direction_ == TSpinDirection::spVertical) {
    // The arrows overlap by one pixel so that their borders share a line. At height 25 the upper
    // one covers 0 to 11 and the lower one starts at 11 with height 14, ending at the bottom edge.
    const int upHeight = h / 2;
    upButton_->SetBounds(0, 0, w, upHeight);
    downButton_->SetBounds(0, upHeight - 1, w, h - upHeight + 1);
  } else {
    // Side by side, the down arrow is on the left and the up arrow on the right.
    downButton_->SetBounds(0, 0, w / 2, h);
    upButton_->SetBounds(w / 2 + 1, 0, w / 2, h);
  }
}

void TSgSpinButton::SetBounds(int left, int top, int width, int height) {
  // The width is raised to at least 15 with stacked arrows and 20 with arrows side by side.
  width = std::max(width, direction_ == TSpinDirection::spVertical ? 15 : 20);
  vcl::TWinControl::SetBounds(left, top, width, height);
  layout();
}

void TSgSpinButton::SetDirection(TSpinDirection direction) {
  if (direction == direction_) return;
  // Must be set before SetBounds below, since both the minimum width and the layout depend on it.
  // That call also resets the width to 20 or 15, whatever it was.
  direction_ = direction;
  const bool horizontal = direction == TSpinDirection::spHorizontal;
  upButton_->ButtonDirection = horizontal ? TButtonDirection::bdRight : TButtonDirection::bdUp;
  downButton_->ButtonDirection = horizontal ? TButtonDirection::bdLeft : TButtonDirection::bdDown;
  SetBounds(Left(), Top(), horizontal ? 20 : 15, Height());
  upButton_->Invalidate();
  downButton_->Invalidate();
}

void TSgSpinButton::SetIsWinXP(bool value) {
  isWinXP_ = value;
  upButton_->IsWinXP = value;
  downButton_->IsWinXP = value;
}

// A null image brings back the built-in arrow. That is a single picture, so the glyph count is
// reset to 1; for a caller's image the count stays as it was.
void TSgSpinButton::SetUpGlyph(const QImage& glyph) {
  upButton_->SetGlyph(glyph.isNull() ? spinGlyph(true) : glyph);
  if (glyph.isNull()) upButton_->SetNumGlyphs(1);
}

void TSgSpinButton::SetDownGlyph(const QImage& glyph) {
  downButton_->SetGlyph(glyph.isNull() ? spinGlyph(false) : glyph);
  if (glyph.isNull()) downButton_->SetNumGlyphs(1);
}

// Remembers the arrow for the space key, then moves the focus. With a FocusControl the focus goes
// there or stays put; this control takes it only if there is none.
void TSgSpinButton::ArrowPressed(TSmartTimerSpeedButton* arrow) {
  focusedButton_ = arrow;
  if (FocusControl && FocusControl->TabStop() && FocusControl->CanFocus() &&
      !FocusControl->Focused()) {
    FocusControl->SetFocus();
  } else if (!FocusControl && TabStop() && CanFocus()) {
    SetFocus();
  }
}

// Claims the Up and Down keys, so that they reach KeyDown.
bool TSgSpinButton::WantsKey(uint16_t key) const {
  return key == vcl::VK_UP || key == vcl::VK_DOWN || vcl::TWinControl::WantsKey(key);
}

// Space repeats the arrow last used by mouse or key. The key is not cleared, so the inherited
// handler sees it as well.
void TSgSpinButton::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  switch (key) {
    case vcl::VK_SPACE:
      arrowClicked(focusedButton_);
      break;
    case vcl::VK_UP:
      focusedButton_ = upButton_;
      arrowClicked(upButton_);
      break;
    case vcl::VK_DOWN:
      focusedButton_ = downButton_;
      arrowClicked(downButton_);
      break;
    default:
      break;
  }
  vcl::TWinControl::KeyDown(key, shift);
}

// ---- TSgSpinEdit ----

const vcl::TClassInfo& TSgSpinEdit::StaticClass() {
  // The limits and increments are plain fields: changing one does not touch the text. New limits
  // take effect at the next setter call, step or exit.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSgSpinEdit>("TSgSpinEdit", &vcl::TCustomMaskEdit::StaticClass())
          .Property("MinValue", &TSgSpinEdit::MinValue)
          .Property("MaxValue", &TSgSpinEdit::MaxValue)
          .Property("MinFloatValue", &TSgSpinEdit::MinFloatValue)
          .Property("MaxFloatValue", &TSgSpinEdit::MaxFloatValue)
          .Property("Increment", &TSgSpinEdit::Increment)
          .Property("IncrementFloat", &TSgSpinEdit::IncrementFloat)
          .Property("EditorEnabled", &TSgSpinEdit::EditorEnabled)
          .Property("ReturnIsTab", &TSgSpinEdit::ReturnIsTab)
          .Property("SpinType", &TSgSpinEdit::SpinType, &TSgSpinEdit::SetSpinType)
          .Property("Precision", &TSgSpinEdit::Precision, &TSgSpinEdit::SetPrecision)
          .Property("SpinFlat", &TSgSpinEdit::SpinFlat, &TSgSpinEdit::SetSpinFlat)
          .Build();
  return info;
}

TSgSpinEdit::TSgSpinEdit(vcl::TComponent* owner) : vcl::TCustomMaskEdit(owner) {
  button_ = new TSgSpinButton(this);
  button_->SetBounds(0, 0, 15, 17);
  button_->SetParent(this);
  // Pressing an arrow puts the focus into the edit, not on the button.
  button_->FocusControl = this;
  button_->OnUpClick = [this](vcl::TObject*) { UpClick(); };
  button_->OnDownClick = [this](vcl::TObject*) { DownClick(); };
  // DateValue treats this "0" as no date entered.
  SetText("0");
}

// The old text is read as the new type and written back. Switching an untouched edit from "0" to
// sptDate therefore shows the current date, subject to the date limits.
void TSgSpinEdit::SetSpinType(TSgSpinType type) {
  spinType_ = type;
  rewriteText();
}

void TSgSpinEdit::SetPrecision(int precision) {
  precision_ = precision;
  if (spinType_ == TSgSpinType::sptFloat) rewriteText();
}

void TSgSpinEdit::SetDirection(TSpinDirection direction) {
  button_->SetDirection(direction);
  // Widening by one and going back ends at the same size but makes SetBounds run, which places the
  // button anew for its changed width.
  SetBounds(Left(), Top(), Width() + 1, Height());
  SetBounds(Left(), Top(), Width() - 1, Height());
}

void TSgSpinEdit::SetSpinFlat(bool flat) {
  spinFlat_ = flat;
  button_->UpButton()->SetFlat(flat);
  button_->DownButton()->SetFlat(flat);
}

void TSgSpinEdit::SetIsWinXP(bool value) {
  isWinXP_ = value;
  button_->SetIsWinXP(value);
}

void TSgSpinEdit::rewriteText() {
  switch (spinType_) {
    case TSgSpinType::sptNormal: SetValue(Value()); break;
    case TSgSpinType::sptFloat: SetFloatValue(FloatValue()); break;
    case TSgSpinType::sptDate: SetDateValue(DateValue()); break;
    case TSgSpinType::sptTime: SetTimeValue(TimeValue()); break;
  }
}

// While loading, the date and time setters only store their value. The inherited call comes first
// because it ends the loading state; after that they can write the text.
void TSgSpinEdit::Loaded() {
  vcl::TCustomMaskEdit::Loaded();
  if (spinType_ == TSgSpinType::sptDate) SetDateValue(dateValue_);
  if (spinType_ == TSgSpinType::sptTime) SetTimeValue(timeValue_);
}

// ---- values ----

int TSgSpinEdit::Value() const {
  // Text that is not an integer, an empty one included, counts as MinValue.
  int32_t value;
  return rtl::TryStrToInt(Text(), value) ? value : MinValue;
}

void TSgSpinEdit::SetValue(int value) {
  // Equal limits mean no limits. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp requires: with MinValue 10 and MaxValue 5 the result is 10.
  if (MinValue != MaxValue) value = std::clamp(value, MinValue, std::max(MinValue, MaxValue));
  SetText(rtl::IntToStr(value));
  if (!EditorEnabled) SelectAll();
}

double TSgSpinEdit::FloatValue() const {
  double value;
  return rtl::TryStrToFloat(Text(), value) ? value : MinFloatValue;
}

void TSgSpinEdit::SetFloatValue(double value) {
  if (MinFloatValue != MaxFloatValue)
    value = std::clamp(value, MinFloatValue, std::max(MinFloatValue, MaxFloatValue));
  // Precision 0 means as many decimals as the value needs, not none. With precision 2, 2.5 is
  // written as "2.50".
  SetText(precision_ == 0 ? rtl::FloatToStr(value)
                          : rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 15, precision_));
}

// An empty text or "0" gives the current date and time, so the result can have a time part. Other
// text that is no date gives MinDateValue.
rtl::TDateTime TSgSpinEdit::DateValue() const {
  const std::string text = Text();
  if (text.empty() || text == "0") return rtl::Now();
  rtl::TDateTime value;
  return rtl::TryStrToDate(text, value) ? value : MinDateValue;
}

void TSgSpinEdit::SetDateValue(rtl::TDateTime value) {
  // Stored before the loading test, so that Loaded finds the value.
  dateValue_ = value;
  if (ComponentState().Contains(vcl::TComponentStateItem::csLoading)) return;
  if (MinDateValue != MaxDateValue)
    dateValue_ = std::clamp(value, MinDateValue, std::max(MinDateValue, MaxDateValue));
  // The caret is put back after the text changes, so that a repeated step goes on changing the
  // same part of the date.
  const int caret = SelStart();
  SetText(rtl::DateToStr(dateValue_));
  SetSelStart(caret);
}

// Text that is no time counts as midnight.
rtl::TDateTime TSgSpinEdit::TimeValue() const {
  rtl::TDateTime value;
  return rtl::TryStrToTime(Text(), value) ? value : 0;
}

void TSgSpinEdit::SetTimeValue(rtl::TDateTime value) {
  timeValue_ = value;
  if (ComponentState().Contains(vcl::TComponentStateItem::csLoading)) return;
  const int caret = SelStart();
  SetText(rtl::TimeToStr(value));
  SetSelStart(caret);
}

// ---- stepping ----

void TSgSpinEdit::UpClick() { step(1); }
void TSgSpinEdit::DownClick() { step(-1); }

// The common path for arrows and keys: reads the text as the current type, adds one step and
// writes it back through the setter. A read-only edit beeps and stays unchanged.
void TSgSpinEdit::step(int sign) {
  if (ReadOnly()) {
    vcl::Beep();
    return;
  }
  switch (spinType_) {
    case TSgSpinType::sptNormal: {
      // In 64 bits, so MaxInt + 1 does not wrap to the smallest integer.
      int64_t value = static_cast<int64_t>(Value()) + sign * static_cast<int64_t>(Increment);
      if (MinValue != MaxValue) value = std::clamp<int64_t>(value, MinValue, std::max(MinValue, MaxValue));
      // Matters when no limits are set: one step above the largest integer stays there.
      SetValue(clampedToInt(value));
      break;
    }
    case TSgSpinType::sptFloat: SetFloatValue(FloatValue() + sign * IncrementFloat); break;
    case TSgSpinType::sptDate: stepDate(sign); break;
    case TSgSpinType::sptTime: stepTime(sign); break;
  }
}

// Changes the part that holds the caret. In "15.03.2024" the separators are at 2 and 5: a caret at
// 0 to 2 steps by a day, 3 to 5 by a month, and further right by a year. Without a separator it
// steps by a day.
void TSgSpinEdit::stepDate(int sign) {
  const std::string text = Text();
  const size_t caret = static_cast<size_t>(SelStart());
  const size_t first = text.find(rtl::FormatSettings.DateSeparator);
  const size_t second =
      first == std::string::npos ? std::string::npos : text.find(rtl::FormatSettings.DateSeparator, first + 1);
  // Drops the time part that DateValue has when it falls back to the current moment.
  rtl::TDateTime date = std::floor(DateValue());
  int year, month, day;
  rtl::DecodeDate(date, year, month, day);
  if (first == std::string::npos || caret <= first) {
    date += sign;
  } else if (second == std::string::npos || caret <= second) {
    // Months count from 0 here so that they wrap by remainder. December plus one gives 12, which
    // is month 0 of the next year; January less one gives -1, which is month 11 of the year
    // before.
    int m = month - 1 + sign;
    year += m < 0 ? -1 : m / 12;
    m = (m % 12 + 12) % 12;
    // Tries 31 and goes down to the month's last valid day. The day is cut to it, so 31 January
    // plus a month is 28 or 29 February.
    int last = 31;
    rtl::TDateTime probe;
    while (!rtl::TryEncodeDate(year, m + 1, last, probe)) --last;
    date = rtl::EncodeDate(year, m + 1, std::min(day, last));
  } else if (!rtl::TryEncodeDate(year + sign, month, day, date)) {
    // 29 February into a year without one: the value stays.
    vcl::Beep();
    return;
  }
  SetDateValue(date);
}

// Picks the part by the caret as stepDate does: hours up to the first separator, minutes up to the
// second, seconds after it. Without a separator it steps by an hour.
void TSgSpinEdit::stepTime(int sign) {
  const std::string text = Text();
  const size_t caret = static_cast<size_t>(SelStart());
  const size_t first = text.find(rtl::FormatSettings.TimeSeparator);
  const size_t second =
      first == std::string::npos ? std::string::npos : text.find(rtl::FormatSettings.TimeSeparator, first + 1);
  // Times are fractions of a day, so a second is 1/86400, a minute 1/1440 and an hour 1/24.
  double unit = 1.0 / 86400;
  if (first == std::string::npos || caret <= first)
    unit = 1.0 / 24;
  else if (second == std::string::npos || caret <= second)
    unit = 1.0 / 1440;
  double t = TimeValue();
  if (sign > 0) {
    t += unit;
  } else {
    // On the next day, so that 00:00 less an hour is 23:00.
    t = t + 1 - unit;
    // Takes the extra day off again when midnight was not crossed: 10:00 less an hour is first
    // 1.375, then 0.375, which is 09:00.
    if (t > 1) t -= 1;
  }
  // Rounded to whole seconds, so that a fraction slightly too small does not show as the second
  // before.
  SetTimeValue(std::round(t * 86400) / 86400);
}

// ---- keys ----

bool TSgSpinEdit::IsValidChar(char& key) {
  const auto& fs = rtl::FormatSettings;
  const char c = key;
  bool valid = c == '+' || c == '-' || (c >= '0' && c <= '9') || c == fs.DecimalSeparator ||
               c == fs.ThousandSeparator || c == fs.TimeSeparator || c == fs.DateSeparator ||
               (static_cast<unsigned char>(c) < 32 && c != '\r');
  if (!valid) return false;
  // A time or date separator belongs to its own spin type, unless the same character is also the
  // decimal separator.
  if (c == fs.TimeSeparator && spinType_ != TSgSpinType::sptTime && c != fs.DecimalSeparator)
    return false;
  if (c == fs.DateSeparator && spinType_ != TSgSpinType::sptDate && c != fs.DecimalSeparator)
    return false;
  const std::string text = Text();
  if (spinType_ == TSgSpinType::sptFloat && c != '\b' && c != '\r' && c != '\x1b') {
    // In a float the thousands separator is taken as the decimal one, so either key types the
    // point.
    if (key == fs.ThousandSeparator) key = fs.DecimalSeparator;
    const size_t point = text.find(fs.DecimalSeparator);
    if (key == fs.DecimalSeparator && point != std::string::npos) return false;
    // Refuses more characters behind the point once the decimals are full. With precision 2,
    // "1.25" has its point at 1 and length 4, which reaches 1 + 1 + 2. A caret before the point,
    // or a selection to be replaced, is still accepted.
    if (precision_ >= 1 && point != std::string::npos &&
        static_cast<size_t>(SelStart()) > point && SelLength() == 0 &&
        text.size() >= point + 1 + static_cast<size_t>(precision_))
      return false;
  }
  if (spinType_ == TSgSpinType::sptTime && c == fs.TimeSeparator &&
      std::count(text.begin(), text.end(), fs.TimeSeparator) >= 2)
    return false;
  // With the editor off, printable characters and Backspace are refused, while other control
  // characters pass.
  if (!EditorEnabled && (static_cast<unsigned char>(c) >= 32 || c == '\b')) return false;
  return true;
}

void TSgSpinEdit::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  if (key == vcl::VK_UP || key == vcl::VK_DOWN) {
    key == vcl::VK_UP ? UpClick() : DownClick();
    // The key is used up and the inherited handler is not called, so it does nothing else in the
    // edit.
    key = 0;
    return;
  }
  // Enter moves on to the next control, or back with Shift. The key then continues as Tab into the
  // inherited handler.
  if (key == vcl::VK_RETURN && ReturnIsTab) {
    key = vcl::VK_TAB;
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
      form->SelectNext(this, !shift.Contains(vcl::TShiftStateItem::ssShift), true);
  }
  // Delete arrives as a key without a character, so IsValidChar cannot stop it.
  if (key == vcl::VK_DELETE && !EditorEnabled) key = 0;
  vcl::TCustomMaskEdit::KeyDown(key, shift);
}

// A refused character is cleared and does not reach the inherited handler. An accepted one may
// have been replaced by IsValidChar.
void TSgSpinEdit::KeyPress(char& key) {
  if (!IsValidChar(key)) {
    key = 0;
    vcl::Beep();
    return;
  }
  vcl::TCustomMaskEdit::KeyPress(key);
}

void TSgSpinEdit::DoEnter() {
  vcl::TCustomMaskEdit::DoEnter();
  // EditorEnabled is a plain field: the widget learns it here at the latest.
  Changed(vcl::aspect::State);
}

void TSgSpinEdit::UpdateView(uint32_t aspects) {
  vcl::TCustomMaskEdit::UpdateView(aspects);
  // Set after the inherited update so that this setting prevails: the widget is also read-only
  // when just the editor is off, though the arrows still step.
  if (auto* edit = dynamic_cast<QLineEdit*>(View())) edit->setReadOnly(ReadOnly() || !EditorEnabled);
}

// Typed text is not held to the limits until the focus leaves. The setter is called only for a
// value out of range, so text within the limits keeps the form in which it was typed.
void TSgSpinEdit::DoExit() {
  vcl::TCustomMaskEdit::DoExit();
  switch (spinType_) {
    case TSgSpinType::sptNormal:
      if (MinValue != MaxValue && (Value() < MinValue || Value() > MaxValue)) SetValue(Value());
      break;
    case TSgSpinType::sptFloat:
      if (MinFloatValue != MaxFloatValue && (FloatValue() < MinFloatValue || FloatValue() > MaxFloatValue))
        SetFloatValue(FloatValue());
      break;
    case TSgSpinType::sptDate:
      if (MinDateValue != MaxDateValue && (DateValue() < MinDateValue || DateValue() > MaxDateValue))
        SetDateValue(DateValue());
      break;
    case TSgSpinType::sptTime:
      break;
  }
}

// ---- layout ----

int TSgSpinEdit::MinHeight() const {
  const int m = std::abs(Font()->Height());
  const int systemFont = 16;
  const int i = std::min(m, systemFont) / 4;
  return m + i + 2 + (BorderStyle() == vcl::TBorderStyle::bsSingle ? 4 : 0);
}

// A smaller height is raised to MinHeight. The button is placed afterwards because it goes by the
// resulting size.
void TSgSpinEdit::SetBounds(int left, int top, int width, int height) {
  vcl::TCustomMaskEdit::SetBounds(left, top, width, std::max(height, MinHeight()));
  placeButton();
}

void TSgSpinEdit::placeButton() {
  // Does nothing while there is no button yet.
  if (button_)
    PlaceEditButton(*button_, Width(), Height(), BorderStyle() == vcl::TBorderStyle::bsSingle);
}

}  // namespace grid
