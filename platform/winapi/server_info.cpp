// Server information, user modals and the time of day: access, the
// platform's record layouts, and the model's sections. This computer's
// Linux facts come from server_info_linux.cpp.

#include "platform/winapi/server_info.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>

#include "platform/winapi/access.h"
#include "platform/winapi/accounts.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/net_pack.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

constexpr DWORD kDefaultType = SV_TYPE_WORKSTATION | SV_TYPE_SERVER | SV_TYPE_NT | SV_TYPE_SERVER_NT;

// A machine's server and workstation facts, whichever back end they came from.
struct ServerFacts {
  std::string name;
  DWORD platform = PLATFORM_ID_NT;
  DWORD major = 5, minor = 0, type = kDefaultType;
  std::string comment;
  DWORD users = 10;
  LONG disconnect = 15;
  DWORD hidden = 0, announce = 240, anndelta = 3000, licenses = 0;
  std::string userpath = "c:\\";
  std::string langroup;
  DWORD loggedOn = 0;
};

DWORD number(const Json* j, const char* key, DWORD fallback) {
  if (!j || !j->is_object()) return fallback;
  auto it = j->find(key);
  if (it == j->end() || !it->is_number_integer()) return fallback;
  return static_cast<DWORD>(it->get<long long>());
}

std::string jsonText(const Json* j, const char* key, const std::string& fallback = {}) {
  if (!j || !j->is_object()) return fallback;
  auto it = j->find(key);
  return it != j->end() && it->is_string() ? it->get<std::string>() : fallback;
}

const Json* sectionIn(const Json* owner, const char* key) {
  if (!owner || !owner->is_object()) return nullptr;
  auto it = owner->find(key);
  return it != owner->end() && it->is_object() ? &*it : nullptr;
}

const Json* ownerOf(const Target& t) { return t.local() ? t.model->local.raw : t.host->raw; }

bool linuxFacts(const Target& t) { return t.local() && !t.model->local.usesModel("server"); }

std::string readWholeFile(const char* path) {
  std::FILE* f = std::fopen(path, "re");
  if (!f) return {};
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 20)) out.append(buf, n);
  std::fclose(f);
  return out;
}

ServerFacts factsOf(const Target& t) {
  ServerFacts f;
  const Json* info = sectionIn(ownerOf(t), "server_info");
  f.name = t.local() ? localComputerName(*t.model) : t.host->name;
  f.langroup = t.local() ? t.model->local.domain : t.host->domain;
  if (f.langroup.empty()) f.langroup = "WORKGROUP";
  f.platform = number(info, "platform", f.platform);
  f.major = number(info, "major", f.major);
  f.minor = number(info, "minor", f.minor);
  f.type = number(info, "type", f.type);
  f.comment = jsonText(info, "comment");
  f.users = number(info, "users", f.users);
  f.disconnect = static_cast<LONG>(number(info, "disconnect", static_cast<DWORD>(f.disconnect)));
  f.hidden = number(info, "hidden", f.hidden);
  f.announce = number(info, "announce", f.announce);
  f.anndelta = number(info, "anndelta", f.anndelta);
  f.licenses = number(info, "licenses", f.licenses);
  f.userpath = jsonText(info, "userpath", f.userpath);
  f.loggedOn = number(info, "logged_on_users", 0);
  if (linuxFacts(t)) {
    utsname u{};
    if (uname(&u) == 0) linux_facts::kernelVersion(u.release, f.major, f.minor);
    f.comment = linux_facts::prettyHostname(readWholeFile("/etc/machine-info"));
    f.loggedOn = static_cast<DWORD>(linux_facts::loggedOnUsers().size());
  }
  return f;
}

template <class Record>
NET_API_STATUS packOne(const netpack::Texts& texts,
                       const std::function<void(Record&, char16_t* const*)>& fill, LPBYTE* buffer) {
  return netpack::pack<Record>(
      {texts}, [&](std::size_t, Record& r, char16_t* const* p) { fill(r, p); }, buffer);
}

