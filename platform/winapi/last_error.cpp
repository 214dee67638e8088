/*
 * Stores one error code per thread, 0 until that thread sets one.
 */
#include "platform/winapi/last_error.h"

namespace winapi {
namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() {
  return lastError;
}

void SetLastError(DWORD code) {
  lastError = code;
}

}  // namespace winapi
