// The items manager's Disk Space, Log File and External Tests tabs on the
// model network: the drives read through the temporary letter (and never
// while the pass holds it), the disk dialog, the log view and its
// refusals, the trial command and its countdown, and the rows they write.

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/disk_item_dialog.h"
#include "console/log_view.h"
#include "grid/html_literal.h"
#include "grid/smart_grid.h"
#include "grid/smart_util.h"
#include "kits/instrument_led.h"
#include "kits/instrument_slider.h"
#include "platform/db/table.h"
#include "platform/vcl/main_thread.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"
#include "tests/support/fifo.h"
#include "tests/support/log_capture.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"
#include "winadmin/console_command.h"
#include "winadmin/disk_info.h"

namespace console_testing {
namespace {

using console::TForm2;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

class DiskLogExternalTabs : public ItemsManagerProgram {
 protected:
  void SetUp() override {
    ItemsManagerProgram::SetUp();
    console::Form9->ComboBox1->SetItemIndex(21);  // "X:"
  }
  // The drive grid's rows below its header: share, percentage, volume, file system.
  static Rows drives(const TForm2& f) {
    Rows rows;
    for (int r = 1; r < f.SmartGrid9->RowCount(); ++r)
      rows.push_back({f.SmartGrid9->Cells(1, r), f.SmartGrid9->Cells(2, r),
                      f.SmartGrid9->Cells(3, r), f.SmartGrid9->Cells(4, r)});
    return rows;
  }
  static void show(TForm2& f, console::ItemTabIndex tab) {
    f.pagecontrol1->SetActivePage(f.Tabs[tab].Sheet);
  }
  static std::string items(const std::string& type) {
    return db_test::sqliteTool(engine::Form20->Database1->FileName(),
                               "SELECT ServerDomainName, ServerName, DomainName, MonitorType, "
                               "Def1, Def2, Def3, Def4, Def5 FROM CurrentMonitoringItems WHERE "
                               "MonitorType = '" + type + "' ORDER BY MonitorRef;");
  }
  static std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }
  testing_support::TempDir dir_;
};

// ---- Disk Space -----------------------------------------------------------------------------

TEST_F(DiskLogExternalTabs, DrivesOfAModelHostThroughTheTemporaryLetter) {
  Json& srv = model.host("SRV1");
  srv["disks"] = {{"A", {{"total", 1000}, {"free", 500}}},
                  {"B", {{"total", 1000}, {"free", 500}}},
                  {"C", {{"total", 4000}, {"free", 1480}, {"volume", "System"}}},
                  {"D", {{"total", 2000}, {"free", 1990}, {"volume", "Data"}, {"file_system", "FAT32"}}}};
  srv["shares"] = Json::array({Json{{"name", "data"}, {"path", "D:\\data"}}});
  model.write();
  // The letter is taken by another resource: it goes before each mapping.
  {
    winadmin::TNTShare other(nullptr);
    other.GetConnections()->Add("X:", "\\\\SRV1\\data", winadmin::TShareType::stDisk);
  }
  TForm2& f = openSystem();
  show(f, console::kDiskSpace);
  EXPECT_TRUE(f.DiskSpace_Current);
  EXPECT_EQ(drives(f), (Rows{{"C$", "37", "System", "NTFS"}, {"D$", "100", "Data", "FAT32"}}));
  EXPECT_THAT(f.ResourceList, ::testing::IsSupersetOf({"A$", "B$", "ADMIN$", "data"}));
  EXPECT_THAT(journal("connect"), ElementsAre("\\\\SRV1\\data as X:", "\\\\SRV1\\C$ as X:",
                                              "\\\\SRV1\\D$ as X:"));
  EXPECT_THAT(journal("disconnect"), ElementsAre("\\\\SRV1\\data as X:", "\\\\SRV1\\C$ as X:",
                                                 "\\\\SRV1\\D$ as X:"));
  EXPECT_EQ(winadmin::TNTShare(nullptr).GetConnections()->Count(), 0);
  std::vector<std::string> titles;
  for (int c = 1; c < 5; ++c) titles.push_back(f.SmartGrid9->Cells(c, 0));
  EXPECT_THAT(titles, ElementsAre("Drive", "% Space Remaining", "Volume Name", "File System"));
  f.SmartGrid9->SetRow(1);
  RenderToPng(f, "items_manager_disk_space");
  closeManager();

  // A drive of no size: no figure (of nothing, no share is free), and the
  // letter given back.
  srv["disks"] = {{"C", {{"total", 0}, {"free", 0}}}};
  model.write();
  TForm2& g = openSystem();
  show(g, console::kDiskSpace);
  EXPECT_EQ(drives(g), (Rows{{"C$", "", "The drive has no size.", ""}}));
  EXPECT_EQ(winadmin::TNTShare(nullptr).GetConnections()->Count(), 0);
  closeManager();

  // Unreachable: no shares, no rows.
  srv["reachable"] = false;
  model.write();
  TForm2& h = openSystem();
  show(h, console::kDiskSpace);
  EXPECT_EQ(drives(h), (Rows{{"", "", "", ""}}));
}

// A drive that maps but cannot be measured (the model has no figures for
// C: the device is not ready) would read as full, and an item made from it
// would never alert on its share: it shows why instead, and Add on it says
// so and writes nothing, while Add on a readable drive beside it goes on.
TEST_F(DiskLogExternalTabs, AnUnreadableDriveShowsWhyAndAddWritesNothingForIt) {
  model.host("SRV1")["disks"] = {{"D", {{"total", 100}, {"free", 40}}}};
  model.write();
  testing_support::LogCapture log;
  TForm2& f = openSystem();
  show(f, console::kDiskSpace);
  EXPECT_EQ(drives(f), (Rows{{"C$", "", "The device is not ready.", ""},
                             {"D$", "40", "", "NTFS"}}));
  EXPECT_TRUE(log.contains("Drive C$ of \\\\SRV1 cannot be read: The device is not ready."))
      << log.joined();
  EXPECT_EQ(winadmin::TNTShare(nullptr).GetConnections()->Count(), 0);
  f.SmartGrid9->SetRow(1);
  RenderToPng(f, "items_manager_disk_space_unreadable");
  ExpectMessageBox(
      "Drive C$ cannot be read: The device is not ready. Its free space cannot be monitored.",
      vcl::mrOk);
  f.Button12->Click();
  ProcessMessages();
  EXPECT_EQ(items("Disk"), "");
  f.SmartGrid9->SetRow(2);
  ExpectModal([](vcl::TCustomForm& form) {
    auto& d = dynamic_cast<console::TForm7&>(form);
    EXPECT_EQ(d.Label1->Caption(), "D$");
    d.Button1->Click();
  });
  f.Button12->Click();
  EXPECT_EQ(items("Disk"), "DOM\\\\SRV1|\\\\SRV1|DOM|Disk|D$|40|-|-|-\n");
}

TEST_F(DiskLogExternalTabs, ThisComputersSystemDriveAgainstDf) {
  TForm2& f = openSystem("\\\\TESTPC", "DOM");
  std::istringstream df(shell("df -B1 --output=size,avail / | tail -1"));
  double size = 0, avail = 0;
  df >> size >> avail;
  show(f, console::kDiskSpace);
  ASSERT_GE(f.SmartGrid9->RowCount(), 2);
  EXPECT_EQ(f.SmartGrid9->Cells(1, 1), "C$");
  // Other processes write to the disk meanwhile: within a percent.
  EXPECT_NEAR(std::stod(f.SmartGrid9->Cells(2, 1)), 100.0 * avail / size, 1.0);
}

// The pass's Disk check holds the letter: the tab waits for it with the
// window's messages flowing, and maps only once it is given back.
TEST_F(DiskLogExternalTabs, DrivesWaitForTheLetterWithoutBlockingTheWindow) {
  model.host("SRV1")["disks"] = {{"C", {{"total", 100}, {"free", 50}}}};
  model.write();
  TForm2& f = openSystem();
  std::atomic<bool> held{false}, released{false};
  std::thread pass([&] {
    winadmin::TemporaryDriveLease lease;
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    released = true;
  });
  while (!held) std::this_thread::yield();
  bool ranMeanwhile = false, mappedWhileHeld = false;
  vcl::PostToMainLoop([&] {
    ranMeanwhile = true;
    mappedWhileHeld = !released && !journal("connect").empty();
  });
  show(f, console::kDiskSpace);
  pass.join();
  EXPECT_TRUE(ranMeanwhile);
  EXPECT_FALSE(mappedWhileHeld);
  EXPECT_EQ(drives(f), (Rows{{"C$", "50", "", "NTFS"}}));
}

TEST_F(DiskLogExternalTabs, DiskDialogStartsAtTheDrivesFreeShareAndWritesTheItem) {
  model.host("SRV1")["disks"] = {{"C", {{"total", 100}, {"free", 37}}}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kDiskSpace);
  f.SmartGrid9->SetRow(1);
  ExpectModal([&](vcl::TCustomForm& form) {
    auto& d = dynamic_cast<console::TForm7&>(form);
    EXPECT_EQ(d.Caption(), " Disk Space Status");
    EXPECT_EQ(d.GroupBox1->Caption(), " Add Disk Space Monitor ");
    EXPECT_EQ(d.Label1->Caption(), "C$");
    EXPECT_EQ(d.IvHSlider1->Value(), 37);
    EXPECT_EQ(d.Label4->Caption(), "37%");
    RenderToPng(d, "disk_item_dialog");
    const struct {
      std::uint16_t key;
      const char* shown;
    } keys[] = {{vcl::VK_RIGHT, "38%"}, {vcl::VK_PRIOR, "48%"}, {vcl::VK_LEFT, "47%"},
                {vcl::VK_NEXT, "37%"},  {vcl::VK_END, "100%"},  {vcl::VK_HOME, "0%"}};
    for (const auto& k : keys) {
      PressKey(*d.IvHSlider1, k.key);
      EXPECT_EQ(d.Label4->Caption(), k.shown) << k.key;
    }
    WheelAt(*d.IvHSlider1, 50, 20, 120);
    EXPECT_NE(d.Label4->Caption(), "0%");
    const vcl::TRect move = d.IvHSlider1->MoveRect();
    DragTo(*d.IvHSlider1, move.Left + 12, (move.Top + move.Bottom) / 2, move.Right + 40,
           (move.Top + move.Bottom) / 2);
    EXPECT_EQ(d.Label4->Caption(), "100%");
    PressKey(*d.IvHSlider1, vcl::VK_HOME);
    for (int i = 0; i < 15; ++i) PressKey(*d.IvHSlider1, vcl::VK_RIGHT);
    d.Button1->Click();
  });
  f.Button12->Click();
  EXPECT_EQ(items("Disk"), "DOM\\\\SRV1|\\\\SRV1|DOM|Disk|C$|15|-|-|-\n");
  EXPECT_TRUE(engine::Form20->diskfiltered->Active());

  // Cancel writes nothing; a drive row without a figure opens nothing.
  ExpectModal([](vcl::TCustomForm& form) {
    dynamic_cast<console::TForm7&>(form).Button2->Click();
  });
  f.Button12->Click();
  f.SmartGrid9->SetCells(2, 1, "");
  f.Button12->Click();
  ProcessMessages();
  EXPECT_EQ(items("Disk"), "DOM\\\\SRV1|\\\\SRV1|DOM|Disk|C$|15|-|-|-\n");
}

// Volume names and file systems come from the system: a name that looks
// like markup, a formula or an entity shows as its characters (a round trip
// through the cell gives it back), whatever else the grid draws as markup.
TEST_F(DiskLogExternalTabs, DriveNamesShowAsTheirCharacters) {
  const std::vector<std::string> names = {"<B>x</B>", "<img src=x>", "=1+1", "a&amp;b &lt;",
                                          "tab\tbell\x07end", "</I>http://x"};
  Json& srv = model.host("SRV1");
  srv["disks"] = Json::object();
  for (std::size_t i = 0; i < names.size(); ++i)
    srv["disks"][std::string(1, static_cast<char>('C' + i))] = {
        {"total", 100}, {"free", 50}, {"volume", names[i]}, {"file_system", names[i]}};
  model.write();
  TForm2& f = openSystem();
  show(f, console::kDiskSpace);
  const Rows rows = drives(f);
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    for (int col : {2, 3}) {
      const std::string& cell = rows[i][static_cast<std::size_t>(col)];
      // Drawn as the text it is: plain, or markup that shows itself.
      EXPECT_TRUE(grid::TextType(cell, f.SmartGrid9->EnableHTML) == grid::TTextType::ttText ||
                  cell == grid::HTMLLiteral(names[i]))
          << cell;
      EXPECT_EQ(grid::HTMLLiteralSource(cell), names[i]);
    }
  }
  RenderToPng(f, "items_manager_disk_space_odd_names");
}

