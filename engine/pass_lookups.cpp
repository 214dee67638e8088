#include "engine/pass_lookups.h"

#include "engine/database_module.h"
#include "platform/db/table.h"
#include "platform/runtime/strings.h"

namespace engine {

PassLookups::PassLookups(TForm20& tables) : tables_(tables) {
  // A write of the pass's own is noted instead; any other write, on any
  // thread, means reading again.
  auto onChange = [this](const std::string&) {
    if (!(ownWrites_.load() && std::this_thread::get_id() == owner_)) stale_ = true;
  };
  for (db::TTable* table : {tables.AlertingServers1, tables.MaintenanceMode1,
                            tables.AlertingMonitors, tables.DoubleKnock})
    subscriptions_.push_back(table->SubscribeChanges(onChange));
}

PassLookups::~PassLookups() {
  // Ended before the sets go: no callback runs after this.
  for (db::TChangeSubscription& subscription : subscriptions_) subscription.Reset();
}

void PassLookups::readIfStale() {
  // Taken down before the reading: a write during it leaves it set again.
  if (!stale_.exchange(false)) return;
  alertingSystems_.clear();
  maintenance_.clear();
  alertingItems_.clear();
  knocks_.clear();
  // The view holds exactly the alerts marked "False".
  for (auto& row : tables_.AlertingServersFiltered->Rows({1}))
    alertingSystems_.insert(std::move(row[0]));
  db::TTable& maintenance = *tables_.MaintenanceMode1;
  const int key = maintenance.FieldByName("ServerDomainName").Index();
  for (const auto& row : maintenance.Rows({key})) maintenance_.insert(rtl::LowerCase(row[0]));
  for (auto& row : tables_.AlertingMonitors->Rows({1})) alertingItems_.insert(std::move(row[0]));
  db::TTable& knock = *tables_.DoubleKnock;
  std::vector<int> fields;
  for (const char* name :
       {"MonitorRef", "KnockDomainServer", "KnockServer", "KnockDomain", "KnockCount"})
    fields.push_back(knock.FieldByName(name).Index());
  // The first row of each reference, in table order, is the one a locate finds.
  for (auto& row : knock.Rows(fields))
    knocks_.emplace(rtl::LowerCase(row[0]), KnockRow{std::move(row[1]), std::move(row[2]),
                                                     std::move(row[3]), std::move(row[4])});
}

bool PassLookups::SystemAlerting(const std::string& serverDomainName) {
  readIfStale();
  return alertingSystems_.count(serverDomainName) > 0;
}

bool PassLookups::InMaintenance(const std::string& serverDomainName) {
  readIfStale();
  return maintenance_.count(rtl::LowerCase(serverDomainName)) > 0;
}

bool PassLookups::ItemAlerting(const std::string& monitorRef) {
  readIfStale();
  return alertingItems_.count(monitorRef) > 0;
}

bool PassLookups::KnockNeedsReset(const std::string& monitorRef,
                                  const std::string& serverDomainName,
                                  const std::string& serverName, const std::string& domainName) {
  readIfStale();
  auto it = knocks_.find(rtl::LowerCase(monitorRef));
  if (it == knocks_.end()) return false;
  const KnockRow& row = it->second;
  return !row.known || row.count != "0" || row.domainServer != serverDomainName ||
         row.server != serverName || row.domain != domainName;
}

PassLookups::OwnWrites::OwnWrites(PassLookups* lookups) : lookups_(lookups) {
  if (lookups_) lookups_->ownWrites_ = true;
}

PassLookups::OwnWrites::~OwnWrites() {
  if (!lookups_) return;
  lookups_->ownWrites_ = false;
  if (!done_) lookups_->stale_ = true;
}

void PassLookups::NoteAlert(const std::string& serverDomainName, const std::string& monitorRef) {
  alertingSystems_.insert(serverDomainName);
  alertingItems_.insert(monitorRef);
}

void PassLookups::NoteKnockWritten(const std::string& monitorRef) {
  // Whatever the row now holds, the next reset reads it from the table.
  KnockRow& row = knocks_[rtl::LowerCase(monitorRef)];
  row.known = false;
}

}  // namespace engine
