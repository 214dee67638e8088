// The instruments' value models without drawing: the signal range and its
// degenerate forms, the analog display (digit, PPT, overflow, limits,
// sectors, extremes, hint), the analog input (keys, wheel, the linked
// display), the binary status (groups, modes, flash registration), and
// writes from another thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kits/instrument_bar.h"
#include "kits/instrument_flash.h"
#include "kits/instrument_led.h"
#include "kits/instrument_slider.h"
#include "platform/messages/send.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/keys.h"
#include "tests/kits/kits_test_util.h"

namespace {

using kits::TIvBar;
using kits::TIvHSlider;
using kits::TIvLED;

// Input handling the tests drive directly.
struct Slider : TIvHSlider {
  using TIvHSlider::DoMouseWheel;
  using TIvHSlider::KeyDown;
  using TIvHSlider::KeyUp;
  using TIvHSlider::TIvHSlider;
  // Sends a press and its release as one pair. Both halves are needed, because a step shows up as
  // OnValueChange and its end as OnValueChanged.
  void key(uint16_t k) {
    KeyDown(k, {});
    KeyUp(k, {});
  }
};

// Opens the mouse handlers so the tests can press and release without a window. The two halves can
// also be called apart, which the mButton mode needs.
struct Led : TIvLED {
  using TIvLED::MouseDown;
  using TIvLED::MouseUp;
  using TIvLED::TIvLED;
  void click() {
    MouseDown(vcl::TMouseButton::mbLeft, {}, 1, 1);
    MouseUp(vcl::TMouseButton::mbLeft, {}, 1, 1);
  }
};

// Tests build controls with make(). Those without an owner are recorded and freed at the end, so a
// test that frees one itself must first take it out of made_.
class InstrumentModel : public ::testing::Test {
 protected:
  // The test's thread takes the part of the main thread. The cross-thread test depends on this,
  // since its events must arrive here and not on the worker.
  void SetUp() override { msg::setGuiThread(); }
  void TearDown() override {
    for (vcl::TComponent* c : made_) c->Free();
  }
  template <class T>
  T* make(vcl::TComponent* owner = nullptr) {
    auto* t = new T(owner);
    // An owned component is left out because its owner frees it. Recording it as well would free
    // it twice.
    if (!owner) made_.push_back(t);
    return t;
  }
  std::vector<vcl::TComponent*> made_;
};

TEST_F(InstrumentModel, EveryPublishedPropertyIsRegistered) {
  // Each row pairs a class with names it must register. A property missing from the row is not
  // noticed, so a new one has to be added here to be covered.
  const std::pair<const vcl::TClassInfo*, std::vector<const char*>> classes[] = {
      {&TIvLED::StaticClass(),
       {"Caption", "Font", "ParentFont", "LED", "LED_Position", "Spacing", "Checked", "Flashing",
        "Frequency", "StatusInt", "StatusBit", "GroupIndex", "Mode", "Visible", "IvInfo",
        "PopupMenu"}},
      {&TIvBar::StaticClass(),
       {"Align", "LogScale", "BarSettings", "BevelOuter", "Digit", "LimitUpper", "LimitLower",
        "HintOptions", "SectorSettings", "SignalSettings", "MinMax", "Value", "IvInfo"}},
      {&TIvHSlider::StaticClass(),
       {"EnableMouseJump", "Font",          "BevelOuter",     "ButtonSize",    "ColorTrench",
        "Options",         "ScaleSettings", "Digit",          "ChangeLarge",   "ChangeSmall",
        "SignalSettings",  "Value",         "ColorFocus",     "ColorNonFocus", "CursorSlide",
        "EnableKeyboard",  "EnabledKeys",   "ValueIndicator", "ParentFont",    "Enabled",
        "TabStop",         "TabOrder",      "Visible"}},
      {&kits::TIvFlashTimer::StaticClass(), {"Enabled", "ThreadPriority", "IvInfo"}},
      {&kits::TIvSBevel::StaticClass(),
       {"Style", "Spacing", "BevelLine", "Width", "Color", "Offset", "ColorShadowFrom",
        "ColorShadowTo", "ColorHighLightFrom", "ColorHighLightTo", "PenColor", "SurfaceGrad"}},
      {&kits::TBarSettings::StaticClass(),
       {"Color", "BkColor", "Font", "Options", "Style", "Bevel", "minWidth", "minHeight"}},
      {&kits::TScaleSettings::StaticClass(),
       {"Color", "PointerColor", "Font", "Steps", "SubSteps", "DrawLine", "ValueFormat",
        "ValueFormatLog", "PosLeftTop"}},
  };
  for (const auto& [info, names] : classes)
    for (const char* name : names)
      EXPECT_NE(info->FindProp(name), nullptr) << info->Name << "." << name;
  // Sets and enumerations by their stored names.
  const vcl::TPropInfo* options = TIvBar::StaticClass().FindProp("HintOptions");
  // Stops the test here, because the next line dereferences the pointer.
  ASSERT_NE(options, nullptr);
  // Members are checked by position as well as by name, so reordering the enumeration fails here
  // too.
  EXPECT_EQ(options->Enum->Members.at(0), "hoAutoHint");
  EXPECT_EQ(TIvHSlider::StaticClass().FindProp("EnabledKeys")->Enum->Members.at(1), "_VK_NEXT");
}

// ---- the signal range --------------------------------------------------------------

TEST_F(InstrumentModel, SignalRangeSettersAndDerivedValues) {
  kits::TSignalSettings s;
  int changes = 0;
  s.OnChange = [&](vcl::TObject*) { ++changes; };
  // 1000 parts per thousand spread over the default range 0 to 100 give 1000 / 100 = 10 per unit.
  EXPECT_FLOAT_EQ(s.PPTPerValue, 10);
  s.SetValueFrom(0);  // equal to the current ValueFrom: ignored
  EXPECT_EQ(changes, 0);
  s.SetValueFrom(100);  // equal to ValueTo: ignored
  EXPECT_FLOAT_EQ(s.ValueFrom(), 0);
  // Moves away from 0 first, since setting the current value again is ignored. The 0 that follows
  // is then really processed, and is stored as 0.000001 instead of zero.
  s.SetValueFrom(20);
  s.SetValueFrom(0);
  EXPECT_FLOAT_EQ(s.ValueFrom(), 0.000001f);
  // One change for 20 and one for 0. The two ignored calls above added none.
  EXPECT_EQ(changes, 2);
  s.SetValueTo(50);
  s.SetDigitalTo(500);
  // The span is 50 - 0.000001, hence the tolerances. From it follow 500 / 50 = 10 digits and 1000
  // / 50 = 20 parts per thousand for each unit.
  EXPECT_NEAR(s.TotalValue, 50, 1e-5);
  EXPECT_EQ(s.TotalDigit, 500);
  EXPECT_NEAR(s.DigitPerValue, 10, 1e-4);
  EXPECT_NEAR(s.PPTPerValue, 20, 1e-4);
  // ValueSizeStr takes the longer of the two sections split at the semicolon: "#0.00" with 5
  // characters beats "-0" with 2, and below "-##0.00" with 7 beats "0" with 1.
  s.SetValueFormat("#0.00;-0");
  EXPECT_EQ(s.ValueSizeStr, "#0.00");
  s.SetValueFormat("0;-##0.00");
  EXPECT_EQ(s.ValueSizeStr, "-##0.00");
}

// Ends set in any order, degenerate on the way or for good: no conversion
// divides by zero or rounds a NaN; a value maps to DigitalFrom and PPT 0
// while a range is degenerate, and the right digit once it is whole.
TEST_F(InstrumentModel, DegenerateRangesNeitherRaiseNorDivideByZero) {
  struct Case {
    const char* name;
    float valueFrom, valueTo;
    int digitalFrom, digitalTo;
    bool log;
  };
  // Each row leaves a range with no usable span, either in values or in digits, once its ends are
  // set. The last row gets there only through the rounding of the log scale.
  const Case cases[] = {
      {"equal digit ends", 0, 100, 400, 400, false},
      {"value ends reversed", 100, 50, 0, 1000, false},
      {"negative value ends reversed", -10, -50, 0, 1000, false},
      {"digit ends reversed", 0, 100, 1000, 0, false},
      // 8..9 rounded to decades: ValueFrom becomes 10, ValueTo stays 9.
      {"log range rounded onto one decade", 8, 9, 0, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bar for each case, so the ends start from the defaults and not from the case before.
    auto* bar = make<TIvBar>();
    kits::TSignalSettings* s = bar->SignalSettings();
    // The upper ends first, so each range passes through its degenerate
    // form whatever the defaults.
    s->SetValueTo(c.valueTo);
    s->SetValueFrom(c.valueFrom);
    s->SetDigitalTo(c.digitalTo);
    s->SetDigitalFrom(c.digitalFrom);
    // Switched on after the ends are set, so the rounding to decades works on 8 and 9 and not on
    // the default range.
    if (c.log) bar->SetLogScale(true);
    // Two ordinary values and two far outside what an int can hold. A conversion that merely
    // scaled the value would not give DigitalFrom for these.
    for (float v : {0.5f, 60.0f, 1e30f, -1e30f}) {
      EXPECT_NO_THROW(bar->SetValue(v));
      EXPECT_EQ(bar->Digit(), s->DigitalFrom());
      EXPECT_EQ(bar->PPT(), 0);
    }
    // Goes the other way, from a digit to a value, which would divide by the digit span. The limit
    // on the next line is converted to parts per thousand as well.
    EXPECT_NO_THROW(bar->SetDigit(300));
    EXPECT_NO_THROW(bar->SetLimitUpper(55));
    auto* slider = make<Slider>();
    // The slider takes over the degenerate range in one go. It then has to cope with a written
    // value and with a key step, which starts from the current digit.
    slider->SignalSettings()->Assign(*s);
    EXPECT_NO_THROW(slider->SetValue(33));
    EXPECT_NO_THROW(slider->key(vcl::VK_PRIOR));
  }
  // A range whose ends come in the "wrong" order is right once both are set.
  auto* bar = make<TIvBar>();
  bar->SignalSettings()->SetValueFrom(150);  // 150..100 for a moment
  // The range is now 150 to 300, and 225 lies at (225 - 150) / 150 = 0.5, so digit and PPT are
  // both 500.
  bar->SignalSettings()->SetValueTo(300);
  bar->SetValue(225);
  EXPECT_EQ(bar->Digit(), 500);
  EXPECT_EQ(bar->PPT(), 500);
}

// ---- the analog display ---------------------------------------------------------------

TEST_F(InstrumentModel, DisplayValueDigitPptAndOverflow) {
  auto* bar = make<TIvBar>();
  std::vector<int> overflows;
  int changes = 0;
  // The handler receives the position before it is clamped, which is why values below 0 and above
  // 1000 can be recorded.
  bar->OnOverflow = [&](vcl::TObject*, int ppt) { overflows.push_back(ppt); };
  bar->OnValueChange = [&](vcl::TObject*) { ++changes; };
  // 37.5 at 10 per unit gives 375, for the digit and for the PPT, as both scales run from 0 to
  // 1000.
  bar->SetValue(37.5f);
  EXPECT_EQ(bar->Digit(), 375);
  EXPECT_EQ(bar->PPT(), 375);
  EXPECT_EQ(bar->ValueStr(), "37.5");
  EXPECT_EQ(bar->DigitStr(), "375");
  bar->SetValue(37.5f);  // the same value raises nothing
  EXPECT_EQ(changes, 1);

  // -5 x 10 = -50 is what the event reports, while PPT() is held at 0.
  bar->SetValue(-5);
  EXPECT_EQ(overflows, std::vector<int>{-50});
  EXPECT_EQ(bar->PPT(), 0);  // drawn at 0
  EXPECT_TRUE(bar->LOverflow());
  bar->SetValue(-6);  // still below: no second event
  EXPECT_EQ(overflows.size(), 1u);
  // Coming back into the range is a change of the overflow state too, so it raises an event with
  // the normal position 500.
  bar->SetValue(50);
  EXPECT_EQ(overflows, (std::vector<int>{-50, 500}));
  // 120 x 10 = 1200 goes to the event, and PPT() stops at 1000.
  bar->SetValue(120);
  EXPECT_EQ(overflows.back(), 1200);
  EXPECT_EQ(bar->PPT(), 1000);
  EXPECT_TRUE(bar->UOverflow());
}

// With the default limits of 10 and 90, a value equal to a limit does not violate it. Only going
// past it does, as 90.5 and 9.9 show.
TEST_F(InstrumentModel, DisplayLimits) {
  auto* bar = make<TIvBar>();
  EXPECT_FALSE(bar->ULimit());
  EXPECT_FALSE(bar->LLimit());
  std::vector<std::pair<bool, bool>> events;  // (lower, upper)
  bar->OnLimit = [&](vcl::TObject*, bool lower, bool upper) { events.emplace_back(lower, upper); };
  const std::tuple<float, bool, bool> cases[] = {
      {90.0f, false, false}, {90.5f, false, true}, {10.0f, false, false}, {9.9f, true, false}};
  // The bar keeps its state from row to row, so the order of the rows decides which events are
  // raised.
  for (const auto& [value, lower, upper] : cases) {
    SCOPED_TRACE(value);
    bar->SetValue(value);
    EXPECT_EQ(bar->LLimit(), lower);
    EXPECT_EQ(bar->ULimit(), upper);
  }
  // Three events for four values: 90.0 changes neither flag, 90.5 sets the upper one, 10.0 clears
  // it and 9.9 sets the lower one.
  EXPECT_EQ(events,
            (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}, {true, false}}));
  // A lower limit of zero is replaced by 0.0001, in the way the signal range replaces a zero
  // ValueFrom.
  bar->SetLimitLower(0);
  EXPECT_FLOAT_EQ(bar->LimitLower(), 0.0001f);
  bar->SetLimitUpper(75);
  EXPECT_EQ(bar->ULimitPPT(), 750);
}

