#include "engine/pass_skip_rules.h"

#include "engine/database_module.h"
#include "platform/db/table.h"
#include "platform/runtime/strings.h"

namespace engine {

PassSkipRules::PassSkipRules(TForm20& tables) : tables_(tables) {
  // A write of the pass's own alerts is noted instead; any other write, on
  // any thread, means reading again.
  auto onChange = [this](const std::string&) {
    if (!(ownWrites_.load() && std::this_thread::get_id() == owner_)) stale_ = true;
  };
  for (db::TTable* table : {tables.AlertingServers1, tables.MaintenanceMode1, tables.AlertingMonitors})
    subscriptions_.push_back(table->SubscribeChanges(onChange));
}

PassSkipRules::~PassSkipRules() {
  // Ended before the sets go: no callback runs after this.
  for (db::TChangeSubscription& subscription : subscriptions_) subscription.Reset();
}

void PassSkipRules::readIfStale() {
  // Taken down before the reading: a write during it leaves it set again.
  if (!stale_.exchange(false)) return;
  alertingSystems_.clear();
  maintenance_.clear();
  alertingItems_.clear();
  // The view holds exactly the alerts marked "False".
  for (auto& row : tables_.AlertingServersFiltered->Rows({1}))
    alertingSystems_.insert(std::move(row[0]));
  db::TTable& maintenance = *tables_.MaintenanceMode1;
  const int key = maintenance.FieldByName("ServerDomainName").Index();
  for (const auto& row : maintenance.Rows({key})) maintenance_.insert(rtl::LowerCase(row[0]));
  for (auto& row : tables_.AlertingMonitors->Rows({1})) alertingItems_.insert(std::move(row[0]));
}

bool PassSkipRules::SystemAlerting(const std::string& serverDomainName) {
  readIfStale();
  return alertingSystems_.count(serverDomainName) > 0;
}

bool PassSkipRules::InMaintenance(const std::string& serverDomainName) {
  readIfStale();
  return maintenance_.count(rtl::LowerCase(serverDomainName)) > 0;
}

bool PassSkipRules::ItemAlerting(const std::string& monitorRef) {
  readIfStale();
  return alertingItems_.count(monitorRef) > 0;
}

void PassSkipRules::NoteAlert(const std::string& serverDomainName, const std::string& monitorRef) {
  alertingSystems_.insert(serverDomainName);
  alertingItems_.insert(monitorRef);
}

}  // namespace engine
