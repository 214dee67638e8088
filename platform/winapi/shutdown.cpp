// Shutdown requests: journaled and kept pending on model hosts; on this
// computer handed to the shutdown command when the owner allowed it.

#include "platform/winapi/shutdown.h"

#include "platform/winapi/access.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/shutdown_command.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

// Turns an error code into the platform's convention of a BOOL plus the last error. The last error
// is set on success too, so an older code does not linger.
BOOL answer(DWORD rc) {
  SetLastError(rc);
  return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

// Decides between the two paths of a request and of an abort: the real command for this computer,
// or a pending entry in the model for everything else.
bool runsCommand(const Target& t) { return t.local() && !t.model->local.usesModel("shutdown"); }

// Optional parts appear only when set: a forced reboot in 90 seconds with reason 0 and message
// "Bye" gives: reboot timeout 90 force message "Bye".
std::string describe(const shutdown::Request& r) {
  return std::string(r.reboot ? "reboot" : "halt") + " timeout " + std::to_string(r.timeout) +
         (r.force ? " force" : "") + (r.reason ? " reason " + std::to_string(r.reason) : "") +
         (r.message.empty() ? "" : " message \"" + r.message + "\"");
}

// Both initiating calls end here. A target that cannot be opened is returned before anything is
// journaled; past that point each outcome is journaled, refusals included.
DWORD initiate(LPSTR machineName, const shutdown::Request& request) {
  Target t;
  if (DWORD rc = openTarget(byteView(machineName), Family::Net, Level::Admin, t); rc != ERROR_SUCCESS)
    return rc;
  std::string host = t.local() ? "" : t.name;
  std::string details = describe(request);
  if (runsCommand(t)) {
    if (!t.model->local.allowShutdown) {
      Journal::append("shutdown", host, t.identity.name, details + " (not run: not allowed)");
      return ERROR_SUCCESS;
    }
    DWORD rc = shutdown::run(shutdown::commandFor(request));
    // kCommandFailed is an internal mark and must not reach the caller as an error code. Other
    // codes, such as the one for a command that could not be started, pass through.
    if (rc == shutdown::kCommandFailed) rc = ERROR_SHUTDOWN_IN_PROGRESS;
    Journal::append("shutdown", host, t.identity.name,
                    details + (rc == ERROR_SUCCESS ? " (run)" : " refused " + std::to_string(rc)));
    return rc;
  }
  // The edit can only answer true or false, so the reason for a refusal travels in this variable.
  DWORD result = ERROR_SUCCESS;
  DWORD rc = model::update([&](Json& doc) {
    Json* owner = shares::sectionOf(doc, t.host, t.name);
    if (!owner) return false;
    // A second request must not overwrite the first, so an existing entry stops the edit before
    // anything is written.
    if (owner->contains("shutdown_pending")) {
      result = ERROR_SHUTDOWN_IN_PROGRESS;
      return false;
    }
    (*owner)["shutdown_pending"] = Json{{"reboot", request.reboot}, {"timeout", request.timeout},
                                        {"force", request.force},   {"reason", request.reason},
                                        {"message", request.message}, {"by", t.identity.name}};
    return true;
  });
  // An error from the update itself takes precedence; the refusal is used only when the update
  // reports none.
  if (rc == ERROR_SUCCESS) rc = result;
  Journal::append("shutdown", host, t.identity.name,
                  details + (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

}  // namespace

BOOL InitiateSystemShutdownA(LPSTR machineName, LPSTR message, DWORD timeout, BOOL force,
                             BOOL reboot) {
  // The values fill Request by position, so force must stay before reboot. This older form has no
  // reason and passes 0, which the journal text leaves out.
  return answer(initiate(machineName, {std::string(byteView(message)), timeout, force != FALSE,
                                       reboot != FALSE, 0}));
}

BOOL InitiateSystemShutdownExA(LPSTR machineName, LPSTR message, DWORD timeout, BOOL force,
                               BOOL reboot, DWORD reason) {
  return answer(initiate(machineName, {std::string(byteView(message)), timeout, force != FALSE,
                                       reboot != FALSE, reason}));
}

// Mirrors initiate: the same choice of path and the same journaling of refusals, with the pending
// entry erased instead of added.
BOOL AbortSystemShutdownA(LPSTR machineName) {
  Target t;
  if (DWORD rc = openTarget(byteView(machineName), Family::Net, Level::Admin, t); rc != ERROR_SUCCESS)
    return answer(rc);
  std::string host = t.local() ? "" : t.name;
  if (runsCommand(t)) {
    if (!t.model->local.allowShutdown) {
      Journal::append("shutdown-abort", host, t.identity.name, "(not run: not allowed)");
      return answer(ERROR_SUCCESS);
    }
    DWORD rc = shutdown::run({"shutdown", "-c"});
    // The command's failure is read as "nothing to abort", the counterpart of the mapping used for
    // a request.
    if (rc == shutdown::kCommandFailed) rc = ERROR_NO_SHUTDOWN_IN_PROGRESS;
    Journal::append("shutdown-abort", host, t.identity.name,
                    rc == ERROR_SUCCESS ? "(run)" : "refused " + std::to_string(rc));
    return answer(rc);
  }
  DWORD result = ERROR_SUCCESS;
  DWORD rc = model::update([&](Json& doc) {
    Json* owner = shares::sectionOf(doc, t.host, t.name);
    // A machine without a section and one with nothing pending get the same answer.
    if (!owner || !owner->contains("shutdown_pending")) {
      result = ERROR_NO_SHUTDOWN_IN_PROGRESS;
      return false;
    }
    owner->erase("shutdown_pending");
    return true;
  });
  if (rc == ERROR_SUCCESS) rc = result;
  Journal::append("shutdown-abort", host, t.identity.name,
                  rc == ERROR_SUCCESS ? "aborted" : "refused " + std::to_string(rc));
  return answer(rc);
}

}  // namespace winapi
