#pragma once
// The database module: the one owner of the database connection and of the
// table objects that the engine, the console, the dialogs and the web
// console share. One table object per table, ten views of the monitoring
// items for the items manager's grids, two views of the open alerts, and
// three cursors of the monitoring pass's own.
//
// Threads: the table objects are shared by the main thread, the pass thread
// and the web console's threads; each thread has its own cursor on every
// object (platform/db), so nobody moves another's row.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/change_signal.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"

namespace engine {

// The engine's items-changed flag (TEngine.bMonItemsChanged): monitoring
// items changed since the engine last rebuilt its performance counters.
// Every write to "CurrentMonitoringItems" sets it, whoever makes it and
// through whichever table object; open-all clears it. Shared by the main
// thread and the pass thread.
extern std::atomic<bool> bMonItemsChanged;

// The fields of "OverView", by position.
namespace overview_field {
inline constexpr int kRef = 0, kKey = 1, kServer = 2, kDomain = 3, kStatus = 4, kAlert = 5,
                     kTime = 6;
}

// The message of a failed open-all.
inline constexpr const char* kDatabaseOpenFailed =
    "Unable to open Vantorel database. Try restarting the application.";

class TForm20 : public vcl::TDataModule {
 public:
  explicit TForm20(vcl::TComponent* owner);
  ~TForm20() override;

  // "Create Database": open-all. "Delete Database": delete-all. Never shown;
  // other parts click them.
  vcl::TButton* Button1;
  vcl::TButton* Button2;

  db::TDatabase* Database1;

  // One object per table, named as the table.
  db::TTable* CurrentMonitoringItems;
  db::TTable* AlertingServers;
  db::TTable* AlertingMonitors;
  db::TTable* DoubleKnock;
  db::TTable* EventLogChecked;
  db::TTable* MaintenanceMode;
  db::TTable* OverView;
  db::TTable* ConnectAs;
  db::TTable* SystemInfo;
  db::TTable* GenericDevice;
  db::TTable* Notifications;
  db::TTable* MonitoringItemsRepository;
  db::TTable* MonitoringItemsRepositoryItems;
  db::TTable* NotificationItemsRepository;
  db::TTable* NotificationItemsRepositoryItems;
  db::TTable* SNMPData;

  // Views of "CurrentMonitoringItems" for the items manager: the items of one
  // check type of the manager's system, while Filtered.
  db::TTable* TcpipFiltered;
  db::TTable* servicesfiltered;
  db::TTable* snmpfiltered;
  db::TTable* performancefiltered;
  db::TTable* processesfiltered;
  db::TTable* eventlogfiltered;
  db::TTable* urlfiltered;
  db::TTable* diskfiltered;
  db::TTable* logfilefiltered;
  db::TTable* ExternalFiltered;

  // Views of "AlertingServers": the open alerts, and the open alerts of the
  // system the alert details dialog shows.
  db::TTable* AlertingServersFiltered;
  db::TTable* AlertingServersFiltered1;

  // The monitoring pass's own cursors.
  db::TTable* CurrentMonitoringItems1;
  db::TTable* AlertingServers1;
  db::TTable* MaintenanceMode1;

  // Open-all: points the connection and every object at the installation
  // folder's "database\", creates the tables when the database has none,
  // opens what is not open yet and clears bMonItemsChanged. On failure shows
  // kDatabaseOpenFailed and terminates the application, which then ends
  // with status 1 (OpenFailed).
  void Button1Click();
  // An open-all failed and ended the program.
  bool OpenFailed() const { return openFailed_.load(); }
  // Delete-all: closes the objects, deletes the sixteen tables, creates them
  // again empty and runs open-all.
  void Button2Click();

  // What the module reads of forms that are not part of it. Set once at
  // start-up, before the tables are opened; any thread may call them after.
  // The engine's installation folder, ending with a backslash (TEngine.InstallPath).
  std::function<std::string()> EngineInstallPath;
  // The items manager's system key: its domain label followed by its system
  // label (TForm2.Label23 + TForm2.Label24); read at every record.
  std::function<std::string()> ItemsManagerSystemKey;
  // The system key of the alert details dialog (TForm26.AlertingSystemName);
  // read at every record.
  std::function<std::string()> AlertingSystemName;
  // Enables the all-alerts window's data source (TForm31.DataSource1).
  std::function<void()> EnableAlertsDataSource;

  // The ten item views with their check types, in the order above.
  std::vector<std::pair<db::TTable*, std::string>> ItemViews() const;

 private:
  db::TTable* makeTable(const char* name, const char* tableName);
  void itemsTouched();
  void watchItemsTable();

  db::TChangeSubscription itemsWritten_;
  std::string watchedFile_;
  std::atomic<bool> openFailed_{false};
};

extern TForm20* Form20;

}  // namespace engine