// Writes fields into the target's section key, journaled as kind. This
// computer's Linux facts are not written.
DWORD writeSection(const Target& t, const char* key, const std::string& kind,
                   const std::string& details, const std::function<void(Json&)>& edit) {
  std::string host = t.local() ? "" : t.name;
  if (linuxFacts(t) && std::strcmp(key, "user_modals") != 0) {
    Journal::append(kind, host, t.identity.name, details + " refused 5");
    return ERROR_ACCESS_DENIED;
  }
  DWORD rc = model::update([&](Json& doc) {
    Json* owner = shares::sectionOf(doc, t.host, t.name);
    if (!owner) return false;
    Json& section = (*owner)[key];
    if (!section.is_object()) section = Json::object();
    edit(section);
    return true;
  });
  Journal::append(kind, host, t.identity.name,
                  details + (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

std::string userModalsDomain(const Target& t) {
  const Json* um = sectionIn(ownerOf(t), "user_modals");
  std::string d = jsonText(um, "domain");
  if (!d.empty()) return d;
  return t.local() ? localComputerName(*t.model) : t.host->name;
}

std::string userModalsSid(const Target& t) {
  const Json* um = sectionIn(ownerOf(t), "user_modals");
  std::string s = jsonText(um, "domain_sid");
  if (!s.empty()) return s;
  if (!t.local()) return t.host->domainSid;
  if (!t.model->local.domainSid.empty()) return t.model->local.domainSid;
  return t.model->local.usesModel("accounts") ? std::string() : accounts::linuxDomainSid();
}

}  // namespace

NET_API_STATUS NetServerGetInfo(LPWSTR server, DWORD level, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (level != 100 && level != 101 && level != 102) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, level == 102 ? Level::Admin : Level::User, t)) return rc;
  ServerFacts f = factsOf(t);
  if (level == 100)
    return packOne<SERVER_INFO_100>(
        {toWide(f.name)},
        [&](SERVER_INFO_100& r, char16_t* const* p) {
          r.sv100_platform_id = f.platform;
          r.sv100_name = p[0];
        },
        buffer);
  if (level == 101)
    return packOne<SERVER_INFO_101>(
        {toWide(f.name), toWide(f.comment)},
        [&](SERVER_INFO_101& r, char16_t* const* p) {
          r.sv101_platform_id = f.platform;
          r.sv101_name = p[0];
          r.sv101_version_major = f.major;
          r.sv101_version_minor = f.minor;
          r.sv101_type = f.type;
          r.sv101_comment = p[1];
        },
        buffer);
  return packOne<SERVER_INFO_102>(
      {toWide(f.name), toWide(f.comment), toWide(f.userpath)},
      [&](SERVER_INFO_102& r, char16_t* const* p) {
        r.sv102_platform_id = f.platform;
        r.sv102_name = p[0];
        r.sv102_version_major = f.major;
        r.sv102_version_minor = f.minor;
        r.sv102_type = f.type;
        r.sv102_comment = p[1];
        r.sv102_users = f.users;
        r.sv102_disc = f.disconnect;
        r.sv102_hidden = f.hidden ? TRUE : FALSE;
        r.sv102_announce = f.announce;
        r.sv102_anndelta = f.anndelta;
        r.sv102_licenses = f.licenses;
        r.sv102_userpath = p[2];
      },
      buffer);
}

NET_API_STATUS NetServerSetInfo(LPWSTR server, DWORD level, LPBYTE buffer, DWORD* parmError) {
  if (parmError) *parmError = 0;
  if (level != 101 && level != 102) return ERROR_INVALID_LEVEL;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  // Both levels start with the level 101 fields.
  const auto* r101 = reinterpret_cast<const SERVER_INFO_101*>(buffer);
  std::string comment = narrowText(r101->sv101_comment);
  if (level == 101)
    return writeSection(t, "server_info", "server-set", "101 comment", [&](Json& s) {
      s["comment"] = comment;
    });
  const auto* r = reinterpret_cast<const SERVER_INFO_102*>(buffer);
  if (r->sv102_disc < -1) {
    if (parmError) *parmError = 10;  // the disconnect time's position
    return ERROR_INVALID_PARAMETER;
  }
  return writeSection(t, "server_info", "server-set", "102", [&](Json& s) {
    s["comment"] = comment;
    s["users"] = r->sv102_users;
    s["disconnect"] = r->sv102_disc;
    s["hidden"] = r->sv102_hidden ? 1 : 0;
    s["announce"] = r->sv102_announce;
    s["anndelta"] = r->sv102_anndelta;
    s["userpath"] = narrowText(r->sv102_userpath);
  });
}

