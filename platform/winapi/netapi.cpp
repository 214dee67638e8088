/*
 * Supplies the buffer functions that the network calls share, the domain controller lookup and a
 * status translation. Memory comes from calloc and goes back through free, so a buffer handed out
 * here must be released with NetApiBufferFree. NetGetDCName sets its output only on success.
 */
#include "platform/winapi/netapi.h"

#include <cstdlib>
#include <cstring>

#include "platform/winapi/access.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wide_text.h"

namespace winapi {

// The block is zero-filled. A request for 0 bytes still takes one byte, so a null result can only
// mean that memory ran out.
NET_API_STATUS NetApiBufferAllocate(DWORD byteCount, void** buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = std::calloc(1, byteCount ? byteCount : 1);
  return *buffer ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

NET_API_STATUS NetApiBufferFree(void* buffer) {
  std::free(buffer);
  return ERROR_SUCCESS;
}

NET_API_STATUS NetGetDCName(LPCWSTR serverName, LPCWSTR domainName, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  std::string domain = narrowText(domainName);
  if (domain.size() > kMaxNameLength) return ERROR_INVALID_NAME;
  Target t;
  if (DWORD rc = openNetServer(serverName, Level::User, t); rc != ERROR_SUCCESS) return rc;
  // Without a domain name the target's own domain is used; if that is empty too, the answer is
  // NERR_DCNotFound.
  if (domain.empty()) domain = t.local() ? t.model->local.domain : t.host->domain;
  const Domain* d = domain.empty() ? nullptr : t.model->findDomain(domain);
  if (!d || d->pdc.empty()) return NERR_DCNotFound;
  std::u16string name = u"\\\\" + toWide(d->pdc);
  void* out = nullptr;
  // Two bytes per character and one for the terminator: "\\DC1" takes (5 + 1) * 2 = 12 bytes.
  if (NET_API_STATUS rc = NetApiBufferAllocate(static_cast<DWORD>((name.size() + 1) * 2), &out); rc)
    return rc;
  std::memcpy(out, name.c_str(), (name.size() + 1) * 2);
  *buffer = static_cast<LPBYTE>(out);
  return ERROR_SUCCESS;
}

ULONG LsaNtStatusToWinError(NTSTATUS status) {
  switch (status) {
    case STATUS_SUCCESS:
      return ERROR_SUCCESS;
    case STATUS_ACCESS_DENIED:
      return ERROR_ACCESS_DENIED;
    case STATUS_INVALID_HANDLE:
      return ERROR_INVALID_HANDLE;
    case STATUS_INVALID_PARAMETER:
      return ERROR_INVALID_PARAMETER;
    case STATUS_NO_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case STATUS_NONE_MAPPED:
      return ERROR_NONE_MAPPED;
    case STATUS_LOGON_FAILURE:
      return ERROR_LOGON_FAILURE;
    case RPC_NT_SERVER_UNAVAILABLE:
      return RPC_S_SERVER_UNAVAILABLE;
    default:
      return ERROR_MR_MID_NOT_FOUND;
  }
}

}  // namespace winapi
