/*
 * Delivers text messages into a machine's inbox and manages the names it receives them under.
 * Requests open a target with the access level they need, read names from the model through
 * namesOf, and write through model::update, journaling only after the update succeeded. A null
 * Host pointer stands for this computer throughout, both when names are read and when the section
 * to edit is looked up. Names are compared by their upperName form.
 */
#include "platform/winapi/net_message.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winapi/access.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/net_pack.h"
#include "platform/winapi/shares.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

bool messengerOn(const Model& m, const Host* host) {
  if (host) return host->messenger;
  const Json* raw = m.local.raw;
  if (!raw || !raw->is_object()) return true;
  auto it = raw->find("messenger");
  // A missing or non-boolean setting counts as on; only an explicit false turns this computer's
  // messenger off.
  return it == raw->end() || !it->is_boolean() || it->get<bool>();
}

std::string machineName(const Model& m, const Host* host) {
  return host ? host->name : localComputerName(m);
}

// The computer's own name first, then the names added to it.
std::vector<std::string> namesOf(const Model& m, const Host* host) {
  // The computer's own name must stay at the front: NetMessageNameDel recognizes it by position.
  std::vector<std::string> out{machineName(m, host)};
  const Json* owner = host ? host->raw : m.local.raw;
  if (!owner || !owner->is_object()) return out;
  auto it = owner->find("message_names");
  if (it == owner->end() || !it->is_array()) return out;
  for (const Json& n : *it) {
    if (!n.is_string() || n.get<std::string>().empty()) continue;
    std::string name = n.get<std::string>();
    // The check covers the whole list so far, so a stored name that repeats the computer's own
    // name is dropped too.
    bool seen = std::any_of(out.begin(), out.end(),
                            [&](const std::string& o) { return upperName(o) == upperName(name); });
    if (!seen) out.push_back(name);
  }
  return out;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return upperName(n) == upperName(name); });
}

// The target of a name function: an administrator, and the messenger running.
DWORD openNames(LPCWSTR server, Target& t) {
  // Access is settled first, so a caller who is refused gets that error and not the state of the
  // messenger.
  if (DWORD rc = openTarget(narrowText(server), Family::Net, Level::Admin, t)) return rc;
  if (!messengerOn(*t.model, t.host)) return NERR_MsgNotStarted;
  return ERROR_SUCCESS;
}

DWORD checkName(const std::string& name) {
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  if (name.size() > kMaxNameLength) return ERROR_INVALID_NAME;
  return ERROR_SUCCESS;
}

// Edits the target's "message_names" and journals the change.
DWORD changeNames(const Target& t, const std::string& kind, const std::string& name, bool add) {
  DWORD rc = model::update([&](Json& doc) {
    Json* section = shares::sectionOf(doc, t.host, t.name);
    if (!section) return false;
    Json& list = (*section)["message_names"];
    // Makes the list on first use; a value of another type is replaced by an empty array.
    if (!list.is_array()) list = Json::array();
    if (add) {
      list.push_back(name);
      return true;
    }
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->is_string() && upperName(it->get<std::string>()) == upperName(name)) {
        // Returning at once matters: erase invalidates the iterator that the loop would step next.
        list.erase(it);
        return true;
      }
    return false;
  });
  if (rc != ERROR_SUCCESS) return rc;
  Journal::append(kind, t.name, t.identity.name, name);
  return ERROR_SUCCESS;
}

}  // namespace

NET_API_STATUS NetMessageBufferSend(LPCWSTR server, LPCWSTR messageName, LPCWSTR fromName,
                                    LPBYTE buffer, DWORD length) {
  // A null buffer is accepted with length 0 and sends an empty text.
  if (!messageName || (!buffer && length)) return ERROR_INVALID_PARAMETER;
  Target t;
  if (DWORD rc = openTarget(narrowText(server), Family::Net, Level::User, t)) return rc;
  std::string to = narrowText(messageName);
  if (to.size() > kMaxNameLength) return ERROR_INVALID_NAME;
  // length counts bytes, so 7 bytes give 3 characters and the odd last byte is ignored. The bytes
  // are copied, so buffer needs no char16_t alignment.
  std::u16string wide(length / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), buffer, wide.size() * sizeof(char16_t));
  // c_str() is read up to the first zero, so anything after a zero inside the text is dropped as
  // well.
  wide.resize(std::u16string_view(wide.c_str()).size());  // up to the terminator
  std::string message = fromWide(wide);
  std::string from = narrowText(fromName);
  if (from.empty()) from = t.name;

  const Model& m = *t.model;
  const Host* dest = nullptr;
  // This computer is tried first, and a match keeps the loop below from running. An empty
  // recipient matches nowhere and ends in NERR_NameNotFound.
  bool found = !to.empty() && messengerOn(m, nullptr) && holds(namesOf(m, nullptr), to);
  for (std::size_t i = 0; !found && !to.empty() && i < m.hosts.size(); ++i) {
    const Host& h = m.hosts[i];
    // An unreachable host is passed over even when it holds the name, so a later host with the
    // same name can receive the message.
    if (h.reachable && h.messenger && holds(namesOf(m, &h), to)) {
      dest = &h;
      found = true;
    }
  }
  if (!found) return NERR_NameNotFound;
  std::string destName = machineName(m, dest);

  Json entry{{"time", Journal::now()}, {"from", from}, {"to", to}, {"text", message}};
  DWORD rc = model::update([&](Json& doc) {
    Json* section = shares::sectionOf(doc, dest, destName);
    if (!section) return false;
    Json& inbox = (*section)["inbox"];
    if (!inbox.is_array()) inbox = Json::array();
    inbox.push_back(entry);
    // Drops from the front, where the oldest entries are: at 1001 entries one goes, and a longer
    // stored inbox is cut to kMaxInbox in one step.
    if (inbox.size() > messages::kMaxInbox)
      inbox.erase(inbox.begin(),
                  inbox.begin() + static_cast<long>(inbox.size() - messages::kMaxInbox));
    return true;
  });
  if (rc != ERROR_SUCCESS) return rc;
  Journal::append("message", t.name, t.identity.anonymous ? "(null session)" : t.identity.name,
                  "to " + to + " at " + destName + ": " + message);
  return ERROR_SUCCESS;
}

