// "Visual": a full-screen alert window, "Alert" (red) or "Warning"
// (yellow), filled with the alert's system, type and description.

#include <stdexcept>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/log.h"

namespace engine {

void visualAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  ActionContext::SetTarget(row.def[0]);
  if (!context.Alerting().OpenAlertWindow(row.def[0], alert))
    rtl::log::warning("The alert window for " + alert.domain + alert.server +
                      " was not made within 10 seconds; going on");
}

ENGINE_REGISTER_ACTION(visual, "Visual", visualAction)

}  // namespace engine
