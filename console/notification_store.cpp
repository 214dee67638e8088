#include "console/notification_store.h"

#include <exception>

#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"

namespace console {

namespace {

// Leaves the calling thread's cursor browsing when a write fails half-way,
// so the table object is usable after the rollback.
class CancelOnFailure {
 public:
  explicit CancelOnFailure(db::TTable& table) : table_(table) {}
  ~CancelOnFailure() {
    if (std::uncaught_exceptions() <= depth_) return;
    try {
      table_.Cancel();
    } catch (const std::exception&) {
      // The write's own error is the one reported.
    }
  }

 private:
  db::TTable& table_;
  int depth_ = std::uncaught_exceptions();
};

}  // namespace

std::vector<engine::NotificationRow> loadNotificationSet(db::TTable& notifications,
                                                         const NotificationSetKey& key) {
  std::vector<engine::NotificationRow> rows;
  for (engine::NotificationRow& row : engine::notificationRows(notifications))
    if (key.loads(row)) rows.push_back(std::move(row));
  return rows;
}

void saveNotificationSet(db::TDatabase& database, db::TTable& notifications,
                         const NotificationSetKey& key, bool replacing,
                         const std::vector<engine::NotificationRow>& rows) {
  CancelOnFailure cancel(notifications);
  db::TransactionScope writing(&database);
  if (replacing) {
    // The rows of the set found in one read, then each deleted by its
    // reference: the write lock is held for the set's rows, not for a walk
    // of every row.
    const std::string domainServer = key.domainServer();
    const std::string refField = notifications.Fields[0].FieldName();
    for (const std::vector<std::string>& row : notifications.Rows({0, 1}))
      if (row[1] == domainServer && notifications.Locate(refField, row[0])) notifications.Delete();
  }
  for (const engine::NotificationRow& row : rows) {
    notifications.Insert();
    notifications.Fields[1].SetAsString(row.domainServer);
    notifications.Fields[2].SetAsString(row.server);
    notifications.Fields[3].SetAsString(row.domain);
    notifications.Fields[4].SetAsString(row.type);
    for (int i = 0; i < 10; ++i) notifications.Fields[5 + i].SetAsString(row.def[i]);
    notifications.Post();
  }
  writing.Commit();
}

bool notificationTemplateExists(db::TTable& repository, const std::string& name) {
  return repository.Locate("NotItemsRepName", name);
}

void saveNotificationTemplate(db::TDatabase& database, db::TTable& repository, db::TTable& items,
                              const std::string& name, const std::string& comment,
                              const std::vector<TemplateItem>& templateItems) {
  CancelOnFailure cancelTemplate(repository);
  CancelOnFailure cancelItems(items);
  db::TransactionScope writing(&database);
  repository.Insert();
  repository.Fields[1].SetAsString(name);
  repository.Fields[2].SetAsString(comment);
  repository.Post();
  for (const TemplateItem& item : templateItems) {
    items.Insert();
    items.Fields[1].SetAsString(name);
    items.Fields[2].SetAsString(item.type);
    for (int i = 0; i < 10; ++i) items.Fields[3 + i].SetAsString(item.def[i]);
    items.Post();
  }
  writing.Commit();
}

}  // namespace console
