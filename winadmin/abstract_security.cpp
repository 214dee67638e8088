/*
 * Reads and writes the owner, access list, audit list and control bits of a named Windows object.
 * A read fetches a self-relative descriptor, keeps it in RelativeSID and expands it into
 * AbsoluteSID with separate buffers for its parts; the lists are filled from that. Editing a list
 * entry triggers a write that reads the descriptor again, rebuilds the whole ACL from the list and
 * sets it on the object. While a list is being filled from the object, DoNotPerformAPI holds such
 * writes back. Most operations go through these shared buffers, so each one replaces what the one
 * before had loaded.
 */
#include "winadmin/abstract_security.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/wide_text.h"
#include "winadmin/api_binding.h"
#include "winadmin/api_binding_server.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::BOOL;
using winapi::BYTE;
using winapi::DWORD;
using winapi::WORD;
using winapi::TRUE;
using winapi::FALSE;

// Read in both directions, by DWORDToAceFlags and AceFlagsToByte, so these five bits survive a
// read and write-back. The two audit bits are absent because they follow from the entry's type.
const std::pair<TAceFlag, BYTE> kFlagBits[] = {{TAceFlag::acfObjInherit, 0x01},
                                               {TAceFlag::acfContainer, 0x02},
                                               {TAceFlag::acfInheritOnly, 0x08},
                                               {TAceFlag::acfNoPropagate, 0x04},
                                               {TAceFlag::acfInherited, 0x10}};

// Divides the types between the two lists: the access list refuses those accepted here, the audit
// list refuses the others.
bool isAudit(TAceType t) {
  return t == TAceType::actAuditSuccess || t == TAceType::actAuditFailure ||
         t == TAceType::actAuditFull;
}

// The SID of an account on machine; a SID text stands for itself, so entries
// of accounts that no longer resolve survive a write-back. Raises when there
// is none: nothing may be written then.
winapi::PSID sidFor(const std::string& machine, const std::string& account) {
  std::string domain;
  // The name lookup goes first; only a text that is no known account is tried as a SID.
  if (winapi::PSID s = AllocSID(machine, account, domain)) return s;
  winapi::PSID s = nullptr;
  if (ConvertStringSidToSid(account, s) && s) return s;
  throw ENTException(GetLastErrorString(static_cast<int>(winapi::ERROR_NONE_MAPPED)) + account,
                     static_cast<int>(winapi::ERROR_NONE_MAPPED));
}

// Frees a SID when its scope ends, also when an exception leaves it. Copying is forbidden because
// two holders would free the same SID twice.
struct SidHolder {
  explicit SidHolder(winapi::PSID s) : sid(s) {}
  SidHolder(const SidHolder&) = delete;
  SidHolder& operator=(const SidHolder&) = delete;
  ~SidHolder() { winapi::FreeSid(sid); }
  winapi::PSID sid;
};

void reportStatus(DWORD rc) {
  if (rc != 0) RaiseException(GetLastErrorString(static_cast<int>(rc)), static_cast<int>(rc));
}

}  // namespace

// Bits without an entry in the table are ignored. For example 0x13 gives object inherit, container
// and inherited.
TAceFlags DWORDToAceFlags(DWORD headerFlags) {
  TAceFlags out;
  for (auto [flag, bit] : kFlagBits)
    if (headerFlags & bit) out.insert(flag);
  return out;
}

// Combines the inheritance flags with the audit outcome taken from the type: container inheritance
// on a full audit entry gives 0x02 | 0x40 | 0x80 = 0xC2.
BYTE AceFlagsToByte(const TAceFlags& flags, TAceType type) {
  BYTE out = 0;
  for (auto [flag, bit] : kFlagBits)
    if (flags.count(flag)) out |= bit;
  if (type == TAceType::actAuditSuccess || type == TAceType::actAuditFull) out |= 0x40;
  if (type == TAceType::actAuditFailure || type == TAceType::actAuditFull) out |= 0x80;
  return out;
}

