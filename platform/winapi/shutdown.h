#pragma once
// Shutting a machine down and aborting it (advapi32).
//
// A model host (and this computer with the "shutdown" facility on "model")
// journals the request ("shutdown") and keeps it pending in its
// "shutdown_pending" section until aborted ("shutdown-abort"); a second
// request while one is pending gives 1115, an abort without one 1116.
//
// This computer (on "linux"): only when local.allow_shutdown is true, runs
// `shutdown -r|-h +MINUTES [MESSAGE]` (abort: `shutdown -c`), the minutes
// being the time-out rounded up to whole minutes, found by name on PATH, as
// an argument vector in its own process group; a command that cannot be
// started gives 2, one that fails gives 1115/1116 for a request/abort. Every
// request is journaled, whether run or not; without allow_shutdown nothing
// runs and the call succeeds.
//
// Needs an administrator on the target (5 otherwise).

#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD ERROR_SHUTDOWN_IN_PROGRESS = 1115;
constexpr DWORD ERROR_NO_SHUTDOWN_IN_PROGRESS = 1116;

BOOL InitiateSystemShutdownA(LPSTR machineName, LPSTR message, DWORD timeout, BOOL forceAppsClosed,
                             BOOL rebootAfterShutdown);
BOOL InitiateSystemShutdownExA(LPSTR machineName, LPSTR message, DWORD timeout,
                               BOOL forceAppsClosed, BOOL rebootAfterShutdown, DWORD reason);
BOOL AbortSystemShutdownA(LPSTR machineName);

}  // namespace winapi
