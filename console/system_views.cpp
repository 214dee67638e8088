// The two system views: browsing the network into serverview, the
// monitored systems in MonitoredServerView, their state pictures, the
// refreshes that keep both in line with the tables, up one level, browsing
// into a container, and "Update System Info".
//
// Every routine runs on the main thread (another thread's call is posted
// there). A routine reads each table once through TSystemTables, shared
// with the routines it calls, and finds entries through the views' caption
// indexes (TViewEntries), so a refresh costs one statement per table and
// no walk per entry.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/hourglass.h"
#include "console/main_window.h"
#include "console/state_icons.h"
#include "console/system_tables.h"
#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/db/table.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"

namespace console {

namespace {

constexpr const char* kUnableToConnect =
    "Unable to connect to server. Please check that the Server is operational and you have "
    "supplied the correct logon information.";
constexpr const char* kLocatingDomains = "Locating Domains";

// A view's changes show once, when the outermost update ends.
class Updating {
 public:
  explicit Updating(vcl::TListView& view) : items_(*view.Items()) { items_.BeginUpdate(); }
  ~Updating() { items_.EndUpdate(); }
  Updating(const Updating&) = delete;
  Updating& operator=(const Updating&) = delete;

 private:
  vcl::TListItems& items_;
};

void setDetails(vcl::TListItem& entry, const std::vector<std::string>& details) {
  for (const std::string& detail : details) entry.SubItems()->Add(detail);
}

// A Windows system's detail columns from its "SystemInfo" row.
std::vector<std::string> systemDetails(const TSystemTables::Info& info) {
  return {info.domain, info.type, info.os, info.comment};
}

// The systems with items that the monitored view does not list yet and
// that have system information (not a device's): each by its name with its
// monitored picture, or its maintenance picture when withMaintenance.
void addUnlistedSystems(TViewEntries& entries, TSystemTables& t, bool withMaintenance) {
  for (const TSystemTables::Item& item : t.items()) {
    if (entries.findAnyCase(item.name)) continue;
    const TSystemTables::Info* info = t.infoByKey(item.key);
    if (!info || info->os == icons::kGenericDeviceOs) continue;
    const int image = icons::monitoredRoleIcon(icons::roleOf(info->type),
                                               withMaintenance && t.maintenanceKey(item.key),
                                               icons::kUnreachable);
    setDetails(*entries.add(item.name, image), systemDetails(*info));
  }
}

void setStatus(TForm1& form, const std::string& text) {
  if (form.StatusBar1->Panels()->Count() > 0) form.StatusBar1->Panels()->Items(0)->SetText(text);
  form.Repaint();
}

}  // namespace

// ---- shared parts ----------------------------------------------------------------------

class TForm1::TablesInUse {
 public:
  explicit TablesInUse(TForm1& form) : form_(form) { ++form_.tablesInUse_; }
  ~TablesInUse() {
    if (--form_.tablesInUse_ == 0) form_.tables_.reset();
  }
  TablesInUse(const TablesInUse&) = delete;
  TablesInUse& operator=(const TablesInUse&) = delete;

