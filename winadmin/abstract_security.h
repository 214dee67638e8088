#pragma once
// The base of administration components whose object has a security
// descriptor (services, shares): its owner, its access list and its audit
// list as editable lists of account entries. Every read fetches the
// descriptor from the object again; every change of an entry writes the
// whole list back at once. Failures go to the error hook and leave empty
// lists, an empty owner, ControlAccess false and ControlWord 0.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/winapi/security.h"
#include "winadmin/nt_common.h"
#include "winadmin/object_list.h"

namespace winadmin {

enum class TAccessMode { amWin95, amWinNT };
enum class TAceFlag { acfObjInherit, acfContainer, acfInheritOnly, acfNoPropagate, acfInherited };
using TAceFlags = std::set<TAceFlag>;
enum class TAceType { actAccessAllowed, actAccessDenied, actAuditSuccess, actAuditFailure, actAuditFull };

TAceFlags DWORDToAceFlags(winapi::DWORD headerFlags);
winapi::BYTE AceFlagsToByte(const TAceFlags& flags, TAceType type);
TAceType DWORDToAceType(winapi::DWORD headerFlags, winapi::DWORD entryType);

class TNTAbstractSecurity;
class TAccessList;

class TAccessItem : public TDesignItem {
  VCL_CLASS(TAccessItem)
 public:
  explicit TAccessItem(TAccessList* owner);

  TAceType AceType() const { return FAceType; }
  void SetAceType(TAceType v);
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& v);
  winapi::DWORD Mask() const { return FMask; }
  void SetMask(winapi::DWORD v);
  TAceFlags Flags() const { return FFlags; }
  void SetFlags(const TAceFlags& v);
  std::string GetNamePath() const;

  winapi::DWORD FMask = 0;
  TAceFlags FFlags;
  std::string FUserName;
  TAceType FAceType = TAceType::actAccessAllowed;
  // The position at which the entry was added (the write keeps that order
  // within each group).
  int FAddedAt = 0;

 private:
  template <class T>
  void Change(T& field, const T& value);
};

class TAccessList : public TDesignList {
  VCL_CLASS(TAccessList)
 public:
  explicit TAccessList(TNTAbstractSecurity* owner);

  bool DoNotPerformAPI = false;
  int FUpdating = 0;

  virtual void WriteToDisk() = 0;
  // A new entry at the end, then the write-back. When the write-back
  // raises, the entry is taken out again before the exception passes on.
  virtual TAccessItem* Add(const std::string& UserName, winapi::DWORD Mask, TAceType AceType,
                           const TAceFlags& Flags);
  void Delete(int index) override;
  void Clear() override;
  TAccessItem* Items(int index) const { return static_cast<TAccessItem*>(GetItem(index)); }
  TNTAbstractSecurity* GetOwner() const { return FSecurity; }
  virtual std::string GetNamePath() const = 0;

 protected:
  // Whether a change is written now.
  bool Writes() const { return !DoNotPerformAPI && FUpdating == 0; }
  TNTAbstractSecurity* FSecurity;
  int FAdded = 0;
};

class TAccessControlList : public TAccessList {
  VCL_CLASS(TAccessControlList)
 public:
  using TAccessList::TAccessList;
  void Refresh() override;
  void WriteToDisk() override;
  TAccessItem* Add(const std::string& UserName, winapi::DWORD Mask, TAceType AceType,
                   const TAceFlags& Flags) override;
  std::string GetNamePath() const override;
};

class TAuditList : public TAccessList {
  VCL_CLASS(TAuditList)
 public:
  using TAccessList::TAccessList;
  void Refresh() override;
  void WriteToDisk() override;
  TAccessItem* Add(const std::string& UserName, winapi::DWORD Mask, TAceType AceType,
                   const TAceFlags& Flags) override;
  std::string GetNamePath() const override;
};

class TNTAbstractSecurity : public TNTPersistent {
  VCL_CLASS(TNTAbstractSecurity)
 public:
  explicit TNTAbstractSecurity(vcl::TComponent* owner);
  ~TNTAbstractSecurity() override;

  TAccessMode AccessMode() const { return FAccessMode; }
  void SetAccessMode(TAccessMode v) { FAccessMode = v; }
  const std::string& ObjectName() const { return FObjectName; }
  void SetObjectName(const std::string& v) { FObjectName = v; }

  std::string ObjectOwner();
  void SetObjectOwnerProperty(const std::string& Value) { SetObjectOwner(Value); }
  bool ControlAccess();
  void SetControlAccess(bool Value);
  winapi::WORD ControlWord() { return GetControlWord(); }
  TAccessControlList* AccessList() { return GetAccessList(); }
  TAuditList* SystemAudit() { return GetSystemAudit(); }

  // The platform's object-type number.
  virtual int GetObjectType() const = 0;
  virtual void SetObjectOwner(const std::string& Value);
  virtual void GetObjectSecurityDescriptorNT(winapi::DWORD SecurityInformation);
  virtual void GetObjectSecurityDescriptor95(winapi::DWORD SecurityInformation) = 0;
  virtual void SetObjectSecurityDescriptorNT(winapi::DWORD SecurityInformation);
  virtual void SetObjectSecurityDescriptor95(winapi::DWORD SecurityInformation) = 0;
  virtual winapi::DWORD DWORDToAccessDeniedMasks(winapi::DWORD Mask) = 0;
  virtual winapi::DWORD DWORDToAccessAllowedMasks(winapi::DWORD Mask) = 0;
  virtual winapi::DWORD DWORDToAccessAuditMasks(winapi::DWORD Mask) = 0;
  virtual winapi::DWORD DeniedAccessMasksToDWORD(winapi::DWORD Mask) = 0;
  virtual winapi::DWORD AllowedAccessMasksToDWORD(winapi::DWORD Mask) = 0;
  virtual winapi::DWORD AuditAccessMasksToDWORD(winapi::DWORD Mask) = 0;
  virtual winapi::WORD GetControlWord();
  virtual void SetControlWord(winapi::WORD Value);

  void GetObjectSecurityDescriptor(winapi::DWORD SecurityInformation);
  void SetObjectSecurityDescriptor(winapi::DWORD SecurityInformation);
  TAccessControlList* GetAccessList();
  TAuditList* GetSystemAudit();
  // Builds a descriptor giving everyone full access (nothing is written).
  void InitializeEveryOneSD();
  void MakeRelativeSD();
  void MakeAbsoluteSD();
  void ClearAllocatedMemory();

  // Writes the lists back (TAccessControlList/TAuditList.WriteToDisk).
  void SetAccessControlList();
  void SetSystemLists();

  // MachineName, "\" and Name; Name alone for this computer.
  static std::string CreateObjectName(const std::string& MachineName, const std::string& Name);

  // The held descriptor: self-relative, and absolute with its four parts.
  std::vector<std::uint8_t> RelativeSID;
  std::vector<std::uint8_t> AbsoluteSID;
  std::vector<std::uint8_t> pDacl, pSacl, pOwner, pPrimaryGroup;

 protected:
  winapi::PSECURITY_DESCRIPTOR Absolute() {
    return AbsoluteSID.empty() ? nullptr : AbsoluteSID.data();
  }
  // Fills list from the held descriptor's list of kind (4 access, 8 audit).
  void GetSystemList(TAccessList* List, int EntryType);

  TAccessMode FAccessMode = TAccessMode::amWin95;
  std::string FObjectName;
  TAccessControlList* FAccessList;
  TAuditList* FSystemAudit;
};

}  // namespace winadmin
