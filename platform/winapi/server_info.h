#pragma once
// Server and workstation information, account policies (user modals) and
// the time of day of a machine (netapi32). Wide text as on the NT family;
// records are freed with NetApiBufferFree.
//
// A model host (or this computer with the "server" facility on "model")
// answers from its sections:
//   "server_info" {"platform" (500), "major" (5), "minor" (0), "type"
//     (0x9003), "comment", "users" (10), "disconnect" (15), "hidden" (0),
//     "announce" (240), "anndelta" (3000), "licenses" (0), "userpath"
//     ("c:\\"), "logged_on_users" (0)}
//   "user_modals" {"min_password_length", "max_password_age",
//     "min_password_age", "force_logoff", "password_history", "role",
//     "primary", "domain", "lockout_duration", "lockout_observation",
//     "lockout_threshold"}
//   "time" {"utc" (seconds since 1970, fixed) or "offset" (seconds added to
//     the real clock), "zone" (minutes west of UTC, 0), "uptime" (seconds)}
// This computer on "linux": uname (name, kernel version), PRETTY_HOSTNAME of
// /etc/machine-info as the comment, /proc/uptime, the system clock and its
// zone, the logged-on users of utmp; user modals from local.user_modals.
//
// Access: levels 101 and 100, the workstation, the time of day and reading
// user modals are user level; level 102 and every write need an
// administrator. A host whose "server" switch is off gives 2114. Writes are
// journaled ("server-set", "user-modals-set"); writes to this computer's
// Linux facts are journaled and refused with 5.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winapi/shares.h"
#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD PLATFORM_ID_NT = 500;

constexpr DWORD SV_TYPE_WORKSTATION = 0x1;
constexpr DWORD SV_TYPE_SERVER = 0x2;
constexpr DWORD SV_TYPE_DOMAIN_CTRL = 0x8;
constexpr DWORD SV_TYPE_DOMAIN_BAKCTRL = 0x10;
constexpr DWORD SV_TYPE_NT = 0x1000;
constexpr DWORD SV_TYPE_SERVER_NT = 0x8000;

struct SERVER_INFO_100 {
  DWORD sv100_platform_id;
  LPWSTR sv100_name;
};

struct SERVER_INFO_101 {
  DWORD sv101_platform_id;
  LPWSTR sv101_name;
  DWORD sv101_version_major;
  DWORD sv101_version_minor;
  DWORD sv101_type;
  LPWSTR sv101_comment;
};

struct SERVER_INFO_102 {
  DWORD sv102_platform_id;
  LPWSTR sv102_name;
  DWORD sv102_version_major;
  DWORD sv102_version_minor;
  DWORD sv102_type;
  LPWSTR sv102_comment;
  DWORD sv102_users;
  LONG sv102_disc;
  BOOL sv102_hidden;
  DWORD sv102_announce;
  DWORD sv102_anndelta;
  DWORD sv102_licenses;
  LPWSTR sv102_userpath;
};

struct WKSTA_INFO_102 {
  DWORD wki102_platform_id;
  LPWSTR wki102_computername;
  LPWSTR wki102_langroup;
  DWORD wki102_ver_major;
  DWORD wki102_ver_minor;
  LPWSTR wki102_lanroot;
  DWORD wki102_logged_on_users;
};

struct USER_MODALS_INFO_0 {
  DWORD usrmod0_min_passwd_len;
  DWORD usrmod0_max_passwd_age;
  DWORD usrmod0_min_passwd_age;
  DWORD usrmod0_force_logoff;
  DWORD usrmod0_password_hist_len;
};
struct USER_MODALS_INFO_1 {
  DWORD usrmod1_role;
  LPWSTR usrmod1_primary;
};
struct USER_MODALS_INFO_2 {
  LPWSTR usrmod2_domain_name;
  PSID usrmod2_domain_id;
};
struct USER_MODALS_INFO_3 {
  DWORD usrmod3_lockout_duration;
  DWORD usrmod3_lockout_observation_window;
  DWORD usrmod3_lockout_threshold;
};
// Levels 1001 to 1005 carry one DWORD each (min length, max age, min age,
// force logoff, history length).
struct USER_MODALS_INFO_1001 {
  DWORD usrmod1001_value;
};

struct TIME_OF_DAY_INFO {
  DWORD tod_elapsedt;  // seconds since 1970 UTC
  DWORD tod_msecs;     // milliseconds since boot
  DWORD tod_hours;
  DWORD tod_mins;
  DWORD tod_secs;
  DWORD tod_hunds;
  LONG tod_timezone;  // minutes west of UTC, -1 unknown
  DWORD tod_tinterval;
  DWORD tod_day;
  DWORD tod_month;
  DWORD tod_year;
  DWORD tod_weekday;  // 0 = Sunday
};

NET_API_STATUS NetServerGetInfo(LPWSTR server, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetServerSetInfo(LPWSTR server, DWORD level, LPBYTE buffer, DWORD* parmError);
NET_API_STATUS NetWkstaGetInfo(LPWSTR server, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetUserModalsGet(LPCWSTR server, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetUserModalsSet(LPCWSTR server, DWORD level, LPBYTE buffer, DWORD* parmError);
NET_API_STATUS NetRemoteTOD(LPCWSTR server, LPBYTE* buffer);

// The time-of-day record of a UTC instant (milliseconds since 1970) in a
// zone (minutes west), for the facts of this computer and of model hosts.
TIME_OF_DAY_INFO timeOfDayAt(std::int64_t utcMillis, LONG zoneMinutesWest,
                             std::uint64_t uptimeMillis);

namespace linux_facts {
// PRETTY_HOSTNAME of an /etc/machine-info text (shell quoting undone).
std::string prettyHostname(const std::string& machineInfo);
// Milliseconds of the first figure of a /proc/uptime text; 0 when none.
std::uint64_t uptimeMillis(const std::string& procUptime);
// Major and minor of a kernel release ("6.1.0-18-amd64" gives 6, 1).
void kernelVersion(const std::string& release, DWORD& major, DWORD& minor);
// The users logged on now (utmp user processes), one entry per session.
std::vector<std::string> loggedOnUsers();
}  // namespace linux_facts

}  // namespace winapi