// For an audit entry the type number alone does not tell the outcome, which sits in the header
// bits: 0x40 for success, 0x80 for failure, both for full.
TAceType DWORDToAceType(DWORD headerFlags, DWORD entryType) {
  if (entryType == 1) return TAceType::actAccessDenied;
  if (entryType == 2) {
    bool success = headerFlags & 0x40, failure = headerFlags & 0x80;
    if (success && failure) return TAceType::actAuditFull;
    if (success) return TAceType::actAuditSuccess;
    if (failure) return TAceType::actAuditFailure;
  }
  return TAceType::actAccessAllowed;
}

// ---- TAccessItem

const vcl::TClassInfo& TAccessItem::StaticClass() {
  using T = TAccessItem;
  // Built on the first call and shared by later ones.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TAccessItem", &TDesignItem::StaticClass())
          .Property("UserName", &T::UserName, &T::SetUserName)
          .Property("Mask", &T::Mask, &T::SetMask)
          .Build();
  return info;
}

TAccessItem::TAccessItem(TAccessList* owner) : TDesignItem(owner) {}

// The common path of the four setters. An unchanged value causes no write; a changed one is stored
// first, because WriteToDisk builds the ACL from the fields. If the write throws, the old value
// comes back, so the item does not claim something the object refused. An item without an owner
// just takes the value.
template <class T>
void TAccessItem::Change(T& field, const T& value) {
  if (field == value) return;
  T old = field;
  field = value;
  auto* list = static_cast<TAccessList*>(FOwner);
  if (!list) return;
  try {
    list->WriteToDisk();
  } catch (...) {
    field = old;
    throw;
  }
}

void TAccessItem::SetAceType(TAceType v) { Change(FAceType, v); }
void TAccessItem::SetUserName(const std::string& v) { Change(FUserName, v); }
void TAccessItem::SetMask(DWORD v) { Change(FMask, v); }
void TAccessItem::SetFlags(const TAceFlags& v) { Change(FFlags, v); }

// Gives the owner's path and the zero-based position: the third entry of the access list of a
// component named Sec is Sec.AccessList[2]. An item that is not in its list shows -1.
std::string TAccessItem::GetNamePath() const {
  auto* list = static_cast<TAccessList*>(FOwner);
  char buf[32];
  int position = -1;
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->Items(i) == this) position = i;
  std::snprintf(buf, sizeof buf, "[%d]", position);
  return (list ? list->GetNamePath() : std::string()) + buf;
}

// ---- the lists

const vcl::TClassInfo& TAccessList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TAccessList>("TAccessList", &TDesignList::StaticClass()).Build();
  return info;
}
const vcl::TClassInfo& TAccessControlList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TAccessControlList>("TAccessControlList", &TAccessList::StaticClass()).Build();
  return info;
}
const vcl::TClassInfo& TAuditList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TAuditList>("TAuditList", &TAccessList::StaticClass()).Build();
  return info;
}

TAccessList::TAccessList(TNTAbstractSecurity* owner) : TDesignList(owner), FSecurity(owner) {}

// Fills the fields directly and not through the setters, since each setter would start a write of
// its own before the entry is complete.
TAccessItem* TAccessList::Add(const std::string& UserName, DWORD Mask, TAceType AceType,
                              const TAceFlags& Flags) {
  auto* item = new TAccessItem(this);
  item->FUserName = UserName;
  item->FMask = Mask;
  item->FAceType = AceType;
  item->FFlags = Flags;
  // Numbers entries in the order of adding, which the access list's sort uses last. A failed write
  // leaves a gap in the numbers; only their order counts.
  item->FAddedAt = FAdded++;
  AddItem(item);
  if (Writes()) {
    try {
      WriteToDisk();
    } catch (...) {
      // The object was not changed: neither is the list.
      FList.pop_back();
      // The new item was appended last, so removing the last pointer and deleting the item undoes
      // the addition.
      delete item;
      throw;
    }
  }
  return item;
}

// The entry leaves the list before the write, because the write rebuilds the ACL from what the
// list holds.
void TAccessList::Delete(int index) {
  TDesignList::Delete(index);
  if (Writes()) WriteToDisk();
}

// When writing is on, this also empties the ACL of the object itself. Windows takes an access list
// without entries as no access for anyone, so code that only wants to reload must set
// DoNotPerformAPI first.
void TAccessList::Clear() {
  TDesignList::Clear();
  FAdded = 0;
  if (Writes()) WriteToDisk();
}