// The first sector ends at 333 and the second begins at 334, so 33.3 and 33.4 lie on either side
// of the border.
TEST_F(InstrumentModel, DisplaySectorChangeLeavesThenEnters) {
  auto* bar = make<TIvBar>();
  std::vector<std::vector<bool>> events;
  bar->SetValue(33.3f);
  EXPECT_EQ(bar->PPT(), 333);
  EXPECT_TRUE(bar->InSector(1));
  EXPECT_EQ(bar->ActSectorCol(), vcl::clYellow);
  // Attached after the first value, so only the step across the border is recorded.
  bar->OnSectorChange = [&](vcl::TObject*, bool s1, bool s2, bool s3, bool enter) {
    events.push_back({s1, s2, s3, enter});
  };
  bar->SetValue(33.4f);
  EXPECT_EQ(bar->PPT(), 334);
  // The sector being left comes first with enter false, then the new one with enter true. A
  // handler that tracks the current sector relies on this order.
  EXPECT_EQ(events, (std::vector<std::vector<bool>>{{true, false, false, false},
                                                    {false, true, false, true}}));
  EXPECT_EQ(bar->ActSectorCol(), vcl::clGreen);
}

TEST_F(InstrumentModel, DisplayExtremesFirstValueSilentLaterOnesReported) {
  auto* bar = make<TIvBar>();
  // The extremes start the wrong way round, a huge minimum and a hugely negative maximum, so the
  // first value replaces both.
  EXPECT_FLOAT_EQ(bar->MinMax()->Min(), 9999999.0f);
  EXPECT_FLOAT_EQ(bar->MinMax()->Max(), -9999999.0f);
  int minMaxChanges = 0, valueChanges = 0;
  bar->OnMinMaxChange = [&](vcl::TObject*) { ++minMaxChanges; };
  bar->OnValueChange = [&](vcl::TObject*) { ++valueChanges; };
  bar->SetValue(40);
  EXPECT_FLOAT_EQ(bar->MinMax()->Min(), 40);
  EXPECT_FLOAT_EQ(bar->MinMax()->Max(), 40);
  EXPECT_EQ(minMaxChanges, 0);
  EXPECT_EQ(valueChanges, 1);
  // The count goes from 1 to 3 here: one call of SetValue raises OnValueChange twice when it also
  // sets a new extreme.
  bar->SetValue(30);  // a new minimum: reported, and the value change runs twice
  EXPECT_FLOAT_EQ(bar->MinMax()->Min(), 30);
  EXPECT_EQ(bar->MinPPT(), 300);
  EXPECT_EQ(minMaxChanges, 1);
  EXPECT_EQ(valueChanges, 3);
  // 35 lies between 30 and 40, so this costs a single value change and no report of extremes.
  bar->SetValue(35);  // inside the extremes
  EXPECT_EQ(minMaxChanges, 1);
  EXPECT_EQ(valueChanges, 4);
}

