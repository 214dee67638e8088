/*
 * Implements the two account lookups, name to SID and SID to name, and the table of well-known
 * SIDs. Both calls check their arguments, open the target system at user level, search, and then
 * fill the caller's buffers or report the sizes needed. The searches try the well-known table
 * first and then one back end: the model host's accounts, this computer's model accounts or the
 * passwd users. Because the target is opened before the search, even a well-known name fails when
 * the system cannot be reached.
 */
#include "platform/winapi/accounts.h"

#include <cstring>

#include "platform/winapi/last_error.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

struct WellKnown {
  const char* sid;
  const char* name;
  const char* domain;
  SID_NAME_USE use;
};

// Each SID text here must parse, since recordOf dereferences the result unchecked. An empty domain
// means the name has no authority in front of it.
constexpr WellKnown kWellKnown[] = {
    {"S-1-1-0", "Everyone", "", SidTypeWellKnownGroup},
    {"S-1-2-0", "LOCAL", "", SidTypeWellKnownGroup},
    {"S-1-3-0", "CREATOR OWNER", "", SidTypeWellKnownGroup},
    {"S-1-3-1", "CREATOR GROUP", "", SidTypeWellKnownGroup},
    {"S-1-5-2", "NETWORK", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-4", "INTERACTIVE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-6", "SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-7", "ANONYMOUS LOGON", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-11", "Authenticated Users", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-18", "SYSTEM", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-19", "LOCAL SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-20", "NETWORK SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-32-544", "Administrators", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-545", "Users", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-546", "Guests", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-547", "Power Users", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-548", "Account Operators", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-549", "Server Operators", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-550", "Print Operators", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-551", "Backup Operators", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-552", "Replicator", "BUILTIN", SidTypeAlias},
};

AccountRecord recordOf(const WellKnown& w) {
  return AccountRecord{*sid::fromText(w.sid), w.name, w.domain, w.use};
}

// Splits at the first backslash: "CORP\bob" gives "CORP" and "bob", plain "bob" gives an empty
// prefix. The views point into text, which must outlive them.
std::pair<std::string_view, std::string_view> splitAccountName(std::string_view text) {
  std::size_t cut = text.find('\\');
  if (cut == std::string_view::npos) return {{}, text};
  return {text.substr(0, cut), text.substr(cut + 1)};
}