// The lists hold no reading code: the owning component refills them, and the pointer it returns is
// not needed here.
void TAccessControlList::Refresh() { FSecurity->GetAccessList(); }
void TAuditList::Refresh() { FSecurity->GetSystemAudit(); }
void TAccessControlList::WriteToDisk() {
  // Asked again here because a changed item calls WriteToDisk without checking first.
  if (Writes()) FSecurity->SetAccessControlList();
}
void TAuditList::WriteToDisk() {
  if (Writes()) FSecurity->SetSystemLists();
}

TAccessItem* TAccessControlList::Add(const std::string& UserName, DWORD Mask, TAceType AceType,
                                     const TAceFlags& Flags) {
  // The check runs before the item is created, so a type of the wrong kind never enters the list.
  if (isAudit(AceType)) RaiseException("Invalid AceType parameter", -1);
  return TAccessList::Add(UserName, Mask, AceType, Flags);
}
TAccessItem* TAuditList::Add(const std::string& UserName, DWORD Mask, TAceType AceType,
                             const TAceFlags& Flags) {
  if (!isAudit(AceType)) RaiseException("Invalid AceType parameter", -1);
  return TAccessList::Add(UserName, Mask, AceType, Flags);
}

std::string TAccessControlList::GetNamePath() const { return FSecurity->Name() + ".AccessList"; }
std::string TAuditList::GetNamePath() const { return FSecurity->Name() + ".SystemAudit"; }

// ---- TNTAbstractSecurity

const vcl::TClassInfo& TNTAbstractSecurity::StaticClass() {
  using T = TNTAbstractSecurity;
  // The const_casts are needed because reading these properties is not passive: the getters query
  // the object and replace the descriptor buffers.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTAbstractSecurity", &TNTPersistent::StaticClass())
          .Property("ObjectName", &T::ObjectName, &T::SetObjectName)
          .Property("ObjectOwner", [](const T& t) { return const_cast<T&>(t).ObjectOwner(); },
                    &T::SetObjectOwnerProperty)
          .Property("ControlAccess", [](const T& t) { return const_cast<T&>(t).ControlAccess(); },
                    &T::SetControlAccess)
          .Property("ObjectType", [](const T& t) { return t.GetObjectType(); })
          .Property("ControlWord", [](const T& t) { return static_cast<int>(const_cast<T&>(t).ControlWord()); },
                    [](T& t, int v) { t.SetControlWord(static_cast<WORD>(v)); })
          .Build();
  return info;
}

// Both lists get a pointer back to this object for their reads and writes; the destructor deletes
// them.
TNTAbstractSecurity::TNTAbstractSecurity(vcl::TComponent* owner)
    : TNTPersistent(owner), FAccessList(new TAccessControlList(this)), FSystemAudit(new TAuditList(this)) {}

TNTAbstractSecurity::~TNTAbstractSecurity() {
  delete FAccessList;
  delete FSystemAudit;
}

// Joins with one backslash, so SRV and Share give SRV\Share; leading backslashes have to be in the
// machine name already. Without a machine the name is returned as it is.
std::string TNTAbstractSecurity::CreateObjectName(const std::string& MachineName,
                                                  const std::string& Name) {
  return MachineName.empty() ? Name : MachineName + "\\" + Name;
}

// The buffers are emptied together because the absolute descriptor holds pointers into the other
// four; clearing only some would leave it pointing at released parts.
void TNTAbstractSecurity::ClearAllocatedMemory() {
  RelativeSID.clear();
  AbsoluteSID.clear();
  pDacl.clear();
  pSacl.clear();
  pOwner.clear();
  pPrimaryGroup.clear();
}

// Flattens the absolute descriptor into one block with its parts inside. RelativeSID is emptied
// first and filled only on success, so an empty one means there is nothing to use.
void TNTAbstractSecurity::MakeRelativeSD() {
  RelativeSID.clear();
  if (AbsoluteSID.empty()) return;
  DWORD size = 0;
  // The first call has no buffer and serves only to learn the size; its failure is expected and
  // not reported.
  Security::MakeSelfRelativeSD(Absolute(), nullptr, &size);
  if (size == 0) return;
  std::vector<std::uint8_t> out(size);
  if (!Security::MakeSelfRelativeSD(Absolute(), out.data(), &size)) {
    CreateException();
    return;
  }
  RelativeSID = std::move(out);
}

