// Controls without any widget: the state, events and rules that forms rely
// on in a headless run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/wait.h"
#include "platform/vcl/core/prop_access.h"
#include "platform/vcl/vcl.h"
#include "tests/platform/vcl_forms/sample_form.h"

namespace {

using namespace vcl;
using sample::TSampleForm;

// Checks, without a widget, how common controls and their form behave: property access by name,
// click and change events, focus, alignment, inherited fonts and colours, and timers. Each test
// makes its own form, either the sample form through the holder below, which frees it at the end
// of the scope, or a bare TForm on the stack that it fills itself. Most tests act through setters,
// SendKey or SetFocus and then read the state back, with counters in handlers to show how often an
// event ran. Steps within a test share one form and depend on the order they stand in.
struct SampleFormPtr {
  TSampleForm* form = new TSampleForm(nullptr);
  ~SampleFormPtr() {
    if (form) form->Free();
  }
  TSampleForm* operator->() const { return form; }
};

// The property saver reaches controls and the form by these names.
TEST(Controls, PublishedPropertiesAreReachedByName) {
  SampleFormPtr f;
  auto* box = f->FindComponent("CheckBox5");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetEnumProp(box, "Checked"), "False");
  // The write goes through the component found by name, and the read below through the form's
  // member, which shows that both are the same control.
  EXPECT_TRUE(SetEnumProp(box, "Checked", "True"));
  EXPECT_TRUE(f->CheckBox5->Checked());

  SetStrProp(f->FindComponent("Edit4"), "Text", "443");
  EXPECT_EQ(f->Edit4->Text(), "443");
  SetOrdProp(f->FindComponent("Panel13"), "Width", 77);
  EXPECT_EQ(f->Panel13->Width(), 77);
  EXPECT_EQ(GetEnumProp(f->FindComponent("RadioButton2"), "Checked"), "True");

  struct Case {
    const char* prop;
    const char* before;
    const char* after;
  };
  for (const Case& c :
       {Case{"WindowState", "wsNormal", "wsMaximized"}, Case{"BorderStyle", "bsDialog", "bsNone"},
        Case{"FormStyle", "fsNormal", "fsStayOnTop"},
        Case{"Position", "poScreenCenter", "poDesigned"}}) {
    EXPECT_EQ(GetEnumProp(f.form, c.prop), c.before) << c.prop;
    EXPECT_TRUE(SetEnumProp(f.form, c.prop, c.after)) << c.prop;
    EXPECT_EQ(GetEnumProp(f.form, c.prop), c.after) << c.prop;
  }
  // An unknown value name is reported by the result, not by an exception, and the property keeps
  // the value set in the loop above.
  EXPECT_FALSE(SetEnumProp(f.form, "WindowState", "wsHuge"));
  EXPECT_EQ(f->WindowState(), TWindowState::wsMaximized);

