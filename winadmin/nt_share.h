#pragma once
// TNTShare: the shares, sessions and open files of a machine and this
// computer's network connections, which it can also add and cancel.
//
// The Disk check and the console's disk view list a machine's shares, map
// the temporary drive letter to an administrative share (TemporaryDriveLease,
// disk_info.h), read it with TDiskInfo and cancel it again.
//
// Failures go to the error hook (nt_exception.h) and leave empty, zero or
// unchanged results. A list's Delete removes the item only when the machine
// accepted the deletion, so the list never shows a share, session, file or
// connection as gone while it is still there. The doubling of the preferred
// size of a share enumeration stops at 16 MB; past it the enumeration fails.

#include <cstdint>
#include <set>
#include <string>

#include "winadmin/abstract_security.h"
#include "winadmin/nt_common.h"
#include "winadmin/object_list.h"

namespace winadmin {

enum class TShareType { stUnknown = 0, stDisk, stPrint, stDevice, stIPC, stSpecial };
enum class TAccessType {
  actRead = 0, actWrite, actCreate, actExec, actDelete, ActAtrib, actPerm, actFindFirst, actGroup
};
using TAccessTypes = std::set<TAccessType>;
enum class TSessionFlag { sessUnknown = 0, sessNone, sessGuest, sessNoEncryption };

TShareType DWORDToShareType(std::uint32_t type);
std::uint32_t ShareTypeToDWORD(TShareType type);
TAccessTypes DWORDToAccessType(std::uint32_t permissions);
TSessionFlag DWORDToSessionFlag(std::uint32_t flags);

class TNTShare;
class TAbstractShareList;

class TNTShareItem : public TDesignItem {
  VCL_CLASS(TNTShareItem)
 public:
  explicit TNTShareItem(TAbstractShareList* owner);
  TNTShare* GetGrandOwner() const;
  // Index is the position within the batch one platform call returned.
  void SetBatchIndex(int index) { FIndex = index; }
  // "<base>.<Word>[<index>]".
  virtual std::string NamePath() const = 0;
};

class TResourceItem : public TNTShareItem {
  VCL_CLASS(TResourceItem)
 public:
  using TNTShareItem::TNTShareItem;
  std::string ShareName;
  TShareType ShareType = TShareType::stUnknown;
  std::string ShareComment;
  std::uint32_t MaxUsers = 0;
  std::uint32_t CurrentUsers = 0;
  std::string Path;
  // Ask the machine to change the value; the item keeps the value given.
  void SetMaxUsers(std::uint32_t value);
  void SetShareComment(const std::string& value);
  std::string NamePath() const override;
};

class TSession : public TNTShareItem {
  VCL_CLASS(TSession)
 public:
  using TNTShareItem::TNTShareItem;
  std::string ClientName;
  std::string UserName;
  std::int32_t OpenResourses = -1;
  double SessionTime = 0;  // days
  double IdleTime = 0;     // days
  TSessionFlag UserFlags = TSessionFlag::sessUnknown;
  std::string ClientType;
  std::string transport;
  std::string NamePath() const override;
};

class TUsage : public TNTShareItem {
  VCL_CLASS(TUsage)
 public:
  using TNTShareItem::TNTShareItem;
  std::uint32_t ResourceId = 0;
  TAccessTypes Permissions;
  std::uint32_t NumLocks = 0;
  std::string PathName;
  std::string UserName;
  std::string NamePath() const override;
};

class TConnection : public TNTShareItem {
  VCL_CLASS(TConnection)
 public:
  using TNTShareItem::TNTShareItem;
  std::string LocalName;
  std::string RemoteName;
  std::string UserName;
  TShareType ConnectionType = TShareType::stUnknown;
  std::string Comment;
  std::string Provider;
  std::string NamePath() const override;
};

class TAbstractShareList : public TDesignList {
  VCL_CLASS(TAbstractShareList)
 public:
  explicit TAbstractShareList(TNTShare* owner);
  TNTShare* Owner() const { return FShare; }