// Expands RelativeSID into a descriptor plus separate buffers for DACL, SACL, owner and group. If
// there is no relative form, it returns before touching anything.
void TNTAbstractSecurity::MakeAbsoluteSD() {
  if (RelativeSID.empty()) return;
  std::vector<std::uint8_t> rel = RelativeSID;
  AbsoluteSID.clear();
  pDacl.clear();
  pSacl.clear();
  pOwner.clear();
  pPrimaryGroup.clear();
  DWORD a = 0, d = 0, s = 0, o = 0, g = 0;
  // Asks for the five sizes only. A descriptor size still at 0 means the input could not be read,
  // which is the error case below.
  Security::MakeAbsoluteSD(rel.data(), nullptr, &a, nullptr, &d, nullptr, &s, nullptr, &o, nullptr, &g);
  if (a == 0) {
    CreateException();
    return;
  }
  // The second call stores pointers to these buffers in the descriptor, so none of them may be
  // resized while the descriptor is in use.
  AbsoluteSID.assign(a, 0);
  pDacl.assign(d, 0);
  pSacl.assign(s, 0);
  pOwner.assign(o, 0);
  pPrimaryGroup.assign(g, 0);
  // A part the descriptor does not have has size 0 and is passed as null.
  auto ptr = [](std::vector<std::uint8_t>& v) -> void* { return v.empty() ? nullptr : v.data(); };
  if (!Security::MakeAbsoluteSD(rel.data(), AbsoluteSID.data(), &a, ptr(pDacl), &d, ptr(pSacl), &s,
                                ptr(pOwner), &o, ptr(pPrimaryGroup), &g)) {
    CreateException();
    // Drops the half-filled descriptor, so that later steps find none instead of one with unset
    // parts.
    AbsoluteSID.clear();
  }
}

// The NT path needs both an NT system and the matching access mode; any other combination takes
// the 95 path. The setter below chooses the same way, so a read and its write-back use the same
// interface.
void TNTAbstractSecurity::GetObjectSecurityDescriptor(DWORD SecurityInformation) {
  if (IsWindowsNt() && FAccessMode == TAccessMode::amWinNT)
    GetObjectSecurityDescriptorNT(SecurityInformation);
  else
    GetObjectSecurityDescriptor95(SecurityInformation);
}

void TNTAbstractSecurity::SetObjectSecurityDescriptor(DWORD SecurityInformation) {
  if (IsWindowsNt() && FAccessMode == TAccessMode::amWinNT)
    SetObjectSecurityDescriptorNT(SecurityInformation);
  else
    SetObjectSecurityDescriptor95(SecurityInformation);
}

void TNTAbstractSecurity::GetObjectSecurityDescriptorNT(DWORD SecurityInformation) {
  // Old data goes before the query, so a failed read leaves no descriptor of an earlier object or
  // request behind.
  ClearAllocatedMemory();
  winapi::PSID owner = nullptr, group = nullptr;
  winapi::PACL dacl = nullptr, sacl = nullptr;
  winapi::PSECURITY_DESCRIPTOR sd = nullptr;
  DWORD rc = Security::GetNamedSecurityInfo(FObjectName.c_str(), static_cast<DWORD>(GetObjectType()),
                                            SecurityInformation, &owner, &group, &dacl, &sacl, &sd);
  if (rc != 0) {
    reportStatus(rc);
    return;
  }
  auto* bytes = static_cast<std::uint8_t*>(sd);
  // The block states its own length, which is how much is copied. The owner, group and ACL
  // pointers returned by the call point into that same block, so they must not be used after the
  // LocalFree.
  RelativeSID.assign(bytes, bytes + winapi::sd::declaredLength(bytes));
  winapi::LocalFree(sd);
  MakeAbsoluteSD();
}

