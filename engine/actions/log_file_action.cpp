// "LogFile": NotDef10 appended, line by line (each expanded on its own)
// and with no date line, to "Vantorel.Log" in the folder NotDef1 names.

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"

#include <exception>

#include "platform/runtime/paths.h"

namespace engine {

void logFileAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::string file = row.def[0] + "\\" + "Vantorel.Log";
  // The log names the file as it is opened here, not as the row spells it.
  std::string opened = file;
  try {
    opened = rtl::mapWindowsPath(file);
  } catch (const std::exception&) {
  }
  ActionContext::SetTarget(opened);
  context.Facilities().WriteTextLog(file, context.ExpandLogLines(row.def[9], alert));
}

ENGINE_REGISTER_ACTION(log_file, "LogFile", logFileAction)

}  // namespace engine
