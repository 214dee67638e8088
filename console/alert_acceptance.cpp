#include "console/alert_acceptance.h"

#include <set>
#include <string>

#include "engine/database_module.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace console {

namespace {

constexpr int kAlertRef = 0;
constexpr int kAccepted = 8;
constexpr int kAlertMonitorRef = 9;

// Removes the item's alert mark, when it has one; flushes after it unless
// the caller flushes once at its end.
void removeMark(db::TTable& marks, const std::string& itemRef, bool flush = true) {
  if (marks.Locate("monitemref", itemRef)) {
    marks.Delete();
    if (flush) marks.FlushBuffers();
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

bool AcceptAllAlerts(db::TTable& view, bool forAllAlerts) {
  if (vcl::MessageDlg(kAcceptAllQuestion, vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo) !=
      vcl::mrYes)
    return false;
  if (!engine::Form20) return false;
  db::TTable& marks = *engine::Form20->AlertingMonitors;
  Hourglass hourglass;
  if (forAllAlerts) marks.Refresh();
  std::set<std::string> accepted;
  for (view.First(); !view.Eof();) {
    const std::string ref = view.Fields[kAlertRef].AsString();
    if (!accepted.insert(ref).second)
      throw rtl::Exception("The alert " + ref + " stays open after it was accepted");
    // Each change is committed as it is made; the tables are flushed once,
    // after the walk (a flush is a checkpoint of the database file).
    removeMark(marks, view.Fields[kAlertMonitorRef].AsString(), false);
    view.Edit();
    view.Fields[kAccepted].SetAsString("True");
    view.Post();
  }
  marks.FlushBuffers();
  view.FlushBuffers();
  if (forAllAlerts) view.Refresh();
  return true;
}

}  // namespace console
