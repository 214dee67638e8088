#pragma once
// The calling thread's last error, as every function of the layer leaves it.

#include "platform/winapi/types.h"

namespace winapi {

DWORD GetLastError();
void SetLastError(DWORD code);

// A call that fails leaves its reason as the last error and returns FALSE;
// one that succeeds clears it.
inline BOOL failWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

inline BOOL succeedWithNoError() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// A call that returns its error code leaves it as the last error too.
inline DWORD withLastError(DWORD code) {
  SetLastError(code);
  return code;
}

}  // namespace winapi
