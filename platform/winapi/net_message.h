#pragma once
// Network messages (the messenger service's pop-ups) and the message names a
// machine receives them under (netapi32, wide text as on the NT family).
//
// A machine's message names are its own computer name followed by its
// "message_names" (model hosts, and local.message_names for this computer).
// A message goes into the "inbox" of the first machine holding the
// recipient's name (this computer first, then the hosts in model order), as
// {"time", "from", "to", "text"}; the newest kMaxInbox stay. A machine whose
// messenger is off ("messenger": false) holds no names: a message to it gives
// NERR_NameNotFound, and its name functions give NERR_MsgNotStarted. Sending
// is user level on the sending machine; listing, adding and deleting names
// need an administrator. Sent messages and name changes are journaled
// ("message", "message-name.add", "message-name.delete").

#include <cstddef>

#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD NERR_NameNotFound = 2273;
constexpr DWORD NERR_AlreadyExists = 2276;
constexpr DWORD NERR_DelComputerName = 2278;
constexpr DWORD NERR_MsgNotStarted = 2284;
constexpr DWORD NERR_NotLocalName = 2285;

struct MSG_INFO_0 {
  LPWSTR msgi0_name;
};
struct MSG_INFO_1 {
  LPWSTR msgi1_name;
  DWORD msgi1_forward_flag;
  LPWSTR msgi1_forward;
};

// server: the sending machine (this computer when null or empty); from: the
// sender's name (the sending machine's when null or empty); buffer: the text
// in wide characters, length in bytes (a terminating zero is dropped).
NET_API_STATUS NetMessageBufferSend(LPCWSTR server, LPCWSTR messageName, LPCWSTR fromName,
                                    LPBYTE buffer, DWORD length);
NET_API_STATUS NetMessageNameAdd(LPCWSTR server, LPCWSTR messageName);
// The computer's own name cannot be deleted (NERR_DelComputerName).
NET_API_STATUS NetMessageNameDel(LPCWSTR server, LPCWSTR messageName);
// Levels 0 and 1. Entries that fit preferredMaximum (at least one);
// ERROR_MORE_DATA while more remain, with *resumeHandle the next entry; 0 in
// *resumeHandle once the last entry has been handed out.
NET_API_STATUS NetMessageNameEnum(LPCWSTR server, DWORD level, LPBYTE* buffer,
                                  DWORD preferredMaximum, DWORD* entriesRead,
                                  DWORD* totalEntries, DWORD* resumeHandle);

namespace messages {
constexpr std::size_t kMaxInbox = 1000;
}  // namespace messages

}  // namespace winapi
