// The notification repository dialog, opened by the manager's repository
// question after a first save: its two warnings, the template and its items
// read from the manager's pages, and the entry for the console's panel.

#include <gmock/gmock.h>

#include <functional>

#include "tests/console/notification_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace {

using console::Form10;
using console::TForm10;
using console::TForm19;
using console_testing::Fields;
using ::testing::ElementsAre;

// Each test saves a set in the manager and works in the repository dialog through
// saveIntoRepository. Afterwards templates() and templateItems() read the two tables and added()
// reads the console's list, so what was stored and what is shown are checked apart: a row written
// without its list entry, or the reverse, fails.
class NotificationRepository : public console_testing::NotificationManagerTest {
 protected:
  // The entries of the console's notification template list:
  // "name / comment", each with the notification template picture.
  static std::vector<std::string> added() {
    std::vector<std::string> out;
    vcl::TListView& list = *console::Form1->ListView2;
    for (int i = 0; i < list.Items()->Count(); ++i) {
      vcl::TListItem* e = list.Items()->Item(i);
      // A wrong picture is reported here without ending the loop, so the list comparison in the
      // test still sees every entry.
      EXPECT_EQ(e->ImageIndex(), 64);
      out.push_back(e->Caption() + " / " + e->SubItems()->Get(0));
    }
    return out;
  }

  // Saves the manager's new set, answers Yes, and runs driver inside the
  // repository dialog.
  void saveIntoRepository(TForm10& f, std::function<void(TForm19&)> driver) {
    // Both expectations must stand before the click, because the question and the dialog come up
    // while Click is still running.
    ExpectMessageBox("Notification Items Repository", vcl::mrYes);
    ExpectModal([driver](vcl::TCustomForm& form) {
      auto* repository = dynamic_cast<TForm19*>(&form);
      // A fatal assertion leaves only this lambda: on another form the driver is skipped, but the
      // test goes on to its later checks.
      ASSERT_NE(repository, nullptr);
      driver(*repository);
      // Drivers that end on a refusal leave the dialog open; closing it here ends the modal loop
      // so that Click can return.
      if (repository->Visible()) repository->Close();
    });
    f.OK->Click();
    ProcessMessages();
  }
  static void add(TForm19& r, const std::string& name, const std::string& comment = "") {
    r.Edit1->SetText(name);
    // Setting the comment too, if only to empty, keeps one from an earlier attempt in the same
    // dialog out of this one.
    r.Edit2->SetText(comment);
    r.Button1->Click();
  }

