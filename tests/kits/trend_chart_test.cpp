// The trend chart's history and settings: shifting, clamping, the automatic
// maximum, clearing the shown places, the setters' bounds, Brightness, and
// values added from another thread.

#include "kits/trend_chart.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/messages/send.h"

namespace {

using kits::TDravikTrend;

// Exercises a chart whose Add moves the shown values one place down and puts the new one in the
// last shown place. Each test gets its own chart, made without an owner, so TearDown has to free
// it. SetUp makes the test's thread the GUI thread first, and its bounds of 290 by 104 return as
// the upper limits of the grid steps.
class TrendChart : public ::testing::Test {
 protected:
  void SetUp() override {
    msg::setGuiThread();
    t = new TDravikTrend(nullptr);
    t->SetBounds(0, 0, 290, 104);
  }
  void TearDown() override { t->Free(); }
  TDravikTrend* t = nullptr;
};

TEST_F(TrendChart, DefaultsAndPublishedSettings) {
  EXPECT_EQ(t->Divisions(), 20);
  EXPECT_EQ(t->MinVal(), 0);
  EXPECT_EQ(t->MaxVal(), 100);
  EXPECT_EQ(t->Style(), kits::TTrendStyle::tsBar);
  EXPECT_EQ(t->Color(), vcl::clRed);
  EXPECT_EQ(t->BackGroundColor(), vcl::clWhite);
  EXPECT_EQ(t->GridColor(), vcl::clSilver);
  EXPECT_EQ(t->ColorBase(), vcl::clAqua);
  for (const char* name :
       {"MinVal", "MaxVal", "Divisions", "Options", "Style", "ColorBase", "BackGroundColor",
        "GridStyle", "GridColor", "GridXstep", "GridYstep", "AutoScale", "Align", "Color"})
    EXPECT_NE(t->ClassType().FindProp(name), nullptr) << name;
}

TEST_F(TrendChart, AddShiftsTheShownPlacesAndClamps) {
  t->SetDivisions(40);
  for (int v = 1; v <= 40; ++v) t->Add(v);
  EXPECT_EQ(t->Vals(0), 1);
  EXPECT_EQ(t->Vals(39), 40);
  t->Add(41);
  EXPECT_EQ(t->Vals(0), 2);
  EXPECT_EQ(t->Vals(39), 41);
  EXPECT_EQ(t->Vals(40), 0);  // beyond the shown part: untouched
  t->Add(150);
  EXPECT_EQ(t->Vals(39), 100);
  t->Add(-5);
  EXPECT_EQ(t->Vals(39), 0);

  // Clear zeros the shown places only.
  t->SetDivisions(20);
  t->Clear();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(t->Vals(i), 0) << i;
  // Three adds followed the first forty, so place i held i + 4 and place 20 still holds 24.
  EXPECT_EQ(t->Vals(20), 24);
}

TEST_F(TrendChart, AutoScaleRaisesTheMaximumWhileTheValueIsKept) {
  t->SetAutoScale(true);
  t->Add(150);
  EXPECT_EQ(t->MaxVal(), 150);
  EXPECT_EQ(t->Vals(19), 150);
  t->Add(10);
  EXPECT_EQ(t->MaxVal(), 150);
  // The first 10 moved 150 from place 19 to 18; eighteen more bring it to place 0, where it still
  // counts.
  for (int i = 0; i < 18; ++i) t->Add(10);
  EXPECT_EQ(t->Vals(0), 150);
  EXPECT_EQ(t->MaxVal(), 150);
  // Shifted out of both arrays, it no longer holds the maximum up.
  t->Add(10);
  EXPECT_EQ(t->MaxVal(), 10);
}

TEST_F(TrendChart, SettersKeepTheirBounds) {
  t->SetMaxVal(0);
  EXPECT_EQ(t->MaxVal(), 1);
  t->SetMinVal(5);
  EXPECT_EQ(t->MinVal(), 0);  // MaxVal - 1
  t->SetDivisions(1);
  EXPECT_EQ(t->Divisions(), 2);
  t->SetDivisions(500);
  EXPECT_EQ(t->Divisions(), 100);
  t->SetGridXstep(0);
  EXPECT_EQ(t->GridXstep(), 10);
  t->SetGridXstep(1000);
  EXPECT_EQ(t->GridXstep(), 290);
  t->SetGridYstep(-3);
  EXPECT_EQ(t->GridYstep(), 10);
  t->SetGridYstep(500);
  EXPECT_EQ(t->GridYstep(), 104);
}

// The amount is added to each of the three colour bytes and held to 0..255: F0 + 3C gives FF, 10 -
// 3C gives 0. The top byte is dropped.
TEST_F(TrendChart, Brightness) {
  EXPECT_EQ(TDravikTrend::Brightness(0x102030, 60), 0x4C5C6C);
  EXPECT_EQ(TDravikTrend::Brightness(0x00F01000, 60), 0x00FF4C3C);
  EXPECT_EQ(TDravikTrend::Brightness(0x00F01000, -60), 0x00B40000);
  EXPECT_EQ(TDravikTrend::Brightness(static_cast<vcl::TColor>(0x8000000F), 0), 0x00000F);
}

// The GUI thread is blocked in join, so Add can't rely on it to handle a message; the value must
// be stored before Add returns.
TEST_F(TrendChart, AValueAddedOnAnotherThreadIsThereAtOnce) {
  std::thread([this] {
    t->Add(33);
    EXPECT_EQ(t->Vals(19), 33);
  }).join();
  EXPECT_EQ(t->Vals(19), 33);
}

}  // namespace
