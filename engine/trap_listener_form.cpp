/*
 * Receives SNMP traps through inetSNMP1 and keeps them as grid rows until the monitoring pass has
 * read and removed them. Each trap enters at inetSNMP1Trap, is appended to this form's list unless
 * that is full, and is copied to the monitor window while that is listening. The pass comes in
 * through the seams set by connectTrapListener, which move its calls to the main thread, where the
 * handlers run too. Full lists, receive buffer drops and unreadable datagrams are logged at a
 * limited rate. If the port cannot be opened, CreateTrapListener deletes the form and sets
 * SNMPDisabled.
 */
#include "engine/trap_listener_form.h"

#include <algorithm>

#include "console/main_window_seams.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/trap_monitor_form.h"
#include "engine/trap_receiver_check.h"
#include "grid/html_literal.h"
#include "platform/messages/clock.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"

namespace engine {

TForm30* Form30 = nullptr;

namespace {

// Compared with BindError in CreateTrapListener to choose between the message about another
// receiver and the one about missing rights.
constexpr int kAddressInUse = 10048;
constexpr std::int64_t kLogIntervalMs = 60000;
// Sources remembered for the error log's limit; a flood from ever new
// addresses must not grow the table without end.
constexpr std::size_t kMaxErrorSources = 4096;

// Errors with these codes are logged with the sender that inetSNMP1PDUTrace noted; any other code
// is logged without a source.
bool isDecodingError(int code) {
  return code == 305 || code == 306 || (code >= 445 && code <= 447);
}

std::string cannotListenText(std::uint16_t port, const std::string& cause) {
  return "Vantorel cannot receive SNMP traps: it may not listen on UDP port " +
         std::to_string(port) + " (" + cause +
         ").\rGive Kelbrook the right to as the README says (setcap "
         "cap_net_raw,cap_net_bind_service=ep Kelbrook), or run it as root, and restart "
         "Vantorel. SNMP monitoring functionality within Vantorel will be disabled until then.";
}

void writeRow(grid::TSmartGrid& grid, int row, const std::array<std::string, 5>& cells) {
  for (int col = 0; col < 5; ++col) grid.SetCellEx(col, row, cells[static_cast<size_t>(col)]);
}

}  // namespace

// The order here is the column order of both trap grids and of the fields OldestTraps fills. The
// three texts come from the network, so they are escaped; the time and the number are formed by
// the program and need no escaping.
std::array<std::string, 5> trapCells(const std::string& time, const std::string& source,
                                     const std::string& community, const std::string& enterprise,
                                     std::int32_t specificType) {
  return {time, grid::HTMLLiteral(source), grid::HTMLLiteral(community),
          grid::HTMLLiteral(enterprise), std::to_string(specificType)};
}

std::string snmpResponseStatusText(int errorStatus) {
  switch (errorStatus) {
    case 0:
      return "OK";
    case 1:
      return "ERROR: tooBig (1)";
    case 2:
      return "ERROR: noSuchName (2)";
    case 3:
      return "ERROR: badValue (3)";
    case 4:
      return "ERROR: readOnly (4)";
    case 5:
      return "ERROR: genError (5)";
    default:
      return "ERROR: Unknown Error (" + std::to_string(errorStatus) + ")";
  }
}

TForm30::TForm30(vcl::TComponent* owner) : vcl::TForm(owner), Clock(msg::tickCount64) {
  // Set before anything else, so code that runs during construction already finds the form here.
  Form30 = this;
  vcl::TFormLoader loading(*this);
  SetName("Form30");
  SetCaption("SNMP Trap Manager");
  SetClientWidth(620);
  SetClientHeight(240);
  // FormCreate uses inetSNMP1, so it must not run before that is made below, yet
  // CreateTrapListener asks for BindError as soon as the constructor returns.
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction&) { inetSNMP1->SetActive(false); };

  SmartGrid1 = new grid::TSmartGrid(this);
  SmartGrid1->SetName("SmartGrid1");
  SmartGrid1->SetParent(this);
  SmartGrid1->SetBounds(0, 0, 620, 240);
  SmartGrid1->SetColCount(5);
  SmartGrid1->SetFixedRowsEx(0);
  SmartGrid1->SetFixedColsEx(0);
  // With no header row, row 0 holds the oldest trap. An empty list is still one row, recognised by
  // its empty time cell.
  SmartGrid1->SetRowCount(1);
  const int widths[] = {145, 115, 90, 144, 110};
  for (int col = 0; col < 5; ++col) SmartGrid1->SetColWidths(col, widths[col]);

