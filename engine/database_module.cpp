/*
 * Builds the data module that owns the database connection and the table objects on it, several of
 * which are separate cursors or filtered views over the same table. The constructor only names,
 * filters and hooks them up; Button1Click sets the folder, creates the tables of an empty database
 * and opens everything. Button2Click closes and deletes the tables, makes new ones and ends in
 * Button1Click. Writes to the items table set bMonItemsChanged, from the objects' own events and
 * from a table subscription, and CleanPerfMon uses that flag to decide whether to rebuild its
 * counters.
 */
#include "engine/database_module.h"

#include "engine/schema/database_schema.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace engine {

// Atomic because the table events, the change signal and the counter host may use it from
// different threads. A successful open ends by clearing it, so opening the tables does not itself
// count as a change.
std::atomic<bool> bMonItemsChanged{false};
TForm20* Form20 = nullptr;

namespace {

// Shared by twelve table objects (the main one, a second cursor and the ten views by type) and by
// the change subscription, so they stay on one table.
const char* kItemsTable = "CurrentMonitoringItems";

}  // namespace

// The object's name and its table's name are separate, which lets many objects share one table:
// "urlfiltered" is an object on "CurrentMonitoringItems.DB". The module owns the object, and
// Button1Click relies on that to find it among the components.
db::TTable* TForm20::makeTable(const char* name, const char* tableName) {
  auto* table = new db::TTable(this);
  table->SetName(name);
  table->SetDatabase(Database1);
  table->SetTableName(std::string(tableName) + ".DB");
  return table;
}

TForm20::TForm20(vcl::TComponent* owner) : vcl::TDataModule(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form20");

  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetCaption("Create Database");
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Button2 = new vcl::TButton(this);
  Button2->SetName("Button2");
  Button2->SetCaption("Delete Database");
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };

  Database1 = new db::TDatabase(this);
  Database1->SetName("Database1");

  CurrentMonitoringItems = makeTable("CurrentMonitoringItems", kItemsTable);
  AlertingServers = makeTable("AlertingServers", "AlertingServers");
  AlertingMonitors = makeTable("AlertingMonitors", "AlertingMonitors");
  DoubleKnock = makeTable("DoubleKnock", "DoubleKnock");
  EventLogChecked = makeTable("EventLogChecked", "EventLogChecked");
  MaintenanceMode = makeTable("MaintenanceMode", "MaintenanceMode");
  OverView = makeTable("OverView", "OverView");
  ConnectAs = makeTable("ConnectAs", "ConnectAs");
  SystemInfo = makeTable("SystemInfo", "SystemInfo");
  GenericDevice = makeTable("GenericDevice", "GenericDevice");
  Notifications = makeTable("Notifications", "Notifications");
  MonitoringItemsRepository = makeTable("MonitoringItemsRepository", "MonitoringItemsRepository");
  MonitoringItemsRepositoryItems =
      makeTable("MonitoringItemsRepositoryItems", "MonitoringItemsRepositoryItems");
  NotificationItemsRepository =
      makeTable("NotificationItemsRepository", "NotificationItemsRepository");
  NotificationItemsRepositoryItems =
      makeTable("NotificationItemsRepositoryItems", "NotificationItemsRepositoryItems");
  SNMPData = makeTable("SNMPData", "SNMPData");

  TcpipFiltered = makeTable("TcpipFiltered", kItemsTable);
  servicesfiltered = makeTable("servicesfiltered", kItemsTable);
  snmpfiltered = makeTable("snmpfiltered", kItemsTable);
  performancefiltered = makeTable("performancefiltered", kItemsTable);
  processesfiltered = makeTable("processesfiltered", kItemsTable);
  eventlogfiltered = makeTable("eventlogfiltered", kItemsTable);
  urlfiltered = makeTable("urlfiltered", kItemsTable);
  diskfiltered = makeTable("diskfiltered", kItemsTable);
  logfilefiltered = makeTable("logfilefiltered", kItemsTable);
  ExternalFiltered = makeTable("ExternalFiltered", kItemsTable);

  AlertingServersFiltered = makeTable("AlertingServersFiltered", "AlertingServers");
  AlertingServersFiltered1 = makeTable("AlertingServersFiltered1", "AlertingServers");

  CurrentMonitoringItems1 = makeTable("CurrentMonitoringItems1", kItemsTable);
  AlertingServers1 = makeTable("AlertingServers1", "AlertingServers");
  MaintenanceMode1 = makeTable("MaintenanceMode1", "MaintenanceMode");

  // The check type and the system key are comparisons the database does
  // (through the index by system and type); the key comes from the items
  // manager at every read.
  for (auto& [view, type] : ItemViews()) {
    // Gives, for example, MonitorType = 'TCP/IP'. The type goes in unescaped, so a type added to
    // ItemViews must not contain a quote.
    view->SetFilter("MonitorType = '" + type + "'");
    view->SetFilterKey("ServerDomainName", [this] {
      return ItemsManagerSystemKey ? ItemsManagerSystemKey() : std::string();
    });
  }
  AlertingServersFiltered->SetFilter("Accepted = 'False'");
  AlertingServersFiltered1->SetFilter("Accepted = 'False'");
  // A second test on top of the expression above: the row's ConectDomainServer must equal the
  // current system name exactly. The name is asked for at each record, so a newly selected system
  // needs no new handler.
  AlertingServersFiltered1->SetOnFilterRecord([this](db::TTable* dataSet, bool& accept) {
    std::string key = AlertingSystemName ? AlertingSystemName() : std::string();
    accept = dataSet->FieldByName("ConectDomainServer").AsString() == key;
  });

  // Inserting, editing and posting an item through any of the module's
  // objects on the table tells the engine at once; writes made elsewhere
  // (another table object, a delete, emptying the table) arrive through the
  // table's change signal.
  std::vector<db::TTable*> itemObjects{CurrentMonitoringItems, CurrentMonitoringItems1};
  for (auto& [view, type] : ItemViews()) itemObjects.push_back(view);
  // The handlers capture nothing and only set an atomic flag, so they can run during any post. A
  // delete through one of these twelve objects is hooked here as well.
  for (db::TTable* table : itemObjects) {
    auto touched = [](db::TTable*) { bMonItemsChanged.store(true); };
    table->SetAfterInsert(touched);
    table->SetAfterEdit(touched);
    table->SetAfterPost(touched);
    table->SetAfterDelete(touched);
  }

  loading.Finish();
}