void TNTAbstractSecurity::SetObjectSecurityDescriptorNT(DWORD SecurityInformation) {
  // Flattening and expanding again copies the parts into this object's buffers. Callers attach
  // ACLs and SIDs that live in their own local variables, and after this step the descriptor no
  // longer depends on them.
  MakeRelativeSD();
  MakeAbsoluteSD();
  auto* a = static_cast<winapi::SECURITY_DESCRIPTOR*>(Absolute());
  if (!a) return;
  // The four parts are always passed, but SecurityInformation decides which of them Windows
  // applies.
  reportStatus(Security::SetNamedSecurityInfo(FObjectName.c_str(),
                                              static_cast<DWORD>(GetObjectType()),
                                              SecurityInformation, a->Owner, a->Group, a->Dacl,
                                              a->Sacl));
}

// Refills a list from the object: EntryType 2 reads the SACL, other values the DACL. An ACL that
// is absent or null leaves the list empty.
void TNTAbstractSecurity::GetSystemList(TAccessList* List, int EntryType) {
  bool audit = EntryType == 2;
  // Must be set before Clear and the Adds below; otherwise each of them would write the half-read
  // list back to the object.
  List->DoNotPerformAPI = true;
  try {
    List->Clear();
    GetObjectSecurityDescriptor(audit ? winapi::SACL_SECURITY_INFORMATION
                                      : winapi::DACL_SECURITY_INFORMATION);
    if (!RelativeSID.empty() && Absolute()) {
      BOOL present = FALSE, defaulted = FALSE;
      winapi::PACL acl = nullptr;
      if (audit)
        Security::GetSecurityDescriptorSacl(Absolute(), &present, &acl, &defaulted);
      else
        Security::GetSecurityDescriptorDacl(Absolute(), &present, &acl, &defaulted);
      winapi::ACL_SIZE_INFORMATION size{};
      if (present && acl &&
          Security::GetAclInformation(acl, &size, sizeof size, winapi::AclSizeInformation)) {
        for (DWORD i = 0; i < size.AceCount; ++i) {
          void* p = nullptr;
          if (!Security::GetAce(acl, i, &p)) {
            CreateException();
            break;
          }
          // Allowed, denied and audit entries share the layout of header, mask and SID, so one
          // structure reads them.
          auto* ace = static_cast<winapi::ACCESS_ALLOWED_ACE*>(p);
          if (audit && ace->Header.AceType != 2) continue;
          TAceFlags flags = DWORDToAceFlags(ace->Header.AceFlags);
          TAceType type = DWORDToAceType(ace->Header.AceFlags, ace->Header.AceType);
          // The raw mask goes through a conversion chosen by the kind of entry; the write methods
          // use the opposite ones.
          DWORD mask = ace->Mask;
          if (audit)
            mask = DWORDToAccessAuditMasks(mask);
          else if (ace->Header.AceType == 0)
            mask = DWORDToAccessAllowedMasks(mask);
          else if (ace->Header.AceType == 1)
            mask = DWORDToAccessDeniedMasks(mask);
          else
            RaiseException("Invalid AceType parameter", -1);
          // SidStart is only the first part of the SID, which runs on to the end of the entry; the
          // address is what matters.
          winapi::PSID sid = &ace->SidStart;
          std::string account, domain, name;
          // An account that cannot be resolved is listed by its SID text, which sidFor accepts
          // when the list is written back.
          if (GetAccountNameBySid(FMachineName, sid, account, domain))
            name = GetFullName(winapi::fromWide(ValidateDomainName(FMachineName, winapi::toWide(domain))),
                               account);
          else
            ConvertSidToStringSid(sid, name);
          List->Add(name, mask, type, flags);
        }
      }
    }
  } catch (...) {
    // Writing is enabled again on the failing path too, or later edits would silently stay in
    // memory.
    List->DoNotPerformAPI = false;
    throw;
  }
  List->DoNotPerformAPI = false;
}

// Reloads the list on each call. After a failure ProperState() decides whether the exception goes
// on or the caller gets null, so callers must check the result.
TAccessControlList* TNTAbstractSecurity::GetAccessList() {
  try {
    GetSystemList(FAccessList, 1);
  } catch (...) {
    if (ProperState()) throw;
    return nullptr;
  }
  return FAccessList;
}

