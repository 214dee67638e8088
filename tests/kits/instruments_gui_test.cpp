// The instruments' pixels: colour blending, gradient bands, anchored text,
// bevels, the items manager's LED bar, bidirectional and labelled bars, the
// LED's lamp and caption, the slider's knob and scale, a blinking lamp, and
// a form with every instrument rendered to PNG with its slider driven by
// keys, mouse and wheel.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <set>
#include <string>

#include "kits/instrument_bar.h"
#include "kits/instrument_drawing.h"
#include "kits/instrument_flash.h"
#include "kits/instrument_led.h"
#include "kits/instrument_slider.h"
#include "kits/trend_chart.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/label.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using vcl::TColor;
using vcl::TRect;

// TColor keeps blue in the high byte, so this is red D4, green D0 and blue C8.
constexpr TColor kFace = 0xC8D0D4;     // clBtnFace's RGB value
constexpr TColor kMagenta = 0xFF00FF;  // lime XOR white

// Controls painted straight into their pictures, without a widget.
struct Bar : kits::TIvBar {
  using kits::TIvBar::Paint;
  using kits::TIvBar::TIvBar;
};
struct Led : kits::TIvLED {
  using kits::TIvLED::Paint;
  using kits::TIvLED::TIvLED;
};
struct Slider : kits::TIvHSlider {
  using kits::TIvHSlider::Paint;
  using kits::TIvHSlider::TIvHSlider;
};
struct Trend : kits::TDravikTrend {
  using kits::TDravikTrend::Paint;
  using kits::TDravikTrend::TDravikTrend;
};

// The items manager's CPU and memory bars.
void itemsManagerBar(kits::TIvBar* bar, int height) {
  // Position is kept and only the size is set, so a caller that places the bar has to do it before
  // this call.
  bar->SetBounds(bar->Left(), bar->Top(), 37, height);
  kits::TBarSettings* s = bar->BarSettings();
  s->SetStyle(kits::TBarStyle::bsLED_Bar);
  s->SetColor(vcl::clLime);
  s->SetBkColor(vcl::clBlack);
  // Without options no value or unit text is drawn, which would otherwise change the pixels of the
  // segments.
  s->SetOptions({});
  // With width and spacing at 0 in both bevels, the bar reaches the edges of the control. The
  // checks at x = 0 and x = 36 depend on it.
  for (kits::TIvSBevel* bevel : {bar->BevelOuter(), s->Bevel()}) {
    bevel->SetStyle(kits::TBevelStyle::bsLowered);
    bevel->SetWidth(0);
    bevel->SetSpacing(0);
  }
  s->SetminWidth(25);
  s->SetminHeight(12);
  bar->SetLimitUpper(90);
  bar->SetLimitLower(10);
  bar->SetHintOptions({});
}

// The items manager's history charts.
void itemsManagerTrend(kits::TDravikTrend* trend, TColor color) {
  // One division for each of the 40 values that the form test adds.
  trend->SetDivisions(40);
  trend->SetStyle(kits::TTrendStyle::tsLine);
  trend->SetColor(color);
  trend->SetBackGroundColor(vcl::clBlack);
  trend->SetGridColor(vcl::clGreen);
}

// The disk dialog's threshold slider.
void diskSlider(kits::TIvHSlider* slider) {
  slider->SetOptions({kits::THSliderOption::opScaleText});
  slider->SetButtonSize(20);
  slider->SetColorTrench(vcl::clBtnFace);
  slider->SetColorFocus(vcl::clBackground);
  slider->SetColorNonFocus(vcl::clBtnFace);
  slider->SetCursorSlide(vcl::crDefault);
  // No decimals, so the digit 60 of the 0 to 100 range reads "6" and not "6.0".
  slider->SignalSettings()->SetValueFormat("##0");
  kits::TScaleSettings* scale = slider->ScaleSettings();
  scale->SetSteps(5);
  scale->SetSubSteps(5);
  scale->SetDrawLine(false);
  scale->SetColor(vcl::clBlack);
  scale->Font()->SetName("Arial");
  scale->Font()->SetHeight(11);
  scale->SetPosLeftTop(false);
  scale->SetValueFormat("##0");
  // The starting point of the slider test: 5 is digit 50, from which the first page key leads to
  // 60.
  slider->SetValue(5);
}

