/*
 * Gives the layer its Windows-style vocabulary: integer and pointer aliases, result codes and the
 * LSA text structure. The integer aliases have fixed widths, so DWORD and LONG stay 32 bits on
 * hosts whose long has 64, and WCHAR is a 16-bit unit whatever the size of wchar_t. Registry types
 * are taken over from the registry module, so both layers use the same ones.
 */
#pragma once
// The platform's plain types and codes, as the administration functions of
// this layer take and return them. Only what the layer offers is here.

#include <cstdint>

#include "platform/registry/registry.h"

namespace winapi {

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using NTSTATUS = LONG;
using NET_API_STATUS = DWORD;
using WCHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSID = void*;
using LPBYTE = BYTE*;
using HANDLE = void*;
using REGSAM = reg::REGSAM;
using HKEY = reg::HKEY;
using PHKEY = reg::PHKEY;
using FILETIME = reg::FILETIME;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Result codes the layer gives (FormatMessageA has a text for each).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_REM_NOT_LIST = 51;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_BAD_NET_NAME = 67;
constexpr DWORD ERROR_ALREADY_ASSIGNED = 85;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
// The token query answers a short buffer with this code; the name copy in wnet.cpp uses
// ERROR_MORE_DATA for the same case.
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_BAD_DEVICE = 1200;
constexpr DWORD ERROR_EXTENDED_ERROR = 1208;
constexpr DWORD ERROR_SESSION_CREDENTIAL_CONFLICT = 1219;
// Set as the last error while AdjustTokenPrivileges returns TRUE, so it is not a plain failure.
constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;
constexpr DWORD ERROR_LOGON_FAILURE = 1326;
constexpr DWORD ERROR_NONE_MAPPED = 1332;
constexpr DWORD ERROR_UNKNOWN_REVISION = 1305;
constexpr DWORD ERROR_INVALID_SID = 1337;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;
// The NERR codes count from 2100 and share the DWORD range with the system errors: 2114 is 2100 +
// 14.
constexpr DWORD NERR_ServerNotStarted = 2114;
constexpr DWORD NERR_DCNotFound = 2453;

// LSA statuses.
constexpr NTSTATUS STATUS_SUCCESS = 0;
// The cast is needed because the value doesn't fit a positive LONG. Its top bit makes the status
// negative, which is how failures are told from STATUS_SUCCESS.
constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS STATUS_NO_MEMORY = static_cast<NTSTATUS>(0xC0000017);
constexpr NTSTATUS STATUS_NONE_MAPPED = static_cast<NTSTATUS>(0xC0000073);
constexpr NTSTATUS STATUS_LOGON_FAILURE = static_cast<NTSTATUS>(0xC000006D);
constexpr NTSTATUS RPC_NT_SERVER_UNAVAILABLE = static_cast<NTSTATUS>(0xC0020017);

// A LAN Manager text (LSA calls): lengths in bytes, without a terminator.
struct LSA_UNICODE_STRING {
  // Counts bytes, not characters: a text of 5 units has Length 10. As a WORD it can describe at
  // most 32767 whole units.
  WORD Length;
  WORD MaximumLength;
  // Read Length / 2 units from here rather than looking for a terminator.
  char16_t* Buffer;
};

}  // namespace winapi
