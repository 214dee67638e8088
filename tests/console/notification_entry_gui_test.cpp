// The notification manager's entry dialogs and list keys: the e-mail
// address, message name and alert token dialogs, the Insert and Delete keys
// and the pop-up items of both lists, and the number fields' key filters.

#include <gmock/gmock.h>

#include <memory>

#include "tests/console/notification_manager_fixture.h"
#include "tests/support/winhost_model.h"

namespace {

using console::Form10;
using console::TForm10;
using console::TForm15;
using console::TForm16;
using console::TForm17;
using ::testing::ElementsAre;

// Drives the manager's entry dialogs through their own controls and reads the result back from the
// manager's lists and fields. A test opens the manager, clicks the button or presses the key that
// opens a dialog, fetches that dialog with newest, fills it in and clicks its button.
// ProcessMessages runs before the outcome is checked. The chosen token is static, so it outlives
// each token dialog and passes from one to the next.
class NotificationEntry : public console_testing::NotificationManagerTest {
 protected:
  // Copies the lines out in list order, so that one ElementsAre checks content, order and count
  // together.
  static std::vector<std::string> items(vcl::TCustomListControl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Items()->Count(); ++i) out.push_back(list.Items()->Get(i));
    return out;
  }
};

TEST_F(NotificationEntry, AddressesComeFromTheAddressDialogAsTyped) {
  TForm10& f = openDefault();
  f.SpeedButton1->Click();
  TForm15& first = newest<TForm15>(f);
  EXPECT_EQ(first.Caption(), "Email Address");
  EXPECT_EQ(first.FormStyle(), vcl::TFormStyle::fsStayOnTop);
  // Not being modal, the dialog lets Click return while it is still open, and the test goes on
  // from there.
  EXPECT_FALSE(first.FormState().Contains(vcl::TFormStateItem::fsModal));
  RenderToPng(first, "notification-email-address");
  TypeText(*first.Edit1, "ann@example.test");
  first.Button1->Click();
  ProcessMessages();
  // Insert in the list opens it too; an empty text is added as it stands.
  PressKey(*f.ListBox1, vcl::VK_INSERT);
  newest<TForm15>(f).Button1->Click();
  ProcessMessages();
  EXPECT_THAT(items(*f.ListBox1), ElementsAre("ann@example.test", ""));
  EXPECT_TRUE(open<TForm15>(f).empty());
  // Cancel adds nothing.
  f.SpeedButton1->Click();
  // The typed address and the empty one are already listed, so a count still at 2 shows that
  // Cancel added neither a text nor an empty line.
  newest<TForm15>(f).Button2->Click();
  ProcessMessages();
  EXPECT_EQ(f.ListBox1->ItemCount(), 2);
}

TEST_F(NotificationEntry, MessageNamesLoseTheirFirstTwoCharactersWhenTheyHoldTwoBackslashes) {
  testing_support::WinHostModel model;
  // These two names are what every name dialog below must offer in Edit1.
  model.local()["message_names"] = {"TESTPC", "TESTER"};
  model.write();
  TForm10& f = openDefault();
  f.PageControl1->SetActivePage(f.TabSheet2);
  f.CheckBox9->SetChecked(true);
  struct {
    const char* typed;
    const char* added;
  } cases[] = {{"\\\\PC1", "PC1"}, {"PC\\\\X", "\\\\X"}, {"PC\\X", "PC\\X"}, {"ADMIN", "ADMIN"}};
  // The pair of backslashes counts wherever it stands, yet the cut is always at the front: PC\\X
  // loses "PC" and leaves \\X, while PC\X, with a single backslash, stays whole.
  for (const auto& c : cases) {
    f.SpeedButton5->Click();
    TForm17& names = newest<TForm17>(f);
    EXPECT_EQ(names.Caption(), "Server Name ");
    EXPECT_THAT(items(*names.Edit1), ElementsAre("TESTPC", "TESTER"));
    names.Edit1->SetText(c.typed);
    names.Button1->Click();
    ProcessMessages();
  }
  EXPECT_THAT(items(*f.ListBox2), ElementsAre("PC1", "\\\\X", "PC\\X", "ADMIN"));
  PressKey(*f.ListBox2, vcl::VK_INSERT);
  RenderToPng(newest<TForm17>(f), "notification-server-name");
}