  TObject* font = GetObjectProp(f->Label1, "Font");
  ASSERT_NE(font, nullptr);
  // A set is written as its member names in square brackets and is read back in the same form.
  EXPECT_TRUE(SetSetProp(font, "Style", "[fsBold,fsItalic]"));
  EXPECT_EQ(GetSetProp(font, "Style"), "[fsBold,fsItalic]");
  auto* lines = dynamic_cast<TStrings*>(GetObjectProp(f->Memo1, "Lines"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Count(), 2);
  // A property the control doesn't publish raises an error instead of giving an empty string.
  EXPECT_THROW(GetStrProp(f->Edit4, "Caption"), EPropertyError);
}

// Settings loading depends on a code-set Checked running the click handler.
TEST(Controls, CheckedSetInCodeClicksOncePerChange) {
  SampleFormPtr f;
  int boxClicks = 0, radio1 = 0, radio2 = 0;
  f->CheckBox5->OnClick = [&](TObject*) { ++boxClicks; };
  f->RadioButton1->OnClick = [&](TObject*) { ++radio1; };
  f->RadioButton2->OnClick = [&](TObject*) { ++radio2; };

  // The numbers are running totals, not clicks per step, so a row that repeats the previous
  // numbers means that no handler ran.
  struct Step {
    std::function<void()> act;
    int boxClicks, radio1, radio2;
  };
  // Graying the unchecked box is a change of state and counts as a click. Checking RadioButton1
  // unchecks RadioButton2, but just the first one clicks. After RadioButton1 is unchecked neither
  // is checked, so the last step is a real change and RadioButton2 clicks at last.
  std::vector<Step> steps = {
      {[&] { f->CheckBox5->SetChecked(true); }, 1, 0, 0},
      {[&] { f->CheckBox5->SetChecked(true); }, 1, 0, 0},  // no change, no click
      {[&] { f->CheckBox5->SetChecked(false); }, 2, 0, 0},
      {[&] { f->CheckBox5->SetState(TCheckBoxState::cbGrayed); }, 3, 0, 0},
      {[&] { f->RadioButton2->SetChecked(true); }, 3, 0, 0},   // already checked
      {[&] { f->RadioButton1->SetChecked(true); }, 3, 1, 0},   // 2 unchecked: no click
      {[&] { f->RadioButton1->SetChecked(false); }, 3, 1, 0},  // unchecking never clicks
      {[&] { f->RadioButton2->SetChecked(true); }, 3, 1, 1},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(boxClicks, steps[i].boxClicks) << "step " << i;
    EXPECT_EQ(radio1, steps[i].radio1) << "step " << i;
    EXPECT_EQ(radio2, steps[i].radio2) << "step " << i;
  }
}

TEST(Controls, NothingIsClickedWhileTheFormLoads) {
  int clicks = 0;
  TForm form(nullptr);
  {
    // The form counts as loading from here until Finish(), and a change of Checked in that time
    // stays silent.
    TFormLoader loading(form);
    auto* box = new TCheckBox(&form);
    box->SetParent(&form);
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    loading.Finish();
    // This click also proves that the silent SetChecked(true) took effect: otherwise false would
    // be no change and the total would stay 0.
    box->SetChecked(false);
  }
  EXPECT_EQ(clicks, 1);
}

TEST(Controls, RadioButtonsAreExclusivePerParent) {
  TForm form(nullptr);
  // All buttons have the same owner and differ in their parent alone, so the result shows that the
  // parent is what forms a group.
  auto radios = [&](TWinControl* parent) {
    std::vector<TRadioButton*> r;
    for (int i = 0; i < 3; ++i) {
      r.push_back(new TRadioButton(&form));
      r.back()->SetParent(parent);
    }
    return r;
  };
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  std::vector<TRadioButton*> a = radios(&form), b = radios(panel);
  // Writes the group as one digit per button, so "010" means that the middle one is checked.
  auto checked = [](const std::vector<TRadioButton*>& g) {
    std::string s;
    for (auto* r : g) s += r->Checked() ? '1' : '0';
    return s;
  };
  a[0]->SetChecked(true);
  b[2]->SetChecked(true);
  // Unchecks a[0] in the same group, while b[2] under the panel keeps its check.
  a[1]->SetChecked(true);
  EXPECT_EQ(checked(a), "010");
  EXPECT_EQ(checked(b), "001");
  // Only the checked button of a group is a tab stop.
  EXPECT_FALSE(a[0]->TabStop());
  EXPECT_TRUE(a[1]->TabStop());
}

TEST(Controls, DigitFilterSwallowsLettersTypedWithoutWidget) {
  SampleFormPtr f;
  int changes = 0;
  f->Edit4->OnChange = [&](TObject*) { ++changes; };
  f->Edit4->SetFocus();  // AutoSelect: typing replaces the text
  // The "a" is swallowed, so it changes nothing and adds no OnChange; the four changes come from
  // the three digits and the backspace.
  for (char ch : std::string("1a2\b3")) f->Edit4->SendKey(VirtualKeyOfChar(ch), {}, ch);
  EXPECT_EQ(f->Edit4->Text(), "13");
  EXPECT_EQ(changes, 4);  // 1, 12, 1, 13
  EXPECT_TRUE(f->Edit4->Modified());

  // From "13", the "4" fills the last free place and the "5" is dropped.
  f->Edit4->SetMaxLength(3);
  f->Edit4->SendKey('4', {}, '4');
  f->Edit4->SendKey('5', {}, '5');
  EXPECT_EQ(f->Edit4->Text(), "134");
  f->Edit4->SetReadOnly(true);
  f->Edit4->SendKey(VK_BACK, {}, '\b');
  EXPECT_EQ(f->Edit4->Text(), "134");
}

TEST(Controls, ExitRulesRunWhenTheFocusLeaves) {
  SampleFormPtr f;
  f->Edit14->SetFocus();
  // Code may put in a value the form doesn't accept. The correction to "2" comes from the exit
  // rule, when the focus moves on.
  f->Edit14->SetText("0");
  f->Edit4->SetFocus();
  EXPECT_EQ(f->Edit14->Text(), "2");
  EXPECT_EQ(f->ActiveControl(), f->Edit4);

  // Tab moves through the tab order and leaves the field as well.
  f->Edit14->SetFocus();
  f->Edit14->SetText("");
  f->Edit14->SendKey(VK_TAB, {}, '\t');
  EXPECT_EQ(f->Edit14->Text(), "2");
  EXPECT_EQ(f->ActiveControl(), f->Edit2);

  // A rule that fails keeps the focus where it was, and the text as it is.
  f->Edit14->SetFocus();
  f->Edit14->SetText("x");
  // Any exception will do here, as the point is what it leaves behind: the focus and the text are
  // both unchanged.
  EXPECT_ANY_THROW(f->Edit4->SetFocus());
  EXPECT_EQ(f->ActiveControl(), f->Edit14);
  EXPECT_EQ(f->Edit14->Text(), "x");

  // An exit handler that sends the focus elsewhere wins.
  f->Edit14->SetText("5");
  // Edit4 is entered first, so that leaving it for Memo1 runs this handler. Its own SetFocus must
  // not be overruled when the outer call goes on.
  f->Edit4->OnExit = [&](TObject*) { f->Edit2->SetFocus(); };
  f->Edit4->SetFocus();
  f->Memo1->SetFocus();
  EXPECT_EQ(f->ActiveControl(), f->Edit2);
}

TEST(Controls, DisabledOrHiddenControlsCannotTakeTheFocus) {
  SampleFormPtr f;
  // The box starts unchecked, so it has to be checked first. Otherwise setting false would be no
  // change and the click handler wouldn't run.
  f->CheckBox5->SetChecked(true);
  f->CheckBox5->SetChecked(false);  // its click handler disables Edit14
  EXPECT_FALSE(f->Edit14->Enabled());
  EXPECT_THROW(f->Edit14->SetFocus(), EInvalidOperation);
  // Hiding the group box is enough: the radio button itself was not touched, but it can't take the
  // focus inside a hidden parent.
  f->GroupBox1->SetVisible(false);
  EXPECT_FALSE(f->RadioButton2->CanFocus());
}

TEST(Controls, MemoLinesAreItsTextWithCrLfBreaks) {
  SampleFormPtr f;
  TStrings* lines = f->Memo1->Lines();
  EXPECT_EQ(f->Memo1->Text(), "Server unreachable\r\nSecond line");
  // After the insertion there are three lines, so Delete(2) removes "Second line". No break is
  // left at the end of the text.
  lines->Insert(0, "First");
  lines->Delete(2);
  EXPECT_EQ(f->Memo1->Text(), "First\r\nServer unreachable");
  // The single "\n" becomes "\r\n". The break at the end stays in the text but doesn't open a
  // third, empty line.
  f->Memo1->SetText("a\nb\r\n");
  EXPECT_EQ(f->Memo1->Text(), "a\r\nb\r\n");
  EXPECT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Text(), "a\r\nb\r\n");
  lines->Clear();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_THROW(lines->Get(0), EStringListError);
}