TAuditList* TNTAbstractSecurity::GetSystemAudit() {
  try {
    // Windows shows a SACL only to a caller holding this privilege. Without it the result is an
    // empty list and no error.
    if (IsWindowsNt() && !(EnablePrivilege("SeSecurityPrivilege", true) &&
                           IsPrivilegeEnabled("SeSecurityPrivilege"))) {
      // Keeps Clear from writing an empty audit list to the object.
      FSystemAudit->DoNotPerformAPI = true;
      FSystemAudit->Clear();
      FSystemAudit->DoNotPerformAPI = false;
      return FSystemAudit;
    }
    GetSystemList(FSystemAudit, 2);
  } catch (...) {
    if (ProperState()) throw;
    return nullptr;
  }
  return FSystemAudit;
}

void TNTAbstractSecurity::SetAccessControlList() {
  // Fetches the current descriptor first, so the new ACL is put into what the object has now.
  GetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION);
  if (!Absolute()) return;
  // Every account first: an unknown one stops the write before anything changes.
  std::vector<TAccessItem*> entries;
  for (int i = 0; i < FAccessList->Count(); ++i) entries.push_back(FAccessList->Items(i));
  std::vector<std::unique_ptr<SidHolder>> sids;
  // Eight bytes are the ACL header. Each entry then needs eight for its header and mask plus its
  // SID: two SIDs of 28 bytes give 8 + 36 + 36 = 80.
  std::size_t size = 8;
  for (TAccessItem* e : entries) {
    sids.push_back(std::make_unique<SidHolder>(sidFor(FMachineName, e->FUserName)));
    size += 8 + winapi::GetLengthSid(sids.back()->sid);
  }
  // Indexes are sorted instead of the entries, so entries[i] and sids[i] still belong together and
  // the user's list keeps its order.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Explicit before inherited; within each, denied before allowed; else as added.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    auto key = [&](std::size_t i) {
      const TAccessItem* e = entries[i];
      // Compared from left to right: an explicit allow (0, 1, n) comes before an inherited deny
      // (1, 0, n), whatever their numbers. Windows checks entries in sequence, so this order
      // decides which one wins.
      return std::make_tuple(e->FFlags.count(TAceFlag::acfInherited) ? 1 : 0,
                             e->FAceType == TAceType::actAccessDenied ? 0 : 1, e->FAddedAt);
    };
    return key(a) < key(b);
  });
  std::vector<std::uint8_t> acl(size);
  Security::InitializeAcl(acl.data(), static_cast<DWORD>(size), winapi::ACL_REVISION);
  // Counts entries really appended. Skipped or failed ones do not raise it, so it is the index of
  // the newest entry in the ACL, which can differ from i.
  DWORD added = 0;
  for (std::size_t i : order) {
    TAccessItem* e = entries[i];
    BOOL ok;
    if (e->FAceType == TAceType::actAccessDenied)
      ok = Security::AddAccessDeniedAce(acl.data(), winapi::ACL_REVISION,
                                        DeniedAccessMasksToDWORD(e->FMask), sids[i]->sid);
    else if (e->FAceType == TAceType::actAccessAllowed)
      ok = Security::AddAccessAllowedAce(acl.data(), winapi::ACL_REVISION,
                                         AllowedAccessMasksToDWORD(e->FMask), sids[i]->sid);
    else
      continue;
    if (!ok) {
      CreateException();
      continue;
    }
    void* ace = nullptr;
    // The calls that add an entry take no inheritance flags, so these are written into its header
    // afterwards.
    if (Security::GetAce(acl.data(), added++, &ace))
      static_cast<winapi::ACE_HEADER*>(ace)->AceFlags = AceFlagsToByte(e->FFlags, e->FAceType);
  }
  // The descriptor now points at the local acl, so the write has to happen before this method
  // returns.
  Security::SetSecurityDescriptorDacl(Absolute(), TRUE, acl.data(), FALSE);
  SetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION);
}

