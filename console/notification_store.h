#pragma once
// The notification manager's and the repository dialog's reads and writes
// of the tables, by field position. The engine's alert routine reads the
// same "Notifications" table object on the pass thread while these run on
// the main thread: a set is replaced in one transaction, so an alert finds
// the old set or the new one, never a part.

#include <string>
#include <vector>

#include "console/notification_rows.h"

namespace db {
class TDatabase;
class TTable;
}  // namespace db

namespace console {

// The rows of the set, in table order (one read of the set's rows).
std::vector<engine::NotificationRow> loadNotificationSet(db::TTable& notifications,
                                                         const NotificationSetKey& key);

// In one transaction of database (or of the one the calling thread has
// open): when replacing, deletes every row whose NotDomainServer is the
// key's; then inserts rows in order. A failure rolls back what was done,
// leaves the table object's cursor browsing, and raises.
void saveNotificationSet(db::TDatabase& database, db::TTable& notifications,
                         const NotificationSetKey& key, bool replacing,
                         const std::vector<engine::NotificationRow>& rows);

// Whether the repository holds a template of exactly this name.
bool notificationTemplateExists(db::TTable& repository, const std::string& name);

// In one transaction: the template's row (name, comment), then one item row
// per item (name, type, NotRepDef1-10). A failure rolls back and raises.
void saveNotificationTemplate(db::TDatabase& database, db::TTable& repository, db::TTable& items,
                              const std::string& name, const std::string& comment,
                              const std::vector<TemplateItem>& templateItems);

}  // namespace console