  inetSNMP1 = new net::TinetSNMP(this);
  inetSNMP1->SetName("inetSNMP1");
  inetSNMP1->SetCommunity("mallow");
  inetSNMP1->SetSNMPVersion(net::TinetsnmpSNMPVersions::snmpverV1);
  inetSNMP1->OnTrap = [this](vcl::TObject*, const std::string& community,
                             const std::string& enterprise, const std::string&, std::int32_t,
                             std::int32_t specificType, std::uint32_t,
                             const std::string& sourceAddress, std::int32_t) {
    inetSNMP1Trap(community, enterprise, specificType, sourceAddress);
  };
  inetSNMP1->OnGetResponse = [this](vcl::TObject*, std::int32_t, const std::string&,
                                    std::uint16_t errorStatus, std::uint16_t, const std::string&,
                                    std::uint16_t) { inetSNMP1GetResponse(errorStatus); };
  inetSNMP1->OnPDUTrace = [this](vcl::TObject*, const std::string&, const std::string& source) {
    inetSNMP1PDUTrace(source);
  };
  inetSNMP1->OnError = [this](vcl::TObject*, int code, const std::string& description) {
    inetSNMP1Error(code, description);
  };

  loading.Finish();
}

TForm30::~TForm30() {
  if (Form30 == this) Form30 = nullptr;
}

// The bind decides whether traps can be received: a failure is kept for
// the creator, which switches trap monitoring off and says why, rather
// than left to the exception handler while traps are silently lost.
void TForm30::FormCreate() {
  // Port, sharing and buffer size are set before SetActive, which opens the socket with them. The
  // port is not shared, so one already held by another program shows up as a failure to bind.
  const std::uint16_t port = TrapPort();
  inetSNMP1->SetLocalPort(port);
  inetSNMP1->SetShareLocalPort(false);
  inetSNMP1->SetInBufferSize(kReceiveBufferBytes);
  try {
    inetSNMP1->SetActive(true);
    rtl::log::info("SNMP trap listener: receiving traps on UDP port " + std::to_string(port));
  } catch (const net::EInetKit& e) {
    // Zero means listening to the callers of BindError, so a failure that carries code 0 is kept
    // as -1.
    bindError_ = e.Code == 0 ? -1 : e.Code;
    bindErrorText_ = e.Message();
  }
}

// ---- traps

void TForm30::inetSNMP1Trap(const std::string& community, const std::string& enterprise,
                            std::int32_t specificType, const std::string& sourceAddress) {
  // This datagram was decoded, so a later error must not be blamed on its sender.
  decodingFrom_.clear();
  noteKernelDrops(false);
  const auto cells = trapCells(rtl::FormatDateTime(kTrapTimeFormat, rtl::Now()), sourceAddress,
                               community, enterprise, specificType);
  grid::TSmartGrid& list = *SmartGrid1;
  if (TrapCount() >= kMaxTraps) {
    noteDroppedTrap(sourceAddress);
  } else {
    // The first trap fills the blank row 0; later ones get a new row at the end, which keeps the
    // list oldest first.
    if (!list.GetCellEx(0, 0).empty()) list.AddRow();
    writeRow(list, list.GetRowCountEx() - 1, cells);
  }

  TForm28* monitor = Form28;
  if (!monitor || !Engine || !Engine->SNMPManagerListening) return;
  // Starts the receiving lamp's cycle. It comes before the row limit below, so the lamp still
  // reacts when the monitor's grid is full.
  monitor->Timer2->SetEnabled(true);
  grid::TSmartGrid& shown = *monitor->SmartGrid1;
  // The monitor keeps its rows while it is open: it is bounded as the list is.
  if (static_cast<std::size_t>(shown.GetRowCountEx()) > kMaxTraps) return;
  // Row 0 is the header here, so the first trap goes to row 1. The row count includes that header:
  // at 10000 rows (9999 traps) one more is added, and at 10001 the check above stops.
  if (!shown.GetCellEx(0, 1).empty()) shown.AddRow();
  writeRow(shown, shown.GetRowCountEx() - 1,
           trapCells(rtl::FormatDateTime(kTrapTimeFormat, rtl::Now()), sourceAddress, community,
                     enterprise, specificType));
}

