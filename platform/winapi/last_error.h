#pragma once
// The calling thread's last error, as every function of the layer leaves it.

#include "platform/winapi/types.h"

namespace winapi {

DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace winapi