// size holds the buffer's capacity and must leave room for the terminator. It is read here but not
// updated, so the caller stores the final length.
bool copyText(const std::string& text, char* buffer, DWORD* size, bool& shortBuffer) {
  if (!buffer || *size < text.size() + 1) {
    shortBuffer = true;
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

std::optional<AccountRecord> searchByName(const Target& t, std::string_view domain,
                                          std::string_view name) {
  // Coming first, a well-known name hides an account of the same name unless the caller qualifies
  // it with another domain.
  if (auto w = accounts::wellKnownByName(domain, name)) return w;
  if (t.local()) {
    if (t.model->local.usesModel("accounts"))
      return accounts::localModelByName(*t.model, domain, name);
    return accounts::linuxByName(domain, name);
  }
  return accounts::modelByName(*t.model, *t.host, domain, name);
}

std::optional<AccountRecord> searchBySid(const Target& t, const SidBytes& s) {
  if (auto w = accounts::wellKnownBySid(s)) return w;
  if (t.local()) {
    if (t.model->local.usesModel("accounts")) return accounts::localModelBySid(*t.model, s);
    return accounts::linuxBySid(s);
  }
  return accounts::modelBySid(*t.model, *t.host, s);
}

}  // namespace

namespace accounts {

// An empty domain matches whatever authority the entry has. A given one must match it, so
// "BUILTIN\Users" is found, but "BUILTIN\Everyone" is not, as Everyone has an empty domain.
std::optional<AccountRecord> wellKnownByName(std::string_view domain, std::string_view name) {
  for (const WellKnown& w : kWellKnown) {
    if (upperName(name) != upperName(w.name)) continue;
    if (!domain.empty() && upperName(domain) != upperName(w.domain)) continue;
    return recordOf(w);
  }
  return std::nullopt;
}

// Compares the text form, so the table's SIDs must be written exactly as sid::toText prints them.
std::optional<AccountRecord> wellKnownBySid(const SidBytes& s) {
  std::string text = sid::toText(s);
  for (const WellKnown& w : kWellKnown)
    if (text == w.sid) return recordOf(w);
  return std::nullopt;
}

}  // namespace accounts

BOOL LookupAccountNameA(const char* systemName, const char* accountName, PSID sidOut,
                        DWORD* sidSize, char* domain, DWORD* domainSize, SID_NAME_USE* use) {
  if (!accountName || !sidSize || !domainSize) return failWith(ERROR_INVALID_PARAMETER);
  auto [prefix, name] = splitAccountName(accountName);
  // "CORP\" leaves an empty name and gives ERROR_NONE_MAPPED; an over-long part gives
  // ERROR_INVALID_NAME.
  if (name.empty() || name.size() > kMaxNameLength || prefix.size() > kMaxNameLength)
    return failWith(name.empty() ? ERROR_NONE_MAPPED : ERROR_INVALID_NAME);
  Target t;
  if (DWORD rc = openTarget(byteView(systemName), Family::Accounts, Level::User, t);
      rc != ERROR_SUCCESS)
    return failWith(rc);
  std::optional<AccountRecord> found = searchByName(t, prefix, name);
  if (!found) return failWith(ERROR_NONE_MAPPED);
  // One short or null buffer fails the whole call, and both sizes are then reported, so a caller
  // can probe with null buffers and call again. For "Administrators" that is 16 bytes of SID (8
  // plus 4 for each of two subauthorities) and 8 for "BUILTIN" with its terminator; on success the
  // second size becomes 7.
  bool shortBuffer =
      *sidSize < found->sid.size() || !sidOut || !domain || *domainSize < found->domain.size() + 1;
  if (shortBuffer) {
    *sidSize = static_cast<DWORD>(found->sid.size());
    *domainSize = static_cast<DWORD>(found->domain.size() + 1);
    return failWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(sidOut, found->sid.data(), found->sid.size());
  std::memcpy(domain, found->domain.c_str(), found->domain.size() + 1);
  *sidSize = static_cast<DWORD>(found->sid.size());
  *domainSize = static_cast<DWORD>(found->domain.size());
  // use may be null, unlike the two size pointers.
  if (use) *use = found->use;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL LookupAccountSidA(const char* systemName, PSID sidIn, char* name, DWORD* nameSize,
                       char* domain, DWORD* domainSize, SID_NAME_USE* use) {
  if (!nameSize || !domainSize) return failWith(ERROR_INVALID_PARAMETER);
  // Must come before the copy below, because the length is read out of the SID itself.
  if (!IsValidSid(sidIn)) return failWith(ERROR_INVALID_SID);
  const auto* bytes = static_cast<const std::uint8_t*>(sidIn);
  SidBytes s(bytes, bytes + sid::lengthOf(bytes));
  Target t;
  if (DWORD rc = openTarget(byteView(systemName), Family::Accounts, Level::User, t);
      rc != ERROR_SUCCESS)
    return failWith(rc);
  std::optional<AccountRecord> found = searchBySid(t, s);
  if (!found) return failWith(ERROR_NONE_MAPPED);
  // As in the name lookup, both sizes are set before any text is written, so a failed call leaves
  // the buffers as they were.
  if (!name || !domain || *nameSize < found->name.size() + 1 ||
      *domainSize < found->domain.size() + 1) {
    *nameSize = static_cast<DWORD>(found->name.size() + 1);
    *domainSize = static_cast<DWORD>(found->domain.size() + 1);
    return failWith(ERROR_INSUFFICIENT_BUFFER);
  }
  bool unused = false;
  // The copies must run before the sizes are replaced: copyText still needs the capacities. With
  // the length 7 already stored for "BUILTIN" it would find 7 < 8 and copy nothing. The flag goes
  // unread because the check above has already covered both buffers.
  copyText(found->name, name, nameSize, unused);
  copyText(found->domain, domain, domainSize, unused);
  *nameSize = static_cast<DWORD>(found->name.size());
  *domainSize = static_cast<DWORD>(found->domain.size());
  if (use) *use = found->use;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace winapi
