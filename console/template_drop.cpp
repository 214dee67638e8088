// A template dragged from the repository panel onto a system of either
// view: after a confirmation its rows become the system's monitoring items
// or notification actions (template_rows.h says what each row becomes).
//
// The address that PING, TCP/IP and SNMP items need is a generic device's
// stored address, else the system's own host name, read from its registry
// and resolved with inetIPInfo1 while the "Resolving IP Address" window
// shows. The drop waits for that lookup with the message loop running, so
// it refuses further drags and drops until it ends (they would share the
// lookup and its pending flag), and it waits at most HostLookupLimitMs.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/hourglass.h"
#include "console/main_window.h"
#include "console/remote_tcpip_names.h"
#include "console/resolving_window.h"
#include "console/state_icons.h"
#include "console/template_rows.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/db/cancel_on_failure.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace console {

namespace {

constexpr const char* kNoDropAddress = "0.0.0.0";

bool lacksAddress(const std::string& address) {
  return address.empty() || address == kNoDropAddress;
}

bool confirmedYes(const std::string& question) {
  return vcl::MessageDlg(question, vcl::TMsgDlgType::mtConfirmation,
                         {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) == vcl::mrYes;
}

// Sets a flag for the lifetime of a scope.
class Raised {
 public:
  explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& flag_;
};

// The write failed and was undone: the system keeps what it had.
void nothingDropped(const std::string& name, const std::string& caption, const std::exception& e) {
  const std::string text =
      "Unable to add \"" + name + "\" to " + caption + ": " + std::string(e.what());
  rtl::log::error("Template drop: " + text);
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
}

}  // namespace

void TForm1::serverviewDragOver(vcl::TObject*, vcl::TObject*, int, int, vcl::TDragState,
                                bool& accept) {
  if (dropRunning_) {
    accept = false;
    return;
  }
  // The network view's drop target decides, also over the monitored view
  // (where the network view has none and everything is accepted).
  vcl::TListItem* target = serverview->DropTarget();
  if (!target) {
    accept = true;
    return;
  }
  accept = hasUncName(target->Caption());
  if (accept && StatusBar1->Panels()->Count() > 0)
    StatusBar1->Panels()->Items(0)->SetText(target->Caption());
}

void TForm1::serverviewDragDrop(vcl::TObject*, vcl::TObject*, int, int) {
  if (dropRunning_ || !engine::Form20) return;
  vcl::TListView* view = ActiveView == kEntireNetwork ? serverview : MonitoredServerView;
  vcl::TListItem* target = view->DropTarget();
  if (!target) return;
  Raised running(dropRunning_);
  if (engine::Engine) engine::Engine->GenericDevice = false;
  view->SetSelected(target);
  target->SetFocused(true);
  const std::string caption = target->Caption();
  const int icon = target->ImageIndex();

  engine::TForm20& module = *engine::Form20;
  std::string domain;
  if (ActiveView == kEntireNetwork) {
    domain = Domaintxt->Caption();
  } else {
    if (module.SystemInfo->Locate("ServerName", caption))
      domain = module.SystemInfo->FieldByName("SysDomain").AsString();
    if (module.GenericDevice->Locate("DeviceHostName", caption))
      domain = module.GenericDevice->FieldByName("DeviceDomain").AsString();
  }
  if (DragItemType == "MonitoringItem") {
    if (!confirmedYes("Would you like to add \"" + DragItemName + "\" to " + caption + "?")) {
      RefreshNetworkResurces();
      return;
    }
    if (icons::isDeviceIcon(icon) && engine::Engine) engine::Engine->GenericDevice = true;
    dropMonitoringTemplate(caption, domain);
  } else if (DragItemType == "NotificationItem") {
    if (!confirmedYes("Would you like to add the Notification \"" + DragItemName + "\" to " +
                      caption + "?\rDuplicate Notification Types will be overwritten?"))
      return;
    dropNotificationTemplate(caption, domain);
  }
}

void TForm1::dropMonitoringTemplate(const std::string& caption, const std::string& domain) {
  engine::TForm20& module = *engine::Form20;
  const std::string name = DragItemName;
  std::string deviceAddress;
  const bool device = module.GenericDevice->Locate("DeviceHostName", caption);
  if (device) deviceAddress = module.GenericDevice->FieldByName("DeviceAddress").AsString();

  // The template's rows in table order, read once: the lookups below run
  // the message loop, which may move the table's cursor.
  std::vector<std::vector<std::string>> rows =
      module.MonitoringItemsRepositoryItems->Rows({1, 2, 3, 4, 5, 6, 7});
  std::string address;
  RemoteTcpipNames names;
  // Every address is found before anything is written, so the rows go in
  // as one transaction that no message loop runs inside: a crash or an
  // error leaves the system with the whole template or with none of it.
  std::vector<std::pair<std::string, ItemDefs>> dropped;
  for (const std::vector<std::string>& row : rows) {
    if (row[0] != name) continue;
    const std::string& type = row[1];
    if (itemNeedsAddress(type)) {
      if (device && lacksAddress(address)) address = deviceAddress;
      if (lacksAddress(address)) address = resolveSystemAddress(caption, names);
    }
    const std::optional<ItemDefs> defs =
        droppedItemDefs(type, {row[2], row[3], row[4], row[5], row[6]}, address, names.hostName);
    if (defs) dropped.emplace_back(type, *defs);
  }
  db::TTable& items = *module.CurrentMonitoringItems;
  try {
    db::CancelOnFailure cancel(items);
    db::TransactionScope writing(module.Database1);
    for (const auto& [type, defs] : dropped) {
      items.Insert();
      items.Fields[1].SetAsString(domain + caption);
      items.Fields[2].SetAsString(caption);
      items.Fields[3].SetAsString(domain);
      items.Fields[4].SetAsString(type);
      for (size_t i = 0; i < defs.size(); ++i)
        items.Fields[5 + static_cast<int>(i)].SetAsString(defs[i]);
      items.Post();
    }
    writing.Commit();
  } catch (const std::exception& e) {
    nothingDropped(name, caption, e);
  }
  RefreshNetworkResurces();
}

// For each type the template's last row of that type is what the system
// keeps: every earlier action of the type, the system's own included, is
// replaced. One transaction: an action is never deleted without its
// replacement written.
void TForm1::dropNotificationTemplate(const std::string& caption, const std::string& domain) {
  engine::TForm20& module = *engine::Form20;
  const std::string name = DragItemName;
  const std::string key = domain + caption;
  db::TTable& notifications = *module.Notifications;
  const std::string refField = notifications.Fields[0].FieldName();
  try {
    db::CancelOnFailure cancel(notifications);
    db::TransactionScope writing(module.Database1);
    for (const std::vector<std::string>& row :
         module.NotificationItemsRepositoryItems->Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
      if (row[0] != name) continue;
      const std::string& type = row[1];
      ActionDefs templateDefs;
      for (size_t i = 0; i < templateDefs.size(); ++i) templateDefs[i] = row[2 + i];
      const std::optional<ActionDefs> defs = droppedActionDefs(type, templateDefs);
      if (!defs) continue;
      for (const std::vector<std::string>& old : notifications.Rows({0, 1, 4}))
        if (old[1] == key && old[2] == type && notifications.Locate(refField, old[0]))
          notifications.Delete();
      notifications.Insert();
      notifications.Fields[1].SetAsString(key);
      notifications.Fields[2].SetAsString(caption);
      notifications.Fields[3].SetAsString(domain);
      notifications.Fields[4].SetAsString(type);
      for (size_t i = 0; i < defs->size(); ++i)
        notifications.Fields[5 + static_cast<int>(i)].SetAsString((*defs)[i]);
      notifications.Post();
    }
    writing.Commit();
  } catch (const std::exception& e) {
    nothingDropped(name, caption, e);
  }
}

// ---- the address ---------------------------------------------------------------------------

std::string TForm1::resolveSystemAddress(const std::string& caption, RemoteTcpipNames& names) {
  names = ReadRemoteTcpipNames(caption);
  if (!names.registryOpened) {
    vcl::Application->MessageBox(
        "Unable to Read Remote Registry. Remote IP Information May Not Available", "Error",
        vcl::MB_OK);
  } else if (names.hostName.empty()) {
    vcl::MessageDlg(
        "Remote system does not have an IP Hostname set. Unable to add monitoring items "
        "requiring an IP address.",
        vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
  }
  // Without a name there is nothing to look up: an empty name would give
  // this computer's own address.
  if (names.hostName.empty()) return kNoDropAddress;

  Hourglass hourglass;
  lookupPending_ = true;
  Form34 = new TForm34(vcl::Application);
  try {
    inetIPInfo1->SetHostName(names.LookupName());
  } catch (...) {
    lookupPending_ = false;
    CloseResolvingWindow();
    throw;
  }
  const std::int64_t deadline = msg::tickCount64() + HostLookupLimitMs;
  while (lookupPending_ && msg::tickCount64() < deadline) msg::waitStep(10);
  if (lookupPending_) {
    // Given up: the lookup is cancelled, so no late answer reaches a later
    // drop.
    lookupPending_ = false;
    inetIPInfo1->SetPendingRequests(0);
    CloseResolvingWindow();
    return kNoDropAddress;
  }
  return inetIPInfo1->HostAddress();
}

void TForm1::inetIPInfo1RequestComplete(int, int, const std::string&) {
  CloseResolvingWindow();
  lookupPending_ = false;
}

void TForm1::inetIPInfo1Error(int, const std::string&) {
  lookupPending_ = false;
}

}  // namespace console