// Works like the access list's write, but the entries keep the list's order. The accounts are
// again resolved in a first pass, so an unknown one raises before the object is changed.
void TNTAbstractSecurity::SetSystemLists() {
  GetObjectSecurityDescriptor(winapi::SACL_SECURITY_INFORMATION);
  if (!Absolute()) return;
  std::vector<std::unique_ptr<SidHolder>> sids;
  std::size_t size = 8;
  for (int i = 0; i < FSystemAudit->Count(); ++i) {
    sids.push_back(std::make_unique<SidHolder>(sidFor(FMachineName, FSystemAudit->Items(i)->FUserName)));
    size += 8 + winapi::GetLengthSid(sids.back()->sid);
  }
  std::vector<std::uint8_t> acl(size);
  Security::InitializeAcl(acl.data(), static_cast<DWORD>(size), winapi::ACL_REVISION);
  for (int i = 0; i < FSystemAudit->Count(); ++i) {
    TAccessItem* e = FSystemAudit->Items(i);
    bool success = e->FAceType == TAceType::actAuditSuccess || e->FAceType == TAceType::actAuditFull;
    bool failure = e->FAceType == TAceType::actAuditFailure || e->FAceType == TAceType::actAuditFull;
    if (!Security::AddAuditAccessAce(acl.data(), winapi::ACL_REVISION, AuditAccessMasksToDWORD(e->FMask),
                                     sids[static_cast<std::size_t>(i)]->sid, success, failure)) {
      CreateException();
      continue;
    }
    // Asks the ACL itself how many entries it has; the newest is at count - 1, even if an earlier
    // one failed to be added.
    winapi::ACL_SIZE_INFORMATION info{};
    Security::GetAclInformation(acl.data(), &info, sizeof info, winapi::AclSizeInformation);
    void* ace = nullptr;
    if (info.AceCount && Security::GetAce(acl.data(), info.AceCount - 1, &ace))
      static_cast<winapi::ACE_HEADER*>(ace)->AceFlags = AceFlagsToByte(e->FFlags, e->FAceType);
  }
  Security::SetSecurityDescriptorSacl(Absolute(), TRUE, acl.data(), FALSE);
  SetObjectSecurityDescriptor(winapi::SACL_SECURITY_INFORMATION);
}

// Reads the owner anew and returns its full account name. An empty string stands for a missing
// owner as well as for one that cannot be resolved.
std::string TNTAbstractSecurity::ObjectOwner() {
  GetObjectSecurityDescriptor(winapi::OWNER_SECURITY_INFORMATION);
  if (RelativeSID.empty()) return {};
  winapi::PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!Security::GetSecurityDescriptorOwner(RelativeSID.data(), &owner, &defaulted) || !owner) return {};
  std::string account, domain;
  if (!GetAccountNameBySid(FMachineName, owner, account, domain)) return {};
  return GetFullName(winapi::fromWide(ValidateDomainName(FMachineName, winapi::toWide(domain))), account);
}

void TNTAbstractSecurity::SetObjectOwner(const std::string& Value) {
  // Taking ownership of an object without having that right on it needs this privilege.
  if (!IsPrivilegeEnabled("SeTakeOwnershipPrivilege")) EnablePrivilege("SeTakeOwnershipPrivilege", true);
  ClearAllocatedMemory();
  // Builds a fresh descriptor that carries only an owner, in a buffer larger than the structure
  // needs.
  AbsoluteSID.assign(255, 0);
  Security::InitializeSecurityDescriptor(Absolute(), winapi::SECURITY_DESCRIPTOR_REVISION);
  std::string domain;
  winapi::PSID sid = AllocSID(FMachineName, Value, domain);
  if (!sid) {
    CreateException();
    return;
  }
  // The descriptor refers to this SID until it is flattened, so the holder keeps it alive to the
  // end of the method.
  SidHolder hold{sid};
  Security::SetSecurityDescriptorOwner(Absolute(), sid, TRUE);
  MakeRelativeSD();
  SetObjectSecurityDescriptor(winapi::OWNER_SECURITY_INFORMATION);
}