TForm20::~TForm20() {
  // Ends the subscription while Database1 still exists; the owned components are freed later, by
  // the base class.
  itemsWritten_.Reset();
}

// The one place that pairs a view with its type. The constructor, opening, deleting and the
// closing window all go through it, so a new view needs its entry here. The text must match the
// stored MonitorType exactly.
std::vector<std::pair<db::TTable*, std::string>> TForm20::ItemViews() const {
  return {{TcpipFiltered, "TCP/IP"},      {servicesfiltered, "Service"},
          {snmpfiltered, "SNMP"},         {performancefiltered, "Performance"},
          {processesfiltered, "Process"}, {eventlogfiltered, "EventLog"},
          {urlfiltered, "URL"},           {diskfiltered, "Disk"},
          {logfilefiltered, "LogFile"},   {ExternalFiltered, "External"}};
}

void TForm20::watchItemsTable() {
  std::string file = Database1->FileName();
  // Reopening the same database keeps the present subscription. Another folder gives another file
  // name, and the watch is then made anew on that database.
  if (itemsWritten_.Active() && file == watchedFile_) return;
  itemsWritten_ = Database1->SubscribeTableChanges(
      kItemsTable, [](const std::string&) { bMonItemsChanged.store(true); });
  watchedFile_ = file;
}