// The bounding box of the pixels of one colour in r; empty when none.
TRect inkBox(vcl::TCanvas* c, TRect r, TColor color) {
  // Starts inside out, with Left at the right edge and Right at the left one, so the first
  // matching pixel sets each side. If nothing matches, Left stays at r.Right, which is what the
  // tests compare with.
  TRect box{r.Right, r.Bottom, r.Left, r.Top};
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (c->Pixels(x, y) == color) {
        box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
        // Right and Bottom lie one past the last pixel, as in a VCL rectangle, so Width() and
        // Height() give pixel counts.
        box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

class Instruments : public vcl_testing::GuiTest {
 protected:
  template <class T>
  T* make() {
    auto* t = new T(nullptr);
    made_.push_back(t);
    return t;
  }
  // The controls go before the base class ends the GUI environment they were made in.
  void TearDown() override {
    for (vcl::TComponent* c : made_) c->Free();
    GuiTest::TearDown();
  }
  std::vector<vcl::TComponent*> made_;
};

// ---- drawing routines ---------------------------------------------------------------

TEST_F(Instruments, BlendGradientTextAndBevel) {
  // Step 2 of 4 is half way between 0 and 255 in each channel, rounded up to 0x80.
  EXPECT_EQ(kits::IvCalcColor(vcl::clBlack, vcl::clWhite, 4, 2), 0x808080);
  // The result is compared with the system colour constant and not with its RGB value: blending a
  // colour with itself has to hand it back unresolved.
  EXPECT_EQ(kits::IvCalcColor(vcl::clBtnFace, vcl::clBtnFace, 2, 1), vcl::clBtnFace);

  vcl::TBitmap bands(20, 10);
  kits::IvGradFill(bands.Canvas(), vcl::Rect(0, 0, 20, 10), vcl::clBlack, vcl::clWhite,
                   kits::TGradientStyle::gsHorizontal1);
  for (int a = 0; a < 10; ++a) {
    // Ten bands step by 255 / 10 = 25.5, truncated: row 1 is 25, row 2 is 51, row 9 is 229. The
    // last band therefore stops short of white.
    const int grey = static_cast<int>(a * 25.5);
    EXPECT_EQ(bands.Canvas()->Pixels(7, a), vcl::RGB(grey, grey, grey)) << a;
  }

  vcl::TBitmap text(200, 100);
  vcl::TCanvas* c = text.Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  c->Font()->SetColor(vcl::clBlack);
  c->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  // Measured with the font already set, since the anchored position is worked out from this
  // extent.
  const vcl::TSize size = c->TextExtent("Wg40");
  // The point (100, 50) is the bottom right corner of the text, which therefore extends to the
  // left and upwards from it.
  kits::IvTextOut(c, 100, 50, kits::toPos::toBotRight, "Wg40");
  const TRect ink = inkBox(c, vcl::Rect(0, 0, 200, 100), vcl::clBlack);
  EXPECT_GE(ink.Left, 100 - size.cx);
  // The first letter may begin up to two pixels inside its cell, so the left edge is a narrow
  // range and not one column.
  EXPECT_LE(ink.Left, 100 - size.cx + 2);
  EXPECT_LE(ink.Right, 100);
  EXPECT_GE(ink.Top, 50 - size.cy);
  EXPECT_LE(ink.Bottom, 50);

  kits::TIvSBevel bevel;
  bevel.SetBevelLine(kits::TBevelLine::blBoth);
  EXPECT_EQ(bevel.TotalWidth(), 9);
  vcl::TBitmap framed(60, 40);
  // The rectangle goes in as the outer edge and comes back as the free inside: 9 off each side
  // turns 60 by 40 into 9, 9, 51, 31.
  TRect r = vcl::Rect(0, 0, 60, 40);
  bevel.PaintFilledBevel(framed.Canvas(), r);
  EXPECT_EQ(r, vcl::Rect(9, 9, 51, 31));
  EXPECT_EQ(framed.Canvas()->Pixels(0, 20), vcl::clBlack);  // the outer line
  EXPECT_EQ(framed.Canvas()->Pixels(1, 20), vcl::clWhite);  // a raised frame's light side
  bevel.Offset()->SetLeft(3);
  // Set again because the call before shrank it. The left side now loses 9 for the bevel and 3 for
  // the offset.
  r = vcl::Rect(0, 0, 60, 40);
  bevel.PaintFilledBevel(framed.Canvas(), r);
  EXPECT_EQ(r.Left, 12);
}

// ---- bars -----------------------------------------------------------------------------

TEST_F(Instruments, TheItemsManagersLedBarAtFifty) {
  auto* bar = make<Bar>();
  itemsManagerBar(bar, 79);
  bar->SetValue(50);
  bar->Paint();
  vcl::TCanvas* c = bar->Canvas();
  int segments = 0;
  for (int y = 0; y < 79; ++y) {
    // Segments are three lit rows followed by a dark one, counted from row 38: 39 to 41 lit, 42
    // dark, 43 to 45 lit, and so on up to 77. The starts 39, 43 to 75 make ten segments.
    const bool lit = y >= 39 && y <= 77 && (y - 38) % 4 != 0;
    EXPECT_EQ(c->Pixels(18, y), lit ? vcl::clLime : vcl::clBlack) << y;
    // A segment is counted at its first row, the one with black above it. Row 39 is named
    // separately as the top of the lit part.
    if (lit && (y == 39 || c->Pixels(18, y - 1) == vcl::clBlack)) ++segments;
  }
  EXPECT_EQ(segments, 10);
  EXPECT_EQ(c->Pixels(0, 60), vcl::clLime);  // across the whole width
  EXPECT_EQ(c->Pixels(36, 60), vcl::clLime);
}

TEST_F(Instruments, ANewValueRedrawsOnlyTheBar) {
  auto* bar = make<Bar>();
  // The text is switched off so that the sampled row holds nothing but the bar.
  bar->BarSettings()->SetOptions({});
  bar->SetValue(50);
  bar->Paint();
  vcl::TCanvas* c = bar->Canvas();
  // BarRect: inside the outer bevel (7) and the bar's own (1).
  EXPECT_EQ(c->Pixels(8 + 73, 14), vcl::clLime);
  // Half of the 148 pixels is 74, so offset 73 is the last lit column and 74 the first dark one.
  EXPECT_EQ(c->Pixels(8 + 74, 14), vcl::clBlack);
  // A repaint of the whole control would draw the bevel again and wipe this pixel out.
  c->SetPixels(2, 2, vcl::clFuchsia);  // a mark on the bevel
  // No Paint() follows: SetValue itself has to update the picture. 80 percent of 148 is 118.4, so
  // the columns up to offset 117 are lit.
  bar->SetValue(80);
  EXPECT_EQ(c->Pixels(8 + 117, 14), vcl::clLime);
  EXPECT_EQ(c->Pixels(8 + 118, 14), vcl::clBlack);
  EXPECT_EQ(c->Pixels(2, 2), vcl::clFuchsia);
}

TEST_F(Instruments, ABidirectionalBarFillsFromTheZero) {
  auto* bar = make<Bar>();
  bar->BarSettings()->SetOptions({kits::TBarOption::opBidir});
  // The range becomes -100 to 100, and zero lies at 100 / 200 = 500 parts per thousand, where the
  // bar has to begin.
  bar->SignalSettings()->SetValueFrom(-100);
  EXPECT_EQ(bar->BarSettings()->ppt0, 500);
  // 50 above the lower end of a span of 200 gives 250.
  bar->SetValue(-50);
  EXPECT_EQ(bar->PPT(), 250);
  bar->Paint();
  vcl::TCanvas* c = bar->Canvas();
  // 148 pixels wide: from 37 to 74, the quarter to the middle.
  EXPECT_EQ(c->Pixels(8 + 36, 14), vcl::clBlack);
  EXPECT_EQ(c->Pixels(8 + 37, 14), vcl::clLime);
  EXPECT_EQ(c->Pixels(8 + 73, 14), vcl::clLime);
  EXPECT_EQ(c->Pixels(8 + 74, 14), vcl::clBlack);
}

TEST_F(Instruments, TheValueTextIsInvertedOverBothParts) {
  auto* bar = make<Bar>();
  bar->SetValue(50);
  bar->Paint();
  vcl::TCanvas* c = bar->Canvas();
  // The 148 pixel wide bar from 8 to 156 split at its middle, 8 + 74 = 82.
  const TRect lit = vcl::Rect(8, 8, 82, 20), unlit = vcl::Rect(82, 8, 156, 20);
  // An empty box keeps its Left at the right edge, so a smaller Left means that at least one pixel
  // was found. Inverted text is magenta over lime and white over black.
  EXPECT_LT(inkBox(c, lit, kMagenta).Left, lit.Right) << "text over the lit part";
  EXPECT_LT(inkBox(c, unlit, vcl::clWhite).Left, unlit.Right) << "text over the unlit part";
}

// ---- LEDs --------------------------------------------------------------------------------

TEST_F(Instruments, LedLampAndCaptionPlaces) {
  auto* led = make<Led>();
  led->SetCaption("Running");
  led->Paint();
  // The 13 pixel lamp is centred in a control 33 high: (33 - 13) / 2 = 10.
  EXPECT_EQ(led->LED()->Rect, vcl::Rect(0, 10, 13, 23));
  vcl::TCanvas* c = led->Canvas();
  EXPECT_EQ(c->Pixels(6, 17), kFace);  // off: clBtnFace
  const TRect caption = inkBox(c, vcl::Rect(13, 0, 73, 33), vcl::clBlack);
  // The lamp ends at 13 and a gap of 5 follows, with one more pixel allowed for the space before
  // the letter.
  EXPECT_GE(caption.Left, 18);
  EXPECT_LE(caption.Left, 19);
  EXPECT_NEAR((caption.Top + caption.Bottom) / 2.0, 16, 2.5);
  // Again without Paint(): the change of state draws into the existing picture.
  led->SetChecked(true);  // the lamp alone
  EXPECT_EQ(c->Pixels(6, 17), vcl::clLime);

  auto* round = make<Led>();
  // Only the height is set, yet the expected width is 20 too, so the lamp stays square. (33 - 20)
  // / 2 rounds down to 6 for the top.
  round->LED()->SetHeight(20);
  round->Paint();
  EXPECT_EQ(round->LED()->Rect, vcl::Rect(0, 6, 20, 26));
  // The grey rim has to touch all four sides of the square, so its box measures the full diameter.
  const TRect lamp = inkBox(round->Canvas(), vcl::Rect(0, 0, 30, 33), 0x808080);
  EXPECT_EQ(lamp.Width(), 20);
  EXPECT_EQ(lamp.Height(), 20);
}

TEST_F(Instruments, ABlinkingLampRedrawsOnlyItself) {
  auto* led = make<Led>();
  led->SetCaption("Blink");
  led->Paint();
  vcl::TCanvas* c = led->Canvas();
  // Taken before the blinking starts, as the reference for the comparison at the end.
  const TRect caption = inkBox(c, vcl::Rect(13, 0, 73, 33), vcl::clBlack);
  led->SetFlashing(true);
  // Flashing and checked together put the LED on the clock. Without either of them the steps below
  // would not reach it.
  led->SetChecked(true);
  // The step takes the counter from 31 to 32, in binary from 011111 to 100000. Setting the counter
  // saves running 32 steps.
  kits::SetFlashCounter(31);
  kits::FlashStep();  // bit 5 rises: on
  EXPECT_EQ(c->Pixels(6, 17), vcl::clLime);
  // 63 to 64 clears bit 5 again, which the LED receives as its off phase.
  kits::SetFlashCounter(63);
  kits::FlashStep();  // and falls: off
  EXPECT_EQ(c->Pixels(6, 17), kFace);
  EXPECT_EQ(inkBox(c, vcl::Rect(13, 0, 73, 33), vcl::clBlack), caption);
}

TEST_F(Instruments, ASecondFlashClockIsRefused) {
  kits::CreateTimer();
  kits::TIvFlashTimer* first = kits::FlashTimer();
  ASSERT_NE(first, nullptr);
  // Announced before the constructor runs, because the box appears inside it and needs its answer
  // there.
  ExpectMessageBox("Only one TIvFlashTimer per Application!", vcl::mrOk);
  auto* second = new kits::TIvFlashTimer(nullptr);
  // Must hold before back() is used on the list of boxes.
  ASSERT_FALSE(ShownBoxes().empty());
  EXPECT_EQ(ShownBoxes().back().Caption, "Error Message");
  EXPECT_TRUE(ShownBoxes().back().Text.find("Remove it...") != std::string::npos);
  // The refused component gets no handler, so it cannot drive the clock a second time.
  EXPECT_FALSE(second->OnTimer());
  second->Free();
  // Freeing the refused one must not clear the pointer to the timer in use, nor take its handler
  // away.
  EXPECT_EQ(kits::FlashTimer(), first);
  EXPECT_TRUE(first->OnTimer());
  // The timer belongs to the process and not to this fixture, so made_ does not cover it.
  kits::DestroyTimer();
}

// ---- slider and trend chart -----------------------------------------------------------

TEST_F(Instruments, SliderKnobAndScale) {
  auto* slider = make<Slider>();
  slider->Paint();
  EXPECT_EQ(slider->BtnWidth(), 12);
  EXPECT_EQ(slider->BtnHeight(), 30);
  EXPECT_EQ(slider->ScaleSettings()->Text, "0;20;40;60;80;100;");
  // Sizes that are too small are raised to 18.
  slider->SetButtonSize(10);
  EXPECT_EQ(slider->ButtonSize(), 18);
  // Too small for its trench, then enlarged: it paints normally again.
  slider->SetBounds(0, 0, 20, 20);
  slider->Paint();
  EXPECT_TRUE(slider->IsToSmall());
  slider->SetBounds(0, 0, 313, 105);
  slider->Paint();
  // The flag has to be worked out again with each paint. If it stuck, a slider that had once been
  // too small would stay blank after growing.
  EXPECT_FALSE(slider->IsToSmall());
  const TRect trench = slider->TrenchRect();
  EXPECT_EQ(trench.Height(), 3);
  // The middle one of the trench's three rows, near its left end and away from the knob.
  EXPECT_EQ(slider->Canvas()->Pixels(trench.Left + 2, trench.Top + 1), vcl::clGreen);
}

TEST_F(Instruments, TrendGridAndLine) {
  auto* t = make<Trend>();
  t->SetBounds(0, 0, 290, 104);
  t->SetGridStyle(kits::TGridStyle::gsYGrid);
  t->SetGridYstep(25);
  t->Paint();
  vcl::TCanvas* c = t->Canvas();
  // Lines at 25, 50 and 75 of 100 in a height of 104, measured from the bottom: 104 - 26 = 78,
  // then 52 and 26.
  for (int y : {78, 52, 26}) EXPECT_EQ(c->Pixels(100, y), vcl::clSilver) << y;
  EXPECT_EQ(c->Pixels(100, 77), vcl::clWhite);

  // The grid goes first, since its middle line would lie in the same row 52 as the series drawn
  // below.
  t->SetGridStyle(kits::TGridStyle::gsNone);
  t->SetDivisions(40);
  t->SetStyle(kits::TTrendStyle::tsLine);
  // As many values as divisions, so the line spans the whole chart.
  for (int i = 0; i < 40; ++i) t->Add(50);
  t->Paint();
  // Step 7.1: the points run from 3 + 4 to 3 + 39 x 7.1 + 4.
  const TRect line = inkBox(c, vcl::Rect(0, 0, 290, 104), vcl::clRed);
  EXPECT_EQ(line.Left, 7);
  EXPECT_EQ(line.Right, 284);  // the end pixel of the last segment left out
  // The value 50 becomes 50 x 98 / 100 = 49 pixels plus a margin of 3, which puts the line in row
  // 104 - 52 = 52.
  EXPECT_EQ(line.Top, 104 - (50 * 98 / 100 + 3));

  // A huge range with a fine step: one line per percentage row, at once.
  t->SetStyle(kits::TTrendStyle::tsBar);
  t->SetGridStyle(kits::TGridStyle::gsYGrid);
  // Drawn one by one, a step of 1 would mean two billion lines. The sampled rows at the bottom,
  // middle and top show that the grid is still complete.
  t->SetMaxVal(2000000000);
  t->SetGridYstep(1);
  t->Paint();
  for (int y : {103, 52, 2}) EXPECT_EQ(c->Pixels(100, y), vcl::clSilver) << y;
}

// ---- a form with every instrument -----------------------------------------------------

class InstrumentsForm : public vcl::TForm {
 public:
  explicit InstrumentsForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    // Covers the whole construction: it is opened before the first property is set, and Finish()
    // closes it after the last control.
    vcl::TFormLoader loading(*this);
    SetName("InstrumentsForm");
    SetCaption("Instruments");
    SetClientWidth(780);
    SetClientHeight(520);

    // Boxes get the form as owner and as parent. The instruments inside are owned by the form too,
    // but have the box as parent, so their bounds count from the box.
    const auto group = [this](const char* name, const char* caption, int l, int t, int w, int h) {
      auto* g = new vcl::TGroupBox(this);
      g->SetName(name);
      g->SetParent(this);
      g->SetBounds(l, t, w, h);
      g->SetCaption(caption);
      return g;
    };
    vcl::TGroupBox* leds = group("GroupBox1", " Server Details ", 8, 8, 250, 200);
    const char* roles[] = {"Primary Domain Controller", "Backup Domain Controller",
                           "Backup Browser", "Master Browser", "Domain Master Browser"};
    for (int i = 0; i < 5; ++i) {
      auto* led = new kits::TIvLED(this);
      led->SetName("IvLED" + std::to_string(i + 1));
      led->SetParent(leds);
      led->SetBounds(10, 18 + i * 24, 230, 22);
      led->SetCaption(roles[i]);
      led->LED()->SetColorOff(vcl::clMoneyGreen);
      Leds[i] = led;
    }
    // The lamp places and shapes that the five LEDs above do not use.
    const struct {
      kits::TLEDPos pos;
      kits::TLEDShape shape;
      const char* caption;
    } more[] = {{kits::TLEDPos::lpRight, kits::TLEDShape::sRectangle, "Right"},
                {kits::TLEDPos::lpTop, kits::TLEDShape::sArrowUp, "Top"},
                {kits::TLEDPos::lpBottom, kits::TLEDShape::sArrowDown, "Bottom"}};
    for (int i = 0; i < 3; ++i) {
      auto* led = new kits::TIvLED(this);
      led->SetName("Shape" + std::to_string(i + 1));
      led->SetParent(leds);
      led->SetBounds(10 + i * 78, 140, 73, 50);
      led->SetCaption(more[i].caption);
      led->SetLED_Position(more[i].pos);
      led->LED()->SetShape(more[i].shape);
      led->LED()->SetColorOn(i == 0 ? vcl::clRed : vcl::clYellow);
      // The third one stays off, so the picture also shows a shape in its off colour.
      led->SetChecked(i != 2);
    }

    vcl::TGroupBox* cpu = group("GroupBox2", " CPU Usage ", 266, 8, 70, 110);
    IvBar1 = new kits::TIvBar(this);
    IvBar1->SetName("IvBar1");
    IvBar1->SetParent(cpu);
    IvBar1->SetBounds(16, 20, 37, 79);
    itemsManagerBar(IvBar1, 79);
    vcl::TGroupBox* memory = group("GroupBox3", " Memory Usage ", 344, 8, 70, 110);
    IvBar2 = new kits::TIvBar(this);
    IvBar2->SetName("IvBar2");
    IvBar2->SetParent(memory);
    IvBar2->SetBounds(16, 24, 37, 70);
    itemsManagerBar(IvBar2, 70);

    vcl::TGroupBox* bars = group("GroupBox4", " Bars ", 422, 8, 350, 110);
    // Matched with Bars[0] to Bars[2] by index: plain with a unit, bidirectional, and coloured by
    // sector.
    const kits::TBarOptions options[] = {
        {kits::TBarOption::opValue, kits::TBarOption::opUnit},
        {kits::TBarOption::opBidir, kits::TBarOption::opValue},
        {kits::TBarOption::opUseSectorCol, kits::TBarOption::opValue, kits::TBarOption::opUnit}};
    for (int i = 0; i < 3; ++i) {
      auto* bar = new kits::TIvBar(this);
      bar->SetName("Bar" + std::to_string(i + 1));
      bar->SetParent(bars);
      bar->SetBounds(8, 18 + i * 30, 164, 28);
      bar->BarSettings()->SetOptions(options[i]);
      // The bidirectional bar needs a negative end, or its zero would lie at the edge and there
      // would be nothing to fill to the left.
      if (i == 1) bar->SignalSettings()->SetValueFrom(-100);
      Bars[i] = bar;
    }
    // Goes to the pointer style and straight back, so the bar is drawn after a change of style and
    // must look like an ordinary one.
    Bars[1]->BarSettings()->SetStyle(kits::TBarStyle::bsPoint);
    Bars[1]->BarSettings()->SetStyle(kits::TBarStyle::bsBar);
    auto* vertical = new kits::TIvBar(this);
    vertical->SetName("Bar4");
    vertical->SetParent(bars);
    // Taller than it is wide and with no other setting for its direction, like the two LED bars.
    vertical->SetBounds(180, 18, 50, 86);
    vertical->BevelOuter()->SurfaceGrad()->SetVisible(true);
    Bars[3] = vertical;
    auto* pointer = new kits::TIvBar(this);
    pointer->SetName("Bar5");
    pointer->SetParent(bars);
    pointer->SetBounds(240, 18, 100, 40);
    pointer->BarSettings()->SetStyle(kits::TBarStyle::bsPoint);
    pointer->BarSettings()->SetOptions({});
    Bars[4] = pointer;

    vcl::TGroupBox* disk = group("GroupBox5", " Add Disk Space Monitor ", 266, 126, 506, 90);
    IvHSlider1 = new kits::TIvHSlider(this);
    IvHSlider1->SetName("IvHSlider1");
    IvHSlider1->SetParent(disk);
    IvHSlider1->SetBounds(120, 18, 313, 60);
    // Also gives the slider its value of 5, which the slider test expects at its start.
    diskSlider(IvHSlider1);
    Slider2 = new kits::TIvHSlider(this);
    Slider2->SetName("Slider2");
    Slider2->SetParent(this);
    Slider2->SetBounds(8, 216, 250, 105);

    vcl::TGroupBox* history = group("GroupBox6", " CPU Usage History ", 266, 222, 300, 130);
    DravikTrend1 = new kits::TDravikTrend(this);
    DravikTrend1->SetName("DravikTrend1");
    DravikTrend1->SetParent(history);
    DravikTrend1->SetAlign(vcl::TAlign::alClient);
    itemsManagerTrend(DravikTrend1, vcl::clLime);
    vcl::TGroupBox* history2 = group("GroupBox7", " Memory Usage History ", 574, 222, 198, 130);
    DravikTrend2 = new kits::TDravikTrend(this);
    DravikTrend2->SetName("DravikTrend2");
    DravikTrend2->SetParent(history2);
    DravikTrend2->SetAlign(vcl::TAlign::alClient);
    itemsManagerTrend(DravikTrend2, vcl::clYellow);

    // The order matters to the form test, which looks for the series colour of Trends[3]
    // separately.
    const kits::TTrendStyle styles[] = {kits::TTrendStyle::tsBar, kits::TTrendStyle::tsLine,
                                        kits::TTrendStyle::tsScatter, kits::TTrendStyle::ts3D,
                                        kits::TTrendStyle::tsFilled};
    for (int i = 0; i < 5; ++i) {
      auto* t = new kits::TDravikTrend(this);
      t->SetName("Trend" + std::to_string(i + 1));
      t->SetParent(this);
      t->SetBounds(8 + i * 154, 360, 148, 150);
      t->SetStyle(styles[i]);
      t->SetDivisions(12);
      if (i == 0) t->SetOptions({kits::TTrendOption::toValues});
      if (i == 1 || i == 2) t->SetOptions({kits::TTrendOption::toTwin});
      // A different colour for the 3D style only. The others keep their default red, which the
      // form test searches for.
      if (i == 3) t->SetColor(0x00A000);
      Trends[i] = t;
    }
    loading.Finish();
  }

  // Plain pointers for the tests to reach the controls. The form owns them, so they are valid only
  // as long as it lives.
  kits::TIvLED* Leds[5];
  kits::TIvBar* IvBar1;
  kits::TIvBar* IvBar2;
  kits::TIvBar* Bars[5];
  kits::TIvHSlider* IvHSlider1;
  kits::TIvHSlider* Slider2;
  kits::TDravikTrend* DravikTrend1;
  kits::TDravikTrend* DravikTrend2;
  kits::TDravikTrend* Trends[5];
};

TEST_F(Instruments, AFormWithEveryInstrument) {
  auto* f = new InstrumentsForm(nullptr);
  // Recording the form is enough, as it frees the controls it owns.
  made_.push_back(f);
  f->Leds[0]->SetChecked(true);
  f->Leds[3]->SetChecked(true);
  f->IvBar1->SetValue(50);
  f->IvBar2->SetValue(73);
  // In the order of Bars. -40 belongs to the second one, the only bar whose range reaches below
  // zero.
  const float values[] = {62.5f, -40, 85, 35, 70};
  for (int i = 0; i < 5; ++i) f->Bars[i]->SetValue(values[i]);
  for (int i = 0; i < 40; ++i) {
    // Jumps about between 30 and 79 without repeating in these 40 steps, while the memory chart
    // climbs evenly from 40 to 59.
    f->DravikTrend1->Add(30 + (i * 37) % 50);
    f->DravikTrend2->Add(40 + i / 2);
  }
  for (kits::TDravikTrend* t : f->Trends)
    for (int i = 0; i < 12; ++i) t->Add(10 + (i * 53) % 85);
  const auto png = RenderToPng(*f, "instruments");
  QImage image(QString::fromStdString(png.string()));
  // Sampling a null image would tell nothing about the bar, so the test ends here if the PNG
  // cannot be read.
  ASSERT_FALSE(image.isNull());
  // IvBar1 in the PNG, half lit.
  const vcl::TPoint origin = f->ClientToScreen({0, 0});
  // Both points are taken in screen coordinates and subtracted, which gives the place within the
  // form whatever the nesting in group boxes. Row 60 is in the lit half, inside a segment.
  const vcl::TPoint at = f->IvBar1->ClientToScreen({18, 60});
  const QPoint bar1(at.X - origin.X, at.Y - origin.Y);
  // The mask drops the alpha byte, which Qt keeps above the three colour bytes.
  EXPECT_EQ(image.pixel(bar1) & 0xFFFFFF, 0x00FF00u);
  // Each style drew in its series colour.
  for (int i = 0; i < 5; ++i) {
    vcl::TCanvas* c = f->Trends[i]->Canvas();
    const TColor series = i == 3 ? 0x00A000 : vcl::clRed;
    // Looks in the chart's own picture, which the rendering above has painted. Left below 148
    // means that the series colour was found somewhere.
    EXPECT_LT(inkBox(c, vcl::Rect(0, 0, 148, 150), series).Left, 148) << i;
  }
}

TEST_F(Instruments, TheSliderByKeysMouseAndWheel) {
  auto* f = new InstrumentsForm(nullptr);
  made_.push_back(f);
  RenderToPng(*f, "instruments_slider");
  kits::TIvHSlider* s = f->IvHSlider1;
  EXPECT_FLOAT_EQ(s->Value(), 5);
  int changed = 0;
  s->OnValueChanged = [&](vcl::TObject*) { ++changed; };
  PressKey(*s, vcl::VK_PRIOR);
  EXPECT_EQ(s->Digit(), 60);
  EXPECT_EQ(s->ValueStr(), "6");
  EXPECT_EQ(changed, 1);
  PressKey(*s, vcl::VK_END);
  EXPECT_FLOAT_EQ(s->Value(), 100);
  // One step down from the end, 1000 to 999.
  PressKey(*s, vcl::VK_LEFT);
  EXPECT_EQ(s->Digit(), 999);

  // Mouse, with the jump: a press anywhere on the travel area.
  const TRect trench = s->TrenchRect();
  const int y = trench.Top + 1;
  // The digit expected at a pixel: the 1000 digits spread over the trench. With a trench 250 wide,
  // a point 50 pixels in gives 200. It uses the kit's own rounding, so halves fall the same way.
  const auto digitAt = [&](int x) {
    return kits::ivRound(1000.0 / trench.Width() * (x - trench.Left));
  };
  const int x1 = trench.Left + trench.Width() / 4;
  ClickAt(*s, x1, y);
  EXPECT_EQ(s->Digit(), digitAt(x1));
  EXPECT_EQ(changed, 4);  // three keys and the click
  // Without it, a press beside the knob does nothing; a drag of the knob
  // moves it.
  s->SetEnableMouseJump(false);
  // Moves the knob to the middle, well away from the press at the left end that follows.
  s->SetValue(50);
  // Read after the new value, because the rectangle moves with the knob.
  const TRect knob = s->SlideRect();
  ClickAt(*s, trench.Left + 5, y);
  EXPECT_FLOAT_EQ(s->Value(), 50);
  const int x2 = trench.Left + trench.Width() * 3 / 4;
  // The knob is taken at its centre, so its centre ends under the pointer and the digit follows
  // from x2 alone.
  DragTo(*s, (knob.Left + knob.Right) / 2, y, x2, y);
  EXPECT_EQ(s->Digit(), digitAt(x2));

  // The wheel: a step per 120, whatever the deltas.
  s->SetDigit(500);
  // The same turns as in the model test, now sent to the control as wheel events. Each row
  // continues from the digit before it.
  const std::pair<std::vector<int>, int> turns[] = {
      {{120}, 501}, {{240}, 503}, {{-120}, 502}, {{15, 15, 15, 15, 15, 15, 15, 15}, 503}};
  for (const auto& [deltas, digit] : turns) {
    for (int d : deltas) WheelAt(*s, x1, y, d);
    EXPECT_EQ(s->Digit(), digit);
  }
  RenderToPng(*f, "instruments_slider_driven");
}

}  // namespace
