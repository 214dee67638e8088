// The spin edit's values, steps, keys and limits, and the repeat of its
// arrows, without widgets.

#include <gtest/gtest.h>

#include <limits>

#include "grid/spin_edit.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/keys.h"

namespace {

using namespace grid;

struct Spin {
  TSgSpinEdit* edit = new TSgSpinEdit(nullptr);
  ~Spin() { edit->Free(); }
  TSgSpinEdit* operator->() const { return edit; }
};

// Types one character through the edit's key handling.
void typeChar(TSgSpinEdit& edit, char c) {
  const auto route = edit.RouteKey(0, {}, c);
  if (!route.handled && route.charDefault) edit.DefaultKeyPress(route.ch);
}

// Whether the key was left to the edit's own action.
bool pressKey(vcl::TWinControl& control, uint16_t key) {
  return control.RouteKey(key, {}, 0).keyDefault;
}

TEST(SgSpinEdit, IntegerStepsLimitsAndOverflow) {
  Spin s;
  EXPECT_EQ(s->Text(), "0");
  s->SetValue(99);
  s->UpClick();
  s->UpClick();
  EXPECT_EQ(s->Value(), 100);
  // Equal limits: no limits, only the 32-bit range.
  s->MinValue = s->MaxValue = 0;
  s->SetValue(-5);
  s->DownClick();
  EXPECT_EQ(s->Value(), -6);
  s->SetValue(std::numeric_limits<int32_t>::max() - 1);
  s->UpClick();
  s->UpClick();
  EXPECT_EQ(s->Value(), std::numeric_limits<int32_t>::max());
  s->Increment = std::numeric_limits<int32_t>::max();
  s->SetValue(std::numeric_limits<int32_t>::min() + 1);
  s->DownClick();
  EXPECT_EQ(s->Value(), std::numeric_limits<int32_t>::min());
  // With limits, a step past the top stops at the top.
  s->MinValue = 0;
  s->MaxValue = std::numeric_limits<int32_t>::max();
  s->SetValue(10);
  s->UpClick();
  EXPECT_EQ(s->Value(), std::numeric_limits<int32_t>::max());
  // Not a number: MinValue.
  s->SetText("abc");
  EXPECT_EQ(s->Value(), 0);
  // Read-only: no step.
  s->SetValue(3);
  s->SetReadOnly(true);
  s->UpClick();
  EXPECT_EQ(s->Value(), 3);
}

TEST(SgSpinEdit, UpAndDownKeysStepAndAreTaken) {
  Spin s;
  EXPECT_FALSE(pressKey(*s.edit, vcl::VK_UP));
  EXPECT_EQ(s->Value(), 1);
  pressKey(*s.edit, vcl::VK_DOWN);
  pressKey(*s.edit, vcl::VK_DOWN);
  EXPECT_EQ(s->Value(), 0);  // MinValue
}

TEST(SgSpinEdit, DecimalValuesAndTyping) {
  Spin s;
  s->SetSpinType(TSgSpinType::sptFloat);
  // A text that is no number reads as the decimal minimum.
  s->MinFloatValue = 1.5;
  s->MaxFloatValue = 10;
  s->SetText("x");
  EXPECT_DOUBLE_EQ(s->FloatValue(), 1.5);
  s->MinFloatValue = 0;
  s->SetPrecision(2);
  s->IncrementFloat = 0.25;
  s->SetFloatValue(1.0);
  s->UpClick();
  EXPECT_EQ(s->Text(), "1.25");
  // The decimals are full: a digit at the end is refused...
  s->SetSelStart(4);
  char key = '7';
  EXPECT_FALSE(s->IsValidChar(key));
  // ...and accepted over the selected last digit.
  s->SetSelStart(3);
  s->SetSelLength(1);
  key = '7';
  EXPECT_TRUE(s->IsValidChar(key));
  // A thousands separator arrives as the decimal separator, once.
  s->SetText("12");
  s->SetSelStart(2);
  typeChar(*s.edit, ',');
  EXPECT_EQ(s->Text(), "12.");
  typeChar(*s.edit, ',');
  EXPECT_EQ(s->Text(), "12.");
  // Letters and Enter are no characters of a number.
  key = 'a';
  EXPECT_FALSE(s->IsValidChar(key));
  key = '\r';
  EXPECT_FALSE(s->IsValidChar(key));
}

TEST(SgSpinEdit, DateAndTimeStepThePartUnderTheCaret) {
  Spin s;
  s->SetSpinType(TSgSpinType::sptDate);
  s->SetDateValue(rtl::EncodeDate(2024, 1, 31));
  ASSERT_EQ(s->Text(), "31/01/2024");
  s->SetSelStart(4);  // in the month
  s->UpClick();
  EXPECT_EQ(s->Text(), "29/02/2024");
  s->SetSelStart(1);  // in the day
  s->UpClick();
  EXPECT_EQ(s->Text(), "01/03/2024");
  s->SetDateValue(rtl::EncodeDate(2024, 2, 29));
  s->SetSelStart(8);  // in the year: no 29 February in 2025
  s->UpClick();
  EXPECT_EQ(s->Text(), "29/02/2024");
  s->SetSelStart(4);
  s->DownClick();
  EXPECT_EQ(s->Text(), "29/01/2024");

  s->SetSpinType(TSgSpinType::sptTime);
  s->SetTimeValue(0);
  ASSERT_EQ(s->Text(), "00:00:00");
  s->SetSelStart(0);
  s->DownClick();
  EXPECT_EQ(s->Text(), "23:00:00");
  s->SetSelStart(4);  // the minutes
  s->UpClick();
  EXPECT_EQ(s->Text(), "23:01:00");
  s->SetSelStart(7);  // the seconds
  s->DownClick();
  EXPECT_EQ(s->Text(), "23:00:59");
  // The time separator is typed only into a time, a third one not at all.
  char key = ':';
  EXPECT_FALSE(s->IsValidChar(key));
  s->SetText("1:2");
  key = ':';
  EXPECT_TRUE(s->IsValidChar(key));
}

TEST(SgSpinEdit, EditorDisabledTakesNoTyping) {
  Spin s;
  s->EditorEnabled = false;
  char key = '5';
  EXPECT_FALSE(s->IsValidChar(key));
  key = '\b';
  EXPECT_FALSE(s->IsValidChar(key));
  EXPECT_FALSE(pressKey(*s.edit, vcl::VK_DELETE));
  // The arrows still step, and select the text.
  s->UpClick();
  EXPECT_EQ(s->Value(), 1);
  EXPECT_EQ(s->SelLength(), 1);
}

// The repeat: a click 400 ms after the press, then every 100 ms, until the
// release.
struct HeldButton : TSmartTimerSpeedButton {
  using TSmartTimerSpeedButton::MouseDown;
  using TSmartTimerSpeedButton::MouseUp;
  using TSmartTimerSpeedButton::TSmartTimerSpeedButton;
};

TEST(SmartTimerSpeedButton, RepeatsItsClickWhileHeld) {
  auto* b = new HeldButton(nullptr);
  b->TimeBtnState = tbAllowTimer;
  int clicks = 0;
  b->OnClick = [&](vcl::TObject*) { ++clicks; };
  EXPECT_EQ(b->RepeatTimer(), nullptr);
  b->MouseDown(vcl::TMouseButton::mbLeft, {}, 1, 1);
  ASSERT_NE(b->RepeatTimer(), nullptr);
  EXPECT_EQ(b->RepeatTimer()->Interval(), 400);
  EXPECT_TRUE(b->RepeatTimer()->Enabled());
  b->TimerExpired();
  EXPECT_EQ(b->RepeatTimer()->Interval(), 100);
  b->TimerExpired();
  EXPECT_EQ(clicks, 2);
  b->MouseUp(vcl::TMouseButton::mbLeft, {}, 1, 1);
  EXPECT_FALSE(b->RepeatTimer()->Enabled());
  b->TimerExpired();
  EXPECT_EQ(clicks, 2);
  // A failing click stops the timer and is passed on.
  b->OnClick = [](vcl::TObject*) { throw rtl::Exception("no"); };
  b->MouseDown(vcl::TMouseButton::mbLeft, {}, 1, 1);
  EXPECT_THROW(b->TimerExpired(), rtl::Exception);
  EXPECT_FALSE(b->RepeatTimer()->Enabled());
  b->Free();
}

TEST(SgSpinButton, ArrowsLayoutAndKeys) {
  Spin s;
  TSgSpinButton* button = s->Button();
  button->SetBounds(0, 0, 15, 20);
  EXPECT_EQ(button->UpButton()->Height(), 10);
  EXPECT_EQ(button->DownButton()->Top(), 9);
  EXPECT_EQ(button->DownButton()->Height(), 11);
  button->SetDirection(TSpinDirection::spHorizontal);
  EXPECT_EQ(button->Width(), 20);
  EXPECT_EQ(button->DownButton()->Left(), 0);
  EXPECT_EQ(button->UpButton()->Left(), 11);
  EXPECT_EQ(button->UpButton()->ButtonDirection, TButtonDirection::bdRight);
  int up = 0, down = 0;
  button->OnUpClick = [&](vcl::TObject*) { ++up; };
  button->OnDownClick = [&](vcl::TObject*) { ++down; };
  pressKey(*button, vcl::VK_DOWN);
  pressKey(*button, vcl::VK_SPACE);
  EXPECT_EQ(down, 2);
  pressKey(*button, vcl::VK_UP);
  EXPECT_EQ(up, 1);
}

}  // namespace
