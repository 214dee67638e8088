#pragma once
// Shares, sessions and open files of a machine (netapi32), wide text as on
// the NT family; buffers are freed with NetApiBufferFree.
//
// A model host has C$ (and X$ for each drive of its "disks"), ADMIN$, IPC$
// and its "shares"; its "sessions" and "files". This computer has C$.. for
// the letters of the drive map (path: the letter's root), IPC$ and
// local.shares, local.sessions and local.files. Reads at levels 0, 1 and 10
// are user level; levels 2, 502, the file list and every change need an
// administrator. Deletions and changes are journaled and written to the
// model.

#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFF;
constexpr DWORD STYPE_DISKTREE = 0;
constexpr DWORD STYPE_IPC = 3;
constexpr DWORD STYPE_SPECIAL = 0x80000000;
constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD NERR_NetNameNotFound = 2310;
constexpr DWORD NERR_ClientNameNotFound = 2312;
constexpr DWORD NERR_FileIdNotFound = 2314;

struct SHARE_INFO_0 {
  LPWSTR shi0_netname;
};
struct SHARE_INFO_1 {
  LPWSTR shi1_netname;
  DWORD shi1_type;
  LPWSTR shi1_remark;
};
struct SHARE_INFO_2 {
  LPWSTR shi2_netname;
  DWORD shi2_type;
  LPWSTR shi2_remark;
  DWORD shi2_permissions;
  DWORD shi2_max_uses;
  DWORD shi2_current_uses;
  LPWSTR shi2_path;
  LPWSTR shi2_passwd;
};
struct SHARE_INFO_502 {
  LPWSTR shi502_netname;
  DWORD shi502_type;
  LPWSTR shi502_remark;
  DWORD shi502_permissions;
  DWORD shi502_max_uses;
  DWORD shi502_current_uses;
  LPWSTR shi502_path;
  LPWSTR shi502_passwd;
  DWORD shi502_reserved;
  void* shi502_security_descriptor;  // self-relative; null when the share has none
};
struct SHARE_INFO_1004 {
  LPWSTR shi1004_remark;
};
struct SHARE_INFO_1006 {
  DWORD shi1006_max_uses;
};
struct SHARE_INFO_1501 {
  DWORD shi1501_reserved;
  void* shi1501_security_descriptor;
};
struct SESSION_INFO_10 {
  LPWSTR sesi10_cname;
  LPWSTR sesi10_username;
  DWORD sesi10_time;
  DWORD sesi10_idle_time;
};
struct SESSION_INFO_502 {
  LPWSTR sesi502_cname;
  LPWSTR sesi502_username;
  DWORD sesi502_num_opens;
  DWORD sesi502_time;
  DWORD sesi502_idle_time;
  DWORD sesi502_user_flags;
  LPWSTR sesi502_cltype_name;
  LPWSTR sesi502_transport;
};
struct FILE_INFO_3 {
  DWORD fi3_id;
  DWORD fi3_permissions;
  DWORD fi3_num_locks;
  LPWSTR fi3_pathname;
  LPWSTR fi3_username;
};

// Entries that fit preferredMaximum bytes (at least one), ERROR_MORE_DATA
// while more remain; *resumeHandle is the index of the next entry.
NET_API_STATUS NetShareEnum(LPWSTR server, DWORD level, LPBYTE* buffer, DWORD preferredMaximum,
                            DWORD* entriesRead, DWORD* totalEntries, DWORD* resumeHandle);
NET_API_STATUS NetShareGetInfo(LPWSTR server, LPWSTR netName, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetShareSetInfo(LPWSTR server, LPWSTR netName, DWORD level, LPBYTE buffer,
                               DWORD* parmError);
NET_API_STATUS NetShareDel(LPWSTR server, LPWSTR netName, DWORD reserved);
// ERROR_HANDLE_EOF once a resumed enumeration has nothing left.
NET_API_STATUS NetSessionEnum(LPWSTR server, LPWSTR clientName, LPWSTR userName, DWORD level,
                              LPBYTE* buffer, DWORD preferredMaximum, DWORD* entriesRead,
                              DWORD* totalEntries, DWORD* resumeHandle);
// client: "\\NAME" or "NAME"; either filter may be null.
NET_API_STATUS NetSessionDel(LPWSTR server, LPWSTR clientName, LPWSTR userName);
NET_API_STATUS NetFileEnum(LPWSTR server, LPWSTR basePath, LPWSTR userName, DWORD level,
                           LPBYTE* buffer, DWORD preferredMaximum, DWORD* entriesRead,
                           DWORD* totalEntries, DWORD* resumeHandle);
NET_API_STATUS NetFileClose(LPWSTR server, DWORD fileId);

namespace shares {

struct Share {
  std::string name;
  DWORD type = STYPE_DISKTREE;
  std::string remark;
  std::string path;  // Windows form on its machine
  DWORD maxUses = 0xFFFFFFFF;
  DWORD currentUses = 0;
  std::string descriptor;  // self-relative bytes; empty: none
};
struct Session {
  std::string client, user, clientType, transport;
  DWORD opens = 0, time = 0, idle = 0, flags = 0;
};
struct OpenFile {
  DWORD id = 0, permissions = 0, locks = 0;
  std::string path, user;
};

}  // namespace shares
}  // namespace winapi
