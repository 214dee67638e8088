/*
 * Lists, changes and deletes the shares, sessions and open files that the model holds for one
 * machine, answering in the netapi32 record layouts. A public call opens its target with the
 * rights it needs and builds a list from the target's model. Reads hand that list, or one entry of
 * it, to enumerate with a pair of functions: one gives a record's texts, the other points the
 * record's fields at the packed copies. Writes look the item up in the list first, then pass an
 * edit of the JSON section to change, which journals it once the update has succeeded.
 */
#include "platform/winapi/shares.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/winapi/access.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/net_pack.h"
#include "platform/winapi/security.h"

namespace winapi {
namespace {

using netpack::Texts;

// Compares names without regard to case and gives null when none matches. The result points into
// list, so the caller must keep that vector alive and unchanged while using it.
const shares::Share* findShare(const std::vector<shares::Share>& list, const std::string& share) {
  for (const shares::Share& s : list)
    if (upperName(s.name) == upperName(share)) return &s;
  return nullptr;
}

// Packs the records [from, from + n) that fit the preferred size.
template <class Record, class Item>
NET_API_STATUS enumerate(const std::vector<Item>& items, Texts (*textsOf)(const Item&),
                         void (*fill)(const Item&, Record&, char16_t* const*), LPBYTE* buffer,
                         DWORD preferred, DWORD* entriesRead, DWORD* totalEntries,
                         DWORD* resumeHandle, bool eofAtEnd) {
  if (!buffer || !entriesRead || !totalEntries) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  *entriesRead = 0;
  *totalEntries = static_cast<DWORD>(items.size());
  // With five items, a handle of 2 and room for two records, the call returns items 2 and 3, sets
  // the handle to 4 and answers ERROR_MORE_DATA. The next call returns item 4, sets the handle to
  // 5 and answers ERROR_SUCCESS. The total is five both times, and a null handle starts at 0.
  std::size_t from = resumeHandle ? *resumeHandle : 0;
  if (from >= items.size()) {
    // The outputs already say no buffer and no entries. An empty list is a success for every
    // caller; only a resumed call that has run past the end can give end-of-file, and only where
    // eofAtEnd asks for it.
    return eofAtEnd && from > 0 ? ERROR_HANDLE_EOF : ERROR_SUCCESS;
  }
  // Both vectors keep the indexes of items, so the places before from stay zero and empty and the
  // fitting can start at from.
  std::vector<std::size_t> sizes(items.size());
  std::vector<Texts> all(items.size());
  for (std::size_t i = from; i < items.size(); ++i) {
    all[i] = textsOf(items[i]);
    sizes[i] = netpack::recordBytes(sizeof(Record), all[i]);
  }
  std::size_t n = netpack::fitting(sizes, from, preferred);
  std::vector<Texts> chosen(all.begin() + static_cast<long>(from),
                            all.begin() + static_cast<long>(from + n));
  // The chosen records are numbered from 0, so from is added back to reach the item that belongs
  // to each one.
  NET_API_STATUS rc = netpack::pack<Record>(
      chosen, [&](std::size_t i, Record& r, char16_t* const* p) { fill(items[from + i], r, p); },
      buffer);
  // On failure the count is still 0 and the resume handle is untouched, so the caller can ask for
  // the same position again.
  if (rc) return rc;
  *entriesRead = static_cast<DWORD>(n);
  if (resumeHandle) *resumeHandle = static_cast<DWORD>(from + n);
  return from + n < items.size() ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

Texts shareTexts0(const shares::Share& s) { return {toWide(s.name)}; }
Texts shareTexts1(const shares::Share& s) { return {toWide(s.name), toWide(s.remark)}; }
// The order of the texts is a contract with the fill functions: fill2 and fill502 read name,
// remark, path and password as p[0] to p[3]. A text added in the middle shifts the slots of both.
Texts shareTexts2(const shares::Share& s) {
  return {toWide(s.name), toWide(s.remark), toWide(s.path), u""};
}
// Adds the descriptor as slot 4. Five bytes give (5 + 1) / 2 = 3 characters, so the copy fills
// five of six bytes and the last stays zero.
Texts shareTexts502(const shares::Share& s) {
  Texts t = shareTexts2(s);
  // The descriptor's bytes ride in a text slot, padded to whole characters.
  std::u16string d((s.descriptor.size() + 1) / 2, u'\0');
  std::memcpy(d.data(), s.descriptor.data(), s.descriptor.size());
  t.push_back(d);
  return t;
}
void fill0(const shares::Share&, SHARE_INFO_0& r, char16_t* const* p) { r.shi0_netname = p[0]; }
void fill1(const shares::Share& s, SHARE_INFO_1& r, char16_t* const* p) {
  r.shi1_netname = p[0];
  r.shi1_type = s.type;
  r.shi1_remark = p[1];
}
void fill2(const shares::Share& s, SHARE_INFO_2& r, char16_t* const* p) {
  r.shi2_netname = p[0];
  r.shi2_type = s.type;
  r.shi2_remark = p[1];
  r.shi2_permissions = 0;
  r.shi2_max_uses = s.maxUses;
  r.shi2_current_uses = s.currentUses;
  r.shi2_path = p[2];
  r.shi2_passwd = p[3];
}
void fill502(const shares::Share& s, SHARE_INFO_502& r, char16_t* const* p) {
  r.shi502_netname = p[0];
  r.shi502_type = s.type;
  r.shi502_remark = p[1];
  r.shi502_max_uses = s.maxUses;
  r.shi502_current_uses = s.currentUses;
  r.shi502_path = p[2];
  r.shi502_passwd = p[3];
  // A share without a descriptor still has a slot 4, so the null has to be chosen here.
  r.shi502_security_descriptor = s.descriptor.empty() ? nullptr : p[4];
}

Texts sessionTexts10(const shares::Session& s) { return {toWide(s.client), toWide(s.user)}; }
Texts sessionTexts502(const shares::Session& s) {
  return {toWide(s.client), toWide(s.user), toWide(s.clientType), toWide(s.transport)};
}
void fillSession10(const shares::Session& s, SESSION_INFO_10& r, char16_t* const* p) {
  r.sesi10_cname = p[0];
  r.sesi10_username = p[1];
  r.sesi10_time = s.time;
  r.sesi10_idle_time = s.idle;
}
void fillSession502(const shares::Session& s, SESSION_INFO_502& r, char16_t* const* p) {
  r.sesi502_cname = p[0];
  r.sesi502_username = p[1];
  r.sesi502_num_opens = s.opens;
  r.sesi502_time = s.time;
  r.sesi502_idle_time = s.idle;
  r.sesi502_user_flags = s.flags;
  r.sesi502_cltype_name = p[2];
  r.sesi502_transport = p[3];
}
Texts fileTexts(const shares::OpenFile& f) { return {toWide(f.path), toWide(f.user)}; }
void fillFile(const shares::OpenFile& f, FILE_INFO_3& r, char16_t* const* p) {
  r.fi3_id = f.id;
  r.fi3_permissions = f.permissions;
  r.fi3_num_locks = f.locks;
  r.fi3_pathname = p[0];
  r.fi3_username = p[1];
}

// Changes the target's section of the model and journals it.
DWORD change(const Target& t, const std::string& kind, const std::string& details,
             const std::function<bool(Json& section)>& edit) {
  // The edit runs on the document that the update hands over, not on the target's model, and is
  // skipped when the machine has no section there.
  DWORD rc = model::update([&](Json& doc) {
    Json* section = shares::sectionOf(doc, t.host, t.name);
    return section && edit(*section);
  });
  if (rc != ERROR_SUCCESS) return rc;
  // Reached only after a successful update, so a failed change leaves no journal entry. This
  // computer is journaled under an empty host name.
  Journal::append(kind, t.local() ? "" : t.name, t.identity.name, details);
  return ERROR_SUCCESS;
}

// Tests the high bit alone, whatever the kind of share: 0x80000003 is built in, a plain 3 is not.
bool builtIn(const shares::Share& s) { return (s.type & STYPE_SPECIAL) != 0; }

// Returns a pointer into the section so that the caller can edit the entry in place; adding or
// erasing shares may invalidate it. The contains test comes first because indexing a missing key
// would create it.
Json* findShareJson(Json& section, const std::string& share) {
  if (!section.contains("shares") || !section["shares"].is_array()) return nullptr;
  for (Json& j : section["shares"])
    if (j.is_object() && j.contains("name") && j["name"].is_string() &&
        upperName(j["name"].get<std::string>()) == upperName(share))
      return &j;
  return nullptr;
}

// Writes the high half of each byte first, so 0x1F becomes "1F" and n bytes give 2n digits.
std::string hex(const BYTE* bytes, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

NET_API_STATUS NetShareEnum(LPWSTR server, DWORD level, LPBYTE* buffer, DWORD preferredMaximum,
                            DWORD* entriesRead, DWORD* totalEntries, DWORD* resumeHandle) {
  if (level != 0 && level != 1 && level != 2 && level != 502) return ERROR_INVALID_LEVEL;
  Target t;
  // The level test above leaves 0, 1, 2 and 502, so "2 or more" picks exactly the two
  // administrator levels.
  if (DWORD rc = openNetServer(server, level >= 2 ? Level::Admin : Level::User, t)) return rc;
  auto list = shares::sharesOf(*t.model, t.host);
  // The record type follows from the fill function, so each case below must pair it with the text
  // function of the same level; a wrong pair can still compile and would read the wrong slots.
  auto go = [&](auto textsOf, auto fill) {
    return enumerate(list, textsOf, fill, buffer, preferredMaximum, entriesRead, totalEntries,
                     resumeHandle, false);
  };
  switch (level) {
    case 0: return go(&shareTexts0, &fill0);
    case 1: return go(&shareTexts1, &fill1);
    case 2: return go(&shareTexts2, &fill2);
    default: return go(&shareTexts502, &fill502);
  }
}

NET_API_STATUS NetShareGetInfo(LPWSTR server, LPWSTR netName, DWORD level, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  if (level != 0 && level != 1 && level != 2 && level != 502) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, level >= 2 ? Level::Admin : Level::User, t)) return rc;
  auto list = shares::sharesOf(*t.model, t.host);
  const shares::Share* s = findShare(list, narrowText(netName));
  if (!s) return NERR_NetNameNotFound;
  // A list of one entry lets the enumeration code build the single record. No resume handle is
  // passed, and the two local counters are there because enumerate refuses null ones.
  std::vector<shares::Share> one{*s};
  DWORD read = 0, total = 0;
  auto go = [&](auto textsOf, auto fill) {
    return enumerate(one, textsOf, fill, buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr,
                     false);
  };
  switch (level) {
    case 0: return go(&shareTexts0, &fill0);
    case 1: return go(&shareTexts1, &fill1);
    case 2: return go(&shareTexts2, &fill2);
    default: return go(&shareTexts502, &fill502);
  }
}

NET_API_STATUS NetShareSetInfo(LPWSTR server, LPWSTR netName, DWORD level, LPBYTE buffer,
                               DWORD* parmError) {
  // Cleared before the first check, so the caller finds 0 here on every return.
  if (parmError) *parmError = 0;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  if (level != 1004 && level != 1006 && level != 1501) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  std::string share = narrowText(netName);
  auto list = shares::sharesOf(*t.model, t.host);
  const shares::Share* s = findShare(list, share);
  if (!s) return NERR_NetNameNotFound;
  // From here on the stored spelling is used, so the journal shows the share's own name even if
  // the caller typed another case.
  share = s->name;
  std::string key, details;
  Json value;
  if (level == 1004) {
    key = "remark";
    value = narrowText(reinterpret_cast<SHARE_INFO_1004*>(buffer)->shi1004_remark);
    details = share + " remark \"" + value.get<std::string>() + "\"";
  } else if (level == 1006) {
    key = "max_uses";
    value = reinterpret_cast<SHARE_INFO_1006*>(buffer)->shi1006_max_uses;
    details = share + " max_uses " + std::to_string(value.get<DWORD>());
  } else {
    void* given = reinterpret_cast<SHARE_INFO_1501*>(buffer)->shi1501_security_descriptor;
    const auto* sd = static_cast<const BYTE*>(given);
    // Byte 0 of a security descriptor is its revision, and 1 is the one accepted.
    if (!sd || sd[0] != 1) return ERROR_INVALID_PARAMETER;
    // Stored self-relative; an absolute descriptor (pointers) is made so.
    std::vector<BYTE> bytes;
    // Bytes 2 and 3 are the control word, low byte first: 04 80 reads as 0x8004, which has the
    // self-relative bit 0x8000.
    if ((sd[2] | sd[3] << 8) & SE_SELF_RELATIVE) {
      // The name before :: is looked up as a namespace, so the local variable sd does not hide it.
      std::size_t n = sd::declaredLength(sd);
      if (n == 0) return ERROR_INVALID_PARAMETER;
      bytes.assign(sd, sd + n);
    } else {
      // The first call has no output buffer and only reports the size needed; the second one fills
      // the buffer. A size still 0 means the descriptor could not be measured.
      DWORD size = 0;
      MakeSelfRelativeSD(given, nullptr, &size);
      bytes.resize(size);
      if (size == 0 || !MakeSelfRelativeSD(given, bytes.data(), &size))
        return ERROR_INVALID_PARAMETER;
    }
    key = "security_descriptor";
    // Kept as hex digits because a JSON string holds text and raw descriptor bytes need not be
    // valid text.
    value = hex(bytes.data(), bytes.size());
    details = share + " security descriptor";
  }
  // This comes after the value checks, so a malformed descriptor for a built-in share gives
  // ERROR_INVALID_PARAMETER rather than access denied.
  if (builtIn(*s)) return ERROR_ACCESS_DENIED;  // the built-in shares keep their settings
  return change(t, "share.set", details, [&](Json& section) {
    // The entry found earlier is a copy made from the target's model, so the share is looked up
    // again in the section being edited.
    Json* j = findShareJson(section, share);
    if (!j) return false;
    (*j)[key] = value;
    return true;
  });
}

NET_API_STATUS NetShareDel(LPWSTR server, LPWSTR netName, DWORD /*reserved*/) {
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  std::string share = narrowText(netName);
  auto list = shares::sharesOf(*t.model, t.host);
  const shares::Share* s = findShare(list, share);
  if (!s) return NERR_NetNameNotFound;
  bool special = builtIn(*s);
  return change(t, "share.delete", s->name, [&](Json& section) {
    // A built-in share is not erased from an array: its name is added to "removed_shares".
    // Anything there that is not an array is replaced first, so that the append works.
    if (special) {
      if (!section.contains("removed_shares") || !section["removed_shares"].is_array())
        section["removed_shares"] = Json::array();
      section["removed_shares"].push_back(s->name);
      return true;
    }
    Json& arr = section["shares"];
    for (auto it = arr.begin(); it != arr.end(); ++it)
      if (it->is_object() && it->contains("name") && (*it)["name"].is_string() &&
          upperName((*it)["name"].get<std::string>()) == upperName(share)) {
        // Erasing invalidates the iterator, so the loop ends here and only the first entry with
        // the name goes.
        arr.erase(it);
        return true;
      }
    return false;
  });
}

NET_API_STATUS NetSessionEnum(LPWSTR server, LPWSTR clientName, LPWSTR userName, DWORD level,
                              LPBYTE* buffer, DWORD preferredMaximum, DWORD* entriesRead,
                              DWORD* totalEntries, DWORD* resumeHandle) {
  if (level != 10 && level != 502) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, level == 502 ? Level::Admin : Level::User, t)) return rc;
  std::string client = narrowText(clientName);
  // Finding the two backslashes at position 0 is a prefix test: "\\PC1" becomes "PC1", while "PC1"
  // stays as it is.
  if (client.rfind("\\\\", 0) == 0) client.erase(0, 2);
  std::string user = narrowText(userName);
  std::vector<shares::Session> list;
  // An empty filter matches every session. Filtering comes before the enumeration, so the resume
  // handle counts matching sessions and a caller must repeat the same filters when it resumes.
  for (auto& s : shares::sessionsOf(*t.model, t.host))
    if ((client.empty() || upperName(s.client) == upperName(client)) &&
        (user.empty() || upperName(s.user) == upperName(user)))
      list.push_back(s);
  if (level == 10)
    return enumerate(list, &sessionTexts10, &fillSession10, buffer, preferredMaximum, entriesRead,
                     totalEntries, resumeHandle, true);
  return enumerate(list, &sessionTexts502, &fillSession502, buffer, preferredMaximum, entriesRead,
                   totalEntries, resumeHandle, true);
}