// The first trap dropped is logged at once and opens an episode; the following ones are only
// counted. The first drop at least 60000 ms after the last note logs the count, itself included,
// and starts again from 0.
void TForm30::noteDroppedTrap(const std::string& source) {
  const std::int64_t now = Clock();
  if (!dropping_) {
    dropping_ = true;
    dropLoggedAt_ = now;
    droppedSinceLog_ = 0;
    rtl::log::warning("SNMP trap listener: " + std::to_string(kMaxTraps) +
                      " traps wait for the next monitoring pass; a trap from " + source +
                      " and the traps after it are dropped until the pass has read them");
    return;
  }
  ++droppedSinceLog_;
  if (now - dropLoggedAt_ < kLogIntervalMs) return;
  rtl::log::warning("SNMP trap listener: " + std::to_string(droppedSinceLog_) +
                    " more traps dropped: the list is still full");
  dropLoggedAt_ = now;
  droppedSinceLog_ = 0;
}

// KernelDrops is a running total, so what is reported is its growth since the last note: 40 said
// and 65 now gives 25. Unsigned subtraction keeps that right if the total wraps.
// kernelDropsLogged_ lets the first note through even when the clock itself still reads less than
// a minute.
void TForm30::noteKernelDrops(bool sayNow) {
  const std::uint32_t total = inetSNMP1->KernelDrops();
  if (total == kernelDropsSaid_) return;
  const std::int64_t now = Clock();
  if (!sayNow && kernelDropsLogged_ && now - kernelDropsLoggedAt_ < kLogIntervalMs) return;
  const std::uint32_t dropped = total - kernelDropsSaid_;
  rtl::log::warning("SNMP trap listener: " + std::to_string(dropped) +
                    " datagram(s) dropped by the system before they could be read: the "
                    "receive buffer was full");
  kernelDropsSaid_ = total;
  kernelDropsLogged_ = true;
  kernelDropsLoggedAt_ = now;
}

// Reports the drops not yet logged and closes the episode, so the next time the list fills up the
// warning comes at once.
void TForm30::endDropping() {
  if (!dropping_) return;
  if (droppedSinceLog_ > 0)
    rtl::log::warning("SNMP trap listener: " + std::to_string(droppedSinceLog_) +
                      " more traps dropped before the monitoring pass read the list");
  dropping_ = false;
  droppedSinceLog_ = 0;
}

// ---- the list the pass reads

std::size_t TForm30::TrapCount() const {
  // Relies on each listed trap having a time text, which trapCells puts in column 0.
  if (SmartGrid1->GetCellEx(0, 0).empty()) return 0;
  return static_cast<std::size_t>(SmartGrid1->GetRowCountEx());
}

// The rows stay in the list. Traps that arrive after this call are appended, so a following
// RemoveOldestTraps with the number of rows returned takes exactly those rows.
std::vector<TrapRow> TForm30::OldestTraps(std::size_t count) const {
  std::vector<TrapRow> rows;
  const std::size_t n = std::min(count, TrapCount());
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i);
    rows.push_back({SmartGrid1->GetCellEx(0, row), SmartGrid1->GetCellEx(1, row),
                    SmartGrid1->GetCellEx(2, row), SmartGrid1->GetCellEx(3, row),
                    SmartGrid1->GetCellEx(4, row)});
  }
  return rows;
}

void TForm30::RemoveOldestTraps(std::size_t count) {
  noteKernelDrops(true);
  const std::size_t listed = TrapCount();
  const std::size_t n = std::min(count, listed);
  if (n == 0) return;
  grid::TSmartGrid& list = *SmartGrid1;
  // With 3 traps listed, removing 2 deletes rows 0 and 1. Removing all 3 deletes rows 1 and 2 and
  // blanks row 0, because TrapCount and inetSNMP1Trap expect that one empty row.
  if (n < listed) {
    list.RemoveRows(0, static_cast<int>(n));
  } else {
    if (list.GetRowCountEx() > 1) list.RemoveRows(1, list.GetRowCountEx() - 1);
    for (int col = 0; col < 5; ++col) list.SetCellEx(col, 0, "");
  }
  endDropping();
}

// ---- answers and errors

void TForm30::inetSNMP1GetResponse(std::uint16_t errorStatus) {
  decodingFrom_.clear();
  // The answer is passed on only while the engine reports Form2 visible and a receiver is
  // connected; otherwise it is discarded.
  if (!Engine || !Engine->Form2Visible || !Seams.ShowSNMPResponse) return;
  const std::string oid = inetSNMP1->ObjCount() >= 1 ? inetSNMP1->ObjId(1) : std::string();
  Seams.ShowSNMPResponse(inetSNMP1->RemoteHost(), oid, snmpResponseStatusText(errorStatus));
}

void TForm30::inetSNMP1PDUTrace(const std::string& sourceAddress) {
  decodingFrom_ = sourceAddress;
}

