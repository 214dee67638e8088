// Find System and Connect As on the console's model network. The
// credentials are read back by the sqlite3 program from another process
// and by the engine's logon look-up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "console/connect_as_form.h"
#include "console/find_system_form.h"
#include "engine/checks/windows_components.h"
#include "engine/engine_window.h"
#include "platform/vcl/application.h"
#include "tests/console/console_network_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace {

using console::TForm13;
using console::TForm25;

class FindConnectAs : public console_testing::ConsoleNetwork {
 protected:
  template <class T>
  static T* openForm() {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<T*>(vcl::Screen->Forms(i))) return f;
    return nullptr;
  }
  static bool closed13() { return openForm<TForm13>() == nullptr; }
  static bool closed25() { return openForm<TForm25>() == nullptr; }

  TForm13* find(const std::string& text) {
    form->Find1->Click();
    TForm13* dialog = openForm<TForm13>();
    EXPECT_NE(dialog, nullptr);
    if (dialog) TypeText(*dialog->Edit1, text);
    return dialog;
  }
  TForm25* connectAs() {
    form->ConnectAs1->Click();
    return openForm<TForm25>();
  }
  void save(TForm25& dialog, const std::string& user, const std::string& password) {
    dialog.Edit1->SetText(user);
    dialog.Edit2->SetText(password);
    dialog.Edit3->SetText(password);
    dialog.Button1->Click();
    EXPECT_TRUE(PumpUntil(closed25));
  }
  // The ConnectAs rows as another program reads them.
  std::string storedRows() {
    return db_test::sqliteTool(installPath() + "database/Vantorel.db",
                               "SELECT ConectDomainServer, ConnectAsServer, ConnectAsDomain, "
                               "ConnectAsUser, ConnectAsPassword FROM ConnectAs ORDER BY 1;");
  }
};

// Edge case: Find with the text server1 in the network view selects
// the entry two backslashes followed by SERVER1.
TEST_F(FindConnectAs, FindSelectsTheEntryWhatEverTheLetterCase) {
  browseOffice();
  select(form->serverview, "\\\\ALPHA");
  TForm13* dialog = find("mailhost");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Caption(), "Find System");
  EXPECT_EQ(dialog->GroupBox1->Caption(), " Enter System Name ");
  EXPECT_EQ(dialog->Button1->Caption(), "Find");
  EXPECT_TRUE(dialog->Button1->Default());
  EXPECT_EQ(dialog->FormStyle(), vcl::TFormStyle::fsStayOnTop);
  RenderToPng(*dialog, "find_system_form13");
  PressKey(*dialog->Edit1, vcl::VK_RETURN);
  EXPECT_EQ(dialog->Edit1->Text(), "\\\\mailhost");
  ASSERT_NE(form->serverview->Selected(), nullptr);
  EXPECT_EQ(form->serverview->Selected()->Caption(), "\\\\MAILHOST");
  EXPECT_EQ(form->serverview->ItemFocused(), form->serverview->Selected());
  EXPECT_TRUE(PumpUntil(closed13));
  EXPECT_TRUE(ShownBoxes().empty());
}

// Edge case: a name not in the active view is named with its added
// backslashes; a generic device (no backslashes in its caption) is never
// found.
TEST_F(FindConnectAs, FindOfANameNotInTheViewSaysSo) {
  form->MonitoredSystems1->Click();
  ProcessMessages();
  form->ShowMonitoredSystems();
  for (const char* name : {"nosuch", "core-switch"}) {
    SCOPED_TRACE(name);
    ExpectMessageBox(std::string("Unable to locate system named - \\\\") + name, vcl::mrOk);
    TForm13* dialog = find(name);
    ASSERT_NE(dialog, nullptr);
    dialog->Button1->Click();
    EXPECT_TRUE(PumpUntil(closed13));
  }
  ASSERT_EQ(ShownBoxes().size(), 2u);
  EXPECT_EQ(ShownBoxes()[0].Type, vcl::TMsgDlgType::mtInformation);
  EXPECT_EQ(ShownBoxes()[0].Text, "Unable to locate system named - \\\\nosuch");
}

// Edge case: Connect As opened twice for the same system shows
// "Update" and the stored user name the second time; the engine uses the
// account from its next look-up; the row is on disk for another program.
TEST_F(FindConnectAs, ConnectAsStoresTheAccountTheEngineUsesNext) {
  browseOffice();
  select(form->serverview, "\\\\MAILHOST");
  EXPECT_EQ(engine::Engine->SetLogonDetails("\\\\MAILHOST", "OFFICE").user, "OFFICE\\admin");
  TForm25* dialog = connectAs();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Caption(), "Connect As Credentials");
  EXPECT_EQ(dialog->GroupBox1->Caption(), " \\\\MAILHOST ");
  EXPECT_EQ(dialog->Label1->Caption(), "User Name:");
  EXPECT_EQ(dialog->Label2->Caption(), "Password:");
  EXPECT_EQ(dialog->Label3->Caption(), "Password (2):");
  EXPECT_EQ(dialog->Edit1->Hint(), "Domain Name\\User Name");
  EXPECT_EQ(dialog->Edit2->PasswordChar(), '*');
  EXPECT_EQ(dialog->Edit3->PasswordChar(), '*');
  EXPECT_EQ(dialog->Button1->Caption(), "Add");
  EXPECT_EQ(dialog->Button2->Caption(), "Cancel");
  EXPECT_FALSE(dialog->Button3->Visible());
  RenderToPng(*dialog, "connect_as_form25_add");
  save(*dialog, "OFFICE\\mailer", "s3cret");
  EXPECT_EQ(storedRows(), "OFFICE\\\\MAILHOST|\\\\MAILHOST|OFFICE|OFFICE\\mailer|s3cret\n");
  const engine::LogonDetails logon = engine::Engine->SetLogonDetails("\\\\MAILHOST", "OFFICE");
  EXPECT_EQ(logon.user, "OFFICE\\mailer");
  EXPECT_EQ(logon.password, "s3cret");

  dialog = connectAs();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Button1->Caption(), "Update");
  EXPECT_TRUE(dialog->Button3->Visible());
  EXPECT_EQ(dialog->Button3->Caption(), "Delete");
  EXPECT_EQ(dialog->Edit1->Text(), "OFFICE\\mailer");
  EXPECT_EQ(dialog->Edit2->Text(), "s3cret");
  RenderToPng(*dialog, "connect_as_form25_update");
  save(*dialog, "OFFICE\\mailer2", "n3w");
  EXPECT_EQ(storedRows(), "OFFICE\\\\MAILHOST|\\\\MAILHOST|OFFICE|OFFICE\\mailer2|n3w\n");
}

