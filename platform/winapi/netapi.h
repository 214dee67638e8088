#pragma once
// LAN Manager functions (netapi32). They take wide text (UTF-16) as on the
// NT family; buffers they hand out are freed with NetApiBufferFree. Later
// facilities (shares, sessions, server information, messages) add theirs.

#include "platform/winapi/types.h"

namespace winapi {

NET_API_STATUS NetApiBufferAllocate(DWORD byteCount, void** buffer);
NET_API_STATUS NetApiBufferFree(void* buffer);

// The primary domain controller of domain (of the server's own domain when
// domain is null or empty), asked of server (this computer when null), as
// "\\NAME". NERR_DCNotFound when the domain or its controller is unknown.
NET_API_STATUS NetGetDCName(LPCWSTR serverName, LPCWSTR domainName, LPBYTE* buffer);

// LSA statuses to the platform's error codes (ERROR_MR_MID_NOT_FOUND for a
// status without a counterpart).
ULONG LsaNtStatusToWinError(NTSTATUS status);

}  // namespace winapi
