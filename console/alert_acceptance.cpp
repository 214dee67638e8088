#include "console/alert_acceptance.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/accepting_alerts_window.h"
#include "console/all_alerts_form.h"
#include "console/hourglass.h"
#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/update_web.h"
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

namespace {

// The systems of the alerts a walk accepted, each once, in the order met:
// by name (ConectServer) and by key (ConectDomainServer).
struct AcceptedSystems {
  std::vector<std::string> names, keys;
};

// One dismissal at a time: the events handled between its steps could
// bring a second click of the same button (or of another window's), which
// finds one running and does nothing.
bool dismissing = false;

// The steps of a dismissal: its alerts, then its systems' redraws. The
// progress window shows once the work has taken kShowAfterMs.
class Progress {
 public:
  Progress() : start_(std::chrono::steady_clock::now()) { dismissing = true; }
  ~Progress() {
    dismissing = false;
    delete window_;
  }
  void Show(size_t done, size_t total) {
    if (!window_) {
      if (std::chrono::steady_clock::now() - start_ <
          std::chrono::milliseconds(TAcceptingAlertsWindow::kShowAfterMs))
        return;
      window_ = new TAcceptingAlertsWindow(nullptr);
      window_->Show();
    }
    window_->ProgressBar1->SetMax(static_cast<int>(std::max<size_t>(total, 1)));
    window_->ProgressBar1->SetPosition(static_cast<int>(std::min(done, total)));
  }

 private:
  std::chrono::steady_clock::time_point start_;
  TAcceptingAlertsWindow* window_ = nullptr;
};

// The alerts accepted in one step of the walk: three statements of about
// ten milliseconds for a thousand. The main thread handles its events
// before the next, so the windows stay alive however many alerts there
// are; a step that small would mostly redraw windows about to change again.
constexpr size_t kAlertsPerStep = 1000;
// The systems redrawn in one step: each step costs a pass over the views' entries as well.
constexpr size_t kSystemsPerStep = 500;

size_t distinctSystems(const std::vector<std::vector<std::string>>& open) {
  std::set<std::string> names;
  for (const auto& row : open) names.insert(row[2]);
  return names.size();
}

// The walk; the number of alerts it went through.
size_t acceptAll(db::TTable& view, bool forAllAlerts, AcceptedSystems& systems,
                 Progress& progress) {
  db::TTable& marks = *engine::Form20->AlertingMonitors;
  Hourglass hourglass;
  if (forAllAlerts) marks.Refresh();
  std::set<std::string> accepted, seenNames, seenKeys;
  // The open alerts are read in one statement, and accepted in steps of
  // one transaction each: a commit per change made a large table cost
  // seconds. A step writes its alerts by their references and deletes
  // their marks in one statement each, without moving the view's cursor,
  // so the windows showing the view are redrawn once per step, from the
  // table's change signal. The view is read again until it has none left,
  // so alerts raised meanwhile are accepted too.
  db::TDatabase* database = view.Database();
  const std::vector<int> fields{kAlertRef, kAlertMonitorRef, kConectServer, kConectDomainServer};
  size_t done = 0, total = 0;
  for (std::vector<std::vector<std::string>> open = view.Rows(fields); !open.empty();
       open = view.Rows(fields)) {
    // The bar counts the alerts, then the systems to redraw.
    total += open.size() + distinctSystems(open);
    // Accepts open[from, to) and deletes their marks; how many it wrote.
    // An alert accepted meanwhile (by the web console or another window)
    // is no longer in the view: its item's mark may belong to a newer alert
    // by now, and stays.
    auto acceptRange = [&](size_t from, size_t to) {
      std::vector<std::string> refs, itemRefs;
      for (size_t i = from; i < to; ++i) refs.push_back(open[i][0]);
      const std::unordered_set<std::string> written =
          view.SetFieldOfRows("AlertRef", refs, "Accepted", "True");
      for (size_t i = from; i < to; ++i) {
        if (!written.count(open[i][0])) continue;
        itemRefs.push_back(open[i][1]);
        if (seenNames.insert(open[i][2]).second) systems.names.push_back(open[i][2]);
        if (seenKeys.insert(open[i][3]).second) systems.keys.push_back(open[i][3]);
      }
      marks.DeleteRows("monitemref", itemRefs);
      return written.size();
    };
    bool viewChecked = false;
    for (size_t next = 0; next < open.size();) {
      const size_t end = std::min(next + kAlertsPerStep, open.size());
      for (size_t i = next; i < end; ++i)
        if (!accepted.insert(open[i][0]).second)
          throw rtl::Exception("The alert " + open[i][0] + " stays open after it was accepted");
      db::TransactionScope step(database);
      try {
        // A view that keeps accepted rows would show them still: the first
        // alert written is looked for before any other is.
        size_t from = next;
        for (; !viewChecked && from < end; ++from) {
          if (!acceptRange(from, from + 1)) continue;
          viewChecked = true;
          if (!view.RowsWhere({kAlertRef}, "AlertRef", {open[from][0]}).empty())
            throw rtl::Exception("The alert " + open[from][0] +
                                 " stays open after it was accepted");
        }
        if (from < end) acceptRange(from, end);
      } catch (...) {
        // What was accepted before the failure stays accepted.
        step.Commit();
        throw;
      }
      step.Commit();
      next = end;
      progress.Show(done + next, total);
      if (next < open.size()) vcl::Application->ProcessMessages();
    }
    done += open.size();
  }
  // The tables are flushed once, after the walk (a flush is a checkpoint
  // of the database file).
  marks.FlushBuffers();
  view.FlushBuffers();
  if (forAllAlerts) view.Refresh();
  return done;
}

// A click while a dismissal runs is not asked again.
bool askToAcceptAll() {
  return !dismissing &&
         vcl::MessageDlg(kAcceptAllQuestion, vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo) ==
             vcl::mrYes &&
         engine::Form20 && !dismissing;
}

}  // namespace

bool AcceptAllAlerts(db::TTable& view, bool forAllAlerts) {
  if (!askToAcceptAll()) return false;
  Progress progress;
  AcceptedSystems systems;
  acceptAll(view, forAllAlerts, systems, progress);
  return true;
}

bool DismissAll(db::TTable& view, bool forAllAlerts) {
  if (!askToAcceptAll()) return false;
  Progress progress;
  AcceptedSystems systems;
  const size_t alerts = acceptAll(view, forAllAlerts, systems, progress);
  Hourglass hourglass;
  ClearAlertPanel();
  // Only the systems whose alerts went change their pictures and their
  // overview rows, a few hundred at a time with the events handled
  // between: ten thousand systems take longer than a glance.
  const size_t steps = std::max(systems.names.size(), systems.keys.size());
  for (size_t from = 0; from < steps; from += kSystemsPerStep) {
    auto slice = [from](const std::vector<std::string>& all) {
      const size_t begin = std::min(from, all.size());
      const size_t end = std::min(from + kSystemsPerStep, all.size());
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(begin),
                                      all.begin() + static_cast<std::ptrdiff_t>(end));
    };
    if (Form1) Form1->RefreshSystems(slice(systems.names));
    if (engine::Form20) engine::refreshOverViewStatus(*engine::Form20, slice(systems.keys));
    progress.Show(alerts + std::min(from + kSystemsPerStep, steps), alerts + steps);
    if (from + kSystemsPerStep < steps) vcl::Application->ProcessMessages();
  }
  return true;
}

}  // namespace console