// True only if the object has a DACL that is not null. An ACL with no entries still counts.
bool TNTAbstractSecurity::ControlAccess() {
  GetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION);
  if (!Absolute()) return false;
  BOOL present = FALSE, defaulted = FALSE;
  winapi::PACL acl = nullptr;
  return Security::GetSecurityDescriptorDacl(Absolute(), &present, &acl, &defaulted) && present && acl;
}

void TNTAbstractSecurity::SetControlAccess(bool Value) {
  // Writing is skipped if the state already matches, so setting true again does not wipe the
  // existing entries.
  if (Value == ControlAccess()) return;
  GetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION);
  if (!Absolute()) return;
  // Eight bytes hold an ACL header and no entry. Setting true thus installs a list that grants
  // nobody access until entries are added; setting false removes the list, which Windows treats as
  // unrestricted access.
  std::vector<std::uint8_t> empty(8);
  if (Value) Security::InitializeAcl(empty.data(), 8, winapi::ACL_REVISION);
  Security::SetSecurityDescriptorDacl(Absolute(), Value, Value ? empty.data() : nullptr, FALSE);
  SetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION);
}

WORD TNTAbstractSecurity::GetControlWord() {
  // The SACL is part of the request below and needs this privilege; without it the result is 0.
  if (IsWindowsNt() && !(EnablePrivilege("SeSecurityPrivilege", true) &&
                         IsPrivilegeEnabled("SeSecurityPrivilege")))
    return 0;
  GetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION | winapi::SACL_SECURITY_INFORMATION);
  if (!Absolute()) return 0;
  WORD control = 0;
  DWORD revision = 0;
  if (!Security::GetSecurityDescriptorControl(Absolute(), &control, &revision)) return 0;
  return control;
}

// Changes the control bits of the current descriptor and writes it back with both ACLs.
void TNTAbstractSecurity::SetControlWord(WORD Value) {
  GetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION | winapi::SACL_SECURITY_INFORMATION);
  if (!Absolute()) return;
  if (IsWindows2000()) {
    // The mask limits the change to bits that Windows lets a caller set; the value is cut to the
    // same bits.
    Security::SetSecurityDescriptorControl(Absolute(), winapi::SE_SETTABLE_CONTROL,
                                           static_cast<WORD>(Value & winapi::SE_SETTABLE_CONTROL));
  } else {
    auto* a = static_cast<winapi::SECURITY_DESCRIPTOR*>(Absolute());
    // Takes the bits under 0x3F00 from Value and keeps the rest: Value 0x1234 over control 0x8004
    // gives 0x1200 | 0x8004 = 0x9204.
    a->Control = static_cast<WORD>((Value & 0x3F00) | (a->Control & 0xC0FF));
  }
  SetObjectSecurityDescriptor(winapi::DACL_SECURITY_INFORMATION | winapi::SACL_SECURITY_INFORMATION);
}

// Prepares, in memory only, a descriptor that lets everyone in; nothing is written to an object
// here.
void TNTAbstractSecurity::InitializeEveryOneSD() {
  ClearAllocatedMemory();
  AbsoluteSID.assign(255, 0);
  Security::InitializeSecurityDescriptor(Absolute(), winapi::SECURITY_DESCRIPTOR_REVISION);
  winapi::PSID everyone = AllocEveryOneSid();
  if (!everyone) {
    CreateException();
    return;
  }
  SidHolder hold{everyone};
  // Eight bytes for the ACL header and eight for the fixed part of the single entry, plus its SID.
  std::vector<std::uint8_t> acl(16 + winapi::GetLengthSid(everyone));
  Security::InitializeAcl(acl.data(), static_cast<DWORD>(acl.size()), winapi::ACL_REVISION);
  Security::AddAccessAllowedAce(acl.data(), winapi::ACL_REVISION, AllowedAccessMasksToDWORD(0x1F01FF),
                                everyone);
  Security::SetSecurityDescriptorDacl(Absolute(), TRUE, acl.data(), FALSE);
  Security::SetSecurityDescriptorSacl(Absolute(), TRUE, nullptr, FALSE);
  // Flattening and expanding moves the ACL into this object's own buffers. Without this the
  // descriptor would point at the local acl after the method has returned.
  MakeRelativeSD();
  MakeAbsoluteSD();
}

}  // namespace winadmin
