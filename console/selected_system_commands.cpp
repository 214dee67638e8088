// The commands on the system selected in the active view: the monitoring
// items manager (double-click, F2, "Monitoring Manager...", the task link),
// the notification manager, the monitoring items wizard, maintenance mode,
// removing all of a system's items or actions, deleting a generic device,
// and which of them the views' pop-up menu offers for the selected entry.
//
// Which command applies is read from the entry's caption (a Windows system
// browsed from the network has a UNC name) and its state picture
// (state_icons.h). Main thread only; a call from another thread is posted.

#include <exception>
#include <string>
#include <vector>

#include "console/hourglass.h"
#include "console/main_window.h"
#include "console/state_icons.h"
#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/log.h"
#include "platform/vcl/dialogs.h"
#include "platform/winapi/browse.h"

namespace console {

namespace {

constexpr const char* kUnreachableSystem =
    "Unable to connect to server. Please check that the Server is operational and you have "
    "supplied the correct logon information.";
constexpr const char* kLogonRefused =
    "Unable to connect to server. Please check that the Server is operational and you have "
    "supplied the correct logon details.";
constexpr const char* kUnreachableForNotifications =
    "Unable to connect to server. Please check that the Server is operational.";

void inform(const char* text, vcl::TMsgDlgType type) {
  vcl::MessageDlg(text, type, {vcl::TMsgDlgBtn::mbOK});
}

bool askedYes(const std::string& question) {
  return vcl::MessageDlg(question, vcl::TMsgDlgType::mtWarning,
                         {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) == vcl::mrYes;
}

// Deletes every row of table whose field (by position) equals value, in one
// transaction: found in one read, then each deleted by its reference, so
// the monitoring pass sees the system's rows all there or all gone.
void deleteRowsWhere(db::TTable& table, int field, const std::string& value) {
  db::TransactionScope writing(engine::Form20->Database1);
  const std::string refField = table.Fields[0].FieldName();
  for (const std::vector<std::string>& row : table.Rows({0, field}))
    if (row[1] == value && table.Locate(refField, row[0])) table.Delete();
  writing.Commit();
}

// Field positions of the tables used here.
constexpr int kItemsServerDomainName = 1, kItemsServerName = 2;
constexpr int kNotDomainServer = 1, kNotServer = 2;

}  // namespace

// ---- the items manager -------------------------------------------------------------------

void TForm1::serverviewDblClick() {
  if (postedToMainThread([this] { serverviewDblClick(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry) {
    // From the monitored view with nothing selected: the network view's
    // selected container is browsed into, though that view is hidden.
    if (ActiveView == kEntireNetwork) return;
    vcl::TListItem* network = serverview->Selected();
    winadmin::TNTNetResource* resource = network ? networkEntries_->resourceOf(network) : nullptr;
    if (resource && (resource->Usage() & winapi::RESOURCEUSAGE_CONTAINER))
      LoadNetworkResources(resource);
    return;
  }
  // The entry and domain of this double click go to the check and to the
  // manager as they are now: a box on the way runs the message loop, and
  // the views' selection may have moved on by the time the manager opens.
  const std::string caption = entry->Caption();
  const std::string domain = Domaintxt->Caption();
  SelectedCaption = caption;
  const int icon = entry->ImageIndex();
  const bool network = ActiveView == kEntireNetwork;
  if (icon == icons::kUnreachable) {
    inform(kUnreachableSystem, vcl::TMsgDlgType::mtInformation);
    return;
  }
  if (network && !hasUncName(caption)) {
    winadmin::TNTNetResource* resource = networkEntries_->resourceOf(entry);
    if (resource && (resource->Usage() & winapi::RESOURCEUSAGE_CONTAINER))
      LoadNetworkResources(resource);
    return;
  }
  if (icons::isAlertIcon(icon)) {
    if (Seams.Dialogs.SystemAlerts) Seams.Dialogs.SystemAlerts(Domaintxt->Caption() + caption);
    return;
  }
  if (icons::isDeviceIcon(icon)) {
    openItemsManager(true, caption, domain);
    return;
  }
  connectAndOpenItemsManager(entry, domain, network && icon == icons::kNoSystemInfo);
}

// A Windows system: the items manager needs an administrative session.
// The credentials are the ones returned for this system; the engine's
// stored pair may meanwhile be another system's (the pass sets it too).
bool TForm1::connectAndOpenItemsManager(vcl::TListItem* entry, const std::string& domain,
                                        bool updateInfo) {
  const std::string caption = entry->Caption();
  vcl::TCustomListView* view = entry->ListView();
  int connected = 1;
  if (engine::Engine) {
    engine::PointAt(*NTServerInfo1, caption, domain,
                    engine::Engine->SetLogonDetails(caption, domain));
    connected = NTServerInfo1->ConnectIPC();
  }
  if (engine::SessionRefused(connected)) {
    inform(kLogonRefused, vcl::TMsgDlgType::mtError);
    // The next double-click reports it without trying again (the entry is
    // looked up again: a refresh during the box may have replaced it).
    if (view)
      if (vcl::TListItem* again = view->FindCaption(0, caption, false, true, false))
        again->SetImageIndex(icons::kUnreachable);
    return false;
  }
  if (updateInfo) {
    try {
      UpdateSystemInfo(caption, domain);
    } catch (const std::exception& e) {
      rtl::log::swallowed("updating the system information of " + caption, e);
      return false;
    }
  }
  openItemsManager(false, caption, domain);
  return true;
}

// The manager enables this window again when it is destroyed; without a
// manager to open, or when opening it fails, the window stays usable.
void TForm1::openItemsManager(bool genericDevice, const std::string& caption,
                              const std::string& domain) {
  if (engine::Engine) engine::Engine->GenericDevice = genericDevice;
  if (!Seams.Dialogs.ItemsManager) return;
  SetEnabled(false);
  try {
    Hourglass hourglass;
    Seams.Dialogs.ItemsManager(genericDevice, caption, domain);
  } catch (const std::exception& e) {
    rtl::log::swallowed("opening the monitoring items manager for " + caption, e);
    SetEnabled(true);
  } catch (...) {
    rtl::log::warning("Opening the monitoring items manager for " + caption + " failed");
    SetEnabled(true);
  }
}

// ---- the notification manager and the wizard ---------------------------------------------

void TForm1::ToolButton7Click() {
  if (postedToMainThread([this] { ToolButton7Click(); })) return;
  DefaultNotification = false;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry) return;
  const std::string caption = entry->Caption();
  SelectedCaption = caption;
  if (entry->ImageIndex() == icons::kUnreachable) {
    inform(kUnreachableForNotifications, vcl::TMsgDlgType::mtInformation);
    return;
  }
  // Generic devices and domains have no notification manager of their own.
  if (hasUncName(caption)) openNotificationManager();
}

void TForm1::ToolButton3Click() {
  if (postedToMainThread([this] { ToolButton3Click(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry || !icons::isWindowsSystemIcon(entry->ImageIndex())) return;
  if (Seams.Dialogs.MonitoringItemsWizard) Seams.Dialogs.MonitoringItemsWizard();
}

// ---- the pop-up menu ---------------------------------------------------------------------

void TForm1::PopupMenu1Popup() {
  vcl::TListItem* entry = ActiveListView()->Selected();
  const bool network = ActiveView == kEntireNetwork;
  const bool unc = entry && hasUncName(entry->Caption());
  const int icon = entry ? entry->ImageIndex() : -1;
  for (vcl::TMenuItem* item : {ConnectAs1, MaintenanceMode1, Properties1, Notification1})
    item->SetEnabled(unc);
  if (!entry) {
    MaintenanceMode1->SetChecked(false);
    AddGenericDevice1->SetEnabled(!network);
    return;
  }
  const bool device = icons::deviceKindOf(icon).has_value();
  if (!unc) {
    if (!network) DeleteGenericDevise1->SetEnabled(device);
    return;
  }
  MaintenanceMode1->SetChecked(icons::isMaintenanceIcon(icon));
  MonitoringItemsWizard1->SetEnabled(icons::isWindowsSystemIcon(icon));
  if (network) {
    DeleteGenericDevise1->SetEnabled(false);
  } else {
    AddGenericDevice1->SetEnabled(true);
    DeleteGenericDevise1->SetEnabled(device);
  }
}

// ---- maintenance mode --------------------------------------------------------------------

void TForm1::MaintenanceMode1Click() {
  if (postedToMainThread([this] { MaintenanceMode1Click(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry || !engine::Form20) return;
  const std::string caption = entry->Caption();
  std::string domain;
  if (ActiveView == kEntireNetwork) {
    domain = Domaintxt->Caption();
  } else {
    // The monitored view's first detail column is the system's domain.
    if (entry->SubItems()->Count() == 0) return;
    domain = entry->SubItems()->Get(0);
    if (domain.empty()) vcl::Beep();
  }
  const std::string key = domain + caption;
  db::TTable& maintenance = *engine::Form20->MaintenanceMode;
  if (maintenance.Locate("ServerDomainName", key)) {
    maintenance.Delete();
  } else {
    maintenance.Insert();
    maintenance.Fields[1].SetAsString(key);
    maintenance.Fields[2].SetAsString(caption);
    maintenance.Fields[3].SetAsString(domain);
    maintenance.Post();
  }
  maintenance.FlushBuffers();
  RefreshNetworkResurces();
  resetAlertDetails();
  if (engine::Engine) engine::Engine->updateweb();
}

void TForm1::resetAlertDetails() {
  for (vcl::TLabel* label : {label19, label20, Label12}) label->SetCaption("-");
  Memo1->SetText("-");
  Panel13->SetColor(vcl::clWindow);
  Panel14->SetColor(vcl::clWindow);
}

// ---- removing a system's items and actions -----------------------------------------------

void TForm1::DeleteAllMonitoringItems1Click() {
  if (postedToMainThread([this] { DeleteAllMonitoringItems1Click(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry || !engine::Form20) return;
  const std::string caption = entry->Caption();
  const bool yes = askedYes("Are you sure you want to remove all Monitoring Items for this server?");
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  if (ActiveView == kEntireNetwork) {
    if (yes) {
      Hourglass hourglass;
      deleteRowsWhere(items, kItemsServerDomainName, Domaintxt->Caption() + caption);
    }
    RefreshNetworkResurces();
  } else if (yes) {
    // By name alone: a same-named system of another domain loses its items
    // too.
    deleteRowsWhere(items, kItemsServerName, caption);
    RefreshNetworkResurces();
  }
}

void TForm1::DeleteAllNotificationItems1Click() {
  if (postedToMainThread([this] { DeleteAllNotificationItems1Click(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry || !engine::Form20) return;
  const std::string caption = entry->Caption();
  if (!askedYes("Are you sure you want to remove all Notification Items for this server?")) return;
  db::TTable& notifications = *engine::Form20->Notifications;
  if (ActiveView == kEntireNetwork)
    deleteRowsWhere(notifications, kNotDomainServer, Domaintxt->Caption() + caption);
  else
    deleteRowsWhere(notifications, kNotServer, caption);
}

// The device's "SystemInfo" row and its notification actions stay.
void TForm1::DeleteGenericDevise1Click() {
  if (postedToMainThread([this] { DeleteGenericDevise1Click(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (!entry || !engine::Form20) return;
  const std::string caption = entry->Caption();
  db::TTable& devices = *engine::Form20->GenericDevice;
  if (!devices.Locate("DeviceHostName", caption)) {
    inform("Unable to locate Generic device.", vcl::TMsgDlgType::mtError);
  } else if (askedYes("Are you sure you wish to delete " + caption + "?")) {
    // Found again: the question's message loop may have moved the cursor.
    if (devices.Locate("DeviceHostName", caption)) devices.Delete();
    deleteRowsWhere(*engine::Form20->CurrentMonitoringItems, kItemsServerName, caption);
  }
  RefreshNetworkResurces();
}

}  // namespace console
