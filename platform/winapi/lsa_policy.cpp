// The audit policy of a machine: the "audit" section of a model host, or of
// the model's local entry for this computer.

#include "platform/winapi/lsa_policy.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/winapi/access.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

// State behind an open policy handle. The machine is kept by name, so each query looks it up in
// the snapshot current at that time.
struct Policy {
  const Host* hostTag = nullptr;  // only tells this computer from a host
  std::string host;               // "" for this computer
  std::string identity;
  ACCESS_MASK access = 0;
};

// The cast back from void is valid because LsaOpenPolicy stores a Policy under this kind.
std::shared_ptr<Policy> policy(LSA_HANDLE h) {
  return handles::get<Policy>(reinterpret_cast<std::uintptr_t>(h), HandleKind::LsaPolicy);
}

// The result points into m, so the caller must hold the snapshot while using it. A missing machine
// or a section that is no object gives nullptr, which readers treat as no settings.
const Json* auditSection(const Model& m, const std::string& host) {
  const Json* owner = nullptr;
  if (host.empty()) {
    owner = m.local.raw;
  } else if (const Host* h = m.findHost(host)) {
    owner = h->raw;
  }
  if (!owner || !owner->is_object()) return nullptr;
  auto it = owner->find("audit");
  return it != owner->end() && it->is_object() ? &*it : nullptr;
}

// Anything missing, out of range or not an integer reads as 0; other values keep their low three
// bits, so 9 reads as 1.
ULONG option(const Json* audit, std::size_t i) {
  if (!audit || !audit->contains("options") || !(*audit)["options"].is_array()) return 0;
  const Json& list = (*audit)["options"];
  if (i >= list.size() || !list[i].is_number_integer()) return 0;
  return static_cast<ULONG>(list[i].get<long long>()) & 7;
}

}  // namespace

NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* systemName, LSA_OBJECT_ATTRIBUTES*,
                       ACCESS_MASK desiredAccess, LSA_HANDLE* out) {
  if (!out) return STATUS_INVALID_PARAMETER;
  *out = nullptr;
  std::string server;
  // Length counts bytes, not characters: 10 bytes are 5 UTF-16 units. No terminating NUL is relied
  // on.
  if (systemName && systemName->Buffer)
    server = fromWide(std::u16string_view(systemName->Buffer, systemName->Length / 2));
  Target t;
  // The administrator level is requested only here; later calls on the handle test just the access
  // bits stored below.
  if (DWORD rc = openTarget(server, Family::Lsa, Level::Admin, t); rc != ERROR_SUCCESS)
    return static_cast<NTSTATUS>(rc);
  auto p = std::make_shared<Policy>();
  p->hostTag = t.host;
  p->host = t.local() ? "" : t.name;
  p->identity = t.identity.name;
  p->access = desiredAccess;
  *out = reinterpret_cast<LSA_HANDLE>(handles::add(HandleKind::LsaPolicy, p));
  return STATUS_SUCCESS;
}

// A call that already fetched its Policy finishes with it; a second close finds nothing and gives
// STATUS_INVALID_HANDLE.
NTSTATUS LsaClose(LSA_HANDLE h) {
  return handles::remove(reinterpret_cast<std::uintptr_t>(h), HandleKind::LsaPolicy)
             ? STATUS_SUCCESS
             : STATUS_INVALID_HANDLE;
}

// Pairs with the calloc in LsaQueryInformationPolicy, whose single block includes the options
// array, so the array must not be freed separately.
NTSTATUS LsaFreeMemory(void* buffer) {
  std::free(buffer);
  return STATUS_SUCCESS;
}