TEST_F(InstrumentModel, DisplayHintLines) {
  auto* bar = make<TIvBar>();
  bar->SetHintOptions({kits::THintOption::hoAutoHint, kits::THintOption::hoValue,
                       kits::THintOption::hoMax, kits::THintOption::hoName1});
  bar->SetValue(12.25f);
  // Lines are joined by a carriage return in the order value, maximum, name. 12.25 shows as 12.3
  // with one decimal, and being the first value it is the maximum as well.
  EXPECT_EQ(bar->Hint(), "Value= 12.3 %\rMAX= 12.3 %\rSignalName1");
  bar->SetHintOptions({});  // without the automatic hint the text stays
  bar->SetValue(20);
  EXPECT_EQ(bar->Hint(), "Value= 12.3 %\rMAX= 12.3 %\rSignalName1");
}

// ---- the analog input -----------------------------------------------------------------

TEST_F(InstrumentModel, InputClampsStepsByKeyAndReportsOnRelease) {
  auto* s = make<Slider>();
  int changes = 0, changed = 0;
  s->OnValueChange = [&](vcl::TObject*) { ++changes; };
  s->OnValueChanged = [&](vcl::TObject*) { ++changed; };
  EXPECT_FLOAT_EQ(s->Value(), 10);
  EXPECT_EQ(s->Digit(), 100);
  // 150 is clamped to the end of the range and not reported as an overflow, unlike on the display.
  s->SetValue(150);
  EXPECT_FLOAT_EQ(s->Value(), 100);
  EXPECT_EQ(s->Digit(), 1000);
  EXPECT_EQ(changes, 1);
  changes = 0;
  // The page key takes 10 digits off: 1000 becomes 990, which is the value 99.
  s->key(vcl::VK_NEXT);
  EXPECT_EQ(s->Digit(), 990);
  EXPECT_FLOAT_EQ(s->Value(), 99);
  EXPECT_EQ(changes, 1);
  // Still 1 although SetValue ran earlier and this counter was not reset: writing a value from
  // code raises OnValueChange but not OnValueChanged.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(s->ValueStr(), "99.0");

  // Each row goes on from the digit the row before left. HOME gives 0, the arrows move by 1, PRIOR
  // by 10, and RIGHT at 1000 stays at the end.
  const std::tuple<uint16_t, int> keys[] = {
      {vcl::VK_HOME, 0},  {vcl::VK_UP, 1},    {vcl::VK_RIGHT, 2},  {vcl::VK_PRIOR, 12},
      {vcl::VK_DOWN, 11}, {vcl::VK_LEFT, 10}, {vcl::VK_END, 1000}, {vcl::VK_RIGHT, 1000}};
  for (const auto& [key, digit] : keys) {
    s->key(key);
    EXPECT_EQ(s->Digit(), digit) << key;
  }
  // Keys left out of EnabledKeys, and all keys without the keyboard.
  s->SetEnabledKeys({kits::TEnabledKey::_VK_HOME});
  s->key(vcl::VK_NEXT);
  EXPECT_EQ(s->Digit(), 1000);
  // HOME is still in EnabledKeys, so only the switched-off keyboard can be what holds the digit at
  // 1000.
  s->SetEnableKeyboard(false);
  s->key(vcl::VK_HOME);
  EXPECT_EQ(s->Digit(), 1000);

  // A value that maps onto the current digit is kept and raises nothing.
  changes = 0;
  // 99.97 x 10 = 999.7 rounds to 1000, the digit already shown.
  s->SetValue(99.97f);
  EXPECT_FLOAT_EQ(s->Value(), 99.97f);
  EXPECT_EQ(s->Digit(), 1000);
  EXPECT_EQ(changes, 0);
}