// ---- Log File ------------------------------------------------------------------------------

TEST_F(DiskLogExternalTabs, LogFileChosenShownAndAdded) {
  const std::string file = dir_.str() + "/app.log";
  std::ofstream(file) << "started\r\nFATAL: disk gone\rlast";
  TForm2& f = openSystem();
  show(f, console::kLogFile);
  ExpectFileDialog(file);
  f.SpeedButton1->Click();
  EXPECT_EQ(f.logfileTxt->Text(), file);
  EXPECT_THAT(f.FileContainsTxt->Lines()->ToVector(),
              ElementsAre("started", "FATAL: disk gone", "last"));
  EXPECT_EQ(ShownFileDialogs().at(0).Filter, "");
  EXPECT_EQ(f.Button14->Caption(), "Add");
  EXPECT_EQ(f.SpeedButton1->Caption(), "...");

  const struct {
    std::string name, search, message;
  } refused[] = {{"", "FATAL", "You must Enter a log file name."},
                 {file, "", "You must Enter a search text."}};
  for (const auto& r : refused) {
    f.logfileTxt->SetText(r.name);
    f.LogSearchTxt->SetText(r.search);
    ExpectMessageBox(r.message, vcl::mrOk);
    f.Button14->Click();
  }
  EXPECT_EQ(items("LogFile"), "");
  f.logfileTxt->SetText(file);
  f.LogSearchTxt->SetText("FATAL");
  f.Button14->Click();
  EXPECT_EQ(items("LogFile"), "DOM\\\\SRV1|\\\\SRV1|DOM|LogFile|" + file + "|FATAL|-|-|-\n");
  RenderToPng(f, "items_manager_log_file");

  // A cancelled chooser changes nothing.
  ExpectFileDialog("");
  f.SpeedButton1->Click();
  EXPECT_EQ(f.logfileTxt->Text(), file);
}

