#pragma once
// The system message table: a text for every code the layer returns.

#include <string>

#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// FROM_SYSTEM only. The text ends in CR LF. Returns its length (without the
// terminator), or 0 with ERROR_MR_MID_NOT_FOUND for a code without a text,
// ERROR_INSUFFICIENT_BUFFER for a short buffer. With ALLOCATE_BUFFER,
// buffer is a char** that receives memory to free with LocalFree. Inserts
// are never expanded (no text has any).
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     char* buffer, DWORD size, void* arguments);

// The text of code without its line end; empty when the table has none.
std::string systemErrorText(DWORD code);

}  // namespace winapi