 protected:
  TNTShare* FShare;
};

class TResourceList : public TAbstractShareList {
  VCL_CLASS(TResourceList)
 public:
  using TAbstractShareList::TAbstractShareList;
  TResourceItem* Items(int i) const { return static_cast<TResourceItem*>(GetItem(i)); }
  void Delete(int index) override;
  void Refresh() override;
  std::string NamePath() const { return "Resources"; }
};

class TSessionList : public TAbstractShareList {
  VCL_CLASS(TSessionList)
 public:
  using TAbstractShareList::TAbstractShareList;
  TSession* Items(int i) const { return static_cast<TSession*>(GetItem(i)); }
  void Delete(int index) override;
  void Refresh() override;
};

class TUsageList : public TAbstractShareList {
  VCL_CLASS(TUsageList)
 public:
  using TAbstractShareList::TAbstractShareList;
  TUsage* Items(int i) const { return static_cast<TUsage*>(GetItem(i)); }
  void Delete(int index) override;
  void Refresh() override;
};

class TConnectionList : public TAbstractShareList {
  VCL_CLASS(TConnectionList)
 public:
  using TAbstractShareList::TAbstractShareList;
  TConnection* Items(int i) const { return static_cast<TConnection*>(GetItem(i)); }
  void Delete(int index) override;
  void Refresh() override;
  // Connects (remembered in the profile) without changing the list: read
  // GetConnections again to see it.
  void Add(const std::string& LocalName, const std::string& RemoteName, TShareType ShareType);
};

// The share's descriptor (object type 5) comes and goes through the share
// functions (levels 502 and 1501). A share without one reads as a descriptor
// giving everyone full access, held in memory only: a read never writes.
class TNTShare : public TNTAbstractSecurity {
  VCL_CLASS(TNTShare)
 public:
  explicit TNTShare(vcl::TComponent* owner);
  ~TNTShare() override;

  void SetMachineName(const std::string& value) override;
  std::string ShareName() const { return FShareName; }
  void SetShareName(const std::string& value);
  int GetObjectType() const override { return 5; }
  void GetObjectSecurityDescriptor95(std::uint32_t SecurityInformation) override;
  void SetObjectSecurityDescriptor95(std::uint32_t SecurityInformation) override;
  // Share masks are the platform's own.
  std::uint32_t DWORDToAccessDeniedMasks(std::uint32_t Mask) override { return Mask; }
  std::uint32_t DWORDToAccessAllowedMasks(std::uint32_t Mask) override { return Mask; }
  std::uint32_t DWORDToAccessAuditMasks(std::uint32_t Mask) override { return Mask; }
  std::uint32_t DeniedAccessMasksToDWORD(std::uint32_t Mask) override { return Mask; }
  std::uint32_t AllowedAccessMasksToDWORD(std::uint32_t Mask) override { return Mask; }
  std::uint32_t AuditAccessMasksToDWORD(std::uint32_t Mask) override { return Mask; }

  TShareType ShareType();
  std::string ShareComment();
  void SetShareComment(const std::string& value);
  std::uint32_t MaxUsers();
  void SetMaxUsers(std::uint32_t value);
  std::uint32_t CurrentUsers();
  std::string Path();

  TResourceList* GetResources();
  TConnectionList* GetConnections();
  TSessionList* GetSessions();
  TUsageList* GetUsages();
  TResourceList* Resources() { return GetResources(); }
  TConnectionList* Connections() { return GetConnections(); }
  TSessionList* Sessions() { return GetSessions(); }
  TUsageList* Usages() { return GetUsages(); }

  // NetShareSetInfo 1004 / 1006; true when the machine accepted it.
  bool ChangeShareComment(const std::string& server, const std::string& share,
                          const std::string& comment);
  bool ChangeShareMaxUsers(const std::string& server, const std::string& share,
                           std::uint32_t count);

  // The preferred size at which a share enumeration gives up.
  static constexpr std::uint32_t kMaxPreferredSize = 16u << 20;
  bool GetResourceListOfLevel(const std::string& server, int level);
  void GetAccessibleValues();
  void GetOtherValues();
  bool GetSessionInfo(int level);

 private:
  std::string FShareName;
  TShareType FShareType = TShareType::stUnknown;
  std::string FShareComment;
  std::uint32_t FMaxUsers = 0;
  std::uint32_t FCurrentUsers = 0;
  std::string FPath;
  TUsageList* FUsages;
  TSessionList* FSessions;
  TResourceList* FResources;
  TConnectionList* FConnections;
};

}  // namespace winadmin