// The lines are split once per change of the text: each change, however
// made, must show at the next read, also to the memo's own OnChange.
TEST(Controls, MemoLinesFollowEveryChangeOfItsText) {
  SampleFormPtr f;
  TMemo* memo = f->Memo1;
  TStrings* lines = memo->Lines();
  // This read splits the lines before any change, so a split that wasn't renewed would show up in
  // the checks below.
  EXPECT_EQ(lines->Get(1), "Second line");
  std::vector<std::string> seenInOnChange;
  // The handler reads the lines while the change is being reported, so they must already match the
  // new text by then.
  memo->OnChange = [&](TObject*) { seenInOnChange = lines->ToVector(); };

  // The caret goes to the end, so the inserted break starts a third line and leaves the first two
  // alone.
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  memo->SetSelText("\r\nThird");
  EXPECT_EQ(seenInOnChange, (std::vector<std::string>{"Server unreachable", "Second line", "Third"}));
  memo->DefaultKeyPress('x');  // typed at the caret, the end
  EXPECT_EQ(lines->Get(2), "Thirdx");
  EXPECT_EQ(seenInOnChange.back(), "Thirdx");
  lines->Add("Fourth");
  EXPECT_EQ(lines->Count(), 4);
  // The search ignores case: "fourth" finds "Fourth".
  EXPECT_EQ(lines->IndexOf("fourth"), 3);
  lines->Put(0, "Zero");
  EXPECT_EQ(memo->Text(), "Zero\r\nSecond line\r\nThirdx\r\nFourth");
  memo->SetText("only");
  EXPECT_EQ(lines->ToVector(), std::vector<std::string>{"only"});
  EXPECT_EQ(seenInOnChange, std::vector<std::string>{"only"});
}

