// The monitoring item details dialog (TForm11) opened from an alert, and
// the monitoring items repository dialogs (TForm18, TForm21), on the
// program's own database, read back as another program reads it.

#include <gmock/gmock.h>

#include "console/item_details_form.h"
#include "console/repository_dialogs.h"
#include "console/template_rows.h"
#include "engine/database_module.h"
#include "grid/smart_grid.h"
#include "platform/db/table.h"
#include "platform/vcl/data/db_edits.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace console_testing {
namespace {

using console::TForm11;
using console::TForm2;
using console::TForm18;
using console::TForm21;
using ::testing::ElementsAre;

// Finds the first form on the Screen's list that is a T, visible or not, or nullptr. The tests use
// it both to get hold of a dialog just opened and, inside PumpUntil, to wait until a closed one
// has left the list.
template <class T>
T* openForm() {
  for (int i = 0; i < vcl::Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<T*>(vcl::Screen->Forms(i))) return form;
  return nullptr;
}

// Reads the database file through the sqlite3 tool instead of the program's own tables, so a test
// sees what was really written. Columns are separated by "|", each row ends with a newline, and no
// rows give an empty string.
std::string sql(const std::string& query) {
  return db_test::sqliteTool(engine::Form20->Database1->FileName(), query);
}

class ItemDetailsAndRepository : public ItemsManagerProgram {
 protected:
  // Adds an item of SRV1 and an open alert for it; the alerts' table
  // object stands on the alert. The item's reference.
  std::string itemWithAlert(const std::string& type, const std::vector<std::string>& defs) {
    // The four fixed fields come first, then the type's own details in order. Callers may pass
    // fewer than five details, as the LogFile test does with two.
    std::vector<std::string> fields = {"DOM\\\\SRV1", "\\\\SRV1", "DOM", type};
    fields.insert(fields.end(), defs.begin(), defs.end());
    addItem(fields);
    // The row just added is taken to be the one with the highest reference, so nothing else may
    // add items between these two steps.
    std::string ref = sql("SELECT max(MonitorRef) FROM CurrentMonitoringItems;");
    ref.pop_back();  // the line's end
    addAlert("SRV1", "failed", "False", ref);
    // The dialog is handed the table itself, not a reference, so the table's current row decides
    // which alert's item is opened.
    EXPECT_TRUE(engine::Form20->AlertingServers->Locate("AlertMonitorRef", ref));
    return ref;
  }
  // The dialog is not modal: the call returns while it is still open, and the form is then looked
  // up. The result is nullptr when no dialog was opened.
  TForm11* openDetails() {
    console::Seams.Dialogs.MonitoringItemDetails(engine::Form20->AlertingServers);
    return openForm<TForm11>();
  }
  // One flag for each edit box in the order DBEdit1 to DBEdit8. Indexes 0 to 2 are the boxes
  // before the details, and 3 to 7 are the five details.
  static std::vector<bool> editable(const TForm11& d) {
    std::vector<bool> out;
    for (vcl::TDBEdit* e : {d.DBEdit1, d.DBEdit2, d.DBEdit3, d.DBEdit4, d.DBEdit5, d.DBEdit6,
                            d.DBEdit7, d.DBEdit8})
      out.push_back(!e->ReadOnly());
    return out;
  }
  // The template names with their comments, then the items, as sqlite3 lists them.
  static std::string templates() {
    return sql("SELECT MonItemsRepName, MonItemsRepComment FROM MonitoringItemsRepository ORDER "
               "BY TableRef;") +
           sql("SELECT MonRepItemName, MonRepItemType, MonRepDef1, MonRepDef2, MonRepDef3, "
               "MonRepDef4, MonRepDef5 FROM MonitoringItemsRepositoryItems ORDER BY TableRef;");
  }
  // Writes a template straight into the two tables, bypassing the dialogs, so the main window's
  // list does not learn of it. Each item is its type followed by its details, and it belongs to
  // its template by name.
  static void addTemplate(const std::string& name, const std::string& comment,
                          const std::vector<std::vector<std::string>>& items) {
    db::TTable& repository = *engine::Form20->MonitoringItemsRepository;
    repository.Append();
    repository.Fields[1].SetAsString(name);
    repository.Fields[2].SetAsString(comment);
    repository.Post();
    db::TTable& rows = *engine::Form20->MonitoringItemsRepositoryItems;
    for (const auto& item : items) {
      rows.Append();
      rows.Fields[1].SetAsString(name);
      // The type goes to field 2 and the details to the fields after it: {"Disk", "C$", "10", ...}
      // fills field 2 with Disk, 3 with C$ and 4 with 10.
      for (size_t i = 0; i < item.size(); ++i)
        rows.Fields[2 + static_cast<int>(i)].SetAsString(item[i]);
      rows.Post();
    }
  }
  // Captions of the main window's list, to check that it keeps step with the templates the dialogs
  // write.
  static std::vector<std::string> listEntries() {
    std::vector<std::string> out;
    vcl::TListView& list = *console::Form1->ListView1;
    for (int i = 0; i < list.Items()->Count(); ++i) out.push_back(list.Items()->Item(i)->Caption());
    return out;
  }
};

// ---- TForm11 ------------------------------------------------------------------------------

TEST_F(ItemDetailsAndRepository, DetailsMakeTheFieldsOfTheItemsTypeEditable) {
  // The number says how many detail boxes the type opens for editing. A type the program does not
  // know opens none.
  const struct {
    const char* type;
    int details;
  } cases[] = {{"PING", 2},    {"URL", 2},     {"Disk", 2},     {"LogFile", 2},
               {"TCP/IP", 3},  {"Service", 3}, {"Process", 3},  {"SNMP", 3},
               {"External", 3}, {"Performance", 5}, {"EventLog", 5}, {"Other", 0}};
  for (const auto& c : cases) {
    itemWithAlert(c.type, {"a", "b", "c", "d", "e"});
    // Cleared before each opening, so that finding it set below proves this opening set it, even
    // for "Other", which has no editable box.
    engine::bMonItemsChanged = false;
    TForm11* d = openDetails();
    ASSERT_NE(d, nullptr) << c.type;
    std::vector<bool> expected(8, false);
    // The details start at index 3: PING with 2 sets flags 3 and 4, which are DBEdit4 and DBEdit5,
    // and leaves the other six false.
    for (int i = 0; i < c.details; ++i) expected[3 + static_cast<size_t>(i)] = true;
    EXPECT_EQ(editable(*d), expected) << c.type;
    EXPECT_EQ(d->DBEdit3->Text(), c.type);
    EXPECT_EQ(d->DBEdit1->Text(), "\\\\SRV1");
    // Entering edit mode counts as a change.
    EXPECT_TRUE(engine::bMonItemsChanged) << c.type;
    // DBEdit4 is the first detail, so it is editable for every type that has details at all, and
    // its colour must follow.
    EXPECT_EQ(d->DBEdit4->Color(), c.details ? vcl::clWindow : vcl::clBtnFace);
    if (std::string(c.type) == "Disk") {
      EXPECT_EQ(d->Caption(), "Monitoring Item Details ");
      EXPECT_EQ(d->GroupBox1->Caption(), " Monitoring Item Details ");
      EXPECT_EQ(d->Button1->Caption() + d->Button2->Caption() + d->Button3->Caption(),
                "CancelOKDelete");
      RenderToPng(*d, "item_details_dialog");
    }
    d->Button1->Click();
    // The next round must not start while the old dialog is still listed, or openForm would return
    // that one.
    ASSERT_TRUE(PumpUntil([] { return openForm<TForm11>() == nullptr; }));
  }
  EXPECT_EQ(console::editableDetails("Disk"), 2);
}

TEST_F(ItemDetailsAndRepository, DetailsCancelOkDeleteAndAMissingItem) {
  const std::string ref = itemWithAlert("LogFile", {"/var/log/app.log", "FATAL"});
  const std::string row = "SELECT Def1, Def2 FROM CurrentMonitoringItems WHERE MonitorRef = " + ref + ";";

  // Cancel after a change: the row unchanged, the flag set all the same.
  TForm11* d = openDetails();
  engine::bMonItemsChanged = false;
  // DBEdit5 shows the second detail, Def2, which holds the search text FATAL here.
  TypeText(*d->DBEdit5, "X");
  d->Button1->Click();
  ASSERT_TRUE(PumpUntil([] { return openForm<TForm11>() == nullptr; }));
  EXPECT_EQ(sql(row), "/var/log/app.log|FATAL\n");

  // OK posts the change.
  d = openDetails();
  d->DBEdit5->SetText("ABSENT");
  d->Button2->Click();
  ASSERT_TRUE(PumpUntil([] { return openForm<TForm11>() == nullptr; }));
  EXPECT_EQ(sql(row), "/var/log/app.log|ABSENT\n");

  // Delete: No keeps both the row and the dialog; Yes deletes.
  d = openDetails();
  ExpectMessageBox(console::kDeleteItemQuestion, vcl::mrNo);
  d->Button3->Click();
  // Gives a close that might be pending the chance to happen, so that finding the same dialog
  // afterwards means it really stayed open.
  ProcessMessages();
  EXPECT_EQ(openForm<TForm11>(), d);
  EXPECT_EQ(sql(row), "/var/log/app.log|ABSENT\n");
  ExpectMessageBox(console::kDeleteItemQuestion, vcl::mrYes);
  d->Button3->Click();
  ASSERT_TRUE(PumpUntil([] { return openForm<TForm11>() == nullptr; }));
  EXPECT_EQ(sql(row), "");

  // The item has gone: a warning, no dialog, nothing in edit.
  ExpectMessageBox(console::kItemNotFound, vcl::mrOk);
  // The alert is still there and the table still stands on it, but the item it refers to was
  // deleted above.
  openDetails();
  ASSERT_TRUE(PumpUntil([] { return openForm<TForm11>() == nullptr; }));
  EXPECT_EQ(engine::Form20->CurrentMonitoringItems->State(), db::TDataSetState::dsBrowse);
}

// ---- TForm18 ------------------------------------------------------------------------------

TEST(TemplateItems, WhatBelongsToTheSystemIsVariable) {
  // Each detail has a different digit, so the result shows which positions were kept, which became
  // "Variable" and which were blanked to "-".
  const console::ItemDefs defs{"1", "2", "3", "4", "5"};
  const struct {
    const char* type;
    console::ItemDefs kept;
  } cases[] = {
      {"PING", {"Variable", "2", "-", "-", "-"}},     {"TCP/IP", {"Variable", "Variable", "3", "-", "-"}},
      {"SNMP", {"Variable", "2", "3", "4", "-"}},     {"Service", {"1", "2", "3", "-", "-"}},
      {"Process", {"1", "2", "3", "-", "-"}},         {"External", {"1", "2", "3", "-", "-"}},
      {"Performance", {"1", "2", "3", "4", "5"}},     {"EventLog", {"1", "2", "3", "4", "5"}},
      {"URL", {"1", "2", "-", "-", "-"}},             {"Disk", {"1", "2", "-", "-", "-"}},
      {"LogFile", {"1", "2", "-", "-", "-"}}};
  for (const auto& c : cases) EXPECT_EQ(console::templateItemDefs(c.type, defs), c.kept) << c.type;
  // An unknown type gives no details at all, as opposed to a set of dashes.
  EXPECT_EQ(console::templateItemDefs("Other", defs), std::nullopt);
}

TEST_F(ItemDetailsAndRepository, SaveKeepsTheSystemsItemsAsATemplate) {
  // The empty details of this item come out as "-" in the saved template.
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "PING", "10.0.0.5", "5", "", "", ""});
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "Disk", "C$", "10", "-", "-", "-"});
  // An item of another system, which must not turn up in the template.
  addItem({"DOM\\\\OTHER", "\\\\OTHER", "DOM", "Disk", "D$", "20", "-", "-", "-"});
  addItem({"DOM\\\\SRV1", "\\\\SRV1", "DOM", "TCP/IP", "10.0.0.5", "srv1", "80", "-", "-"});
  addTemplate("Web", "IIS", {});
  TForm2& f = openSystem();
  // The handler has to be set before the click that opens the dialog, because the click does not
  // return until the dialog closes. Both refusals leave it open, so one handler can go through all
  // three attempts.
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& s = dynamic_cast<TForm18&>(form);
    EXPECT_EQ(s.Caption(), "Monitoring Items Repository");
    EXPECT_EQ(s.GroupBox1->Caption(), " Add to Repository ");
    RenderToPng(s, "repository_save_dialog");
    ExpectMessageBox(console::kTemplateNameMissing, vcl::mrOk);
    s.Button1->Click();
    s.Edit1->SetText("Web");
    ExpectMessageBox(console::templateNameTakenText("Web"), vcl::mrOk);
    s.Button1->Click();
    s.Edit1->SetText("web");  // another name, as the letters count
    s.Edit2->SetText("Servers");
    s.Button1->Click();
  });
  f.Button1->Click();
  EXPECT_EQ(templates(),
            // In the order the items table is walked (by system and type).
            "Web|IIS\nweb|Servers\n"
            "web|Disk|C$|10|-|-|-\n"
            "web|PING|Variable|5|-|-|-\n"
            "web|TCP/IP|Variable|Variable|80|-|-\n");
  // "Web" is missing because addTemplate wrote it to the tables only; the list gets its entry from
  // the save.
  EXPECT_THAT(listEntries(), ElementsAre("web"));
  closeManager();

  // A system without items: a template without items, still listed.
  TForm2& g = openSystem("\\\\EMPTY", "DOM");
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& s = dynamic_cast<TForm18&>(form);
    s.Edit1->SetText("Nothing");
    s.Button1->Click();
  });
  g.SaveToRepository();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM MonitoringItemsRepositoryItems WHERE MonRepItemName = "
                "'Nothing';"),
            "0\n");
  EXPECT_THAT(listEntries(), ElementsAre("web", "Nothing"));
}

