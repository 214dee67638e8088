// "NetMessage": NotDef2, as stored, sent from this computer to each name of
// NotDef1. A name that cannot be reached does not keep the others from
// their message.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/actions/recipient_list.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/log.h"

namespace engine {

void netMessageAction(const NotificationRow& row, const AlertInfo&, ActionContext& context) {
  const std::vector<std::string> names = recipientList(row.def[0]);
  std::string target, failed;
  for (const std::string& n : names) target += (target.empty() ? "" : ", ") + n;
  ActionContext::SetTarget(target);
  for (const std::string& name : names) {
    try {
      context.Facilities().SendNetMessage(name, row.def[1]);
    } catch (const std::exception& e) {
      rtl::log::error("Network message to " + name + " failed: " + e.what());
      failed += (failed.empty() ? "" : ", ") + name;
    }
  }
  if (!failed.empty()) throw std::runtime_error("no network message reached " + failed);
}

ENGINE_REGISTER_ACTION(net_message, "NetMessage", netMessageAction)

}  // namespace engine
