// "LogFile": NotDef10 appended, line by line (each expanded on its own)
// and with no date line, to "Vantorel.Log" in the folder NotDef1 names.

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"

namespace engine {

void logFileAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::string file = row.def[0] + "\\" + "Vantorel.Log";
  ActionContext::SetTarget(file);
  context.Facilities().WriteTextLog(file, context.ExpandLogLines(row.def[9], alert));
}

ENGINE_REGISTER_ACTION(log_file, "LogFile", logFileAction)

}  // namespace engine