TEST(Controls, AlignmentFillsTheParentInOrderAndAnchorsFollowResizes) {
  TForm form(nullptr);
  form.SetClientWidth(400);
  form.SetClientHeight(300);
  // The size across the alignment is passed as 0, since the alignment sets it: the top panel gets
  // its width and the left panel its height from the form.
  auto add = [&](TAlign align, int w, int h) {
    auto* p = new TPanel(&form);
    p->SetParent(&form);
    p->SetBounds(0, 0, w, h);
    p->SetAlign(align);
    return p;
  };
  // Top and bottom take the full width first, so the left panel gets just the height between them,
  // 30 to 280. The client panel takes what remains.
  TPanel* top = add(TAlign::alTop, 0, 30);
  TPanel* bottom = add(TAlign::alBottom, 0, 20);
  TPanel* left = add(TAlign::alLeft, 50, 0);
  TPanel* client = add(TAlign::alClient, 0, 0);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 30));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 280, 400, 300));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 50, 280));
  EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 400, 280));

  // Children of a bevelled panel stay inside the bevel.
  auto* inner = new TPanel(&form);
  inner->SetParent(client);
  inner->SetAlign(TAlign::alClient);
  // The parent is 350 by 250, and a bevel of 1 on each side leaves 1 to 349 and 1 to 249.
  EXPECT_EQ(inner->BoundsRect(), Rect(1, 1, 349, 249));

  auto* okButton = new TButton(&form);
  okButton->SetParent(&form);
  okButton->SetBounds(300, 100, 75, 25);
  // Without the left anchor the button moves with the right edge instead of stretching: 100 more
  // width takes it from 300 to 400, still 75 wide.
  okButton->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
  int resizes = 0;
  client->OnResize = [&](TObject*) { ++resizes; };
  top->SetVisible(false);  // gives its room back
  form.SetClientWidth(500);
  EXPECT_EQ(client->BoundsRect(), Rect(50, 0, 500, 280));
  EXPECT_EQ(okButton->BoundsRect(), Rect(400, 100, 475, 125));
  // One resize came from the room the hidden top panel gave back, the other from the wider form.
  EXPECT_EQ(resizes, 2);
}