NTSTATUS LsaQueryInformationPolicy(LSA_HANDLE h, DWORD informationClass, void** buffer) {
  auto p = policy(h);
  if (!p) return STATUS_INVALID_HANDLE;
  if (!buffer || informationClass != PolicyAuditEventsInformation) return STATUS_INVALID_PARAMETER;
  *buffer = nullptr;
  if (!(p->access & POLICY_VIEW_AUDIT_INFORMATION)) return STATUS_ACCESS_DENIED;
  ModelPtr m = model::current();
  const Json* audit = auditSection(*m, p->host);
  ULONG count = kAuditCategories;
  if (audit && audit->contains("count") && (*audit)["count"].is_number_integer()) {
    long long c = (*audit)["count"].get<long long>();
    // Clamped to the slots allocated below: -1 becomes 0 and 20 becomes 9. Without a stored
    // integer count, all nine are reported.
    count = c < 0 ? 0 : c > static_cast<long long>(kAuditCategories) ? kAuditCategories
                                                                       : static_cast<ULONG>(c);
  }
  // One block holds the structure and then nine options, whatever the count; calloc leaves the
  // slots past count at 0.
  std::size_t size = sizeof(POLICY_AUDIT_EVENTS_INFO) + kAuditCategories * sizeof(ULONG);
  auto* info = static_cast<POLICY_AUDIT_EVENTS_INFO*>(std::calloc(1, size));
  if (!info) return STATUS_NO_MEMORY;
  auto* options = reinterpret_cast<ULONG*>(info + 1);
  for (ULONG i = 0; i < count; ++i) options[i] = option(audit, i);
  info->AuditingMode = audit && audit->value("enabled", false) ? 1 : 0;
  info->EventAuditingOptions = options;
  info->MaximumAuditEventCount = count;
  *buffer = info;
  return STATUS_SUCCESS;
}

NTSTATUS LsaSetInformationPolicy(LSA_HANDLE h, DWORD informationClass, void* buffer) {
  auto p = policy(h);
  if (!p) return STATUS_INVALID_HANDLE;
  if (!buffer || informationClass != PolicyAuditEventsInformation) return STATUS_INVALID_PARAMETER;
  if (!(p->access & POLICY_SET_AUDIT_REQUIREMENTS)) return STATUS_ACCESS_DENIED;
  const auto* info = static_cast<const POLICY_AUDIT_EVENTS_INFO*>(buffer);
  // The count bounds both the caller's array and the nine stored slots, so it is checked before
  // the loop indexes either. A null array is accepted only with count 0, which changes just the
  // mode.
  if (info->MaximumAuditEventCount > kAuditCategories ||
      (info->MaximumAuditEventCount > 0 && !info->EventAuditingOptions))
    return STATUS_INVALID_PARAMETER;
  // The change below appends the resulting options, so the journal text stays without them if the
  // change does not run or finds no section.
  std::string details = std::string("mode ") + (info->AuditingMode ? "on" : "off") + " options";
  DWORD rc = model::update([&](Json& doc) {
    Json* owner = shares::sectionOf(doc, p->hostTag, p->host);
    if (!owner) return false;
    Json& audit = (*owner)["audit"];
    if (!audit.is_object()) audit = Json::object();
    // Works on a copy padded with zeros to nine, so a stored [1, 2] can be indexed at every
    // category.
    Json options = audit.contains("options") && audit["options"].is_array() ? audit["options"]
                                                                            : Json::array();
    while (options.size() < kAuditCategories) options.push_back(0);
    // 0 leaves a category as it is; "none" clears it; otherwise the bits
    // given replace the old ones.
    for (ULONG i = 0; i < info->MaximumAuditEventCount; ++i) {
      // With 4 given, 4 & 3 stores 0; with 5, the success bit survives and 1 is stored.
      ULONG o = info->EventAuditingOptions[i] & 7;
      if (o != 0) options[i] = o & 3;
    }
    // Records the merged list, including categories the caller left alone.
    for (std::size_t i = 0; i < kAuditCategories; ++i) details += " " + options[i].dump();
    audit["options"] = options;
    audit["enabled"] = info->AuditingMode != 0;
    // An existing count is kept: with 5 stored, queries still report five categories although nine
    // options are saved.
    if (!audit.contains("count")) audit["count"] = kAuditCategories;
    return true;
  });
  // append calls model::update itself, so it runs after the change above has finished, not inside
  // it. Failed updates are journaled too, with their code.
  Journal::append("audit-set", p->host, p->identity,
                  details + (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  // Callers see each update error as access denied; the actual code goes into the journal details.
  return rc == ERROR_SUCCESS ? STATUS_SUCCESS : STATUS_ACCESS_DENIED;
}

}  // namespace winapi
