// The items manager's Disk Space, Log File and External Tests tabs: the
// system's drives read through the temporary drive letter, a log file
// picked and shown, a command line run as a trial; each adds its item row.
//
// The temporary letter is shared with the monitoring pass's Disk check:
// each map, measure and cancel holds winadmin::TemporaryDriveLease, asked
// for without waiting and asked again from a message-pumping wait, so the
// window never blocks on a pass. The trial command's reader thread keeps a
// bounded tail of its output, which a timer shows, and posts only the
// run's end, dropped once the window (or the run it belongs to) has gone.

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <exception>
#include <optional>

#include "console/disk_item_dialog.h"
#include "console/form_parts.h"
#include "console/hourglass.h"
#include "console/items_manager_form.h"
#include "console/log_view.h"
#include "console/preferences_form.h"
#include "console/repository_dialogs.h"
#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "grid/html_literal.h"
#include "grid/smart_grid.h"
#include "kits/instrument_led.h"
#include "platform/db/table.h"
#include "platform/messages/wait.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"
#include "platform/runtime/regular_file.h"
#include "platform/vcl/main_thread.h"
#include "platform/winapi/error_text.h"
#include "winadmin/console_command.h"
#include "winadmin/console_lines.h"
#include "winadmin/disk_info.h"
#include "winadmin/nt_share.h"
#include "winadmin/server_info.h"