TEST_F(FindConnectAs, DifferentPasswordsAreRefusedAndCancelStoresNothing) {
  browseOffice();
  select(form->serverview, "\\\\MAILHOST");
  TForm25* dialog = connectAs();
  ASSERT_NE(dialog, nullptr);
  ExpectMessageBox("Logon passwords do not match.", vcl::mrOk);
  dialog->Edit1->SetText("OFFICE\\mailer");
  dialog->Edit2->SetText("one");
  dialog->Edit3->SetText("two");
  dialog->Button1->Click();
  EXPECT_EQ(dialog->Edit2->Text(), "");
  EXPECT_EQ(dialog->Edit3->Text(), "");
  EXPECT_EQ(dialog->ActiveControl(), dialog->Edit2);
  EXPECT_EQ(openForm<TForm25>(), dialog);
  dialog->Button2->Click();
  EXPECT_TRUE(PumpUntil(closed25));
  EXPECT_EQ(storedRows(), "");
}

// Edge case: deleting answered No keeps the credentials; Yes deletes.
TEST_F(FindConnectAs, DeleteAsksFirst) {
  browseOffice();
  select(form->serverview, "\\\\MAILHOST");
  save(*connectAs(), "OFFICE\\mailer", "s3cret");
  for (int answer : {vcl::mrNo, vcl::mrYes}) {
    ExpectMessageBox(
        "Are you sure you wish to delete the credentials? Default credentials will be used "
        "instead.",
        answer);
    TForm25* dialog = connectAs();
    ASSERT_NE(dialog, nullptr);
    dialog->Button3->Click();
    EXPECT_TRUE(PumpUntil(closed25));
    EXPECT_EQ(storedRows(), answer == vcl::mrNo
                                ? "OFFICE\\\\MAILHOST|\\\\MAILHOST|OFFICE|OFFICE\\mailer|s3cret\n"
                                : "");
  }
  EXPECT_EQ(ShownBoxes().back().Type, vcl::TMsgDlgType::mtConfirmation);
  EXPECT_EQ(engine::Engine->SetLogonDetails("\\\\MAILHOST", "OFFICE").user, "OFFICE\\admin");
}

// Edge case: in the monitored view, with the domain column other than
// the domain label, "Add" stores under the column's key and the next
// opening offers "Add" again; that "Add" edits the row the key has.
TEST_F(FindConnectAs, TheMonitoredViewStoresUnderTheEntrysDomain) {
  form->MonitoredSystems1->Click();
  ProcessMessages();
  form->ShowMonitoredSystems();
  select(form->MonitoredServerView, "\\\\MAILHOST");
  form->Domaintxt->SetCaption("LAB");
  save(*connectAs(), "OFFICE\\mailer", "s3cret");
  EXPECT_EQ(storedRows(), "OFFICE\\\\MAILHOST|\\\\MAILHOST|OFFICE|OFFICE\\mailer|s3cret\n");
  TForm25* dialog = connectAs();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Button1->Caption(), "Add");
  save(*dialog, "OFFICE\\other", "pw2");
  EXPECT_EQ(storedRows(), "OFFICE\\\\MAILHOST|\\\\MAILHOST|OFFICE|OFFICE\\other|pw2\n");

  // An entry without details: an empty domain.
  vcl::TListItem* bare = form->MonitoredEntries().add("\\\\BARE", 0);
  form->MonitoredServerView->SetSelected(bare);
  save(*connectAs(), "x", "y");
  EXPECT_THAT(storedRows(), ::testing::HasSubstr("\\\\BARE|\\\\BARE||x|y\n"));
}

// The dialog works on the system it was opened for; with no selection it
// does not open.
TEST_F(FindConnectAs, TheDialogKeepsItsSystemAndNeedsASelection) {
  browseOffice();
  select(form->serverview, "\\\\MAILHOST");
  TForm25* dialog = connectAs();
  ASSERT_NE(dialog, nullptr);
  select(form->serverview, "\\\\ALPHA");
  save(*dialog, "OFFICE\\mailer", "s3cret");
  EXPECT_EQ(storedRows(), "OFFICE\\\\MAILHOST|\\\\MAILHOST|OFFICE|OFFICE\\mailer|s3cret\n");

  form->serverview->SetSelected(nullptr);
  form->ConnectAs1->Click();
  ProcessMessages();
  EXPECT_EQ(openForm<TForm25>(), nullptr);
}

}  // namespace