  static std::vector<std::string> templates() {
    std::vector<std::string> out;
    for (const auto& row : engine::Form20->NotificationItemsRepository->Rows({1, 2}))
      out.push_back(row[0] + " / " + row[1]);
    return out;
  }
  static std::vector<Fields> templateItems() {
    // Name, type and ten parameters: the same twelve columns that item() builds.
    return engine::Form20->NotificationItemsRepositoryItems->Rows(
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  }
  static Fields item(const std::string& name, const std::string& type,
                     const std::vector<std::string>& defs) {
    Fields f{name, type};
    f.insert(f.end(), defs.begin(), defs.end());
    // Pads with empty strings up to the width templateItems() reads: {"Restart"} after name and
    // type fills three places, and nine stay empty.
    f.resize(12);
    return f;
  }

};

TEST_F(NotificationRepository, StoresThePagesAsATemplateWithItsItems) {
  TForm10& f = openDefault();
  f.ListBox1->Items()->Add("ann@example.test");
  f.RadioButton9->SetChecked(true);  // a MAPI set is kept as "Email"
  f.Edit1->SetText("Alert");
  f.CheckBox9->SetChecked(true);
  f.ListBox2->Items()->Add("PC1");
  f.Edit14->SetText("down");
  f.RadioButton13->SetChecked(true);  // "Start the service"
  f.CheckBox8->SetChecked(true);      // Run is not kept in templates
  f.Edit15->SetText("run.sh");
  saveIntoRepository(f, [&](TForm19& r) {
    EXPECT_EQ(r.Caption(), "Notification Repository");
    RenderToPng(r, "notification-repository");
    add(r, "Mail and message", "for servers");
  });
  EXPECT_EQ(Form10, nullptr);
  EXPECT_THAT(templates(), ElementsAre("Mail and message / for servers"));
  // Three ticked pages give three rows, and Run gives none. A list is stored as one string in
  // which even a single entry ends in a semicolon.
  EXPECT_THAT(templateItems(),
              ElementsAre(item("Mail and message", "Email", {"ann@example.test;", "Alert", "", "Plain"}),
                          item("Mail and message", "NetMessage", {"PC1;", "down"}),
                          item("Mail and message", "Service", {"Restart"})));
  EXPECT_THAT(added(), ElementsAre("Mail and message / for servers"));
}

TEST_F(NotificationRepository, WarnsOfAMissingOrTakenNameAndStaysOpen) {
  // Written straight to the table, this template does not enter the console's list, which is why
  // added() names only SERVERS at the end.
  engine::Form20->NotificationItemsRepository->Append();
  engine::Form20->NotificationItemsRepository->Fields[1].SetAsString("Servers");
  engine::Form20->NotificationItemsRepository->Post();
  TForm10& f = openDefault();
  f.RadioButton6->SetChecked(true);
  saveIntoRepository(f, [&](TForm19& r) {
    ExpectMessageBox("You must enter a name.", vcl::mrOk);
    add(r, "");
    EXPECT_TRUE(r.Visible());
    EXPECT_TRUE(r.Edit1->Focused());
    ExpectMessageBox(
        "There is already an item in the repository called Servers. Please choose another name.",
        vcl::mrOk);
    add(r, "Servers");
    EXPECT_TRUE(r.Visible());
    // Letter case counts: another name.
    add(r, "SERVERS", "big");
  });
  EXPECT_THAT(templates(), ElementsAre("Servers / ", "SERVERS / big"));
  EXPECT_THAT(templateItems(), ElementsAre(item("SERVERS", "Visual", {"Alert"})));
  EXPECT_THAT(added(), ElementsAre("SERVERS / big"));
}

TEST_F(NotificationRepository, ASetOfARunActionOnlyGivesATemplateWithoutItems) {
  TForm10& f = openDefault();
  f.CheckBox8->SetChecked(true);
  f.Edit15->SetText("run.sh");
  saveIntoRepository(f, [&](TForm19& r) { add(r, "Just run", "nothing kept"); });
  EXPECT_THAT(templates(), ElementsAre("Just run / nothing kept"));
  EXPECT_TRUE(templateItems().empty());
  EXPECT_EQ(added().size(), 1u);
}

// Template and items are one write: a refused item leaves no template.
TEST_F(NotificationRepository, ARefusedItemLeavesNoTemplate) {
  int status = 0;
  // ABORT undoes only the refused insert and keeps an open transaction alive, so a template row
  // written before it disappears only if the dialog takes it back.
  const std::string out = db_test::sqliteTool(
      engine::Form20->Database1->FileName(),
      "CREATE TRIGGER refuse BEFORE INSERT ON NotificationItemsRepositoryItems BEGIN SELECT "
      "RAISE(ABORT, 'no room'); END;",
      &status);
  ASSERT_EQ(status, 0) << out;
  TForm10& f = openDefault();
  f.RadioButton6->SetChecked(true);
  saveIntoRepository(f, [&](TForm19& r) {
    ExpectMessageBox("Unable to add the notification template to the repository", vcl::mrOk);
    add(r, "Servers");
    EXPECT_TRUE(r.Visible());
  });
  EXPECT_TRUE(templates().empty());
  EXPECT_TRUE(added().empty());
  EXPECT_EQ(stored().size(), 1u);  // the manager's own save stands
}

TEST_F(NotificationRepository, CancelWritesNothing) {
  TForm10& f = openDefault();
  f.RadioButton6->SetChecked(true);
  saveIntoRepository(f, [&](TForm19& r) {
    // A name is filled in so that the dialog would have something valid to store, were Button2 to
    // write.
    r.Edit1->SetText("unused");
    r.Button2->Click();
  });
  EXPECT_TRUE(templates().empty());
  EXPECT_TRUE(added().empty());
  EXPECT_EQ(stored().size(), 1u);
}

}  // namespace
