// The spin, button, unit and flat combo controls on a shown form: the
// press that acts before the release, the units menu, the pixels of their
// edges and frames, and each rendered for the eye.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "grid/edit_btn.h"
#include "grid/flat_combo.h"
#include "grid/spin_edit.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/view.h"

namespace {

using namespace grid;

QRgb rgb(QRgb p) { return p & 0xFFFFFF; }
QRgb rgb(vcl::TColor c) { return vcl::ToQColor(c).rgb() & 0xFFFFFF; }

class EditControls : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new vcl::TForm(vcl::Application);
    form->SetBounds(40, 40, 320, 220);
    form->SetColor(0x00C0E0F0);  // a parent colour the frames can be told by
    spin = new TSgSpinEdit(form);
    spin->SetParent(form);
    spin->SetBounds(10, 10, 120, 24);
    hspin = new TSgSpinEdit(form);
    hspin->SetParent(form);
    hspin->SetBounds(150, 10, 120, 24);
    hspin->SetDirection(TSpinDirection::spHorizontal);
    edit = new TSgEditBtn(form);
    edit->SetParent(form);
    edit->SetBounds(10, 50, 120, 24);
    edit->SetButtonCaption("...");
    units = new TSgUnitEditBtn(form);
    units->SetParent(form);
    units->SetBounds(150, 50, 120, 24);
    units->Units()->Add("cm");
    units->Units()->Add("m");
    combo = new TSGComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 100, 140, 24);
    combo->Items()->Add("one");
    combo->Items()->Add("two");
    combo->SetItemIndex(0);
    form->Show();
    ProcessMessages();
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }
  static QImage grab(vcl::TControl& c) {
    ProcessMessages();
    return c.View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  vcl::TForm* form = nullptr;
  TSgSpinEdit* spin = nullptr;
  TSgSpinEdit* hspin = nullptr;
  TSgEditBtn* edit = nullptr;
  TSgUnitEditBtn* units = nullptr;
  TSGComboBox* combo = nullptr;
};

TEST_F(EditControls, RenderedForTheEye) {
  spin->SetValue(42);
  hspin->SetSpinType(TSgSpinType::sptFloat);
  hspin->SetPrecision(2);
  hspin->SetFloatValue(3.5);
  units->SetUnitID("cm");
  EXPECT_TRUE(std::filesystem::exists(RenderToPng(*form, "grid_edit_controls")));
}

TEST_F(EditControls, SpinArrowsStepAndRepeat) {
  TSmartTimerSpeedButton* up = spin->Button()->UpButton();
  PressAt(*up, 3, 3);
  ProcessMessages();
  ASSERT_NE(up->RepeatTimer(), nullptr);
  EXPECT_EQ(up->RepeatTimer()->Interval(), 400);
  up->TimerExpired();
  EXPECT_EQ(spin->Value(), 1);
  EXPECT_EQ(up->RepeatTimer()->Interval(), 100);
  ReleaseAt(*up, 3, 3);
  ProcessMessages();
  EXPECT_EQ(spin->Value(), 2);  // the click of the release
  EXPECT_FALSE(up->RepeatTimer()->Enabled());
  ClickAt(*spin->Button()->DownButton(), 3, 3);
  ProcessMessages();
  EXPECT_EQ(spin->Value(), 1);
}

TEST_F(EditControls, EditButtonActsOnThePressAndOnF4) {
  int clicks = 0;
  edit->OnClickBtn = [&](vcl::TObject*) { ++clicks; };
  TSmartSpeedButton* b = edit->EditButton()->Button();
  PressAt(*b, 4, 4);
  ProcessMessages();
  EXPECT_EQ(clicks, 1);  // before the release
  ReleaseAt(*b, 4, 4);
  ProcessMessages();
  EXPECT_EQ(clicks, 1);
  PressKey(*edit, vcl::VK_F4);
  EXPECT_EQ(clicks, 2);
  // Without EditorEnabled, typing does nothing; F4 still works.
  edit->EditorEnabled = false;
  edit->SetText("0");
  TypeText(*edit, "57");
  EXPECT_EQ(edit->Text(), "0");
  PressKey(*edit, vcl::VK_F4);
  EXPECT_EQ(clicks, 3);
  // The button's edges: raised, light above and left, dark below and right.
  const QImage image = grab(*b);
  EXPECT_EQ(rgb(image.pixel(0, 0)), rgb(vcl::clBtnHighlight));
  EXPECT_EQ(rgb(image.pixel(image.width() - 1, image.height() - 1)), rgb(vcl::cl3DDkShadow));
  edit->EditButton()->SetFlat(true);
  const QImage flat = grab(*b);
  EXPECT_EQ(rgb(flat.pixel(flat.width() - 1, flat.height() - 1)), rgb(vcl::clBtnShadow));
}

TEST_F(EditControls, UnitMenuAndTheUnitLeftOfTheButton) {
  units->BtnClick();
  ProcessMessages();
  ASSERT_NE(units->UnitMenu(), nullptr);
  vcl::TMenuItem* items = units->UnitMenu()->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Items(0)->Caption(), "cm");
  items->Items(1)->Click();
  ProcessMessages();
  EXPECT_EQ(units->UnitID(), "m");
  // The unit's rectangle ends three pixels left of the button.
  const vcl::TRect r = units->UnitRect();
  EXPECT_EQ(r.Right, units->ClientWidth() - units->EditButton()->Width() - 3);
  EXPECT_EQ(r.Right - r.Left, 20);
  // Its text is dark pixels inside that rectangle, none right of it up to
  // the button.
  const QImage image = grab(*units);
  int dark = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) dark += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(dark, 5);
  RenderToPng(*form, "grid_unit_edit");
}

TEST_F(EditControls, FlatComboFrames) {
  const vcl::TColor parent = form->Color();
  // Neither hot nor focused: the frame in the parent's colour.
  QImage image = grab(*combo);
  EXPECT_EQ(rgb(image.pixel(0, 0)), rgb(parent));
  EXPECT_EQ(rgb(image.pixel(1, 12)), rgb(parent));
  const int bx = combo->Width() - combo->ButtonWidth();
  EXPECT_EQ(rgb(image.pixel(bx, 3)), rgb(vcl::clBtnFace));
  // The button's arrow shows inside its edge.
  int dark = 0;
  for (int y = 4; y < combo->Height() - 4; ++y)
    for (int x = bx + 4; x < combo->Width() - 4; ++x) dark += qGray(image.pixel(x, y)) < 60;
  EXPECT_GE(dark, 4);
  // Hot without FocusBorder: the same frame, only the button edge changes.
  Hover(*combo, true);
  image = grab(*combo);
  EXPECT_EQ(rgb(image.pixel(0, 0)), rgb(parent));
  EXPECT_EQ(rgb(image.pixel(bx, 3)), rgb(vcl::clBtnHighlight));
  RenderToPng(*form, "grid_flat_combo_hot");
  // With FocusBorder: sunken.
  combo->SetFocusBorder(true);
  image = grab(*combo);
  EXPECT_EQ(rgb(image.pixel(0, 0)), rgb(vcl::clBtnShadow));
  EXPECT_EQ(rgb(image.pixel(combo->Width() - 1, combo->Height() - 1)), rgb(vcl::clBtnHighlight));
  Hover(*combo, false);
  image = grab(*combo);
  EXPECT_EQ(rgb(image.pixel(0, 0)), rgb(parent));
  // A button width outside 14..32 is ignored.
  const int before = combo->ButtonWidth();
  combo->SetButtonWidth(40);
  EXPECT_EQ(combo->ButtonWidth(), before);
}

}  // namespace