// Can be called again while tables are open: the folder is set only where it differs, and the
// index only on a closed object. An exception in any step skips the rest, so a failed open may
// leave some tables open and others closed.
void TForm20::Button1Click() {
  try {
    // 1. The folder, on the connection and on every object; a new folder
    // closes what was open on the old one.
    std::string folder = (EngineInstallPath ? EngineInstallPath() : std::string()) + "database\\";
    // The install path must end with a backslash, since none is inserted: "C:\App\" gives
    // "C:\App\database\".
    if (Database1->DatabaseName() != folder) Database1->SetDatabaseName(folder);
    std::vector<db::TTable*> all;
    // Walks the owned components rather than a list of names, so each object from makeTable gets
    // the folder; buttons and the connection fail the cast and are passed over.
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* table = dynamic_cast<db::TTable*>(Components(i))) all.push_back(table);
    for (db::TTable* table : all)
      if (!table->Active() && table->DatabaseName() != folder) table->SetDatabaseName(folder);

    // A database without tables is a new one: it gets the sixteen, empty.
    // A database that lacks only some of them is damaged, and fails below.
    Database1->Open();
    if (Database1->GetTableNames().empty()) {
      auto created = schema::createMissingTables(*Database1);
      rtl::log::info("Created the database \"" + Database1->FileName() + "\" with " +
                     std::to_string(created.size()) + " tables");
    }
    // Comes after the creation of missing tables and before the items table is opened, so later
    // writes made through other objects are noticed from the start.
    watchItemsTable();

    // 2.
    for (db::TTable* table :
         {MonitoringItemsRepository, MonitoringItemsRepositoryItems, Notifications, MaintenanceMode,
          NotificationItemsRepository, NotificationItemsRepositoryItems, ConnectAs, AlertingServers,
          EventLogChecked, SNMPData, GenericDevice, SystemInfo, DoubleKnock})
      table->Open();
    // 3. The index is chosen only on a closed object.
    if (!CurrentMonitoringItems->Active()) {
      CurrentMonitoringItems->SetIndexName(std::string(schema::kByServerTypeIndex));
      CurrentMonitoringItems->Open();
    }
    // 4.
    if (!AlertingServersFiltered->Filtered()) AlertingServersFiltered->SetFiltered(true);
    AlertingServersFiltered->Open();
    AlertingServersFiltered1->Open();
    OverView->Open();
    AlertingMonitors->Open();
    for (auto& [view, type] : ItemViews()) view->Open();
    CurrentMonitoringItems1->Open();
    AlertingServers1->Open();
    MaintenanceMode1->Open();
    // 5.
    if (EnableAlertsDataSource) EnableAlertsDataSource();
    // 6.
    bMonItemsChanged.store(false);
  } catch (const std::exception& e) {
    rtl::log::error("Opening the database failed: " + std::string(e.what()));
    // Set before the message box, which waits for the user, so code running meanwhile can already
    // see the failure. Terminate only asks the message loop to end; this method still returns
    // normally to its caller.
    openFailed_.store(true);
    vcl::MessageDlg(kDatabaseOpenFailed, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
    vcl::Application->Terminate();
  }
}

void TForm20::Button2Click() {
  try {
    // All 31 objects are closed first, these 21 and the ten views, because a table cannot be
    // deleted while another object still has it open.
    for (db::TTable* table : {CurrentMonitoringItems,
                              MonitoringItemsRepository,
                              MonitoringItemsRepositoryItems,
                              Notifications,
                              MaintenanceMode,
                              NotificationItemsRepository,
                              NotificationItemsRepositoryItems,
                              ConnectAs,
                              CurrentMonitoringItems1,
                              AlertingServers1,
                              MaintenanceMode1,
                              AlertingServers,
                              EventLogChecked,
                              SNMPData,
                              GenericDevice,
                              SystemInfo,
                              DoubleKnock,
                              AlertingServersFiltered,
                              AlertingServersFiltered1,
                              OverView,
                              AlertingMonitors})
      table->Close();
    for (auto& [view, type] : ItemViews()) view->Close();
    // One object for each of the sixteen tables; the extra cursors and views would name the same
    // tables again. Exists lets the deletion go on over a table that is already gone.
    for (db::TTable* table :
         {CurrentMonitoringItems, MonitoringItemsRepository, MonitoringItemsRepositoryItems,
          MaintenanceMode, Notifications, NotificationItemsRepository,
          NotificationItemsRepositoryItems, ConnectAs, AlertingServers, EventLogChecked, SNMPData,
          GenericDevice, SystemInfo, DoubleKnock, OverView, AlertingMonitors})
      if (table->Exists()) table->DeleteTable();
    // Skipped when a close or delete above throws. If only some tables were deleted by then,
    // Button1Click finds a database that is not empty, creates nothing and ends in its failure
    // path; if none were, it opens the old tables with their data.
    schema::createMissingTables(*Database1);
  } catch (const std::exception& e) {
    // Open-all below then finds what is left and says so.
    rtl::log::swallowed("deleting the database tables", e);
  }
  // Runs after success and failure alike, since the tables closed above must be opened again
  // before the module can be used.
  Button1Click();
}

}  // namespace engine
