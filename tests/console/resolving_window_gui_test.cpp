// The "Resolving IP Address" window: it closes itself when its bar is full,
// and closing it from a lookup's completion is harmless once it has gone.

#include "console/resolving_window.h"

#include <gtest/gtest.h>

#include "platform/vcl/testing/gui_test.h"

namespace console {
namespace {

class ResolvingWindowTest : public vcl_testing::GuiTest {
 protected:
  void TearDown() override {
    if (Form34) Form34->Free();
    GuiTest::TearDown();
  }
};

TEST_F(ResolvingWindowTest, ShowsItselfOnTopWithAnEmptyBar) {
  Form34 = new TForm34(vcl::Application);
  EXPECT_TRUE(Form34->Visible());
  EXPECT_EQ(Form34->FormStyle(), vcl::TFormStyle::fsStayOnTop);
  EXPECT_EQ(Form34->BorderStyle(), vcl::TFormBorderStyle::bsNone);
  EXPECT_EQ(Form34->GroupBox1->Caption(), " Resolving IP Address ");
  EXPECT_EQ(Form34->ProgressBar1->Position(), 0);
  EXPECT_EQ(Form34->ProgressBar1->Max(), 100);
  EXPECT_EQ(Form34->Timer1->Interval(), 200);
  EXPECT_TRUE(Form34->Timer1->Enabled());
  for (int i = 0; i < 40; ++i) Form34->Timer1Timer();
  RenderToPng(*Form34, "resolving_window");
}

TEST_F(ResolvingWindowTest, ClosesAndFreesItselfWhenTheBarIsFull) {
  Form34 = new TForm34(vcl::Application);
  TForm34* window = Form34;
  for (int i = 0; i < 99; ++i) window->Timer1Timer();
  EXPECT_EQ(Form34, window) << "still open at 99";
  window->Timer1Timer();
  EXPECT_EQ(Form34, nullptr) << "closed at 100";
  // A completion that comes later finds nothing to close.
  CloseResolvingWindow();
  EXPECT_EQ(Form34, nullptr);
}

TEST_F(ResolvingWindowTest, TicksOnItsOwnAndACloseAfterwardsDoesNothing) {
  Form34 = new TForm34(vcl::Application);
  Form34->Timer1->SetInterval(1);
  ASSERT_TRUE(PumpUntil([] { return Form34 == nullptr; }));
  CloseResolvingWindow();
  CloseResolvingWindow();
}

TEST_F(ResolvingWindowTest, ClosedByItsLookupBeforeTheBarIsFull) {
  Form34 = new TForm34(vcl::Application);
  Form34->Timer1Timer();
  CloseResolvingWindow();
  EXPECT_EQ(Form34, nullptr);
  CloseResolvingWindow();  // a second completion: nothing left to close
  EXPECT_EQ(Form34, nullptr);
}

}  // namespace
}  // namespace console