TEST(Controls, ParentFontAndColorFlowDownUntilSetOnTheChild) {
  SampleFormPtr f;
  f->Font()->SetName("Tahoma");
  EXPECT_EQ(f->Label1->Font()->Name(), "Tahoma");
  EXPECT_EQ(f->RadioButton1->Font()->Name(), "Tahoma");  // through the group box
  // Changing any part of the child's own font ends the inheritance, so the later size of 10
  // doesn't reach the label, which stays at 8.
  f->Label1->Font()->SetColor(clRed);
  EXPECT_FALSE(f->Label1->ParentFont());
  f->Font()->SetSize(10);
  EXPECT_EQ(f->Label1->Font()->Size(), 8);
  EXPECT_EQ(f->CheckBox5->Font()->Size(), 10);

  EXPECT_EQ(f->CheckBox5->Color(), clBtnFace);  // the form's, by ParentColor
  EXPECT_EQ(f->Edit4->Color(), clWindow);
  // The check box follows the form's new colour, while the panel keeps the red of its own.
  f->SetColor(clWhite);
  EXPECT_EQ(f->CheckBox5->Color(), clWhite);
  EXPECT_EQ(f->Panel13->Color(), clRed);
}

TEST(Controls, ColorsAreBgrWithAFixedSystemTable) {
  // Red sits in the lowest byte and blue in the third, so the hexadecimal number reads in reverse
  // order.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  // System colours have the top bit set and carry their table index in the low byte, here 0x0F.
  EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x800000FFu)), clBlack);  // beyond the table
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  TFont font;
  // 8 * 96 / 72 is 10.67, rounded to 11; the minus sign marks a character height. The other way,
  // 16 * 72 / 96 gives 12 points.
  EXPECT_EQ(font.Height(), -11);  // 8 points at 96 dpi
  font.SetHeight(-16);
  EXPECT_EQ(font.Size(), 12);
}

TEST(Controls, ControlStateWrittenFromAWorkerReadsBackAtOnce) {
  SampleFormPtr f;
  std::string seen;
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) f->Label1->SetCaption("Now Checking: item " + std::to_string(i));
    // The worker reads its own last write back before it ends. `seen` is looked at after the join,
    // so the two threads don't touch it at the same time.
    seen = f->Label1->Caption();
  });
  for (int i = 0; i < 1000; ++i) {
    std::string caption = f->Label1->Caption();
    // The reader may also meet the caption the form was made with, if it runs before the first
    // write. Anything else would be a half-written string.
    ASSERT_TRUE(caption.empty() || caption.rfind("Now Checking: item ", 0) == 0 ||
                caption == "Port &Number:")
        << caption;
  }
  worker.join();
  EXPECT_EQ(seen, "Now Checking: item 999");
}

TEST(Controls, TimerTicksThroughTheMessageLoopWhileEnabled) {
  SampleFormPtr f;
  int ticks = 0;
  f->Timer1->OnTimer = [&](TObject*) {
    // The timer is switched off from inside its own handler, on the third tick, which also ends
    // the loop below.
    if (++ticks == 3) f->Timer1->SetEnabled(false);
  };
  f->Timer1->SetEnabled(true);
  // Ticks arrive just while messages are being processed. The limit of 1000 passes keeps a timer
  // that doesn't fire from hanging the test.
  for (int i = 0; i < 1000 && f->Timer1->Enabled(); ++i) msg::waitStep(50);
  EXPECT_EQ(ticks, 3);
  // More passes through the loop show that no tick still waiting arrives after the timer was
  // switched off.
  for (int i = 0; i < 3; ++i) msg::waitStep(30);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