namespace console {

using vcl::TObject;

struct TForm2::TestOutput {
  std::mutex mutex;
  // A line is cut for the list at 4 KiB; the list holds the last 10,000.
  winadmin::OutputTail tail{10000, 4 << 20, 4096};
  bool changed = false;
};

namespace {

constexpr int kDriveImage = 13;
constexpr vcl::TColor kBarColor = 0xFF0000;
constexpr vcl::TColor kBarBackground = 0xFFFFFF;
// How long the drive reading waits for the pass to give the letter back.
constexpr auto kLeaseWait = std::chrono::seconds(30);

bool isDriveShare(const std::string& name) {
  return name.size() == 2 && name[1] == '$' && name[0] >= 'C' && name[0] <= 'Z';
}

// The setting TempDriveLetter as the Disk check reads it: entries "C:" to
// "Z:", none chosen meaning "Z".
std::string temporaryDriveLetter() {
  const int index = Form9 && Form9->ComboBox1 ? Form9->ComboBox1->ItemIndex() : -1;
  return std::string(1, static_cast<char>(index >= 0 && index < 24 ? 'C' + index : 'Z'));
}

void cancelConnections(winadmin::TNTShare& shares, const std::string& localName) {
  winadmin::TConnectionList* connections = shares.GetConnections();
  for (int i = connections->Count() - 1; i >= 0; --i)
    if (connections->Items(i)->LocalName == localName) connections->Delete(i);
}

// Why a drive has no figure: the system's text for the failed query, or a
// size of nothing (of which no share is free).
std::string unreadableReason(const winadmin::TDiskInfo& disk) {
  if (const std::uint32_t code = disk.spaceError()) {
    const std::string text = winapi::systemErrorText(code);
    return text.empty() ? "error " + std::to_string(code) + "." : text;
  }
  return "The drive has no size.";
}

void informAndFocus(const std::string& text, vcl::TWinControl* focus) {
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
  focus->SetFocus();
}

}  // namespace

// ---- building ---------------------------------------------------------------------------

void TForm2::buildDiskLogExternalTabs() {
  using namespace parts;
  NTShare1 = new winadmin::TNTShare(this);
  NTShare1->SetName("NTShare1");
  DiskInfo1 = new winadmin::TDiskInfo(this);
  DiskInfo1->SetName("DiskInfo1");
  OpenDialog1 = new vcl::TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  ConsoleCommand1 = new winadmin::TConsoleCommand(this);
  ConsoleCommand1->SetName("ConsoleCommand1");
  ConsoleCommand1->SetInputToOutput(false);
  // Its reader thread keeps the output's tail and posts only the end; see
  // ShowExternalTestOutput / ExternalTestEnded.
  testOutput_ = std::make_shared<TestOutput>();
  std::weak_ptr<TForm2*> alive = alive_;
  std::shared_ptr<std::atomic<int>> current = testRun_;
  std::shared_ptr<TestOutput> output = testOutput_;
  ConsoleCommand1->OnNewLine = [output](TObject*, const std::string& line,
                                        winadmin::TOutputType type) {
    if (line.empty()) return;
    std::lock_guard lock(output->mutex);
    output->tail.Add(line, type == winadmin::TOutputType::otEntireLine);
    output->changed = true;
  };
  ConsoleCommand1->OnTerminated = [alive, current](TObject*) {
    const int run = current->load();
    vcl::PostToMainLoop([alive, run] {
      if (auto form = alive.lock()) (*form)->ExternalTestEnded(run);
    });
  };
  OutputWatch = new vcl::TTimer(this);
  OutputWatch->SetName("OutputWatch");
  OutputWatch->SetEnabled(false);
  OutputWatch->SetInterval(100);
  OutputWatch->OnTimer = [this](TObject*) { ShowExternalTestOutput(); };

  // Disk Space.
  vcl::TTabSheet* disks = Tabs[kDiskSpace].Sheet;
  SmartGrid9 = make<grid::TSmartGrid>(this, "SmartGrid9", disks, 4, 4, 608, 196);
  SmartGrid9->SetColCount(5);
  SmartGrid9->SetRowCount(2);
  SmartGrid9->SetFixedRowsEx(1);
  SmartGrid9->SetFixedColsEx(0);
  SmartGrid9->SetOptions(SmartGrid9->Options() +
                         vcl::TGridOptions{vcl::TGridOption::goRowSelect,
                                           vcl::TGridOption::goColSizing,
                                           vcl::TGridOption::goColMoving});
  const int widths[] = {24, 90, 200, 160, 110};
  for (int col = 0; col < 5; ++col) SmartGrid9->SetColWidths(col, widths[col]);
  vcl::TStringList headers;
  for (const char* title : {"", "Drive", "% Space Remaining", "Volume Name", "File System"})
    headers.Add(title);
  SmartGrid9->SetColumnHeaders(&headers);
  SmartGrid9->OnDblClick = [this](TObject*) { Button12Click(); };
  Button12 = button(this, "Button12", disks, 537, 206, 75, "Add");
  Button12->OnClick = [this](TObject*) { Button12Click(); };

  // Log File.
  vcl::TTabSheet* logs = Tabs[kLogFile].Sheet;
  auto* file = group(this, "GroupBox20", logs, 4, 4, 608, 48, " Log File ");
  label(this, "Label70", file, 8, 22, "File Name:");
  logfileTxt = edit(this, "logfileTxt", file, 80, 18, 490);
  SpeedButton1 = speedButton(this, "SpeedButton1", file, 576, 18, 23, "...");
  SpeedButton1->OnClick = [this](TObject*) { SpeedButton1Click(); };
  auto* contents = group(this, "GroupBox21", logs, 4, 56, 608, 176, " Current Log File Contents ");
  FileContainsTxt = make<vcl::TMemo>(this, "FileContainsTxt", contents, 8, 16, 592, 98);
  FileContainsTxt->SetReadOnly(true);
  label(this, "Label71", contents, 8, 122,
        "An Alert will be raied if the following text is found in the above log file:");
  LogSearchTxt = edit(this, "LogSearchTxt", contents, 8, 142, 506);
  Button14 = button(this, "Button14", contents, 525, 140, 75, "Add");
  Button14->OnClick = [this](TObject*) { Button14Click(); };

  // External Tests.
  vcl::TTabSheet* external = Tabs[kExternal].Sheet;
  auto* details = group(this, "GroupBox22", external, 4, 4, 608, 44, " External Test Details ");
  label(this, "Label72", details, 8, 20, "Command Line:");
  Edit2 = edit(this, "Edit2", details, 90, 16, 480);
  SpeedButton2 = speedButton(this, "SpeedButton2", details, 576, 16, 23, "...");
  SpeedButton2->OnClick = [this](TObject*) { SpeedButton2Click(); };
  auto* timeout = group(this, "GroupBox23", external, 4, 50, 608, 40, " Timeout ");
  label(this, "Label73", timeout, 8, 18, "Terminate process if still running after");
  Edit4 = edit(this, "Edit4", timeout, 222, 14, 40, "60");
  Edit4->OnKeyPress = [](TObject*, char& key) { digitKeyPress(key); };
  Edit4->OnExit = [this](TObject*) { Edit4Exit(); };
  label(this, "Label74", timeout, 268, 18, "seconds.");
  auto* test = group(this, "GroupBox24", external, 4, 92, 300, 140, " Test Process ");
  IvLED7 = make<kits::TIvLED>(this, "IvLED7", test, 8, 18, 84, 16);
  IvLED7->SetCaption("Running");
  IvLED7->SetChecked(false);
  Button17 = button(this, "Button17", test, 8, 44, 75, "Test");
  Button17->OnClick = [this](TObject*) { Button17Click(); };
  Button19 = button(this, "Button19", test, 8, 76, 75, "Stop");
  Button19->SetEnabled(false);
  Button19->OnClick = [this](TObject*) { Button19Click(); };
  label(this, "Label75", test, 100, 16, "Output Received:");
  ListBox2 = make<vcl::TListBox>(this, "ListBox2", test, 100, 32, 192, 100);
  ListBox2->OnDblClick = [this](TObject*) { ListBox2DblClick(); };
  auto* watch = group(this, "GroupBox25", external, 308, 92, 304, 140, " Monitor For ");
  auto* explain = label(this, "Label76", watch, 8, 18,
                        "An Alert will be raised if the output from the External Test "
                        "contains the following:");
  explain->SetAutoSize(false);
  explain->SetWordWrap(true);
  explain->SetBounds(8, 18, 288, 42);
  Edit5 = edit(this, "Edit5", watch, 8, 66, 288);
  Button18 = button(this, "Button18", watch, 221, 100, 75, "Add");
  Button18->OnClick = [this](TObject*) { Button18Click(); };
  Timer4->OnTimer = [this](TObject*) { Timer4Timer(); };
}

// ---- Disk Space ---------------------------------------------------------------------------

void TForm2::GetDrives() {
  Hourglass hourglass;
  if (SmartGrid9->RowCount() > 2) SmartGrid9->RemoveRows(2, SmartGrid9->RowCount() - 2);
  for (int col = 0; col < SmartGrid9->ColCount(); ++col) SmartGrid9->SetCells(col, 1, "");
  for (int col = 0; col < SmartGrid9->ColCount(); ++col) SmartGrid9->FreeCellGraphic(col, 1);
  engine::TEngine* e = engine::Engine;
  if (e) {
    const std::string machine = NTServerInfo->MachineName();
    const std::string domain = NTServerInfo->DomainName();
    engine::PointAt(*NTShare1, machine, domain,
                    e->SetLogonDetails(Label24->Caption(), Label23->Caption()));
  }
  ResourceList.clear();
  unreadableDrives_.clear();
  if (winadmin::TResourceList* resources = NTShare1->GetResources())
    for (int i = 0; i < resources->Count(); ++i)
      ResourceList.push_back(resources->Items(i)->ShareName);

  const std::string local = temporaryDriveLetter() + ":";
  const std::string machine = NTShare1->MachineName();
  auto hold = HoldWait();
  for (const std::string& share : ResourceList) {
    if (!isDriveShare(share)) continue;
    // The pass's Disk check may hold the letter: wait for it without
    // blocking the window, and give up on this drive after a while.
    std::optional<winadmin::TemporaryDriveLease> lease;
    const auto giveUp = std::chrono::steady_clock::now() + kLeaseWait;
    for (;;) {
      lease.emplace(std::chrono::milliseconds(0));
      if (lease->held() || Closing() || std::chrono::steady_clock::now() > giveUp) break;
      lease.reset();
      msg::waitStep(25);
    }
    if (Closing()) break;
    if (!lease->held()) {
      rtl::log::warning("Drive " + share + " not read: the temporary drive letter stayed in use");
      continue;
    }
    try {
      cancelConnections(*NTShare1, local);
      const int before = NTShare1->GetConnections()->Count();
      NTShare1->GetConnections()->Add(local, machine + "\\" + share, winadmin::TShareType::stDisk);
      winadmin::TConnectionList* after = NTShare1->GetConnections();
      ConnectionList.clear();
      for (int i = 0; i < after->Count(); ++i) ConnectionList.push_back(after->Items(i)->LocalName);
      if (after->Count() == before + 1) {
        DiskInfo1->SetDrive(local.substr(0, 1));
        const auto total = DiskInfo1->TotalDiskSpace();
        const int row = SmartGrid9->RowCount() - 1;
        SmartGrid9->AddImageIdx(0, row, kDriveImage, grid::TCellHAlign::haCenter,
                                grid::TCellVAlign::vaCenter);
        // Names read from the system show as their characters.
        SmartGrid9->SetCells(1, row, grid::HTMLLiteral(share));
        if (total > 0) {
          const auto percent = rtl::Round(100.0 / static_cast<double>(total) *
                                          static_cast<double>(DiskInfo1->DiskFreeSpace()));
          SmartGrid9->SetCells(2, row, std::to_string(percent));
          SmartGrid9->AddProgress(2, row, kBarColor, kBarBackground);
          SmartGrid9->SetCells(3, row, grid::HTMLLiteral(DiskInfo1->VolumeName()));
          SmartGrid9->SetCells(4, row, grid::HTMLLiteral(DiskInfo1->FileSystemType()));
        } else {
          // Read as 0% it would look full and give Add a threshold of 0:
          // no figure, an empty bar, and why.
          const std::string reason = unreadableReason(*DiskInfo1);
          rtl::log::warning("Drive " + share + " of " + machine + " cannot be read: " + reason);
          unreadableDrives_[share] = reason;
          SmartGrid9->AddProgress(2, row, kBarColor, kBarBackground);
          // Not even the bar's "%": its label is drawn in the background's colour.
          if (grid::TCellGraphic* bar = SmartGrid9->GetCellGraphic(2, row)) {
            bar->CellBoolean = true;
            bar->CellIndex = static_cast<int>(kBarBackground);
            bar->CellAngle = static_cast<int>(kBarBackground);
          }
          SmartGrid9->SetCells(3, row, grid::HTMLLiteral(reason));
        }
        SmartGrid9->SetRowCount(row + 2);
      }
    } catch (const std::exception& ex) {
      rtl::log::swallowed("Reading drive " + share, ex);
    }
    // The temporary mapping never outlives the reading.
    try {
      cancelConnections(*NTShare1, local);
    } catch (const std::exception& ex) {
      rtl::log::swallowed("Cancelling the temporary drive", ex);
    }
  }
  hold.release();
  // The trailing empty row goes (the header and one data row stay).
  if (SmartGrid9->RowCount() > 2) SmartGrid9->SetRowCount(SmartGrid9->RowCount() - 1);
  DiskSpace_Current = true;
}

void TForm2::Button12Click() {
  // No drive read (or none under the selection): nothing for the dialog.
  const std::string share = grid::HTMLLiteralSource(SmartGrid9->Cells(1, SmartGrid9->Row()));
  if (share.empty()) return informAndFocus("You must select a drive.", SmartGrid9);
  // Its free space is unknown: an item of it would only ever report that.
  if (auto unreadable = unreadableDrives_.find(share); unreadable != unreadableDrives_.end())
    return informAndFocus("Drive " + share + " cannot be read: " + unreadable->second +
                              " Its free space cannot be monitored.",
                          SmartGrid9);
  new TForm7(vcl::Application);
}

// ---- the repository ------------------------------------------------------------------------

void TForm2::SaveToRepository() {
  new TForm18(vcl::Application);
}

// ---- Log File ------------------------------------------------------------------------------

void TForm2::SpeedButton1Click() {
  if (!OpenDialog1->Execute()) return;
  logfileTxt->SetText(OpenDialog1->FileName());
  LoadLogFile(OpenDialog1->FileName());
}

void TForm2::LoadLogFile(const std::string& path) {
  FileContainsTxt->Lines()->Clear();
  std::vector<std::string> lines;
  try {
    Hourglass hourglass;
    lines = loadLogView(path);
  } catch (const rtl::EFileRefused& e) {
    vcl::MessageDlg("Unable to show the log file " + std::string(e.what()) + ".",
                    vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    return;
  }
  vcl::TStrings* memo = FileContainsTxt->Lines();
  memo->BeginUpdate();
  for (const std::string& line : lines) memo->Add(line);
  memo->EndUpdate();
}

void TForm2::Button14Click() {
  if (logfileTxt->Text().empty())
    return informAndFocus("You must Enter a log file name.", logfileTxt);
  if (LogSearchTxt->Text().empty())
    return informAndFocus("You must Enter a search text.", LogSearchTxt);
  AddItemRow("LogFile", {logfileTxt->Text(), LogSearchTxt->Text()});
}

// ---- External Tests ------------------------------------------------------------------------

void TForm2::SpeedButton2Click() {
  if (OpenDialog1->Execute()) Edit2->SetText(OpenDialog1->FileName());
}

void TForm2::Edit4Exit() {
  if (rtl::StrToIntDef(Edit4->Text(), 0) < 1) Edit4->SetText("1");
}

void TForm2::Button17Click() {
  Button17->SetEnabled(false);
  ListBox2->Items()->Clear();
  IvLED7->SetChecked(true);
  Timer4->SetEnabled(true);
  TermTime = Edit4->Text();
  ConsoleCommand1->SetCommandLine(Edit2->Text());
  // The limit is kept by the command's own thread, so the command ends on
  // time however busy this window is; Timer4 only shows the countdown.
  ConsoleCommand1->SetMaxTimeAfterBeginning(std::max(0, rtl::StrToIntDef(TermTime, 0)));
  Button19->SetEnabled(true);
  // The run before has ended (Test is disabled while one runs); its late
  // posts now belong to no run.
  if (ConsoleCommand1->Running()) ConsoleCommand1->Stop();
  ++*testRun_;
  {
    std::lock_guard lock(testOutput_->mutex);
    testOutput_->tail.Clear();
    testOutput_->changed = false;
  }
  shownDropped_ = 0;
  shownLines_ = 0;
  shownOpen_ = false;
  OutputWatch->SetEnabled(true);
  ConsoleCommand1->Execute();
}

void TForm2::ShowExternalTestOutput() {
  // A line still open is shown as it grows, in one entry, which its
  // complete text replaces. While no line is dropped from the front, only
  // the lines new since the last time (and an open one) are written.
  std::vector<std::string> lines;
  std::int64_t dropped;
  std::size_t count;
  bool open;
  bool whole;
  {
    std::lock_guard lock(testOutput_->mutex);
    if (!testOutput_->changed) return;
    testOutput_->changed = false;
    const std::deque<std::string>& tail = testOutput_->tail.Lines();
    dropped = testOutput_->tail.Dropped();
    count = tail.size();
    open = testOutput_->tail.LastOpen();
    whole = dropped != shownDropped_ || count < shownLines_;
    const std::size_t from = whole ? 0 : shownLines_ - (shownOpen_ && shownLines_ > 0 ? 1 : 0);
    lines.assign(tail.begin() + static_cast<std::ptrdiff_t>(from), tail.end());
  }
  vcl::TStrings& items = *ListBox2->Items();
  const int note = dropped > 0 ? 1 : 0;
  items.BeginUpdate();
  if (whole) {
    items.Clear();
    if (note) items.Add("[" + std::to_string(dropped) + " earlier lines not shown]");
    for (const std::string& line : lines) items.Add(line);
  } else {
    int at = note + static_cast<int>(count - lines.size());
    for (const std::string& line : lines) {
      if (at < items.Count())
        items.Put(at, line);
      else
        items.Add(line);
      ++at;
    }
  }
  items.EndUpdate();
  shownDropped_ = dropped;
  shownLines_ = count;
  shownOpen_ = open;
}

void TForm2::ExternalTestEnded(int run) {
  if (run != testRun_->load()) return;
  OutputWatch->SetEnabled(false);
  // The command's thread has given every line before its end.
  {
    std::lock_guard lock(testOutput_->mutex);
    testOutput_->changed = true;
  }
  ShowExternalTestOutput();
  Button19->SetEnabled(false);
  Timer4->SetEnabled(false);
  IvLED7->SetChecked(false);
  Button17->SetEnabled(true);
  Edit4->SetText("60");
}

void TForm2::Timer4Timer() {
  const int left = rtl::StrToIntDef(Edit4->Text(), 0) - 1;
  Edit4->SetText(std::to_string(left));
  if (left > 0) return;
  Timer4->SetEnabled(false);
  IvLED7->SetChecked(false);
  Button17->SetEnabled(true);
  Edit4->SetText(TermTime);
  // Returns once the run has ended; its end comes through the main loop.
  ConsoleCommand1->Stop();
}

void TForm2::Button19Click() {
  Edit4->SetText("0");
}

void TForm2::ListBox2DblClick() {
  const int index = ListBox2->ItemIndex();
  if (index >= 0) Edit5->SetText(ListBox2->Items()->Get(index));
}

void TForm2::Button18Click() {
  if (Edit2->Text().empty()) return informAndFocus("You must enter a Command Line.", Edit2);
  if (Edit4->Text().empty()) return informAndFocus("You must enter a Terminate Time.", Edit4);
  if (Edit5->Text().empty())
    return informAndFocus("You must enter an output to monitor for.", Edit5);
  AddItemRow("External", {Edit2->Text(), Edit4->Text(), Edit5->Text()});
}

void TForm2::StopExternalTest() {
  Timer4->SetEnabled(false);
  if (OutputWatch) OutputWatch->SetEnabled(false);
  if (ConsoleCommand1->Running()) ConsoleCommand1->Stop();
}

}  // namespace console
