// The items manager's Event Log tab: the records of the chosen log of the
// system in SmartGrid5 (read whenever another log is chosen), the message
// of the clicked record in Memo2, the event dialog for the selected record,
// and the manual entry panel, which writes an event item directly.
//
// The reader NTEventLog1 is active only while a reading runs; its
// change-watching is not used here. A log of this computer whose store
// cannot be read (no regular file, or locked by another process past the
// store's bound) is said with its cause rather than shown as empty.

#include <exception>

#include "console/add_item_dialogs.h"
#include "console/form_parts.h"
#include "console/items_manager_form.h"
#include "engine/checks/windows_components.h"
#include "engine/engine_window.h"
#include "grid/smart_grid.h"
#include "platform/runtime/log.h"
#include "platform/winapi/event_log.h"
#include "winadmin/event_log.h"
#include "winadmin/server_info.h"

namespace console {

using vcl::TObject;

namespace {

// The order matters: RereadEventLog and Button11Click use a combo box's ItemIndex as the index
// into this array, so index 1 must mean Security in the lists as well as here.
constexpr const char* kLogNames[] = {"Application", "Security", "System"};

// Returns the text for the Type column and sets image to its picture. An image of -1 tells
// RereadEventLog to add no picture. EventAdd later takes the event type from this same column.
const char* typeCell(winadmin::TEventType type, int& image) {
  switch (type) {
    case winadmin::TEventType::EVT_ERROR:
      image = TForm2::kEventErrorImage;
      return " Error";
    case winadmin::TEventType::EVT_WARNING:
      image = TForm2::kEventWarningImage;
      return " Warning";
    case winadmin::TEventType::EVT_INFORMATION:
      image = TForm2::kEventInformationImage;
      return " Information";
    case winadmin::TEventType::EVT_AUDIT_SUCCESS:
      image = TForm2::kEventSuccessAuditImage;
      return " Success Audit";
    default:  // audit failures and type 0 show neither text nor picture
      image = -1;
      return "";
  }
}

vcl::TGroupBox* caption(TForm2* f, const char* name, vcl::TWinControl* parent, int left, int top,
                        int width, int height, const char* text) {
  return parts::group(f, name, parent, left, top, width, height, text);
}

}  // namespace

// Needs the Event Log sheet from buildTabs and the label and list from buildTcpipFields, so it
// must run after both. The list is used without a check, while the label may be absent.
void TForm2::buildEventLogTab() {
  vcl::TTabSheet* sheet = Tabs[kEventLog].Sheet;
  GroupBox40 = parts::group(this, "GroupBox40", sheet, 4, 4, 608, 228, " Event Log Details ");
  // The frame put the log's label and list on the sheet: they belong here.
  if (auto* label = dynamic_cast<vcl::TControl*>(FindComponent("Label6"))) {
    label->SetParent(GroupBox40);
    label->SetBounds(8, 22, label->Width(), label->Height());
  }
  EventLogCombi->SetParent(GroupBox40);
  EventLogCombi->SetBounds(72, 18, 160, 21);

  SmartGrid5 = parts::make<grid::TSmartGrid>(this, "SmartGrid5", GroupBox40, 8, 46, 410, 174);
  grid::TSmartGrid& g = *SmartGrid5;
  g.EnableHTML = false;
  g.LiteralCells = true;  // sources are the system's names
  g.SetColCount(7);
  g.SetRowCount(2);
  g.SetFixedRowsEx(1);
  g.SetFixedColsEx(0);
  g.SetDefaultRowHeight(18);
  g.SetGridImages(imlTree);
  // One width and caption for each of the seven columns set above. The last column has no caption
  // but matters: it holds the record index by which SmartGrid5ClickCell finds the message again.
  const std::pair<int, const char*> columns[] = {{2, ""},      {104, "Type"},  {70, "Date"},
                                                 {56, "Time"}, {80, "Source"}, {52, "Event ID"},
                                                 {26, ""}};
  for (int c = 0; c < 7; ++c) {
    g.SetColWidths(c, columns[c].first);
    g.SetCells(c, 0, columns[c].second);
  }
  g.SetOptions(g.Options() + vcl::TGridOptions{vcl::TGridOption::goRowSelect,
                                               vcl::TGridOption::goColSizing,
                                               vcl::TGridOption::goColMoving});
  // Column 0 is a spacer: any sizing puts it back to 2 pixels.
  g.OnEndColumnSize = [this](TObject*, int) {
    if (SmartGrid5->ColWidths(0) > 1) SmartGrid5->SetColWidths(0, 2);
  };
  g.OnClickCell = [this](TObject*, int row, int col) { SmartGrid5ClickCell(row, col); };
  // A double click does the same as the Add button: both open the event dialog for the selected
  // row.
  g.OnDblClickCell = [this](TObject*, int, int) { EventAdd(); };
  Panel9 = parts::make<vcl::TPanel>(this, "Panel9", GroupBox40, 40, 110, 300, 40);
  Panel9->SetCaption("Retreiving Event Log. Please Wait...");
  Panel9->SetVisible(false);

  parts::label(this, "Label83", GroupBox40, 424, 22, "Description:");
  Memo2 = parts::make<vcl::TMemo>(this, "Memo2", GroupBox40, 424, 40, 176, 146);
  Memo2->SetReadOnly(true);
  Memo2->SetScrollBars(vcl::TScrollStyle::ssVertical);
  Button7 = parts::button(this, "Button7", GroupBox40, 424, 194, 60, "Add");
  Button7->OnClick = [this](TObject*) { EventAdd(); };
  Button16 = parts::button(this, "Button16", GroupBox40, 490, 194, 110, "Manual Entry");
  Button16->OnClick = [this](TObject*) { Button16Click(); };
  ProgressBar1 = parts::make<vcl::TProgressBar>(this, "ProgressBar1", GroupBox40, 240, 22, 140, 14);
  ProgressBar1->SetVisible(false);

  // One reader serves both the listing and the single message. RereadEventLog and
  // SmartGrid5ClickCell each set its source, activate it and switch it off again.
  NTEventLog1 = new winadmin::TNTEventLog(this);
  NTEventLog1->SetName("NTEventLog1");

  // The manual entry panel over the records.
  Panel6 = parts::make<vcl::TPanel>(this, "Panel6", GroupBox40, 4, 44, 600, 180);
  Panel6->SetCaption("");
  Panel6->SetVisible(false);
  parts::label(this, "Label84", Panel6, 8, 6, "Enter * for Wildcard.");
  auto* log = caption(this, "GroupBox42", Panel6, 8, 24, 180, 46, " Event Log ");
  ComboBoxEx2 = parts::make<vcl::TComboBoxEx>(this, "ComboBoxEx2", log, 8, 16, 164, 22);
  ComboBoxEx2->SetStyle(vcl::TComboBoxExStyle::csExDropDownList);
  for (const char* name : kLogNames) ComboBoxEx2->ItemsEx()->AddItem(name);
  auto* type = caption(this, "GroupBox43", Panel6, 196, 24, 180, 46, " Type ");
  ComboBoxEx1 = parts::make<vcl::TComboBoxEx>(this, "ComboBoxEx1", type, 8, 16, 164, 22);
  // Free text is allowed here, unlike in the log list, because the user may type * instead of
  // picking a type.
  ComboBoxEx1->SetStyle(vcl::TComboBoxExStyle::csExDropDown);
  FillEventTypes(*ComboBoxEx1);
  auto* id = caption(this, "GroupBox44", Panel6, 384, 24, 100, 46, " Event ID ");
  Edit3 = parts::edit(this, "Edit3", id, 8, 16, 84);
  // The wildcard is let through first; any other key goes to the digit filter, which gets it by
  // reference and so can change it.
  Edit3->OnKeyPress = [](TObject*, char& key) {
    if (key != '*') parts::digitKeyPress(key);
  };
  auto* source = caption(this, "GroupBox45", Panel6, 8, 74, 180, 46, " Source ");
  Edit1 = parts::edit(this, "Edit1", source, 8, 16, 164);
  auto* text = caption(this, "GroupBox46", Panel6, 196, 74, 396, 70, " Description Contains ");
  Memo3 = parts::make<vcl::TMemo>(this, "Memo3", text, 8, 16, 380, 46);
  Button15 = parts::button(this, "Button15", Panel6, 8, 150, 75, "View Log");
  // Only hides the panel: the log is not read again, and what was typed stays in the fields.
  Button15->OnClick = [this](TObject*) { Panel6->SetVisible(false); };
  Button11 = parts::button(this, "Button11", Panel6, 517, 150, 75, "Add");
  Button11->OnClick = [this](TObject*) { Button11Click(); };
}

// Runs on each change of the log list. It resets the grid, reads the log inside a lambda, and then
// undoes the waiting state in one place. With no log chosen (index -1) it returns at once and the
// grid keeps its rows.
void TForm2::RereadEventLog() {
  const int chosen = EventLogCombi->ItemIndex();
  if (chosen < 0 || chosen > 2) return;
  SelectedEventLogName = kLogNames[chosen];
  grid::TSmartGrid& g = *SmartGrid5;

  vcl::Screen->SetCursor(vcl::crHourGlass);
  Panel9->SetVisible(true);
  Panel9->Repaint();
  g.SetColor(vcl::clBtnFace);
  g.Repaint();
  // The header and one empty row, whatever the log read before left.
  if (g.RowCount() > 1) g.RemoveRows(1, g.RowCount() - 1);
  g.SetRowCount(2);
  g.ClearRows(1, 1);
  // The row that stays may still carry the picture of the former log's first record, so graphics
  // are freed cell by cell besides clearing the text.
  for (int c = 0; c < g.ColCount(); ++c) g.FreeCellGraphic(c, 1);
  g.SetFixedRowsEx(1);
  // Becomes true only once BeginUpdate has been called, so that the common end calls EndUpdate
  // exactly when there is one to match, also after an exception in the middle of the rows.
  bool updating = false;
  // Every way out of the reading ends at the common end below.
  auto read = [&] {
    const std::string server = NTServerInfo->MachineName();
    const std::string domain = NTServerInfo->DomainName();
    // The logon returned for this server and domain is passed straight on to PointAt. Without an
    // engine an empty logon is used.
    const engine::LogonDetails logon =
        engine::Engine ? engine::Engine->SetLogonDetails(server, domain) : engine::LogonDetails{};
    engine::PointAt(*NTEventLog1, server, domain, logon);
    NTEventLog1->SetSourceName(SelectedEventLogName);
    NTEventLog1->SetActive(true);
    // Copied right after the activation it belongs to, before the repaints and dialogs that
    // follow.
    const std::string problem = winapi::eventlog::lastStoreProblem();
    Memo2->Clear();
    g.Repaint();
    Repaint();
    // A log of this computer whose store cannot be read is not an empty
    // one: the user is told why.
    if (!NTEventLog1->Active() && !problem.empty()) {
      rtl::log::warning("The " + SelectedEventLogName + " log of " + Label24->Caption() +
                        " cannot be read: " + problem);
      vcl::MessageDlg("The selected Event Log cannot be read: " + problem,
                      vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
      return;
    }
    const int count = NTEventLog1->Count();
    // The question comes only above the limit; a log of exactly that many records is read without
    // asking. On No the log choice is cleared and the manual entry panel is offered instead.
    if (count > kEventLogAskAbove) {
      const std::string question =
          "The selected Event Log contains " + std::to_string(count) +
          " items. It may take some time to open this log.\rAre you sure you wish to view this "
          "log?";
      if (vcl::MessageDlg(question, vcl::TMsgDlgType::mtWarning,
                          {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) != vcl::mrYes) {
        EventLogCombi->SetItemIndex(-1);
        Panel6->SetVisible(true);
        return;
      }
    }
    if (count <= 0) {
      vcl::MessageDlg("The selected Event Log is empty.", vcl::TMsgDlgType::mtInformation,
                      {vcl::TMsgDlgBtn::mbOK});
      return;
    }
    Panel9->SetVisible(true);
    g.BeginUpdate();
    updating = true;
    Panel6->SetVisible(false);
    GroupBox40->SetVisible(true);
    ProgressBar1->SetPosition(1);
    ProgressBar1->SetVisible(true);
    ProgressBar1->SetMax(count);
    // Record i goes into row i + 1, and each pass adds a row for the next one. With 3 records the
    // grid starts at 2 rows, fills rows 1 to 3 and has 5 rows after the loop; the removal below
    // leaves 4, the header and three records. A record that comes back null leaves an empty row,
    // which a click ignores.
    for (int i = 0; i < count; ++i) {
      const int r = i + 1;
      if (const winadmin::TEventItem* record = NTEventLog1->Objects(i)) {
        winadmin::TEventItem copy(NTEventLog1);
        copy.Assign(*record);
        // The separators are quoted so that they appear as written; an unquoted slash or colon
        // stands for the system's own date or time separator.
        g.SetCells(2, r, rtl::FormatDateTime("dd\"/\"mm\"/\"yyyy", copy.TimeGenerated()));
        g.SetCells(3, r, rtl::FormatDateTime("hh\":\"mm\":\"ss", copy.TimeGenerated()));
        int image = -1;
        g.SetCells(1, r, typeCell(copy.EventType(), image));
        if (image >= 0)
          g.AddImageIdx(1, r, image, grid::TCellHAlign::haBeforeText, grid::TCellVAlign::vaCenter);
        g.SetCells(4, r, copy.SourceName());
        // Only the low 16 bits are the event number users know; the upper bits carry severity and
        // facility. For example, 0xC0001B58 becomes 0x1B58, shown as 7000. EventAdd passes on this
        // short number.
        g.SetCells(5, r, std::to_string(copy.EventID() & 0xFFFF));
        g.SetCells(6, r, std::to_string(copy.RecordIndex()));
      }
      g.SetRowCount(g.RowCount() + 1);
      ProgressBar1->SetPosition(i);
    }
    g.SetRowCount(g.RowCount() - 1);
    // Reached only when every record has been gone through: an early return or an exception skips
    // it. EventAdd does nothing while this is false.
    eventlog_current = true;
    ProgressBar1->SetVisible(false);
  };
  try {
    read();
  } catch (const std::exception& e) {
    rtl::log::swallowed("reading the " + SelectedEventLogName + " log of " + Label24->Caption(), e);
  }
  NTEventLog1->SetActive(false);
  ProgressBar1->SetVisible(false);
  vcl::Screen->SetCursor(vcl::crDefault);
  if (updating) g.EndUpdate();
  Panel9->SetVisible(false);
  Panel9->Repaint();
  g.SetColor(vcl::clWindow);
}

// Opens the log again just to fetch one message, using the record index kept in column 6. The
// header, rows outside the grid and rows without an index are ignored.
void TForm2::SmartGrid5ClickCell(int row, int) {
  if (row < 1 || row >= SmartGrid5->RowCount()) return;
  const std::string cell = SmartGrid5->Cells(6, row);
  if (cell.empty()) return;
  int index = -1;
  // stoi throws on text that is not a number or does not fit an int; such a row is passed over
  // without a message.
  try {
    index = std::stoi(cell);
  } catch (const std::exception&) {
    return;
  }
  vcl::Screen->SetCursor(vcl::crHourGlass);
  try {
    NTEventLog1->SetMachineName(Label24->Caption());
    NTEventLog1->SetSourceName(SelectedEventLogName);
    NTEventLog1->SetActive(true);
    NTEventLog1->Count();
    Memo2->SetText(NTEventLog1->Items(index));
  } catch (const std::exception& e) {
    rtl::log::swallowed("reading an event's message", e);
  }
  NTEventLog1->SetActive(false);
  vcl::Screen->SetCursor(vcl::crDefault);
}

// Hands the selected row over through the global Selected strings, which must be filled before the
// dialog is made. The description is whatever Memo2 shows, so it comes from the last clicked
// record. The log name was already set by RereadEventLog.
void TForm2::EventAdd() {
  if (!eventlog_current) return;
  const int r = SmartGrid5->GetRealRow();
  if (r < 1) return;
  SelectedEventSource = SmartGrid5->Cells(4, r);
  SelectedEventId = SmartGrid5->Cells(5, r);
  SelectedEventType = SmartGrid5->Cells(1, r);
  SelectedEventDescription = Memo2->Text();
  new TForm6(vcl::Application);
}

// With the log choice cleared, picking a log, even the one read before, counts as a change.
// RereadEventLog then runs and hides this panel once it starts filling rows.
void TForm2::Button16Click() {
  EventLogCombi->SetItemIndex(-1);
  Panel6->SetVisible(true);
  vcl::Screen->SetCursor(vcl::crDefault);
}

// Checks the fields one after another and stops at the first empty one, so the user sees one
// message at a time. A * counts as filled in.
void TForm2::Button11Click() {
  auto refuse = [](vcl::TWinControl* field, const char* text) {
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    // SetFocus raises an exception in the VCL when the control is hidden or disabled, hence the
    // question first.
    if (field->CanFocus()) field->SetFocus();
  };
  if (ComboBoxEx2->ItemIndex() < 0)
    return refuse(ComboBoxEx2, "You must select an Event Log to monitor.");
  if (ComboBoxEx1->Text().empty())
    return refuse(ComboBoxEx1, "You must select an Event Type or Enter *.");
  if (Edit1->Text().empty()) return refuse(Edit1, "You must Enter an Event Source or Enter *");
  if (Edit3->Text().empty()) return refuse(Edit3, "You must Enter an Event ID or Enter *");
  if (Memo3->Text().empty()) return refuse(Memo3, "You must Enter a Description or Enter *");
  // The five values follow the order of the tab's columns Def1 to Def5 in buildTabs: log, type,
  // source, event ID, description. The panel stays open with its values, so a similar item can be
  // added next.
  AddItemRow("EventLog", {kLogNames[ComboBoxEx2->ItemIndex()], ComboBoxEx1->Text(), Edit1->Text(),
                          Edit3->Text(), Memo3->Text()});
}

}  // namespace console