TEST_F(InstrumentModel, InputWheelStepsOncePer120) {
  auto* s = make<Slider>();
  s->SetDigit(500);
  // The rows share one slider, and a part of a step is carried over. Eight turns of 15 add up to
  // 120 and one step; 60, -60, 60 leaves 60 pending, which the last 60 completes to reach 504.
  const std::tuple<std::vector<int>, int> turns[] = {
      {{120}, 501},         {{240}, 503}, {{-120}, 502}, {{15, 15, 15, 15, 15, 15, 15, 15}, 503},
      {{60, -60, 60}, 503}, {{60}, 504}};
  for (const auto& [deltas, digit] : turns) {
    // True is expected for each delta, including those too small to move the slider, so the wheel
    // counts as handled either way.
    for (int d : deltas) EXPECT_TRUE(s->DoMouseWheel({}, d, {}));
    EXPECT_EQ(s->Digit(), digit);
  }
}

TEST_F(InstrumentModel, InputMirrorsIntoItsIndicatorUntilItGoes) {
  auto* s = make<Slider>();
  auto* bar = make<TIvBar>();
  // Changed before the link is made, so the test sees the range being handed over and not just two
  // equal defaults.
  s->SignalSettings()->SetValueTo(200);
  s->SetValueIndicator(bar);
  EXPECT_FLOAT_EQ(bar->SignalSettings()->ValueTo(), 200);
  EXPECT_FLOAT_EQ(bar->Value(), 10);
  s->SetValue(150);
  EXPECT_FLOAT_EQ(bar->Value(), 150);
  // 150 out of 200 is 750 parts per thousand, which shows that the bar works with the slider's
  // range and not its own 0 to 100.
  EXPECT_EQ(bar->PPT(), 750);
  // Taken out of made_ first, or TearDown would free the bar a second time.
  made_.erase(std::find(made_.begin(), made_.end(), bar));
  bar->Free();
  EXPECT_EQ(s->ValueIndicator(), nullptr);
  s->SetValue(20);  // no longer reaches the freed bar
}