// What is no regular file, or too big to show, is refused at once with a
// message, and the view is left empty.
TEST_F(DiskLogExternalTabs, LogViewRefusesDevicesFifosAndHugeFiles) {
  testing_support::Fifo fifo(dir_.str() + "/pipe");
  const std::string huge = dir_.str() + "/huge.log";
  std::ofstream(huge).put('x');
  std::filesystem::resize_file(huge, std::uintmax_t{65} << 20);
  TForm2& f = openSystem();
  f.FileContainsTxt->Lines()->Add("earlier");
  const struct {
    std::string path, reason;
  } cases[] = {{"/dev/zero", "a device"}, {fifo.path(), "a FIFO"}, {huge, "larger than 64 MB"}};
  for (const auto& c : cases) {
    ExpectMessageBox("Unable to show the log file \"" + c.path + "\": " + c.reason, vcl::mrOk);
    f.LoadLogFile(c.path);
    EXPECT_EQ(f.FileContainsTxt->Lines()->Count(), 0) << c.path;
  }
}

// Files a log view cannot show whole: 64 MiB of line ends (just under the
// limit), random bytes, one line of 63 MiB. The view holds the file's end,
// after a line that says what was left out, and the process stays within
// 100 MB of its size before.
TEST_F(DiskLogExternalTabs, LogViewOfALongFileShowsItsEndWithinBoundedMemory) {
  const std::string ends = dir_.str() + "/ends.log", noise = dir_.str() + "/noise.log",
                    wide = dir_.str() + "/wide.log";
  {
    std::ofstream(ends) << std::string(std::size_t{64} << 20, '\n');
    std::ofstream out(noise, std::ios::binary);
    unsigned state = 12345;
    for (int i = 0; i < 2 << 20; ++i) {
      state = state * 1103515245 + 12345;
      out.put(static_cast<char>(state >> 16));
    }
    std::ofstream(wide) << std::string(std::size_t{63} << 20, 'w') << "\nlast";
  }
  const struct {
    std::string path, first, last;
  } cases[] = {{ends, "[67098864 earlier lines of the file not shown]", ""},
               {noise, "earlier lines of the file not shown]", ""},
               {wide, "[the first 63963141 bytes of the file not shown]", "last"}};
  TForm2& f = openSystem();
  show(f, console::kLogFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const long long idle = testing_support::residentBytes();
    testing_support::resetPeakResident();
    f.LoadLogFile(c.path);
    ProcessMessages();
    EXPECT_LT(testing_support::peakResidentBytes() - idle, 100ll << 20);
    // The memo's text read once: reading 10,000 lines one by one splits it
    // each time (minutes in a sanitizer build).
    const std::string text = f.FileContainsTxt->Text();
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find("\r\n", start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), static_cast<std::size_t>(console::kLogViewMaxLines) + 1);
    EXPECT_THAT(lines.front(), HasSubstr(c.first));
    if (!c.last.empty()) {
      EXPECT_EQ(lines.back(), c.last);
    }
    for (const std::string& line : lines)
      EXPECT_LE(line.size(), static_cast<std::size_t>(console::kLogViewMaxLineBytes) + 6);
  }
}

