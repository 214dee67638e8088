#include "console/alert_acceptance.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine/database_module.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace console {

namespace {

constexpr int kAlertRef = 0;
constexpr int kConectDomainServer = 1;
constexpr int kConectServer = 2;
constexpr int kAccepted = 8;
constexpr int kAlertMonitorRef = 9;

// Removes the item's alert mark, when it has one.
void removeMark(db::TTable& marks, const std::string& itemRef) {
  if (marks.Locate("monitemref", itemRef)) {
    marks.Delete();
    marks.FlushBuffers();
  }
}

struct Hourglass {
  Hourglass() { vcl::Screen->SetCursor(vcl::crHourGlass); }
  ~Hourglass() { vcl::Screen->SetCursor(vcl::crDefault); }
};

}  // namespace

bool AcceptAlert(db::TTable& view) {
  if (!engine::Form20) return false;
  engine::TForm20& module = *engine::Form20;
  const std::string ref = view.Fields[kAlertRef].AsString();
  db::TTable& alerts = *module.AlertingServers;
  bool accepted = false;
  if (!ref.empty() && alerts.Locate("AlertRef", ref) &&
      alerts.Fields[kAccepted].AsString() != "True") {
    removeMark(*module.AlertingMonitors, alerts.Fields[kAlertMonitorRef].AsString());
    alerts.Edit();
    alerts.Fields[kAccepted].SetAsString("True");
    alerts.Post();
    alerts.FlushBuffers();
    accepted = true;
  }
  view.FlushBuffers();
  view.First();
  return accepted;
}

bool AcceptAllAlerts(db::TTable& view, bool forAllAlerts, AcceptedSystems* systems) {
  if (vcl::MessageDlg(kAcceptAllQuestion, vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo) !=
      vcl::mrYes)
    return false;
  if (!engine::Form20) return false;
  // The events handled between the steps could bring a second click of
  // the same button; that one finds the walk running and does nothing.
  static bool running = false;
  if (running) return false;
  struct Running {
    Running() { running = true; }
    ~Running() { running = false; }
  } runningNow;
  db::TTable& marks = *engine::Form20->AlertingMonitors;
  Hourglass hourglass;
  if (forAllAlerts) marks.Refresh();
  std::set<std::string> accepted, seenNames, seenKeys;
  // The open alerts are read in one statement, and accepted in steps of
  // one transaction each: a commit per change made a large table cost
  // seconds. Each alert is written by its reference, without moving the
  // view's cursor, so the windows showing the view are not redrawn per
  // alert but once per step, from the table's change signal. A step ends
  // after kStepMs, and the main thread handles its events before the next,
  // so the windows stay alive however many alerts there are. The view is
  // read again until it has none left, so alerts raised meanwhile are
  // accepted too.
  constexpr auto kStepMs = std::chrono::milliseconds(50);
  db::TDatabase* database = view.Database();
  for (std::vector<std::vector<std::string>> open =
           view.Rows({kAlertRef, kAlertMonitorRef, kConectServer, kConectDomainServer});
       !open.empty();
       open = view.Rows({kAlertRef, kAlertMonitorRef, kConectServer, kConectDomainServer})) {
    size_t next = 0;
    bool viewChecked = false;
    while (next < open.size()) {
      const auto stepEnd = std::chrono::steady_clock::now() + kStepMs;
      db::TransactionScope step(database);
      try {
        for (; next < open.size() && std::chrono::steady_clock::now() < stepEnd; ++next) {
          const std::string& ref = open[next][0];
          if (!accepted.insert(ref).second)
            throw rtl::Exception("The alert " + ref + " stays open after it was accepted");
          // Accepted meanwhile (by the web console or another window), it
          // is no longer in the view: its item's mark may belong to a newer
          // alert by now.
          if (!view.SetFieldOfRow("AlertRef", ref, "Accepted", "True")) continue;
          marks.DeleteRow("monitemref", open[next][1]);
          if (systems && seenNames.insert(open[next][2]).second)
            systems->names.push_back(open[next][2]);
          if (systems && seenKeys.insert(open[next][3]).second)
            systems->keys.push_back(open[next][3]);
          // A view that keeps accepted rows would show this one still.
          if (!viewChecked) {
            viewChecked = true;
            if (!view.RowsWhere({kAlertRef}, "AlertRef", {ref}).empty())
              throw rtl::Exception("The alert " + ref + " stays open after it was accepted");
          }
        }
      } catch (...) {
        // What was accepted before the failure stays accepted.
        step.Commit();
        throw;
      }
      step.Commit();
      if (next < open.size()) vcl::Application->ProcessMessages();
    }
  }
  // The tables are flushed once, after the walk (a flush is a checkpoint
  // of the database file).
  marks.FlushBuffers();
  view.FlushBuffers();
  if (forAllAlerts) view.Refresh();
  return true;
}

}  // namespace console