// ---- TForm21 ------------------------------------------------------------------------------

TEST_F(ItemDetailsAndRepository, DetailsRenameRemoveAndRefuse) {
  addTemplate("Web", "IIS", {{"PING", "Variable", "5", "-", "-", "-"},
                             {"Disk", "C$", "10", "-", "-", "-"}});
  addTemplate("Mail", "Exchange", {{"Service", "SMTP", "SMTPSVC", "Started", "-", "-"}});
  // Puts Web on the list by hand. Mail is left off, so the list checks below expect a single
  // entry.
  console::Form1->AddMonitoringTemplate("Web", "IIS");
  // Found ignoring case; the name, the comment, the items in order.
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& t = dynamic_cast<TForm21&>(form);
    EXPECT_EQ(t.Caption(), "Monitored Items Repository Details ");
    // The doubled ampersand is how a caption shows one "&" instead of marking a shortcut letter.
    EXPECT_EQ(t.GroupBox1->Caption(), " Name && Description ");
    EXPECT_EQ(t.GroupBox2->Caption(), " Details ");
    EXPECT_EQ(t.RemoveItem1->Caption(), "Remove Item From Respository");
    EXPECT_EQ(t.SmartGrid1->ColCount(), 8);
    EXPECT_EQ(t.Edit1->Text(), "Web");
    EXPECT_EQ(t.Edit2->Text(), "IIS");
    EXPECT_FALSE(t.Button1->Enabled());
    // Row 0 is the header, so two items make three rows. Column 1 holds the type and column 2 the
    // first detail.
    ASSERT_EQ(t.SmartGrid1->RowCount(), 3);
    EXPECT_EQ(t.SmartGrid1->Cells(1, 1) + t.SmartGrid1->Cells(2, 1), "PINGVariable");
    EXPECT_EQ(t.SmartGrid1->Cells(1, 2) + t.SmartGrid1->Cells(2, 2), "DiskC$");
    RenderToPng(t, "repository_details_dialog");
    // Renaming onto another template is refused, as the save dialog does.
    t.Edit1->SetText("Mail");
    EXPECT_TRUE(t.Button1->Enabled());
    ExpectMessageBox(console::templateNameTakenText("Mail"), vcl::mrOk);
    t.Button1->Click();
    t.Edit1->SetText("Web farm");
    // Row 1 is the PING item, which leaves Disk as the only one to be written under the new name.
    t.SmartGrid1->SetRow(1);
    t.RemoveItem();
    t.Button1->Click();
  });
  console::Seams.Dialogs.MonitoringTemplateDetails("Web");
  // Web's items were added before Mail's but are now listed after them: the update writes item
  // rows anew, while the template's own row keeps its place.
  EXPECT_EQ(templates(),
            "Web farm|IIS\nMail|Exchange\n"
            "Mail|Service|SMTP|SMTPSVC|Started|-|-\n"
            "Web farm|Disk|C$|10|-|-|-\n");
  EXPECT_THAT(listEntries(), ElementsAre("Web farm"));

  // Removing every item leaves one empty item.
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& t = dynamic_cast<TForm21&>(form);
    t.SmartGrid1->SetRow(1);
    t.RemoveItem();
    // The grid keeps one blank row under the header even when the last item goes, and that row is
    // what gets stored.
    EXPECT_EQ(t.SmartGrid1->RowCount(), 2);
    t.Button1->Click();
  });
  // Opening a template ignores case, whereas the save dialog treats "web" and "Web" as two names.
  console::Seams.Dialogs.MonitoringTemplateDetails("web FARM");
  EXPECT_EQ(sql("SELECT MonRepItemType, MonRepDef1 FROM MonitoringItemsRepositoryItems WHERE "
                "MonRepItemName = 'Web farm';"),
            "|\n");

  // A template that is not there.
  ExpectMessageBox(console::kTemplateNotFound, vcl::mrOk);
  console::Seams.Dialogs.MonitoringTemplateDetails("Gone");
  ASSERT_TRUE(PumpUntil([] { return openForm<TForm21>() == nullptr; }));
}

