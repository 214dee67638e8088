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

constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

// The text of messageId: source itself (FROM_STRING), from the message file
// source (FROM_HMODULE, see message_files.h), else from the system table
// (FROM_SYSTEM; these texts end in CR LF). Inserts are expanded (see
// message_text.h) unless IGNORE_INSERTS; arguments is always read as an
// array of pointer-sized values, as with ARGUMENT_ARRAY. Returns the length
// (without the terminator), or 0 with ERROR_MR_MID_NOT_FOUND for a message
// no source has, ERROR_INSUFFICIENT_BUFFER for a short buffer. With
// ALLOCATE_BUFFER, buffer is a char** that receives memory to free with
// LocalFree.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     char* buffer, DWORD size, void* arguments);

// The text of code without its line end; empty when the table has none.
std::string systemErrorText(DWORD code);

}  // namespace winapi