// SNMPv2 traps and datagrams that are no SNMP message at all end here. A
// sender repeating them is logged once a minute, with how many came since.
void TForm30::inetSNMP1Error(int code, const std::string& description) {
  noteKernelDrops(false);
  // The noted sender is used for one error at most: it is cleared here whether or not the code is
  // a decoding error.
  const std::string source = isDecodingError(code) ? decodingFrom_ : std::string();
  decodingFrom_.clear();
  const std::int64_t now = Clock();
  // Entries a minute old go first, since their source would be logged again anyway; only their
  // suppressed count is lost. If 4096 sources are all recent, the whole table is cleared, which
  // lets each of them log once more.
  if (errorLogs_.size() >= kMaxErrorSources) {
    std::erase_if(errorLogs_, [now](const auto& entry) {
      return now - entry.second.loggedAt >= kLogIntervalMs;
    });
    if (errorLogs_.size() >= kMaxErrorSources) errorLogs_.clear();
  }
  // A source not in the table is logged at once. If it then sends 30 more errors within the
  // minute, those are counted, and the next one after it is logged with "30 more since the last
  // note". Errors without a source share the entry of the empty key.
  auto [entry, first] = errorLogs_.try_emplace(source);
  ErrorLog& log = entry->second;
  if (!first && now - log.loggedAt < kLogIntervalMs) {
    ++log.suppressed;
    return;
  }
  const std::string since =
      log.suppressed > 0 ? " (" + std::to_string(log.suppressed) + " more since the last note)"
                         : "";
  log.loggedAt = now;
  log.suppressed = 0;
  if (source.empty())
    rtl::log::warning("SNMP trap listener: " + std::to_string(code) + ": " + description + since);
  else
    rtl::log::warning("SNMP trap listener: a datagram from " + source + " was not received (" +
                      std::to_string(code) + ": " + description +
                      "); only SNMPv1 traps are received" + since);
}

// ---- creation and the seams

void CreateTrapListener() {
  if (Form30) return;
  auto* form = new TForm30(vcl::Application);
  const int code = form->BindError();
  if (code == 0) return;
  // Copied, because BindErrorText returns a reference into the form that the next line deletes.
  const std::string cause = form->BindErrorText();
  form->Free();
  Form30 = nullptr;
  // Set before the dialogs below, so trap monitoring is already off while the user has yet to
  // answer.
  if (Engine) Engine->SNMPDisabled = true;
  const std::uint16_t port = TrapPort();
  if (code == kAddressInUse) {
    rtl::log::warning("SNMP trap listener: UDP port " + std::to_string(port) +
                      " is in use by another program (" + cause + "): traps are not monitored");
    vcl::MessageDlg(kOtherTrapReceiverText, vcl::TMsgDlgType::mtInformation,
                    {vcl::TMsgDlgBtn::mbOK});
  } else {
    rtl::log::error("SNMP trap listener: cannot listen on UDP port " + std::to_string(port) + " (" +
                    cause + "): traps are not monitored");
    vcl::MessageDlg(cannotListenText(port, cause), vcl::TMsgDlgType::mtInformation,
                    {vcl::TMsgDlgBtn::mbOK});
  }
}

// Each call tests Form30 inside the function run on the main thread, where the form is created and
// deleted, so the pointer cannot change between test and use. Without a listener the pass gets a
// count of 0 and an empty list, and a removal does nothing.
void connectTrapListener() {
  Seams.CheckSNMPTrapService = [] { CheckSNMPTrapService(); };
  Seams.CreateTrapListener = [] { CreateTrapListener(); };
  // Traps arrive on the main thread: the pass's calls are sent there, so
  // the list is never read half written.
  PassSeams.TrapListenerExists = [] {
    return vcl::RunOnMainThread([] { return Form30 != nullptr; });
  };
  PassSeams.TrapCount = [] {
    return vcl::RunOnMainThread([] { return Form30 ? Form30->TrapCount() : std::size_t{0}; });
  };
  PassSeams.RemoveOldestTraps = [](std::size_t count) {
    vcl::RunOnMainThread([count] {
      if (Form30) Form30->RemoveOldestTraps(count);
    });
  };
  PassSeams.OldestTraps = [](std::size_t count) {
    return vcl::RunOnMainThread(
        [count] { return Form30 ? Form30->OldestTraps(count) : std::vector<TrapRow>{}; });
  };
  console::Seams.Dialogs.SNMPMonitor = [] { ShowTrapMonitor(); };
}

}  // namespace engine