// A write that fails half-way through Update leaves the template as it was.
TEST_F(ItemDetailsAndRepository, UpdateFailingMidWayChangesNothing) {
  addTemplate("Web", "IIS", {{"PING", "Variable", "5", "-", "-", "-"},
                             {"Disk", "C$", "10", "-", "-", "-"}});
  const std::string before = templates();
  int status = 0;
  // The trigger is created after the template, since it would refuse that Disk row too. PING is
  // inserted before Disk, so the failure comes when part of the update is already done. ABORT
  // undoes only the failing statement, so the earlier changes must be taken back by the program.
  const std::string out =
      sql("CREATE TRIGGER failing BEFORE INSERT ON MonitoringItemsRepositoryItems WHEN "
          "NEW.MonRepItemType = 'Disk' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  ASSERT_EQ(out, "");
  (void)status;
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& t = dynamic_cast<TForm21&>(form);
    t.Edit1->SetText("Web farm");
    ExpectMessageBox("Unable to update the monitoring template", vcl::mrOk);
    t.Button1->Click();
    // The failed update leaves the dialog open, so it has to be closed by Button2 for the modal
    // call to return.
    EXPECT_EQ(openForm<TForm21>(), &t);
    t.Button2->Click();
  });
  console::Seams.Dialogs.MonitoringTemplateDetails("Web");
  EXPECT_EQ(templates(), before);
  // The refused row must not leave the table in the middle of an insert.
  EXPECT_EQ(engine::Form20->MonitoringItemsRepositoryItems->State(), db::TDataSetState::dsBrowse);
}

}  // namespace
}  // namespace console_testing