NET_API_STATUS NetSessionDel(LPWSTR server, LPWSTR clientName, LPWSTR userName) {
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  std::string client = narrowText(clientName);
  if (client.rfind("\\\\", 0) == 0) client.erase(0, 2);
  std::string user = narrowText(userName);
  bool any = false;
  for (auto& s : shares::sessionsOf(*t.model, t.host))
    if ((client.empty() || upperName(s.client) == upperName(client)) &&
        (user.empty() || upperName(s.user) == upperName(user)))
      any = true;
  // Tested before the update, so a filter that matches nobody changes nothing and is not
  // journaled.
  if (!any) return NERR_ClientNameNotFound;
  return change(t, "session.delete", "\\\\" + client + " " + user, [&](Json& section) {
    Json& arr = section["sessions"];
    if (!arr.is_array()) return false;
    for (auto it = arr.begin(); it != arr.end();) {
      // A missing field reads as an empty text, which cannot match a filter that was given. With
      // both filters empty every object in the array matches.
      bool match = it->is_object() &&
                   (client.empty() || upperName(it->value("client", "")) == upperName(client)) &&
                   (user.empty() || upperName(it->value("user", "")) == upperName(user));
      // Every match is removed, so the loop goes on from the iterator that erase returns; the old
      // one is no longer valid.
      it = match ? arr.erase(it) : it + 1;
    }
    return true;
  });
}