NET_API_STATUS NetMessageNameAdd(LPCWSTR server, LPCWSTR messageName) {
  std::string name = narrowText(messageName);
  if (DWORD rc = checkName(name)) return rc;
  Target t;
  if (DWORD rc = openNames(server, t)) return rc;
  // namesOf includes the computer's own name, so adding that one is refused here too.
  if (holds(namesOf(*t.model, t.host), name)) return NERR_AlreadyExists;
  return changeNames(t, "message-name.add", name, true);
}

NET_API_STATUS NetMessageNameDel(LPCWSTR server, LPCWSTR messageName) {
  std::string name = narrowText(messageName);
  if (DWORD rc = checkName(name)) return rc;
  Target t;
  if (DWORD rc = openNames(server, t)) return rc;
  std::vector<std::string> names = namesOf(*t.model, t.host);
  // Must come before the holds test, which is true for the computer's own name and would let the
  // call go on to changeNames.
  if (upperName(names.front()) == upperName(name)) return NERR_DelComputerName;
  if (!holds(names, name)) return NERR_NotLocalName;
  return changeNames(t, "message-name.delete", name, false);
}

NET_API_STATUS NetMessageNameEnum(LPCWSTR server, DWORD level, LPBYTE* buffer,
                                  DWORD preferredMaximum, DWORD* entriesRead,
                                  DWORD* totalEntries, DWORD* resumeHandle) {
  if (level != 0 && level != 1) return ERROR_INVALID_LEVEL;
  if (!buffer || !entriesRead || !totalEntries) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  *entriesRead = 0;
  *totalEntries = 0;
  // The outputs are cleared by now, so a failure from here on leaves a null buffer and no entries
  // read.
  Target t;
  if (DWORD rc = openNames(server, t)) return rc;
  std::vector<std::string> names = namesOf(*t.model, t.host);
  *totalEntries = static_cast<DWORD>(names.size());
  // The resume handle is an index into the list as built in this call; names added or deleted
  // between calls shift what it refers to.
  std::size_t from = resumeHandle ? *resumeHandle : 0;
  // A handle at or past the end is a finished listing: success, nothing read, and the handle back
  // at 0.
  if (from >= names.size()) {
    if (resumeHandle) *resumeHandle = 0;
    return ERROR_SUCCESS;
  }
  std::vector<netpack::Texts> texts;
  std::vector<std::size_t> sizes;
  for (const std::string& n : names) {
    // Level 1 carries a second, empty text so that msgi1_forward points to an empty string and not
    // to null. The order here is the order of p in the fill functions below.
    texts.push_back(level == 0 ? netpack::Texts{toWide(n)} : netpack::Texts{toWide(n), u""});
    sizes.push_back(netpack::recordBytes(level == 0 ? sizeof(MSG_INFO_0) : sizeof(MSG_INFO_1),
                                         texts.back()));
  }
  // With three entries of 16 bytes and preferredMaximum 40, n is 2, since a third would make 48.
  // The caller then gets ERROR_MORE_DATA and a resume handle of 2.
  std::size_t n = netpack::fitting(sizes, from, preferredMaximum);
  std::vector<netpack::Texts> chosen(texts.begin() + static_cast<long>(from),
                                     texts.begin() + static_cast<long>(from + n));
  NET_API_STATUS rc;
  if (level == 0) {
    rc = netpack::pack<MSG_INFO_0>(
        chosen, [](std::size_t, MSG_INFO_0& r, char16_t* const* p) { r.msgi0_name = p[0]; },
        buffer);
  } else {
    rc = netpack::pack<MSG_INFO_1>(
        chosen,
        [](std::size_t, MSG_INFO_1& r, char16_t* const* p) {
          r.msgi1_name = p[0];
          r.msgi1_forward_flag = 0;
          r.msgi1_forward = p[1];
        },
        buffer);
  }
  // A failed pack leaves *entriesRead at 0 and the resume handle as it was, so the same call can
  // be repeated.
  if (rc) return rc;
  *entriesRead = static_cast<DWORD>(n);
  bool more = from + n < names.size();
  if (resumeHandle) *resumeHandle = more ? static_cast<DWORD>(from + n) : 0;
  return more ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

}  // namespace winapi