// Lines added one by one between BeginUpdate and EndUpdate change the
// memo's text once; outside an update each Add appends without losing
// lines already there.
TEST_F(DiskLogExternalTabs, MemoLinesAddedInAnUpdateChangeTheTextOnce) {
  TForm2& f = openSystem();
  vcl::TMemo& memo = *f.FileContainsTxt;
  int changes = 0;
  memo.OnChange = [&](vcl::TObject*) { ++changes; };
  memo.Lines()->BeginUpdate();
  for (int i = 0; i < 1000; ++i) memo.Lines()->Add("line " + std::to_string(i));
  memo.Lines()->Put(0, "first");
  memo.Lines()->Insert(1, "");
  memo.Lines()->Delete(2);
  EXPECT_EQ(memo.Lines()->Count(), 1000);
  memo.Lines()->EndUpdate();
  EXPECT_EQ(changes, 1);
  memo.Lines()->Add("after");
  memo.Lines()->Add("end");
  const std::vector<std::string> lines = memo.Lines()->ToVector();
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              ElementsAre("first", "", "line 2"));
  EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
              ElementsAre("line 998", "line 999", "after", "end"));
  memo.OnChange = nullptr;
}

// ---- External Tests ------------------------------------------------------------------------

TEST_F(DiskLogExternalTabs, TestCommandListsItsLinesAndEndsWithSixty) {
  TForm2& f = openSystem();
  show(f, console::kExternal);
  f.Edit2->SetText("/bin/sh -c \"echo ONE; echo; echo TWO\"");
  f.Edit4->SetText("5");
  f.Button17->Click();
  EXPECT_FALSE(f.Button17->Enabled());
  EXPECT_TRUE(f.Button19->Enabled());
  EXPECT_TRUE(f.IvLED7->Checked());
  EXPECT_EQ(f.TermTime, "5");
  EXPECT_EQ(f.Button17->Caption() + f.Button19->Caption() + f.Button18->Caption(), "TestStopAdd");
  ASSERT_TRUE(PumpUntil([&] { return f.Button17->Enabled(); }));
  EXPECT_THAT(f.ListBox2->Items()->ToVector(), ElementsAre("ONE", "TWO"));
  EXPECT_EQ(f.Edit4->Text(), "60");
  EXPECT_FALSE(f.Button19->Enabled());
  EXPECT_FALSE(f.IvLED7->Checked());
  EXPECT_FALSE(f.Timer4->Enabled());
  // A line that arrives in pieces is one entry.
  f.Edit2->SetText("/bin/sh -c \"printf PART; sleep 0.3; echo IAL; echo NEXT\"");
  f.Button17->Click();
  ASSERT_TRUE(PumpUntil([&] { return f.Button17->Enabled(); }));
  EXPECT_THAT(f.ListBox2->Items()->ToVector(), ElementsAre("PARTIAL", "NEXT"));
  f.ListBox2->SetItemIndex(1);
  f.ListBox2DblClick();
  EXPECT_EQ(f.Edit5->Text(), "NEXT");
  RenderToPng(f, "items_manager_external_tests");

  // The timeout box: digits only; below 1 becomes 1 on leaving it.
  f.Edit4->SetText("");
  TypeText(*f.Edit4, "0x");
  EXPECT_EQ(f.Edit4->Text(), "0");
  f.Edit4Exit();
  EXPECT_EQ(f.Edit4->Text(), "1");

  const struct {
    const char *command, *timeout, *output, *message;
  } refused[] = {{"", "60", "NEXT", "You must enter a Command Line."},
                 {"cmd", "", "NEXT", "You must enter a Terminate Time."},
                 {"cmd", "60", "", "You must enter an output to monitor for."}};
  for (const auto& r : refused) {
    f.Edit2->SetText(r.command);
    f.Edit4->SetText(r.timeout);
    f.Edit5->SetText(r.output);
    ExpectMessageBox(r.message, vcl::mrOk);
    f.Button18->Click();
  }
  EXPECT_EQ(items("External"), "");
  f.Edit2->SetText("/bin/sh -c \"echo ONE\"");
  f.Edit4->SetText("30");
  f.Edit5->SetText("ONE");
  f.Button18->Click();
  EXPECT_EQ(items("External"),
            "DOM\\\\SRV1|\\\\SRV1|DOM|External|/bin/sh -c \"echo ONE\"|30|ONE|-|-\n");
}