// ---- the binary status ------------------------------------------------------------------

TEST_F(InstrumentModel, GroupSharesTheStatusWordEachShowsItsBit) {
  // The form owns the LEDs, so it alone is recorded and takes them along when it is freed.
  auto* form = make<vcl::TForm>();
  auto* a = make<TIvLED>(form);
  auto* b = make<TIvLED>(form);
  // Bit 2 stands for 4 in the status word and bit 1 for 2. The words below are read with these
  // weights.
  a->SetStatusBit(2);
  b->SetStatusBit(1);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  int changes = 0;
  // Attached once both LEDs are in the group, so joining does not add to the count.
  b->OnStatusIntChanged = [&](vcl::TObject*) { ++changes; };
  // 4 has bit 2 set and bit 1 clear: a lights up and b stays dark, though both hold the same word.
  a->SetStatusInt(4);
  EXPECT_EQ(b->StatusInt(), 4);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(a->FirstCheckedBit(), 2);
  b->SetChecked(true);  // 4 | 2, given to the whole group
  EXPECT_EQ(a->StatusInt(), 6);
  // Of the set bits 1 and 2 in 6, the lowest is returned.
  EXPECT_EQ(b->FirstCheckedBit(), 1);
  // A control joining the group takes the group's word.
  auto* c = make<TIvLED>(form);
  c->SetGroupIndex(1);
  EXPECT_EQ(c->StatusInt(), 6);
  c->SetGroupIndex(-1);  // ignored
  EXPECT_EQ(c->GroupIndex(), 1);
}