NET_API_STATUS NetWkstaGetInfo(LPWSTR server, DWORD level, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (level != 102) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, Level::User, t)) return rc;
  ServerFacts f = factsOf(t);
  return packOne<WKSTA_INFO_102>(
      {toWide(f.name), toWide(f.langroup), toWide("C:\\WINDOWS")},
      [&](WKSTA_INFO_102& r, char16_t* const* p) {
        r.wki102_platform_id = f.platform;
        r.wki102_computername = p[0];
        r.wki102_langroup = p[1];
        r.wki102_ver_major = f.major;
        r.wki102_ver_minor = f.minor;
        r.wki102_lanroot = p[2];
        r.wki102_logged_on_users = f.loggedOn;
      },
      buffer);
}

NET_API_STATUS NetUserModalsGet(LPCWSTR server, DWORD level, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (level > 3) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, Level::User, t)) return rc;
  const Json* um = sectionIn(ownerOf(t), "user_modals");
  switch (level) {
    case 0:
      return packOne<USER_MODALS_INFO_0>(
          {},
          [&](USER_MODALS_INFO_0& r, char16_t* const*) {
            r.usrmod0_min_passwd_len = number(um, "min_password_length", 0);
            r.usrmod0_max_passwd_age = number(um, "max_password_age", 42 * 86400);
            r.usrmod0_min_passwd_age = number(um, "min_password_age", 0);
            r.usrmod0_force_logoff = number(um, "force_logoff", 0xFFFFFFFF);
            r.usrmod0_password_hist_len = number(um, "password_history", 0);
          },
          buffer);
    case 1:
      return packOne<USER_MODALS_INFO_1>(
          {toWide(jsonText(um, "primary"))},
          [&](USER_MODALS_INFO_1& r, char16_t* const* p) {
            r.usrmod1_role = number(um, "role", 1);  // UAS_ROLE_MEMBER
            r.usrmod1_primary = p[0];
          },
          buffer);
    case 2: {
      // The SID's bytes ride in a text slot, padded to whole characters.
      std::optional<SidBytes> sid = sid::fromText(userModalsSid(t));
      std::u16string sidSlot;
      if (sid) {
        sidSlot.assign((sid->size() + 1) / 2, u'\0');
        std::memcpy(sidSlot.data(), sid->data(), sid->size());
      }
      return packOne<USER_MODALS_INFO_2>(
          {toWide(userModalsDomain(t)), sidSlot},
          [&](USER_MODALS_INFO_2& r, char16_t* const* p) {
            r.usrmod2_domain_name = p[0];
            r.usrmod2_domain_id = sid ? static_cast<PSID>(p[1]) : nullptr;
          },
          buffer);
    }
    default:
      return packOne<USER_MODALS_INFO_3>(
          {},
          [&](USER_MODALS_INFO_3& r, char16_t* const*) {
            r.usrmod3_lockout_duration = number(um, "lockout_duration", 1800);
            r.usrmod3_lockout_observation_window = number(um, "lockout_observation", 1800);
            r.usrmod3_lockout_threshold = number(um, "lockout_threshold", 0);
          },
          buffer);
  }
}