// A command that never ends is stopped when the countdown reaches 0, and
// nothing of it is left running.
TEST_F(DiskLogExternalTabs, CountdownStopsACommandThatNeverEnds) {
  // A name of its own, so pgrep finds this test's command alone.
  const std::string name = "vsl" + std::to_string(::getpid());
  const std::string sleeper = dir_.str() + "/" + name;
  std::filesystem::copy_file("/bin/sleep", sleeper);
  const std::string pgrep = "pgrep -x " + name + " | wc -l";
  TForm2& f = openSystem();
  f.Edit2->SetText(sleeper + " 1000");
  f.Edit4->SetText("3");
  f.Button17->Click();
  ASSERT_TRUE(PumpUntil([&] { return shell(pgrep) == "1\n"; }));
  f.Timer4->SetEnabled(false);  // its ticks are called here instead
  const char* shown[] = {"2", "1"};
  for (const char* s : shown) {
    f.Timer4Timer();
    EXPECT_EQ(f.Edit4->Text(), s);
    EXPECT_FALSE(f.Button17->Enabled());
  }
  f.Timer4Timer();
  EXPECT_TRUE(f.Button17->Enabled());
  EXPECT_FALSE(f.IvLED7->Checked());
  EXPECT_EQ(shell(pgrep), "0\n");
  ASSERT_TRUE(PumpUntil([&] { return !f.Button19->Enabled(); }));
  EXPECT_EQ(f.Edit4->Text(), "60");

  // Stop: the next tick ends it.
  f.Edit4->SetText("60");
  f.Button17->Click();
  ASSERT_TRUE(PumpUntil([&] { return shell(pgrep) == "1\n"; }));
  f.Button19->Click();
  EXPECT_EQ(f.Edit4->Text(), "0");
  ASSERT_TRUE(PumpUntil([&] { return f.Button17->Enabled(); }, 5000));
  EXPECT_EQ(shell(pgrep), "0\n");
}

