/*
 * Loads and saves notification sets and stores templates, writing fields by position. Both saves
 * set up their cancel guards, open a transaction, post row by row and commit last, so an exception
 * on the way skips the commit. They fill fields from position 1 on and leave field 0, the row's
 * reference, unset.
 */
#include "console/notification_store.h"

#include "platform/db/cancel_on_failure.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"

namespace console {

std::vector<engine::NotificationRow> loadNotificationSet(db::TTable& notifications,
                                                         const NotificationSetKey& key) {
  // The database picks the rows of the server; the domain is compared here.
  std::vector<engine::NotificationRow> rows;
  // Systems of the same name in two domains both come back from this query; loads drops the rows
  // of the other domain.
  for (engine::NotificationRow& row : engine::notificationRows(
           notifications, "NotServer", {key.isDefault ? std::string("Default") : key.system}))
    if (key.loads(row)) rows.push_back(std::move(row));
  return rows;
}

void saveNotificationSet(db::TDatabase& database, db::TTable& notifications,
                         const NotificationSetKey& key, bool replacing,
                         const std::vector<engine::NotificationRow>& rows) {
  // Declared before the transaction, so on a failure the transaction scope is left first and this
  // guard runs after it.
  db::CancelOnFailure cancel(notifications);
  db::TransactionScope writing(&database);
  if (replacing) {
    // The rows of the set found in one read, then each deleted by its
    // reference: the write lock is held for the set's rows, not for a walk
    // of every row.
    const std::string domainServer = key.domainServer();
    const std::string refField = notifications.Fields[0].FieldName();
    // Each row holds the reference and then the system key, in the order asked for. Delete acts on
    // the row Locate has moved to, so it must not run when Locate finds nothing.
    for (const std::vector<std::string>& row : notifications.Rows({0, 1}))
      if (row[1] == domainServer && notifications.Locate(refField, row[0])) notifications.Delete();
  }
  for (const engine::NotificationRow& row : rows) {
    notifications.Insert();
    notifications.Fields[1].SetAsString(row.domainServer);
    notifications.Fields[2].SetAsString(row.server);
    notifications.Fields[3].SetAsString(row.domain);
    notifications.Fields[4].SetAsString(row.type);
    // def[0] goes to field 5 and def[9] to field 14.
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
  db::CancelOnFailure cancelTemplate(repository);
  // Each table has its own guard because the failure can come while either one is being filled.
  db::CancelOnFailure cancelItems(items);
  db::TransactionScope writing(&database);
  repository.Insert();
  repository.Fields[1].SetAsString(name);
  repository.Fields[2].SetAsString(comment);
  repository.Post();
  for (const TemplateItem& item : templateItems) {
    items.Insert();
    // The name is the item's link to its template, so it must be the same text as in the
    // template's row.
    items.Fields[1].SetAsString(name);
    items.Fields[2].SetAsString(item.type);
    for (int i = 0; i < 10; ++i) items.Fields[3 + i].SetAsString(item.def[i]);
    items.Post();
  }
  writing.Commit();
}

}  // namespace console