TEST_F(InstrumentModel, ModesAndClicks) {
  auto* led = make<Led>();
  EXPECT_EQ(led->Mode(), kits::TMode::mIndicator);
  // An indicator only displays, so a click leaves it as it was.
  led->click();
  EXPECT_FALSE(led->Checked());
  led->SetMode(kits::TMode::mSwitch);
  led->click();
  EXPECT_TRUE(led->Checked());
  led->click();
  EXPECT_FALSE(led->Checked());

  led->SetStatusBit(3);
  led->SetMode(kits::TMode::mRadioButton);
  // Entering the radio mode puts the word at 1, which is bit 0. This LED shows bit 3 and is
  // therefore not the selected one yet.
  EXPECT_EQ(led->StatusInt(), 1);
  // Selecting replaces the word by 1 << 3 = 8. Setting the bit in the old word would give 9 and
  // leave two choices selected.
  led->SetChecked(true);
  EXPECT_EQ(led->StatusInt(), 8);
  led->SetChecked(false);  // a radio button's word stays
  EXPECT_EQ(led->StatusInt(), 8);
  // The word itself can still be cleared, which makes the following click a fresh selection.
  led->SetStatusInt(0);
  led->click();
  EXPECT_EQ(led->StatusInt(), 8);

  led->SetMode(kits::TMode::mButton);
  EXPECT_EQ(led->StatusInt(), 0);
  // A button is checked only while it is held, so press and release are looked at separately here.
  led->MouseDown(vcl::TMouseButton::mbLeft, {}, 1, 1);
  EXPECT_TRUE(led->Checked());
  led->MouseUp(vcl::TMouseButton::mbLeft, {}, 1, 1);
  EXPECT_FALSE(led->Checked());
}