NET_API_STATUS NetFileEnum(LPWSTR server, LPWSTR basePath, LPWSTR userName, DWORD level,
                           LPBYTE* buffer, DWORD preferredMaximum, DWORD* entriesRead,
                           DWORD* totalEntries, DWORD* resumeHandle) {
  if (level != 3) return ERROR_INVALID_LEVEL;
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  // Upper-cased once and compared as a plain text prefix: "C:\DATA" also selects
  // "C:\DATABASE\a.txt", and an empty base selects every path.
  std::string base = upperName(narrowText(basePath));
  std::string user = narrowText(userName);
  std::vector<shares::OpenFile> list;
  for (auto& f : shares::filesOf(*t.model, t.host))
    if (upperName(f.path).rfind(base, 0) == 0 &&
        (user.empty() || upperName(f.user) == upperName(user)))
      list.push_back(f);
  return enumerate(list, &fileTexts, &fillFile, buffer, preferredMaximum, entriesRead,
                   totalEntries, resumeHandle, true);
}

NET_API_STATUS NetFileClose(LPWSTR server, DWORD fileId) {
  Target t;
  if (DWORD rc = openNetServer(server, Level::Admin, t)) return rc;
  bool any = false;
  // An unknown id is answered from the target's model, before the update is started.
  for (auto& f : shares::filesOf(*t.model, t.host)) any = any || f.id == fileId;
  if (!any) return NERR_FileIdNotFound;
  return change(t, "file.close", std::to_string(fileId), [&](Json& section) {
    Json& arr = section["files"];
    if (!arr.is_array()) return false;
    for (auto it = arr.begin(); it != arr.end(); ++it)
      if (it->is_object() && it->value("id", 0u) == fileId) {
        // Only the first entry with this id is closed; the return must follow at once because the
        // iterator is now invalid.
        arr.erase(it);
        return true;
      }
    return false;
  });
}

}  // namespace winapi
