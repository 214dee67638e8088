// The items manager's services, counters, processes and event log tabs on
// model hosts, and the add dialogs they open: what each list shows of what
// the system reports, when the dialogs open, what they propose and refuse,
// and the rows they write as another program reads them.

#include <gmock/gmock.h>

#include <ctime>

#include "console/add_item_dialogs.h"
#include "grid/smart_grid.h"
#include "platform/db/table.h"
#include "platform/vcl/keys.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"
#include "winadmin/nt_service.h"

namespace console_testing {
namespace {

using console::TForm2;
using ::testing::ElementsAre;
using Json = testing_support::WinHostModel::Json;

// The defaults describe a manual-start service that is not a driver: start 3 is shown as "Manual",
// and type 16 is a service running in its own process. Tests pass start or type only where they
// matter, for example type 1 for a driver that the list must leave out.
Json service(const std::string& name, const std::string& display, int state, int start = 3,
             int type = 16) {
  return Json{
      {"name", name}, {"display", display}, {"state", state}, {"start", start}, {"type", type}};
}

// Every record gets the same time, so a test can work out one expected date and time for all rows.
// The id is the full 32-bit value, severity bits included, while the list shows only its low part.
Json record(int type, const std::string& source, std::uint32_t id,
            std::vector<std::string> strings = {}) {
  return Json{{"time", 1700000000},
              {"type", type},
              {"source", source},
              {"event_id", id},
              {"strings", strings}};
}

// Gives -1 both when the cell has no graphic and when its graphic is not an image list entry, so
// an expected -1 means "no image from the list" and nothing finer.
int imageOf(grid::TSmartGrid& g, int col, int row) {
  grid::TCellGraphic* graphic = g.GetCellGraphic(col, row);
  return graphic && graphic->CellType == grid::TCellType::ctImageList ? graphic->CellIndex : -1;
}

// Reads every column, including the narrow first one that holds an image and no text, so expected
// rows in the tests begin with "".
std::vector<std::string> row(grid::TSmartGrid& g, int r) {
  std::vector<std::string> cells;
  for (int c = 0; c < g.ColCount(); ++c) cells.push_back(g.Cells(c, r));
  return cells;
}

class Inventory : public ItemsManagerProgram {
 protected:
  // Hands out a reference into the host model. The tests change it first, then call model.write(),
  // and only then open the system, so that the program finds the finished data.
  Json& srv() { return model.host("SRV1"); }
  // Activating the page is not enough by itself: the messages must be pumped before a test looks
  // at the list. Tests that check behaviour before a tab is read do so before calling this.
  void show(TForm2& f, console::ItemTabIndex tab) {
    f.pagecontrol1->SetActivePage(f.Tabs[tab].Sheet);
    ProcessMessages();
  }
  // The index is the position in the log list; in these tests 0 is Application, 1 is Security and
  // 2 is System. The reading is started by an explicit call after the selection, so any question
  // or notice it raises must be expected before this is called.
  void chooseLog(TForm2& f, int index) {
    f.EventLogCombi->SetItemIndex(index);
    f.RereadEventLog();
  }
  // Queries the database file through a separate tool rather than the program's own tables, so it
  // sees what was really written. Fields come joined by "|", one line per row, ordered by
  // MonitorRef, which lets tests compare several adds in the order they were made. No matching row
  // gives an empty string.
  std::string rows(const std::string& type) const {
    return db_test::sqliteTool(engine::Form20->Database1->FileName(),
                               "SELECT ServerDomainName, ServerName, DomainName, MonitorType, "
                               "Def1, Def2, Def3, Def4, Def5 FROM CurrentMonitoringItems WHERE "
                               "MonitorType = '" +
                                   type + "' ORDER BY MonitorRef;");
  }
  // Selects the grid's data row r and presses the tab's add button.
  template <class Dialog>
  void addThrough(vcl::TButton& add, std::function<void(Dialog&)> driver) {
    // The handler has to be in place before the click, because a modal dialog keeps control until
    // it is closed. The driver must therefore close the dialog itself, by its OK or Cancel button.
    // If the form is of another type, the assertion leaves only this handler and the driver is not
    // run. The row used is whichever one the caller made current with SetRow.
    ExpectModal([driver](vcl::TCustomForm& form) {
      auto* dialog = dynamic_cast<Dialog*>(&form);
      ASSERT_NE(dialog, nullptr);
      driver(*dialog);
    });
    add.Click();
    ProcessMessages();
  }
};

// ---- Services ----------------------------------------------------------------------------

TEST_F(Inventory, ServicesOneRowEachWithStateAndStartUp) {
  // Each entry takes a different state and start value. Five services go in and four come out, so
  // with the header the grid must have five rows.
  srv()["services"] = Json::array({
      service("W3SVC", "World Wide Web Publishing", 4, 2),
      service("Spooler", "Print Spooler", 1, 3), service("Paused", "Paused One", 7, 4),
      service("Pending", "Starting One", 2, 0),
      service("Tcpip", "TCP/IP driver", 4, 1, 1),  // a driver: not listed
  });
  model.write();
  TForm2& f = openSystem();
  show(f, console::kServices);
  grid::TSmartGrid& g = *f.serviceslist1;
  EXPECT_FALSE(g.EnableHTML);
  ASSERT_EQ(g.RowCount(), 5);
  EXPECT_THAT(row(g, 0), ElementsAre("", "Service Name", "Internal Name", "Status", "Startup"));
  std::vector<std::vector<std::string>> shown;
  std::vector<int> images;
  for (int r = 1; r < g.RowCount(); ++r) {
    shown.push_back(row(g, r));
    images.push_back(imageOf(g, 0, r));
  }
  // Sorting by internal name makes the check independent of the order in which the list shows the
  // services: Paused, Pending, Spooler, W3SVC. Status tells a stopped service, a single space,
  // from a paused or starting one, which is an empty string.
  std::sort(shown.begin(), shown.end(), [](auto& a, auto& b) { return a[2] < b[2]; });
  EXPECT_THAT(shown, ElementsAre(ElementsAre("", "Paused One", "Paused", "", "Disabled"),
                                 ElementsAre("", "Starting One", "Pending", "", "System Boot"),
                                 ElementsAre("", "Print Spooler", "Spooler", " ", "Manual"),
                                 ElementsAre("", "World Wide Web Publishing", "W3SVC", "Started",
                                             "Automatic")));
  // The images are sorted apart from the rows, so this checks which images appear and how often, 6
  // twice and 4 and 5 once, but not which service has which.
  std::sort(images.begin(), images.end());
  EXPECT_THAT(images, ElementsAre(4, 5, 6, 6));
  EXPECT_TRUE(f.services_current);
  EXPECT_FALSE(f.Panel10->Visible());
  EXPECT_EQ(f.serviceslist1->Color(), vcl::clWindow);
}

TEST_F(Inventory, OneServiceOneRowAndNamesAsTheSystemGaveThem) {
  // The name holds tags, an entity and an image reference. It has to survive as plain text in the
  // cell, in the dialog's label and in the database; a grid that took it as HTML would draw
  // something else.
  const std::string markup = "<B>x</B>&amp;<IMG SRC=\"FILE:///dev/zero\">";
  srv()["services"] = Json::array({service("Odd", markup, 4)});
  model.write();
  TForm2& f = openSystem();
  show(f, console::kServices);
  grid::TSmartGrid& g = *f.serviceslist1;
  ASSERT_EQ(g.RowCount(), 2);
  EXPECT_EQ(g.Cells(1, 1), markup);
  // Reading a cell back does not draw it. Rendering sends the name through painting as well.
  RenderToPng(f, "items_manager_services_markup");
  g.SetRow(1);
  // A running service: the dialog proposes "Not Started".
  addThrough<console::TForm3>(*f.Button10, [&](console::TForm3& d) {
    EXPECT_EQ(d.Label2->Caption(), markup);
    EXPECT_TRUE(d.RadioButton2->Checked());
    EXPECT_FALSE(d.RadioButton1->Checked());
    d.Button1->Click();
  });
  // The literal's doubled backslashes stand for DOM\\SRV1, which is the domain followed by the
  // server name \\SRV1. Def1 is the display name, Def2 the internal name and Def3 the state to
  // watch for; the two unused fields hold "-".
  EXPECT_EQ(rows("Service"),
            "DOM\\\\SRV1|\\\\SRV1|DOM|Service|" + markup + "|Odd|Not Started|-|-\n");
}

TEST_F(Inventory, TheServiceDialogProposesTheChangeAndWritesEachAdd) {
  srv()["services"] = Json::array({service("W3SVC", "Web", 4), service("Spooler", "Spooler", 1),
                                   service("Paused", "Paused", 7)});
  model.write();
  TForm2& f = openSystem();
  // Before the tab's reading nothing opens.
  f.ServiceAdd();
  show(f, console::kServices);
  grid::TSmartGrid& g = *f.serviceslist1;
  for (int r = 1; r < g.RowCount(); ++r) {
    g.SetRow(r);
    // The dialog should propose the opposite of the present state. Only "Started" counts as
    // running, so both the stopped Spooler and the paused service are offered "Started", and W3SVC
    // is offered "Not Started".
    const bool running = g.Cells(3, r) == "Started";
    addThrough<console::TForm3>(*f.Button10, [&](console::TForm3& d) {
      EXPECT_EQ(d.Caption(), "Service Status");
      EXPECT_EQ(d.GroupBox1->Caption(), " Add Monitored Service ");
      EXPECT_EQ(d.RadioButton2->Checked(), running) << g.Cells(2, r);
      EXPECT_EQ(d.RadioButton1->Checked(), !running) << g.Cells(2, r);
      if (g.Cells(2, r) == "Spooler") RenderToPng(d, "add_service_dialog");
      d.Button1->Click();
    });
  }
  // The same service twice: two rows, both in the grid of existing items.
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.Cells(2, r) == "W3SVC") g.SetRow(r);
  addThrough<console::TForm3>(*f.Button10, [](console::TForm3& d) {
    // Overrides the proposal, so the second W3SVC row says "Started" while the first says "Not
    // Started". The two rows can then be told apart, and choosing one button must clear the other.
    d.RadioButton1->SetChecked(true);
    EXPECT_FALSE(d.RadioButton2->Checked());
    d.Button1->Click();
  });
  // Cancel writes nothing.
  addThrough<console::TForm3>(*f.Button10, [](console::TForm3& d) { d.Button2->Click(); });
  const std::string out = rows("Service");
  // Substrings are used because the loop added the services in list order, which this test leaves
  // open.
  EXPECT_THAT(out, ::testing::HasSubstr("|Service|Web|W3SVC|Not Started|-|-\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("|Service|Web|W3SVC|Started|-|-\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("|Service|Spooler|Spooler|Started|-|-\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("|Service|Paused|Paused|Started|-|-\n"));
  // Three adds from the loop and one repeat make four; a cancelled dialog that still wrote would
  // make five. The grid is pumped for, since it need not be refreshed by the time the dialog
  // closes.
  EXPECT_TRUE(PumpUntil([&] { return f.Tabs[console::kServices].Grid->RowCount() == 4; }));
  RenderToPng(f, "items_manager_services");
}

// A double click on a row and Insert on the list open the dialog too; before
// the tab's reading nothing opens.
TEST_F(Inventory, DoubleClickAndInsertOpenTheDialogs) {
  srv()["services"] = Json::array({service("W3SVC", "Web", 4)});
  srv()["performance"] = {{"processes", {{"w3wp", 1}}}};
  model.write();
  TForm2& f = openSystem();
  // No modal form is expected at this point, and neither tab has been shown, so these two keys
  // must do nothing.
  PressKey(*f.serviceslist1, vcl::VK_INSERT);
  PressKey(*f.SmartGrid3, vcl::VK_INSERT);
  for (auto [tab, grid] : {std::pair{console::kServices, f.serviceslist1},
                           std::pair{console::kProcesses, f.SmartGrid3}}) {
    show(f, tab);
    // The cell is measured after the tab is shown, when row 1 holds a service or process. The
    // double click lands four pixels inside its corner.
    const vcl::TRect cell = grid->CellRect(1, 1);
    int opened = 0;
    for (int way = 0; way < 2; ++way) {
      // Each way of opening needs its own expectation. The handler closes the form without
      // pressing a button, so the count must reach 2 for each grid while the table stays empty, as
      // checked at the end.
      ExpectModal([&opened](vcl::TCustomForm& form) {
        ++opened;
        form.Close();
      });
      if (way == 0)
        DblClickAt(*grid, cell.Left + 4, cell.Top + 4);
      else
        PressKey(*grid, vcl::VK_INSERT);
      ProcessMessages();
    }
    EXPECT_EQ(opened, 2) << grid->Name();
  }
  EXPECT_EQ(engine::Form20->CurrentMonitoringItems->RecordCount(), 0);
}

// ---- Performance ---------------------------------------------------------------------------

TEST_F(Inventory, CountersUnderObjectsAndInstances) {
  // The two objects cover both tree shapes: Memory has counters directly beneath it, while
  // MSExchangeMTA has instances 0 and 1 with the counter under each.
  srv()["performance"] = {
      {"objects",
       {{{"name", "Memory"},  // no help of its own: the counters' still read right
         {"counters",
          {{{"name", "Available Bytes"}, {"value", 5}, {"help", "Free memory."}},
           {{"name", "Pages/sec"}, {"value", 1}}}}},
        {{"name", "MSExchangeMTA"},
         {"help", "Mail."},
         {"counters", {{{"name", "Work Queue Length"}, {"value", 3}, {"help", "Queued."}}}},
         {"instances", {{{"name", "0"}}, {{"name", "1"}}}}}}}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kPerformance);
  vcl::TTreeNodes& nodes = *f.TreeView1->Items();
  vcl::TTreeNode* memory = nullptr;
  vcl::TTreeNode* mta = nullptr;
  for (vcl::TTreeNode* n = nodes.GetFirstNode(); n; n = n->getNextSibling()) {
    if (n->Text() == "Memory") memory = n;
    if (n->Text() == "MSExchangeMTA") mta = n;
    // An object that has not been expanded holds a single "..." child, which gives it something to
    // expand. Expanding replaces it with the real children, so tests must expand a node before
    // using them.
    ASSERT_EQ(n->Count(), 1);
    EXPECT_EQ(n->Item(0)->Text(), "...");
  }
  ASSERT_TRUE(memory && mta);
  mta->Expand(false);
  ASSERT_EQ(mta->Count(), 2);
  EXPECT_EQ(mta->Item(0)->Text(), "0");
  EXPECT_EQ(mta->Item(1)->Text(), "1");
  // An instance selects no counter, and nothing opens.
  f.TreeView1->SetSelected(mta->Item(1));
  int o, c, i;
  // The results come in the order object, counter, instance, which differs from the order of
  // levels in the tree. On failure all three are -1 rather than left as they were.
  EXPECT_FALSE(f.GetSelectedCounter(o, c, i));
  EXPECT_EQ(std::vector<int>({o, c, i}), std::vector<int>({-1, -1, -1}));
  f.Button8->Click();
  // Instances are filled in one level at a time too: the counter node does not exist until its
  // instance has been expanded.
  mta->Item(1)->Expand(false);
  ASSERT_EQ(mta->Item(1)->Count(), 1);
  f.TreeView1->SetSelected(mta->Item(1)->Item(0));
  EXPECT_TRUE(f.GetSelectedCounter(o, c, i));
  // Object is the node's position among the top-level nodes, counter 0 is the only counter, and
  // instance 1 is the second one. Taking the object from Index() avoids relying on the order of
  // the objects.
  EXPECT_EQ(std::vector<int>({o, c, i}), std::vector<int>({mta->Index(), 0, 1}));
  EXPECT_EQ(f.stObject->Caption(), "MSExchangeMTA");
  EXPECT_EQ(f.stInstance->Caption(), "1");
  EXPECT_EQ(f.stCounter->Caption(), "Work Queue Length");
  EXPECT_EQ(f.Memo1->Text(), "Queued.");
  addThrough<console::TForm4>(*f.Button8, [](console::TForm4& d) {
    EXPECT_EQ(d.Caption(), "Performance Monitor Status");
    EXPECT_EQ(d.ComboBox1->Text(), ">");
    EXPECT_EQ(d.Edit1->Text(), "1");
    // The fourth operator is "<>", as the written row shows. The value field is typed into key by
    // key because it filters keys: "4x2" leaves "42".
    d.ComboBox1->SetItemIndex(3);
    d.Edit1->SetText("");
    TypeText(*d.Edit1, "4x2");
    RenderToPng(d, "add_counter_dialog");
    d.Button1->Click();
  });
  // Without instances: the counters right under the object; "-" written.
  memory->Expand(false);
  ASSERT_EQ(memory->Count(), 2);
  // Memory has no help text while its counter does, so this shows that a missing text on the
  // object does not shift the counter's own.
  f.TreeView1->SetSelected(memory->Item(0));
  EXPECT_EQ(f.stInstance->Caption(), "-");
  EXPECT_EQ(f.Memo1->Text(), "Free memory.");
  // The untouched defaults, ">" and "1", are accepted and written as they stand.
  addThrough<console::TForm4>(*f.Button8, [](console::TForm4& d) {
    EXPECT_EQ(d.Label3->Caption(), "-");
    d.Button1->Click();
  });
  // MSExchangeMTA comes first because it was added first. Here all five Def fields are used:
  // object, instance, counter, operator and value.
  EXPECT_EQ(rows("Performance"),
            "DOM\\\\SRV1|\\\\SRV1|DOM|Performance|MSExchangeMTA|1|Work Queue Length|<>|42\n"
            "DOM\\\\SRV1|\\\\SRV1|DOM|Performance|Memory|-|Available Bytes|>|1\n");
  RenderToPng(f, "items_manager_performance");
}

TEST_F(Inventory, TheCounterDialogRefusesAnEmptyOperatorOrValue) {
  TForm2& f = openSystem();
  // The captions are set by hand, so the dialog can be tried without reading any counters from the
  // host.
  f.stObject->SetCaption("Memory");
  f.stInstance->SetCaption("-");
  f.stCounter->SetCaption("Pages/sec");
  ExpectModal([this](vcl::TCustomForm& form) {
    auto& d = dynamic_cast<console::TForm4&>(form);
    // The operator is checked first. The two refusals differ only in the final full stop, which is
    // how the test tells them apart. Each refusal leaves the dialog open, so the same form can be
    // corrected and tried again, then cancelled.
    d.ComboBox1->SetItemIndex(-1);
    ExpectMessageBox("You must select an operator and a value", vcl::mrOk);
    d.Button1->Click();
    d.ComboBox1->SetItemIndex(0);
    d.Edit1->SetText("");
    ExpectMessageBox("You must select an operator and a value.", vcl::mrOk);
    d.Button1->Click();
    d.Button2->Click();
  });
  // The expectation above is registered before the form is created. The application object is its
  // owner, so the test does not delete it.
  new console::TForm4(vcl::Application);
  ProcessMessages();
  const auto boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "You must select an operator and a value");
  EXPECT_EQ(boxes[1].Text, "You must select an operator and a value.");
  EXPECT_EQ(rows("Performance"), "");
}

// ---- Processes ---------------------------------------------------------------------------

TEST_F(Inventory, ProcessesEveryInstanceAndTheDialogsRefusals) {
  // The number is how many instances run. Three give the names w3wp, w3wp#1 and w3wp#2: the first
  // has no suffix and the numbering starts at 1 for the second.
  srv()["performance"] = {{"processes", {{"w3wp", 3}}}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kProcesses);
  grid::TSmartGrid& g = *f.SmartGrid3;
  EXPECT_FALSE(g.EnableHTML);
  EXPECT_EQ(g.Cells(1, 0), "Running Processes");
  std::vector<std::string> names;
  for (int r = 1; r < g.RowCount(); ++r) {
    names.push_back(g.Cells(1, r));
    EXPECT_EQ(imageOf(g, 0, r), 7);
  }
  EXPECT_THAT(names, ElementsAre("w3wp", "w3wp#1", "w3wp#2"));
  // Row 0 is the header, so row 2 is the second instance, w3wp#1.
  g.SetRow(2);
  addThrough<console::TForm5>(*f.Button9, [this](console::TForm5& d) {
    EXPECT_EQ(d.Caption(), "Monitored Process Status");
    EXPECT_EQ(d.Label3->Caption(), "w3wp#1");
    // Unlike the counter dialog, this one starts with no operator chosen, so the first press of
    // the button is refused without any preparation.
    EXPECT_EQ(d.ComboBox1->ItemIndex(), -1);
    ExpectMessageBox("You must select an operator and a value", vcl::mrOk);
    d.Button1->Click();
    d.ComboBox1->SetItemIndex(0);
    d.Edit1->SetText("");
    ExpectMessageBox("You must select an operator and a value.", vcl::mrOk);
    d.Button1->Click();
    TypeText(*d.Edit1, "2");
    RenderToPng(d, "add_process_dialog");
    d.Button1->Click();
  });
  const auto boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "You must select an operator and a value");
  EXPECT_EQ(boxes[1].Text, "You must select an operator and a value.");
  // A process uses three fields: the instance name with its suffix, the operator in words and the
  // count. The two others are filled with "-".
  EXPECT_EQ(rows("Process"), "DOM\\\\SRV1|\\\\SRV1|DOM|Process|w3wp#1|Less Than|2|-|-\n");
  RenderToPng(f, "items_manager_processes");
}

// ---- Event Log ---------------------------------------------------------------------------

TEST_F(Inventory, EventRowsTheirTypesAndIds) {
  // There is one record for each of the five standard event types, plus type 0. The first id
  // carries severity bits: 0xC0000021 has the low 16 bits 0x21, which the list shows as 33.
  srv()["eventlogs"] = {
      {"System",
       Json::array({record(1, "Disk", 0xC0000021u, {"\\Device\\Harddisk0"}), record(2, "Srv", 7),
                    record(4, "Browser", 8), record(8, "Security", 528),
                    record(16, "Security", 529), record(0, "<B>Odd</B>", 1)})}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kEventLog);
  chooseLog(f, 2);
  grid::TSmartGrid& g = *f.SmartGrid5;
  EXPECT_FALSE(g.EnableHTML);
  EXPECT_THAT(row(g, 0), ElementsAre("", "Type", "Date", "Time", "Source", "Event ID", ""));
  ASSERT_EQ(g.RowCount(), 7);
  const std::time_t t = 1700000000;
  std::tm tm{};
  localtime_r(&t, &tm);
  // A C time counts years from 1900 and months from 0, hence the two corrections. The date is the
  // whole part of the value and the time of day its fraction, so they can be added.
  const rtl::TDateTime generated = rtl::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
                                   rtl::EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
  const struct {
    const char* type;
    int image;
    const char* source;
    const char* id;
  } expected[] = {{" Error", 8, "Disk", "33"},         {" Warning", 10, "Srv", "7"},
                  {" Information", 9, "Browser", "8"}, {" Success Audit", 11, "Security", "528"},
                  {"", -1, "Security", "529"},         {"", -1, "<B>Odd</B>", "1"}};
  // Rows follow the order of the records, so row r is compared with entry r - 1. Types 16 and 0
  // give neither text nor image.
  for (int r = 1; r <= 6; ++r) {
    const auto& e = expected[r - 1];
    EXPECT_EQ(g.Cells(1, r), e.type) << r;
    EXPECT_EQ(imageOf(g, 1, r), e.image) << r;
    EXPECT_EQ(g.Cells(4, r), e.source) << r;
    EXPECT_EQ(g.Cells(5, r), e.id) << r;
    // The last column, which has no title, holds the record's position counted from 0, so row 1
    // holds "0".
    EXPECT_EQ(g.Cells(6, r), std::to_string(r - 1)) << r;
    // The record's time in this computer's zone.
    EXPECT_EQ(g.Cells(2, r), rtl::FormatDateTime("dd\"/\"mm\"/\"yyyy", generated));
    // The quoted separators are taken literally; unquoted, "/" and ":" would be replaced by those
    // of the locale.
    EXPECT_EQ(g.Cells(3, r), rtl::FormatDateTime("hh\":\"mm\":\"ss", generated));
  }
  EXPECT_TRUE(f.eventlog_current);
  EXPECT_EQ(console::SelectedEventLogName, "System");
  // The log is open only while it is being read; once the rows are filled it is closed and the
  // progress bar is hidden.
  EXPECT_FALSE(f.NTEventLog1->Active());
  EXPECT_FALSE(f.ProgressBar1->Visible());

  // Any column sized: column 0 goes back to 2 pixels.
  g.SetColWidths(0, 30);
  const vcl::TRect header = g.CellRect(3, 0);
  const int width = g.ColWidths(3);
  DragTo(g, header.Right, header.Top + 5, header.Right + 20, header.Top + 5);
  ProcessMessages();
  EXPECT_GT(g.ColWidths(3), width);
  EXPECT_EQ(g.ColWidths(0), 2);
  RenderToPng(f, "items_manager_event_log");
}

TEST_F(Inventory, LogsAboveFifteenHundredRecordsAskFirstAndEmptyLogsSaySo) {
  Json big = Json::array();
  for (int i = 0; i < 1501; ++i) big.push_back(record(4, "App", 1));
  Json exact = big;
  // Dropping one of the 1501 records gives exactly 1500, the largest log that is read without a
  // question.
  exact.erase(exact.begin());
  srv()["eventlogs"] = {{"Application", exact}, {"System", big}, {"Security", Json::array()}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kEventLog);
  // 1500: read without a question.
  chooseLog(f, 0);
  // The 1500 records and the header make 1501 rows.
  EXPECT_EQ(f.SmartGrid5->RowCount(), 1501);
  EXPECT_TRUE(ShownBoxes().empty());
  // 1501: asked; No leaves no log chosen and shows the manual entry.
  ExpectMessageBox(
      "The selected Event Log contains 1501 items. It may take some time to open "
      "this log.\rAre you sure you wish to view this log?",
      vcl::mrNo);
  chooseLog(f, 2);
  EXPECT_EQ(f.EventLogCombi->ItemIndex(), -1);
  EXPECT_TRUE(f.Panel6->Visible());
  EXPECT_FALSE(f.Panel9->Visible());
  EXPECT_FALSE(f.NTEventLog1->Active());
  RenderToPng(f, "items_manager_event_manual_entry");
  // Empty: said so; the header and one empty row remain.
  ExpectMessageBox("The selected Event Log is empty.", vcl::mrOk);
  chooseLog(f, 1);
  EXPECT_EQ(f.SmartGrid5->RowCount(), 2);
  EXPECT_EQ(f.SmartGrid5->Cells(4, 1), "");
  EXPECT_EQ(f.SmartGrid5->Cells(4, 0), "Source");
  // The boxes add up over the whole test: the question about the large log and the notice about
  // the empty one.
  EXPECT_EQ(ShownBoxes().size(), 2u);
}

TEST_F(Inventory, AnEventItemFromARecordAndByHand) {
  srv()["eventlogs"] = {
      {"System", Json::array({record(1, "Disk", 0xC0000021u, {"\\Device\\Harddisk0"})})}};
  // The text is found in steps: the source names a message file, %SystemRoot% in its path is
  // replaced by C:\WINNT from the registry, and that file holds the text. The paths differ in
  // case, System32 against system32, and must still match.
  srv()["event_sources"] = {
      {"System", {{"Disk", {{"EventMessageFile", "%SystemRoot%\\System32\\iologmsg.dll"}}}}}};
  srv()["registry"] = {
      {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", {{"SystemRoot", "C:\\WINNT"}}}};
  // The key is the full id in decimal: 3221225505 is 0xC0000021, not the 33 shown in the list. The
  // record's first string takes the place of %1.
  srv()["message_files"] = {
      {"C:\\WINNT\\system32\\iologmsg.dll", {{"3221225505", "The device %1 has a bad block."}}}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kEventLog);
  // Nothing opens before a log is read.
  f.Button7->Click();
  chooseLog(f, 2);
  grid::TSmartGrid& g = *f.SmartGrid5;
  const vcl::TRect cell = g.CellRect(4, 1);
  // A real click is used because this is what the test relies on to put the record's description
  // into Memo2.
  ClickAt(g, cell.Left + 4, cell.Top + 4);
  ProcessMessages();
  EXPECT_THAT(f.Memo2->Text(),
              ::testing::HasSubstr("The device \\Device\\Harddisk0 has a bad block."));
  g.SetRow(1);
  addThrough<console::TForm6>(*f.Button7, [](console::TForm6& d) {
    EXPECT_EQ(d.Caption(), "Monitored Eventlog Status");
    EXPECT_EQ(d.Edit1->Text(), "Disk");
    EXPECT_EQ(d.Edit3->Text(), "33");
    EXPECT_EQ(d.ComboBoxEx1->Text(), "Error");
    EXPECT_THAT(d.Memo1->Text(), ::testing::HasSubstr("has a bad block."));
    RenderToPng(d, "add_event_dialog");
    d.Button1->Click();
  });
  // "*" everywhere; the id field takes digits and "*" only.
  addThrough<console::TForm6>(*f.Button7, [this](console::TForm6& d) {
    d.Edit1->SetText("*");
    d.Edit3->SetText("");
    // The field is emptied and then typed into, since the filter acts on keys: "x" is dropped and
    // "*" stays.
    TypeText(*d.Edit3, "x*");
    EXPECT_EQ(d.Edit3->Text(), "*");
    d.ComboBoxEx1->SetText("*");
    d.Memo1->SetText("");
    // "*" is accepted as a description but an empty one is refused. The dialog stays open, so the
    // second press writes the row.
    ExpectMessageBox("You must Enter a Description or Enter *", vcl::mrOk);
    d.Button1->Click();
    d.Memo1->SetText("*");
    d.Button1->Click();
  });
  // The manual entry checks in order, then writes.
  f.Button16->Click();
  EXPECT_TRUE(f.Panel6->Visible());
  EXPECT_EQ(f.EventLogCombi->ItemIndex(), -1);
  const char* refusals[] = {
      "You must select an Event Log to monitor.", "You must select an Event Type or Enter *.",
      "You must Enter an Event Source or Enter *", "You must Enter an Event ID or Enter *",
      "You must Enter a Description or Enter *"};
  // Each press is refused for the first field still missing, and that field is then filled, so the
  // next press must get the next message. After five rounds everything is filled and the press
  // below the loop writes.
  for (int step = 0; step < 5; ++step) {
    ExpectMessageBox(refusals[step], vcl::mrOk);
    f.Button11->Click();
    switch (step) {
      case 0:
        f.ComboBoxEx2->SetItemIndex(1);
        break;
      case 1:
        f.ComboBoxEx1->SetItemIndex(2);
        break;
      case 2:
        f.Edit1->SetText("Security");
        break;
      case 3:
        // The manual id field filters keys as the dialog's does, so "a528" leaves "528".
        TypeText(*f.Edit3, "a528");
        break;
      default:
        f.Memo3->SetText("*");
        break;
    }
  }
  f.Button11->Click();
  // The rows follow the order of the adds: the dialog with its proposals, the dialog with "*",
  // then the manual entry. The first row stores the whole description as shown in Memo2. In the
  // third, the first "Security" is the chosen log and the second is the typed source.
  EXPECT_EQ(rows("EventLog"),
            "DOM\\\\SRV1|\\\\SRV1|DOM|EventLog|System|Error|Disk|33|" + f.Memo2->Text() +
                "\n"
                "DOM\\\\SRV1|\\\\SRV1|DOM|EventLog|System|*|*|*|*\n"
                "DOM\\\\SRV1|\\\\SRV1|DOM|EventLog|Security|Success Audit|Security|528|*\n");
  f.Button15->Click();
  EXPECT_FALSE(f.Panel6->Visible());
}

}  // namespace
}  // namespace console_testing