TEST_F(InstrumentModel, AFlashingLedIsRegisteredExactlyWhileChecked) {
  auto* led = make<TIvLED>();
  // Counts the entries of this LED alone, because the list is shared by the whole process.
  const auto entries = [led] {
    int n = 0;
    for (const kits::TFlash& e : kits::FlashList()) n += e.Control == led;
    return n;
  };
  led->SetFlashing(true);
  EXPECT_EQ(entries(), 0);
  led->SetChecked(true);
  ASSERT_EQ(entries(), 1);
  EXPECT_EQ(kits::FlashList().back().IntervalTime, 5u);  // ff1Hz: bit 5
  // A new frequency replaces the entry: there is still one, now on bit 2, which changes every 4
  // steps where bit 5 changes every 32.
  led->SetFrequency(kits::TFlashFreq::ff8Hz);
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(kits::FlashList().back().IntervalTime, 2u);
  led->SetChecked(false);
  EXPECT_EQ(entries(), 0);
  led->SetChecked(true);
  // The LED is the last one made, so this takes it off the list before it is freed by hand.
  made_.pop_back();
  led->Free();  // leaves the clock
  EXPECT_EQ(kits::FlashList().size(), 0u);
}

// ---- another thread ---------------------------------------------------------------------

TEST_F(InstrumentModel, AWriteFromAnotherThreadIsReadAtOnceAndDrawnOnTheMainThread) {
  auto* bar = make<TIvBar>();
  auto* led = make<TIvLED>();
  std::atomic<int> changes{0};
  std::atomic<bool> onMain{true};
  const auto main = std::this_thread::get_id();
  bar->OnValueChange = [&](vcl::TObject*) {
    onMain = onMain && std::this_thread::get_id() == main;
    ++changes;
  };
  // The worker reads its own writes back before the main thread has handled a message, so the
  // value and its digit must be in place when SetValue returns.
  std::thread worker([&] {
    bar->SetValue(62.5f);
    led->SetChecked(true);
    // Read back at once, before the main thread has seen anything.
    EXPECT_FLOAT_EQ(bar->Value(), 62.5f);
    EXPECT_EQ(bar->Digit(), 625);
    EXPECT_TRUE(led->Checked());
  });
  // Joining without pumping works only because the writes do not wait for the main thread. If they
  // did, both threads would wait for each other here.
  worker.join();
  // The event is still queued at this point, as this thread has not pumped since the write.
  EXPECT_EQ(changes, 0);
  // StatusInt is included in the condition because the LED's word follows on the main thread,
  // after Checked() has already answered true on the worker.
  ASSERT_TRUE(kits_test::pumpUntil([&] { return changes.load() == 1 && led->StatusInt() == 1; }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(bar->PPT(), 625);
}

}  // namespace