 private:
  TForm1& form_;
};

TSystemTables& TForm1::tables() {
  if (!tables_) {
    if (!engine::Form20) throw rtl::Exception("The database module does not exist");
    tables_ = std::make_unique<TSystemTables>(*engine::Form20);
  }
  return *tables_;
}

bool TForm1::postedToMainThread(std::function<void()> fn) {
  if (vcl::IsMainThread()) return false;
  vcl::RunOrPostToMainThread([life = LifeToken(), fn = std::move(fn)] {
    if (!life.expired()) fn();
  });
  return true;
}

void TForm1::applyBrowsedDomain() {
  const winadmin::TNTNetResource* current = NTBrowseNetwork->CurrentResource();
  Domaintxt->SetCaption(current->DisplayType() == winapi::RESOURCEDISPLAYTYPE_DOMAIN
                            ? current->RemoteName()
                            : std::string());
  AddGenericDevice1->SetEnabled(!Domaintxt->Caption().empty());
}

void TForm1::serverviewChange(vcl::TObject*, vcl::TListItem*, vcl::TItemChange) {
  if (postedToMainThread([this] { applyBrowsedDomain(); })) return;
  applyBrowsedDomain();
}

// ---- browsing --------------------------------------------------------------------------

void TForm1::LoadNetworkResources(winadmin::TNTNetResource* resource) {
  if (!vcl::IsMainThread()) {
    // The caller's resource may be gone by the time the main thread runs.
    std::shared_ptr<winadmin::TNTNetResource> copy;
    if (resource) {
      copy = std::make_shared<winadmin::TNTNetResource>(nullptr);
      copy->Assign(*resource);
    }
    postedToMainThread([this, copy] { LoadNetworkResources(copy.get()); });
    return;
  }
  TablesInUse use(*this);
  {
    Hourglass hourglass;
    Updating updating(*serverview);
    if (resource)
      NTBrowseNetwork->SetCurrentResource(resource);
    else
      NTBrowseNetwork->CurrentResource()->Clear();
    std::vector<std::unique_ptr<winadmin::TNTNetResource>> found;
    {
      winadmin::TNetResourceList list;
      list.SetFreeObjectsOnDestroy(false);
      NTBrowseNetwork->GetSubResources(&list);
      for (int i = 0; i < list.Count(); ++i) found.emplace_back(list.Items(i));
    }
    // The entries' resources go with them (resource may have been one).
    serverview->Items()->Clear();
    // The keys of the servers below need the browsed domain, which the
    // change handler would only set as the first entry is added.
    applyBrowsedDomain();
    const std::string domain = Domaintxt->Caption();
    for (auto& child : found) {
      const std::string caption = child->RemoteName();
      int image = icons::displayTypeIcon(child->DisplayType());
      std::vector<std::string> details;
      if (child->DisplayType() == winapi::RESOURCEDISPLAYTYPE_SERVER) {
        const std::string key = domain + caption;
        const TSystemTables::Info* info = tables().infoByKey(key);
        if (!info) {
          image = icons::kNoSystemInfo;
        } else if (info->os != icons::kGenericDeviceOs) {
          const icons::Role role = icons::roleOf(info->type);
          image = icons::roleIcon(role, tables().monitoredKey(key), tables().maintenanceKey(key),
                                  image);
          details = {info->domain};
          if (role != icons::Role::None) details.push_back(info->type);
          details.push_back(info->os);
          details.push_back(info->comment);
        }
      }
      setDetails(*networkEntries_->add(caption, image, std::move(child)), details);
    }
  }
  RefreshAlerts();
  MaintenanceCheck();
  serverview->AlphaSort();
  MonitoredServerView->AlphaSort();
}

void TForm1::ToolButton2Click() {
  if (postedToMainThread([this] { ToolButton2Click(); })) return;
  Domaintxt->SetCaption("");
  Servertxt->SetCaption("");
  Label18->SetCaption("");
  Label22->SetCaption("");
  const winadmin::TNTNetResource* current = NTBrowseNetwork->CurrentResource();
  if (!current->RemoteName().empty() && current->RemoteName() != current->Provider())
    LoadNetworkResources(NTBrowseNetwork->GetParentResource());
  else
    LoadNetworkResources(nullptr);
}

// ---- rebuilding ------------------------------------------------------------------------

void TForm1::RefreshServerView() {
  if (postedToMainThread([this] { RefreshServerView(); })) return;
  TablesInUse use(*this);
  setStatus(*this, kLocatingDomains);
  if (ActiveView == kEntireNetwork) {
    winadmin::TNTNetResource* current = NTBrowseNetwork->CurrentResource();
    if (current->Usage() & winapi::RESOURCEUSAGE_CONTAINER) {
      serverview->ClearSelection();
      serverview->Items()->Clear();
      LoadNetworkResources(current);
    }
    RefreshAlerts();
    ShowMonitoredSystems();
  } else {
    MonitoredServerView->ClearSelection();
    MonitoredServerView->Items()->Clear();
    ShowMonitoredSystems();
    RefreshAlerts();
  }
  setStatus(*this, "");
}

void TForm1::ShowMonitoredSystems() {
  if (postedToMainThread([this] { ShowMonitoredSystems(); })) return;
  TablesInUse use(*this);
  Hourglass hourglass;
  MonitoredServerView->Items()->Clear();
  Updating updating(*MonitoredServerView);
  addUnlistedSystems(*monitoredEntries_, tables(), true);
  GenericDevices();
  UnavilableServers();
  RefreshAlerts();
  MaintenanceCheck();
}

void TForm1::GenericDevices() {
  if (postedToMainThread([this] { GenericDevices(); })) return;
  TablesInUse use(*this);
  Updating updating(*MonitoredServerView);
  for (const TSystemTables::Device& device : tables().devices()) {
    if (monitoredEntries_->findAnyCase(device.hostName)) continue;
    const std::string key = device.domain + device.hostName;
    vcl::TListItem* entry = monitoredEntries_->add(
        device.hostName,
        icons::deviceIcon(icons::deviceKind(device.image), tables().monitoredKey(key), false));
    if (const TSystemTables::Info* info = tables().infoByKey(key))
      setDetails(*entry, {info->domain, info->type, info->os});
  }
}

// Systems with items but no system information (or only a device's):
// listed as unreachable.
void TForm1::UnavilableServers() {
  if (postedToMainThread([this] { UnavilableServers(); })) return;
  TablesInUse use(*this);
  Updating updating(*MonitoredServerView);
  for (const TSystemTables::Item& item : tables().items())
    if (!monitoredEntries_->findAnyCase(item.name))
      monitoredEntries_->add(item.name, icons::kUnreachable);
}

// ---- refreshing ------------------------------------------------------------------------

void TForm1::RefreshNetworkResurces() {
  if (postedToMainThread([this] { RefreshNetworkResurces(); })) return;
  TablesInUse use(*this);
  // The views show only the outcome: an entry whose picture loses its
  // alert mark and gets it back is not redrawn, let alone measured again.
  Updating network(*serverview), monitored(*MonitoredServerView);
  {
    // The repository panel takes no drop while the active view changes.
    struct PanelOff {
      vcl::TPanel& panel;
      explicit PanelOff(vcl::TPanel& p) : panel(p) { panel.SetEnabled(false); }
      ~PanelOff() { panel.SetEnabled(true); }
    } panelOff(*Panel24);
    if (ActiveView == kEntireNetwork)
      UpdateServerview();
    else
      UpdateMonitoredView();
  }
  if (ActiveView == kEntireNetwork)
    UpdateMonitoredView();
  else
    UpdateServerview();
  RefreshAlerts();
}

void TForm1::UpdateServerview() {
  if (postedToMainThread([this] { UpdateServerview(); })) return;
  TablesInUse use(*this);
  Updating updating(*serverview);
  Hourglass hourglass;
  // The keys are the browsed domain's, as the change handler has it.
  applyBrowsedDomain();
  const std::string domain = Domaintxt->Caption();
  for (vcl::TListItem* entry : networkEntries_->all()) updateNetworkEntry(*entry, domain);
}

void TForm1::updateNetworkEntry(vcl::TListItem& entry, const std::string& domain) {
  const int image = entry.ImageIndex();
  if (icons::isNetworkContainer(image)) return;
  const std::string key = domain + entry.Caption();
  const TSystemTables::Info* info = tables().infoByKey(key);
  entry.SetImageIndex(info ? icons::roleIcon(icons::roleOf(info->type), tables().monitoredKey(key),
                                             tables().maintenanceKey(key), image)
                           : icons::kNoSystemInfo);
}

void TForm1::UpdateMonitoredView() {
  if (postedToMainThread([this] { UpdateMonitoredView(); })) return;
  TablesInUse use(*this);
  TSystemTables& t = tables();
  TViewEntries& entries = *monitoredEntries_;
  Updating updating(*MonitoredServerView);
  Hourglass hourglass;
  addUnlistedSystems(entries, t, false);
  // Windows systems by their name.
  for (vcl::TListItem* entry : entries.all())
    if (!t.device(entry->Caption())) updateMonitoredSystemEntry(*entry);
  // Devices that are not listed yet.
  for (const TSystemTables::Device& device : t.devices()) {
    if (entries.findAnyCase(device.hostName)) continue;
    vcl::TListItem* entry = entries.add(
        device.hostName, icons::deviceIcon(icons::deviceKind(device.image), false, false));
    if (const TSystemTables::Info* info = t.infoByName(device.hostName))
      setDetails(*entry, {info->domain});
  }
  // Devices by the kind their picture shows.
  for (vcl::TListItem* entry : entries.all())
    if (t.device(entry->Caption())) updateMonitoredDeviceEntry(*entry);
  // Windows systems no longer monitored, and whatever has neither items
  // nor a device row.
  for (vcl::TListItem* entry : entries.all())
    if (icons::isUnmonitoredWindowsSystem(entry->ImageIndex())) entry->Delete();
  for (vcl::TListItem* entry : entries.all())
    if (!keptInMonitoredView(*entry)) entry->Delete();
}

void TForm1::updateMonitoredSystemEntry(vcl::TListItem& entry) {
  TSystemTables& t = tables();
  const std::string caption = entry.Caption();
  const TSystemTables::Info* info = t.infoByName(caption);
  entry.SetImageIndex(info ? icons::roleIcon(icons::roleOf(info->type), t.monitoredName(caption),
                                             t.maintenanceName(caption), entry.ImageIndex())
                           : icons::kNoSystemInfo);
}

void TForm1::updateMonitoredDeviceEntry(vcl::TListItem& entry) {
  TSystemTables& t = tables();
  const std::string caption = entry.Caption();
  if (std::optional<int> kind = icons::deviceKindOf(entry.ImageIndex()))
    entry.SetImageIndex(
        icons::deviceIcon(*kind, t.monitoredName(caption), t.maintenanceName(caption)));
}

bool TForm1::keptInMonitoredView(const vcl::TListItem& entry) {
  const std::string caption = entry.Caption();
  return tables().monitoredName(caption) || tables().device(caption);
}

void TForm1::RefreshSystems(const std::vector<std::string>& systems) {
  if (postedToMainThread([this, systems] { RefreshSystems(systems); })) return;
  if (systems.empty()) return;
  if (tablesInUse_ > 0) {
    // Inside a routine that has read the whole tables: they serve as well.
    RefreshNetworkResurces();
    return;
  }
  applyBrowsedDomain();
  const std::string domain = Domaintxt->Caption();
  TSystemTables::Scope scope{systems, {}};
  for (const std::string& system : systems) scope.keys.push_back(domain + system);
  tables_ = std::make_unique<TSystemTables>(*engine::Form20, std::move(scope));
  TablesInUse use(*this);
  Updating network(*serverview), monitored(*MonitoredServerView);
  TSystemTables& t = tables();
  std::unordered_set<std::string> alerting(t.openAlertSystems().begin(),
                                           t.openAlertSystems().end());
  for (const std::string& system : systems) {
    // As RefreshNetworkResurces leaves the system's entries, alert pictures
    // last.
    if (vcl::TListItem* entry = networkEntries_->find(system)) {
      updateNetworkEntry(*entry, domain);
      if (alerting.count(system)) entry->SetImageIndex(icons::alertIcon(entry->ImageIndex()));
    }
    if (vcl::TListItem* entry = monitoredEntries_->find(system)) {
      if (t.device(system))
        updateMonitoredDeviceEntry(*entry);
      else
        updateMonitoredSystemEntry(*entry);
      if (icons::isUnmonitoredWindowsSystem(entry->ImageIndex()) || !keptInMonitoredView(*entry))
        entry->Delete();
      else if (alerting.count(system))
        entry->SetImageIndex(icons::alertIcon(entry->ImageIndex()));
    }
  }
}

void TForm1::RefreshAlerts() {
  if (postedToMainThread([this] { RefreshAlerts(); })) return;
  TablesInUse use(*this);
  Updating network(*serverview), monitored(*MonitoredServerView);
  for (const std::string& system : tables().openAlertSystems())
    for (TViewEntries* entries : {networkEntries_.get(), monitoredEntries_.get()})
      if (vcl::TListItem* entry = entries->find(system))
        entry->SetImageIndex(icons::alertIcon(entry->ImageIndex()));
}

void TForm1::MaintenanceCheck() {
  if (postedToMainThread([this] { MaintenanceCheck(); })) return;
  TablesInUse use(*this);
  TSystemTables& t = tables();
  Updating network(*serverview), monitored(*MonitoredServerView);
  applyBrowsedDomain();
  const std::string domain = Domaintxt->Caption();
  for (vcl::TListItem* entry : networkEntries_->all()) {
    const int image = entry->ImageIndex();
    if (!icons::isWindowsMaintenance(image) && t.maintenanceKey(domain + entry->Caption()))
      entry->SetImageIndex(icons::maintenanceIcon(image));
  }
  for (vcl::TListItem* entry : monitoredEntries_->all()) {
    const int image = entry->ImageIndex();
    if (icons::isWindowsMaintenance(image)) continue;
    const TSystemTables::Info* info = t.infoByName(entry->Caption());
    if (info && t.maintenanceKey(info->domain + info->name))
      entry->SetImageIndex(icons::maintenanceIcon(image));
  }
}

// ---- system information ----------------------------------------------------------------

void TForm1::UpdateSystemInfo() {
  if (postedToMainThread([this] { UpdateSystemInfo(); })) return;
  vcl::TListItem* entry = ActiveListView()->Selected();
  if (entry) UpdateSystemInfo(entry->Caption(), Domaintxt->Caption());
}

void TForm1::UpdateSystemInfo(const std::string& caption, const std::string& domain) {
  if (!engine::Engine || !engine::Form20) return;
  engine::TEngine& e = *engine::Engine;
  if (!e.CheckServerConnected(domain, caption)) {
    vcl::MessageDlg(kUnableToConnect, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    return;
  }
  // The credentials chosen for this system, as returned: the engine's
  // stored pair may already be another system's (the pass sets it too).
  engine::PointAt(*NTServerInfo1, caption, domain, e.SetLogonDetails(caption, domain));
  if (engine::SessionRefused(NTServerInfo1->ConnectIPC())) return;
  // The component keeps what it read of a machine until its name changes:
  // a second update of the same system must read afresh.
  NTServerInfo1->ClearServerInfo();
  const std::string role = icons::roleText(static_cast<std::uint32_t>(NTServerInfo1->ServerType()));
  const std::string os =
      icons::osText(NTServerInfo1->VersionMajor(), NTServerInfo1->VersionMinor(), role);
  const std::string comment = NTServerInfo1->Comment();

  db::TTable& info = *engine::Form20->SystemInfo;
  const std::string key = domain + caption;
  if (info.Locate("ServerDomainName", key))
    info.Edit();
  else
    info.Insert();
  info.FieldByName("ServerDomainName").SetAsString(key);
  info.FieldByName("ServerName").SetAsString(caption);
  info.FieldByName("SysDomain").SetAsString(domain);
  info.FieldByName("SysType").SetAsString(role);
  info.FieldByName("SysOS").SetAsString(os);
  info.FieldByName("SysComment").SetAsString(comment);
  info.Post();
}

}  // namespace console
