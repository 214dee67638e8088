#pragma once
// The layer's export table: which library offers which entry, so callers
// can bind by name as on the platform (LoadLibraryA, GetProcAddress). A
// library no entry names is not found (ERROR_MOD_NOT_FOUND); an entry a
// library lacks gives ERROR_PROC_NOT_FOUND. The table lives in
// export_table.cpp: a facility adds one line per function it serves.

#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi {

using HMODULE = HANDLE;
using FARPROC = void (*)();

// Library names compare without regard to case; ".dll" may be left out.
HMODULE LoadLibraryA(const char* fileName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

struct ExportEntry {
  const char* dll;
  const char* name;
  FARPROC function;
};

// Every entry, in table order.
const std::vector<ExportEntry>& exportTable();

}  // namespace winapi
