// The descriptors of services: kept as JSON in the machine's section
// ("service_security"), a default one for a service that has none.

#include <cstdlib>
#include <cstring>

#include "platform/winapi/access.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/security.h"
#include "platform/winapi/services_backend.h"
#include "platform/winapi/sid.h"

namespace winapi {
namespace {

using sd::Descriptor;
using sd::Entry;
using sd::List;

std::vector<std::uint8_t> sidOf(const std::string& text) {
  auto s = sid::fromText(text);
  return s ? *s : std::vector<std::uint8_t>{};
}

Entry entry(const char* sidText, BYTE type, BYTE flags, DWORD mask) {
  return Entry{type, flags, mask, sidOf(sidText)};
}

Descriptor defaultDescriptor() {
  Descriptor d;
  d.control = SE_DACL_PRESENT | SE_SACL_PRESENT;
  d.owner = sidOf("S-1-5-32-544");
  d.group = sidOf("S-1-5-18");
  d.dacl = List{ACL_REVISION,
                {entry("S-1-5-18", ACCESS_ALLOWED_ACE_TYPE, 0, SERVICE_ALL_ACCESS),
                 entry("S-1-5-32-544", ACCESS_ALLOWED_ACE_TYPE, 0, SERVICE_ALL_ACCESS),
                 entry("S-1-5-11", ACCESS_ALLOWED_ACE_TYPE, 0, 0x2018D)}};
  d.sacl = List{ACL_REVISION,
                {entry("S-1-1-0", SYSTEM_AUDIT_ACE_TYPE, FAILED_ACCESS_ACE_FLAG, SERVICE_ALL_ACCESS)}};
  return d;
}

DWORD num(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? static_cast<DWORD>(it->get<long long>()) : 0;
}

std::optional<List> listFromJson(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return std::nullopt;
  List l;
  for (const Json& e : *it) {
    if (!e.is_object() || !e.contains("sid") || !e["sid"].is_string()) continue;
    auto s = sid::fromText(e["sid"].get<std::string>());
    if (!s) continue;
    l.entries.push_back(Entry{static_cast<BYTE>(num(e, "type")), static_cast<BYTE>(num(e, "flags")),
                              num(e, "mask"), *s});
  }
  return l;
}

Json listToJson(const std::optional<List>& l) {
  if (!l) return nullptr;
  Json out = Json::array();
  for (const Entry& e : l->entries) {
    if (e.type > SYSTEM_AUDIT_ACE_TYPE || !sid::validBytes(e.sid.data(), e.sid.size())) continue;
    out.push_back(Json{{"sid", sid::toText(e.sid)}, {"type", e.type}, {"flags", e.flags}, {"mask", e.mask}});
  }
  return out;
}

Descriptor fromJson(const Json& j) {
  Descriptor d;
  d.control = static_cast<WORD>(num(j, "control") & 0x3F3F);
  if (j.contains("owner") && j["owner"].is_string()) d.owner = sidOf(j["owner"].get<std::string>());
  if (j.contains("group") && j["group"].is_string()) d.group = sidOf(j["group"].get<std::string>());
  d.dacl = listFromJson(j, "dacl");
  d.sacl = listFromJson(j, "sacl");
  return d;
}

Json toJson(const Descriptor& d) {
  Json j{{"control", d.control & 0x3F3F & ~(SE_DACL_PRESENT | SE_SACL_PRESENT)},
         {"dacl", listToJson(d.dacl)},
         {"sacl", listToJson(d.sacl)}};
  if (!d.owner.empty()) j["owner"] = sid::toText(d.owner);
  if (!d.group.empty()) j["group"] = sid::toText(d.group);
  return j;
}

// A service named by "NAME" or "MACHINE\NAME" on its machine.
struct Located {
  Target target;
  services::Where where;
  std::string service;  // the key name as the machine has it
};

DWORD locateObject(const std::string& machine, const std::string& name, Level level, Located& out) {
  if (DWORD rc = openTarget(machine, Family::ServiceManager, level, out.target)) return rc;
  out.where.host = out.target.local() ? "" : out.target.host->name;
  out.where.identity = out.target.identity;
  services::Record r;
  if (DWORD rc = services::find(out.where, name, r)) return rc;
  out.service = r.name;
  return ERROR_SUCCESS;
}

Descriptor current(const Located& l) {
  ModelPtr m = model::current();
  const Json* owner = l.target.local() ? m->local.raw : nullptr;
  if (!l.target.local())
    if (const Host* h = m->findHost(l.where.host)) owner = h->raw;
  if (owner && owner->is_object()) {
    auto sec = owner->find("service_security");
    if (sec != owner->end() && sec->is_object()) {
      auto it = sec->find(upperName(l.service));
      if (it != sec->end() && it->is_object()) return fromJson(*it);
    }
  }
  return defaultDescriptor();
}

// Only the parts info names.
Descriptor select(const Descriptor& d, SECURITY_INFORMATION info) {
  Descriptor out;
  out.control = d.control & static_cast<WORD>(~(SE_DACL_PRESENT | SE_SACL_PRESENT));
  if (info & OWNER_SECURITY_INFORMATION) out.owner = d.owner;
  if (info & GROUP_SECURITY_INFORMATION) out.group = d.group;
  if (info & DACL_SECURITY_INFORMATION) out.dacl = d.dacl;
  if (info & SACL_SECURITY_INFORMATION) out.sacl = d.sacl;
  return out;
}

Level levelFor(SECURITY_INFORMATION info, bool write) {
  return write || (info & SACL_SECURITY_INFORMATION) ? Level::Admin : Level::User;
}

DWORD store(const Located& l, SECURITY_INFORMATION info, const Descriptor& given) {
  Descriptor d = current(l);
  if (info & OWNER_SECURITY_INFORMATION) d.owner = given.owner;
  if (info & GROUP_SECURITY_INFORMATION) d.group = given.group;
  if (info & DACL_SECURITY_INFORMATION) d.dacl = given.dacl;
  if (info & SACL_SECURITY_INFORMATION) d.sacl = given.sacl;
  if (info & (DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION))
    d.control = static_cast<WORD>((d.control & ~SE_SETTABLE_CONTROL) | (given.control & SE_SETTABLE_CONTROL));
  DWORD rc = model::update([&](Json& doc) {
    Json* owner = shares::sectionOf(doc, l.target.host, l.where.host);
    if (!owner) return false;
    Json& sec = (*owner)["service_security"];
    if (!sec.is_object()) sec = Json::object();
    sec[upperName(l.service)] = toJson(d);
    return true;
  });
  Journal::append("security-set", l.target.local() ? "" : l.where.host, l.target.identity.name,
                  l.service + " info " + std::to_string(info) +
                      (rc == ERROR_SUCCESS ? "" : " refused " + std::to_string(rc)));
  return rc;
}

void splitObjectName(const std::string& objectName, std::string& machine, std::string& name) {
  std::size_t at = objectName.rfind('\\');
  if (at == std::string::npos) {
    machine.clear();
    name = objectName;
  } else {
    machine = objectName.substr(0, at);
    name = objectName.substr(at + 1);
  }
}

std::vector<std::uint8_t> sidBytes(PSID s) {
  if (!s || !IsValidSid(s)) return {};
  auto* p = static_cast<std::uint8_t*>(s);
  return {p, p + GetLengthSid(s)};
}

bool listOf(PACL acl, std::optional<List>& out) {
  if (!acl) {
    out.reset();
    return true;
  }
  List l;
  if (!sd::decodeAcl(static_cast<std::uint8_t*>(acl), static_cast<ACL*>(acl)->AclSize, l)) return false;
  out = std::move(l);
  return true;
}

}  // namespace

DWORD GetNamedSecurityInfoA(const char* objectName, DWORD objectType, SECURITY_INFORMATION info,
                            PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                            PSECURITY_DESCRIPTOR* descriptor) {
  // The parts point into the descriptor: it is always handed out.
  if (!objectName || !descriptor) return ERROR_INVALID_PARAMETER;
  if (objectType != SE_SERVICE) return ERROR_INVALID_PARAMETER;
  std::string machine, name;
  splitObjectName(objectName, machine, name);
  if (name.empty() || name.size() > kMaxServiceName) return ERROR_INVALID_NAME;
  Located l;
  if (DWORD rc = locateObject(machine, name, levelFor(info, false), l)) return rc;
  std::vector<std::uint8_t> bytes = sd::encodeSelfRelative(select(current(l), info));
  void* block = std::malloc(bytes.size());
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  std::memcpy(block, bytes.data(), bytes.size());
  BOOL present, defaulted;
  if (owner) GetSecurityDescriptorOwner(block, owner, &defaulted);
  if (group) GetSecurityDescriptorGroup(block, group, &defaulted);
  if (dacl) GetSecurityDescriptorDacl(block, &present, dacl, &defaulted);
  if (sacl) GetSecurityDescriptorSacl(block, &present, sacl, &defaulted);
  *descriptor = block;
  return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoA(const char* objectName, DWORD objectType, SECURITY_INFORMATION info,
                            PSID owner, PSID group, PACL dacl, PACL sacl) {
  if (!objectName || objectType != SE_SERVICE) return ERROR_INVALID_PARAMETER;
  if ((info & OWNER_SECURITY_INFORMATION) && !owner) return ERROR_INVALID_PARAMETER;
  std::string machine, name;
  splitObjectName(objectName, machine, name);
  if (name.empty() || name.size() > kMaxServiceName) return ERROR_INVALID_NAME;
  Descriptor given;
  given.owner = sidBytes(owner);
  given.group = sidBytes(group);
  if (!listOf(dacl, given.dacl) || !listOf(sacl, given.sacl)) return ERROR_INVALID_ACL;
  Located l;
  if (DWORD rc = locateObject(machine, name, levelFor(info, true), l)) return rc;
  given.control = current(l).control;
  return store(l, info, given);
}

BOOL QueryServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info,
                                PSECURITY_DESCRIPTOR descriptor, DWORD bufSize, DWORD* bytesNeeded) {
  services::Where where;
  std::string name;
  DWORD access = 0;
  if (!services::handleInfo(service, where, name, access)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!bytesNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD need = (info & SACL_SECURITY_INFORMATION) ? ACCESS_SYSTEM_SECURITY : READ_CONTROL;
  if (!(access & need) && access != SERVICE_ALL_ACCESS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string objectName = (where.host.empty() ? "" : "\\\\" + where.host + "\\") + name;
  PSECURITY_DESCRIPTOR block = nullptr;
  if (DWORD rc = GetNamedSecurityInfoA(objectName.c_str(), SE_SERVICE, info, nullptr, nullptr,
                                       nullptr, nullptr, &block)) {
    SetLastError(rc);
    return FALSE;
  }
  DWORD size = static_cast<DWORD>(sd::declaredLength(static_cast<std::uint8_t*>(block)));
  *bytesNeeded = size;
  if (!descriptor || bufSize < size) {
    std::free(block);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(descriptor, block, size);
  std::free(block);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info,
                              PSECURITY_DESCRIPTOR descriptor) {
  services::Where where;
  std::string name;
  DWORD access = 0;
  if (!services::handleInfo(service, where, name, access)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!descriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Either form: the absolute one is made self-relative first.
  std::vector<std::uint8_t> rel;
  auto* s = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (s->Control & SE_SELF_RELATIVE) {
    std::size_t n = sd::declaredLength(static_cast<std::uint8_t*>(descriptor));
    rel.assign(static_cast<std::uint8_t*>(descriptor), static_cast<std::uint8_t*>(descriptor) + n);
  } else {
    DWORD n = 0;
    MakeSelfRelativeSD(descriptor, nullptr, &n);
    rel.resize(n);
    if (!MakeSelfRelativeSD(descriptor, rel.data(), &n)) return FALSE;
  }
  Descriptor d;
  if (!sd::decodeSelfRelative(rel.data(), rel.size(), d)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  Located l;
  if (DWORD rc = locateObject(where.host, name, Level::Admin, l)) {
    SetLastError(rc);
    return FALSE;
  }
  if (where.identity.level != Level::Admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD rc = store(l, info, d);
  SetLastError(rc);
  return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace winapi