// Closing the window during a run stops it first; what the run's reader
// thread posted afterwards finds no window and does nothing.
TEST_F(DiskLogExternalTabs, ClosingDuringARunLeavesNoChild) {
  const std::string name = "vcl" + std::to_string(::getpid());
  const std::string sleeper = dir_.str() + "/" + name;
  std::filesystem::copy_file("/bin/sleep", sleeper);
  const std::string pgrep = "pgrep -x " + name + " | wc -l";
  TForm2& f = openSystem();
  f.Edit2->SetText("/bin/sh -c \"echo BEFORE; exec " + sleeper + " 1000\"");
  f.Button17->Click();
  ASSERT_TRUE(PumpUntil([&] { return f.ListBox2->Items()->Count() == 1; }));
  closeManager();
  EXPECT_EQ(shell(pgrep), "0\n");
  ProcessMessages();
}

// A command that writes more lines than the list keeps: the list keeps the
// last lines after a line saying how many went. The burst is in the pipe
// before the command ends, so what is read does not hang on the reader's
// speed.
TEST_F(DiskLogExternalTabs, AnOutputLongerThanTheTailKeepsItsLastLines) {
  TForm2& f = openSystem();
  show(f, console::kExternal);
  f.Edit2->SetText("/bin/sh -c \"seq 25000\"");
  f.Edit4->SetText("60");
  f.Button17->Click();
  ASSERT_TRUE(PumpUntil([&] { return f.Button17->Enabled(); }, 60000));
  const std::vector<std::string> lines = f.ListBox2->Items()->ToVector();
  ASSERT_EQ(lines.size(), 10001u);
  EXPECT_EQ(lines.front(), "[15000 earlier lines not shown]");
  EXPECT_EQ(lines[1], "15001");
  EXPECT_EQ(lines.back(), "25000");
}

