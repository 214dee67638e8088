#pragma once
// Message files: the message tables of event sources and their categories
// and parameters. A file is a model entry keyed by its path,
//   "message_files": {"C:\\WINDOWS\\system32\\netmsg.dll": {"1000": "text %1", "0x40000002": "..."}}
// on "local" (this computer) and on hosts; a host's files are reached
// through its administrative share ("\\HOST\C$\WINDOWS\..."), so the share's
// access rules apply. Each message ends in CR LF, as the message compiler
// stores it (a text ending in %0 shows none).

#include <string>

#include "platform/winapi/exports.h"
#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;

// With LOAD_LIBRARY_AS_DATAFILE, the message file of that path (126 when
// the model has none, 53 / 5 for a host that cannot be reached or refuses
// its share); otherwise as LoadLibraryA. Released with FreeLibrary.
HMODULE LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags);
// This computer's Windows folder: local.windows_directory, else C:\WINDOWS.
// The length without the terminator, or the size needed (terminator
// included) when size is too small.
DWORD GetWindowsDirectoryA(char* buffer, DWORD size);

namespace messages {
// Whether module is a loaded message file; text receives message id's
// stored text (with its line end). ERROR_SUCCESS, ERROR_INVALID_HANDLE or
// ERROR_MR_MID_NOT_FOUND.
DWORD moduleText(HMODULE module, DWORD id, std::string& text);
// Releases a message file; false when module is none.
bool release(HMODULE module);
}  // namespace messages

}  // namespace winapi