NET_API_STATUS NetUserModalsSet(LPCWSTR server, DWORD level, LPBYTE buffer, DWORD* parmError) {
  if (parmError) *parmError = 0;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  static const char* const kSingle[] = {"min_password_length", "max_password_age",
                                        "min_password_age", "force_logoff", "password_history"};
  if (level != 0 && level != 1 && level != 3 && !(level >= 1001 && level <= 1005))
    return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  std::string details = std::to_string(level);
  return writeSection(t, "user_modals", "user-modals-set", details, [&](Json& s) {
    if (level >= 1001) {
      s[kSingle[level - 1001]] = reinterpret_cast<const USER_MODALS_INFO_1001*>(buffer)->usrmod1001_value;
    } else if (level == 0) {
      const auto* r = reinterpret_cast<const USER_MODALS_INFO_0*>(buffer);
      s[kSingle[0]] = r->usrmod0_min_passwd_len;
      s[kSingle[1]] = r->usrmod0_max_passwd_age;
      s[kSingle[2]] = r->usrmod0_min_passwd_age;
      s[kSingle[3]] = r->usrmod0_force_logoff;
      s[kSingle[4]] = r->usrmod0_password_hist_len;
    } else if (level == 1) {
      const auto* r = reinterpret_cast<const USER_MODALS_INFO_1*>(buffer);
      s["role"] = r->usrmod1_role;
      s["primary"] = narrowText(r->usrmod1_primary);
    } else {
      const auto* r = reinterpret_cast<const USER_MODALS_INFO_3*>(buffer);
      s["lockout_duration"] = r->usrmod3_lockout_duration;
      s["lockout_observation"] = r->usrmod3_lockout_observation_window;
      s["lockout_threshold"] = r->usrmod3_lockout_threshold;
    }
  });
}

TIME_OF_DAY_INFO timeOfDayAt(std::int64_t utcMillis, LONG zone, std::uint64_t uptimeMillis) {
  TIME_OF_DAY_INFO r{};
  std::int64_t seconds = utcMillis >= 0 ? utcMillis / 1000 : (utcMillis - 999) / 1000;
  std::int64_t millis = utcMillis - seconds * 1000;
  std::time_t s = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&s, &tm);
  r.tod_elapsedt = static_cast<DWORD>(seconds);
  r.tod_msecs = static_cast<DWORD>(uptimeMillis);
  r.tod_hours = static_cast<DWORD>(tm.tm_hour);
  r.tod_mins = static_cast<DWORD>(tm.tm_min);
  r.tod_secs = static_cast<DWORD>(tm.tm_sec);
  r.tod_hunds = static_cast<DWORD>(millis / 10);
  r.tod_timezone = zone;
  r.tod_tinterval = 310;
  r.tod_day = static_cast<DWORD>(tm.tm_mday);
  r.tod_month = static_cast<DWORD>(tm.tm_mon + 1);
  r.tod_year = static_cast<DWORD>(tm.tm_year + 1900);
  r.tod_weekday = static_cast<DWORD>(tm.tm_wday);
  return r;
}

NET_API_STATUS NetRemoteTOD(LPCWSTR server, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  Target t;
  if (DWORD rc = openNetServer(server, Level::User, t)) return rc;
  std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  TIME_OF_DAY_INFO tod{};
  if (linuxFacts(t)) {
    std::time_t s = static_cast<std::time_t>(now / 1000);
    std::tm local{};
    localtime_r(&s, &local);
    tod = timeOfDayAt(now, static_cast<LONG>(-local.tm_gmtoff / 60),
                      linux_facts::uptimeMillis(readWholeFile("/proc/uptime")));
  } else {
    const Json* time = sectionIn(ownerOf(t), "time");
    std::int64_t utc = now;
    if (time && time->contains("utc") && (*time)["utc"].is_number())
      utc = static_cast<std::int64_t>((*time)["utc"].get<double>() * 1000);
    else if (time && time->contains("offset") && (*time)["offset"].is_number())
      utc = now + static_cast<std::int64_t>((*time)["offset"].get<double>() * 1000);
    LONG zone = static_cast<LONG>(static_cast<std::int32_t>(number(time, "zone", 0)));
    std::uint64_t uptime = static_cast<std::uint64_t>(number(time, "uptime", 86400)) * 1000;
    tod = timeOfDayAt(utc, zone, uptime);
  }
  void* block = nullptr;
  if (NET_API_STATUS rc = NetApiBufferAllocate(sizeof tod, &block); rc) return rc;
  std::memcpy(block, &tod, sizeof tod);
  *buffer = static_cast<LPBYTE>(block);
  return ERROR_SUCCESS;
}

}  // namespace winapi