// A command that floods its output without end: it ends at its time limit
// however busy the reader is, the list stays within its tail, and the
// process stays within 100 MB of its size before.
TEST_F(DiskLogExternalTabs, AFloodingTestCommandKeepsATailAndEndsOnTime) {
  TForm2& f = openSystem();
  show(f, console::kExternal);
  const struct {
    const char* name;
    std::string command;
    char fill;
  } cases[] = {{"short lines", "/bin/sh -c yes", 'y'},
               {"one endless line", "/bin/sh -c \"tr '\\0' x < /dev/zero\"", 'x'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.Edit2->SetText(c.command);
    f.Edit4->SetText("2");
    const long long idle = testing_support::residentBytes();
    testing_support::resetPeakResident();
    f.Button17->Click();
    EXPECT_TRUE(PumpUntil([&] { return f.Button17->Enabled(); }, 30000));
    EXPECT_LT(testing_support::peakResidentBytes() - idle, 100ll << 20);
    EXPECT_FALSE(f.ConsoleCommand1->Running());
    std::vector<std::string> lines = f.ListBox2->Items()->ToVector();
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 10001u);
    // How much was read before the limit depends on the reader's speed:
    // the count of lines not shown, when there is one, comes first.
    if (lines.front().front() == '[') {
      EXPECT_THAT(lines.front(), ::testing::MatchesRegex("\\[[0-9]+ earlier lines not shown\\]"));
      lines.erase(lines.begin());
    }
    for (const std::string& line : lines) {
      ASSERT_FALSE(line.empty());
      ASSERT_LE(line.size(), 4096u);
      ASSERT_EQ(line.find_first_not_of(c.fill), std::string::npos) << line.substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace console_testing