// One chosen token for the whole run: "Add" without a click appends the
// token chosen last, in any instance.
TEST_F(NotificationEntry, TheTokenDialogAppendsTheTokenChosenLast) {
  // The token is shared by all instances, so one left by an earlier test would be appended by the
  // first "Add" below, which expects "At " unchanged.
  TForm16::SetChosenToken("");
  TForm10& f = openDefault();
  f.Memo1->SetText("At ");
  f.SpeedButton3->Click();
  TForm16& tokens = newest<TForm16>(f);
  EXPECT_EQ(tokens.Caption(), "Auto Feilds ");
  EXPECT_EQ(tokens.Target, "form10.memo1.text");
  EXPECT_EQ(tokens.ListBox1->ItemCount(), 7);
  RenderToPng(tokens, "notification-auto-fields");
  tokens.Button1->Click();  // nothing chosen yet
  ProcessMessages();
  EXPECT_EQ(f.Memo1->Text(), "At ");

  f.SpeedButton3->Click();
  TForm16& chosen = newest<TForm16>(f);
  // Row 1 chooses <%AlertDate%>. Row 6, the last of the seven, must leave that choice alone, so
  // "Add" still appends the date.
  chosen.ListBox1->ViewSelect(1);
  chosen.ListBox1->ViewSelect(6);  // the empty line chooses nothing
  chosen.Button1->Click();
  ProcessMessages();
  EXPECT_EQ(f.Memo1->Text(), "At <%AlertDate%>");

  struct {
    vcl::TSpeedButton* button;
    vcl::TCustomEdit* target;
  } targets[] = {{f.SpeedButton6, f.Memo2}, {f.SpeedButton7, f.memo3}, {f.SpeedButton2, f.Edit1}};
  // No row is selected in these new dialogs: the date comes from the choice made above, so this
  // loop depends on running after it. Each field must end up holding exactly one token.
  for (const auto& t : targets) {
    t.button->Click();
    newest<TForm16>(f).Button1->Click();
    ProcessMessages();
    EXPECT_EQ(t.target->Text(), "<%AlertDate%>");
  }
  // A double click chooses and adds.
  f.SpeedButton3->Click();
  TForm16& clicked = newest<TForm16>(f);
  clicked.ListBox1->ViewSelect(5);
  // The handler is called directly, without Button1. Memo1 already holds "At <%AlertDate%>", and
  // the loop wrote to other fields, so the result token lands right behind the date.
  clicked.ListBox1->OnDblClick(clicked.ListBox1);
  ProcessMessages();
  EXPECT_EQ(f.Memo1->Text(), "At <%AlertDate%><%AlertResult%>");
  EXPECT_EQ(TForm16::ChosenToken(), "<%AlertResult%>");
}

TEST_F(NotificationEntry, DeleteRemovesTheSelectedEntryOnly) {
  TForm10& f = openDefault();
  f.CheckBox9->SetChecked(true);
  for (const char* a : {"a@example.test", "b@example.test"}) f.ListBox1->Items()->Add(a);
  for (const char* n : {"PC1", "PC2"}) f.ListBox2->Items()->Add(n);
  // Nothing is selected yet, so neither the key nor the pop-up item may remove anything: both
  // lists keep their two entries.
  PressKey(*f.ListBox1, vcl::VK_DELETE);
  f.RemoveServerName1->Click();
  EXPECT_EQ(f.ListBox1->ItemCount(), 2);
  EXPECT_EQ(f.ListBox2->ItemCount(), 2);
  f.ListBox1->SetItemIndex(0);
  PressKey(*f.ListBox1, vcl::VK_DELETE);
  // The pop-up item takes PC2 at index 1, then the key takes PC1 at index 0, so both ways of
  // removing are used on this list.
  f.ListBox2->SetItemIndex(1);
  f.RemoveServerName1->Click();
  f.ListBox2->SetItemIndex(0);
  f.PageControl1->SetActivePage(f.TabSheet2);
  PressKey(*f.ListBox2, vcl::VK_DELETE);
  EXPECT_THAT(items(*f.ListBox1), ElementsAre("b@example.test"));
  EXPECT_EQ(f.ListBox2->ItemCount(), 0);
  f.ListBox1->SetItemIndex(0);
  f.RemoveEmailAddress1->Click();
  EXPECT_EQ(f.ListBox1->ItemCount(), 0);
}

TEST_F(NotificationEntry, NumberFieldsTakeDigitsOnly) {
  TForm10& f = openDefault();
  f.PageControl1->SetActivePage(f.TabSheet3);
  f.CheckBox10->SetChecked(true);
  f.MaskEdit1->SetText("");
  // The letter, the blank and the minus sign are dropped one by one, and the digits around them
  // still go in, giving "12".
  TypeText(*f.MaskEdit1, "1a2 -");
  EXPECT_EQ(f.MaskEdit1->Text(), "12");
  PressKey(*f.MaskEdit1, vcl::VK_BACK);
  PressKey(*f.MaskEdit1, vcl::VK_BACK);
  PressKey(*f.MaskEdit1, vcl::VK_TAB);
  EXPECT_EQ(f.MaskEdit1->Text(), "");  // an empty count stays empty

  f.PageControl1->SetActivePage(f.TabSheet6);
  f.Edit12->SetText("");
  TypeText(*f.Edit12, "x4y2");
  EXPECT_EQ(f.Edit12->Text(), "42");
  // Unlike MaskEdit1 above, this field does not stay empty: after Tab it reads "0".
  f.Edit12->SetText("");
  f.Edit12->SetFocus();
  PressKey(*f.Edit12, vcl::VK_TAB);
  EXPECT_EQ(f.Edit12->Text(), "0");
}

// The entry dialogs write into the manager: they close with it.
TEST_F(NotificationEntry, EntryDialogsCloseWithTheManager) {
  TForm10& f = openDefault();
  f.SpeedButton1->Click();
  f.SpeedButton3->Click();
  // Weak pointers taken while the dialogs live can still be asked after Cancel, when references to
  // the dialogs or to f may no longer be used.
  std::weak_ptr<char> address = newest<TForm15>(f).LifeToken();
  std::weak_ptr<char> tokens = newest<TForm16>(f).LifeToken();
  f.Cancel->Click();
  ProcessMessages();
  EXPECT_EQ(Form10, nullptr);
  EXPECT_TRUE(address.expired());
  EXPECT_TRUE(tokens.expired());
}

}  // namespace
