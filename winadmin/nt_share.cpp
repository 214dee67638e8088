/*
 * Lists and changes a machine's shares, sessions and open files, and this computer's network
 * connections, through the Windows network management and WNet functions. TNTShare owns one list
 * of each kind, and each Get method empties its list, refills it from the platform and returns
 * that same object, so a later call replaces what an earlier one showed. Items reach the share
 * through their list, and a list's Refresh goes back to the matching Get method. The share's own
 * values are not served from a cache: each getter asks the machine again and then returns the
 * field just filled. The machine name has to be set before the share name, because changing it
 * clears the share name.
 */
#include "winadmin/nt_share.h"

#include <cstdio>
#include <vector>

#include "platform/vcl/core/class_builder.h"
#include "platform/winapi/browse.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/security.h"
#include "platform/winapi/shares.h"
#include "platform/winapi/wide_text.h"
#include "platform/winapi/wnet.h"
#include "winadmin/api_binding.h"
#include "winadmin/netapi_helpers.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::DWORD;
using winapi::LPBYTE;

// For base "Resources", word "Resources" and index 2 the result is "Resources.Resources[2]". The
// buffer holds the bracketed number alone, so 32 characters are enough for any int.
std::string indexed(const std::string& base, const char* word, int index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%d]", index);
  return base + "." + word + buf;
}

}  // namespace

// Compares the whole value and does not test single bits: 0x80000000 gives stSpecial, but
// 0x80000001 gives stUnknown.
TShareType DWORDToShareType(std::uint32_t type) {
  switch (type) {
    case 0: return TShareType::stDisk;
    case 1: return TShareType::stPrint;
    case 2: return TShareType::stDevice;
    case 3: return TShareType::stIPC;
    case 0x80000000u: return TShareType::stSpecial;
    default: return TShareType::stUnknown;
  }
}

// Not a full inverse of DWORDToShareType: stDisk and stUnknown both give 0, so stUnknown comes
// back as stDisk.
std::uint32_t ShareTypeToDWORD(TShareType type) {
  switch (type) {
    case TShareType::stPrint: return 1;
    case TShareType::stDevice: return 2;
    case TShareType::stIPC: return 3;
    case TShareType::stSpecial: return 0x80000000u;
    default: return 0;
  }
}

// Bits 0 to 7 are cast straight to TAccessType, so the order of that enum must not change.
// actGroup has the value 8 there but is bit 15 in the mask, hence its own test. Example: 0x8003
// gives actRead, actWrite and actGroup.
TAccessTypes DWORDToAccessType(std::uint32_t permissions) {
  TAccessTypes out;
  for (int bit = 0; bit < 8; ++bit)
    if (permissions & (1u << bit)) out.insert(static_cast<TAccessType>(bit));
  if (permissions & 0x8000u) out.insert(TAccessType::actGroup);
  return out;
}

// Matches single values, not combinations: flags of 3 give sessUnknown.
TSessionFlag DWORDToSessionFlag(std::uint32_t flags) {
  switch (flags) {
    case 0: return TSessionFlag::sessNone;
    case 1: return TSessionFlag::sessGuest;
    case 2: return TSessionFlag::sessNoEncryption;
    default: return TSessionFlag::sessUnknown;
  }
}

// Defines StaticClass for one class. The record is a local static, built on the first call, and
// building it calls the parent's StaticClass, so a parent is ready before its child whatever the
// order of the lines below.
#define SHARE_CLASS(C, Parent)                                                          \
  const vcl::TClassInfo& C::StaticClass() {                                             \
    static const vcl::TClassInfo info = vcl::TClassBuilder<C>(#C, &Parent::StaticClass()).Build(); \
    return info;                                                                        \
  }
SHARE_CLASS(TNTShareItem, TDesignItem)
SHARE_CLASS(TResourceItem, TNTShareItem)
SHARE_CLASS(TSession, TNTShareItem)
SHARE_CLASS(TUsage, TNTShareItem)
SHARE_CLASS(TConnection, TNTShareItem)
SHARE_CLASS(TAbstractShareList, TDesignList)
SHARE_CLASS(TResourceList, TAbstractShareList)
SHARE_CLASS(TSessionList, TAbstractShareList)
SHARE_CLASS(TUsageList, TAbstractShareList)
SHARE_CLASS(TConnectionList, TAbstractShareList)
#undef SHARE_CLASS

const vcl::TClassInfo& TNTShare::StaticClass() {
  // Written out because the macro above has no place for a published property.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TNTShare>("TNTShare", &TNTAbstractSecurity::StaticClass())
          .Property("ShareName", &TNTShare::ShareName, &TNTShare::SetShareName)
          .Build();
  return info;
}

// Items and lists

TNTShareItem::TNTShareItem(TAbstractShareList* owner) : TDesignItem(owner) {}

// The cast relies on the constructor, which accepts no owner other than a TAbstractShareList.
TNTShare* TNTShareItem::GetGrandOwner() const {
  return static_cast<TAbstractShareList*>(FOwner)->Owner();
}

void TResourceItem::SetMaxUsers(std::uint32_t value) {
  // The returned bool is not looked at, so after a refusal the item differs from the machine until
  // the list is read again.
  GetGrandOwner()->ChangeShareMaxUsers(GetGrandOwner()->MachineName(), ShareName, value);
  MaxUsers = value;
}

void TResourceItem::SetShareComment(const std::string& value) {
  GetGrandOwner()->ChangeShareComment(GetGrandOwner()->MachineName(), ShareName, value);
  ShareComment = value;
}

std::string TResourceItem::NamePath() const {
  return indexed(static_cast<TResourceList*>(FOwner)->NamePath(), "Resources", Index());
}
std::string TSession::NamePath() const {
  // Starts from the share component's name, where a resource starts from its list's fixed
  // "Resources": a component called Share1 gives "Share1.Sessions[0]".
  return indexed(GetGrandOwner()->Name(), "Sessions", Index());
}
std::string TUsage::NamePath() const { return indexed(GetGrandOwner()->Name(), "Usages", Index()); }
std::string TConnection::NamePath() const {
  return indexed(GetGrandOwner()->Name(), "Connections", Index());
}

TAbstractShareList::TAbstractShareList(TNTShare* owner) : TDesignList(owner), FShare(owner) {}

void TResourceList::Delete(int index) {
  TResourceItem* item = Items(index);
  if (!item) return;
  std::u16string server = toWide(FShare->MachineName()), share = toWide(item->ShareName);
  // The machine is asked first and the item dropped last; in the other order a refused deletion
  // would leave a share that the list no longer shows.
  DWORD rc =
      netApiEntry<decltype(winapi::NetShareDel)>("NetShareDel")(server.data(), share.data(), 0);
  if (rc) return CreateNetApiException(static_cast<int>(rc));
  TDesignList::Delete(index);
}
// GetResources refills the share's own list, which is this object when TNTShare created it, so the
// result needs no copying.
void TResourceList::Refresh() { FShare->GetResources(); }

void TSessionList::Delete(int index) {
  TSession* item = Items(index);
  if (!item) return;
  // The call wants the client with two leading backslashes, so a ClientName of PC7 is sent as
  // \\PC7. Passing the user as well limits the deletion to that user's session from that client.
  std::u16string server = toWide(FShare->MachineName()), client = toWide("\\\\" + item->ClientName),
                 user = toWide(item->UserName);
  DWORD rc = netApiEntry<decltype(winapi::NetSessionDel)>("NetSessionDel")(
      server.data(), client.data(), user.data());
  if (rc) return CreateNetApiException(static_cast<int>(rc));
  TDesignList::Delete(index);
}
void TSessionList::Refresh() { FShare->GetSessions(); }

void TUsageList::Delete(int index) {
  TUsage* item = Items(index);
  if (!item) return;
  std::u16string server = toWide(FShare->MachineName());
  // The file is named by the id the enumeration gave it, so an item from an old listing may refer
  // to a file that has since been closed.
  DWORD rc =
      netApiEntry<decltype(winapi::NetFileClose)>("NetFileClose")(server.data(), item->ResourceId);
  if (rc) return CreateNetApiException(static_cast<int>(rc));
  TDesignList::Delete(index);
}
void TUsageList::Refresh() { FShare->GetUsages(); }

void TConnectionList::Delete(int index) {
  TConnection* item = Items(index);
  if (!item) return;
  // A connection without a drive letter or port has an empty LocalName and can be cancelled only
  // by its remote name.
  const std::string& name = item->LocalName.empty() ? item->RemoteName : item->LocalName;
  // The profile flag also stops Windows from restoring the connection at the next logon, and TRUE
  // cancels it even while files on it are open.
  DWORD rc = winapi::WNetCancelConnection2A(name.c_str(), winapi::CONNECT_UPDATE_PROFILE,
                                            winapi::TRUE);
  if (rc) return CreateWNetException(static_cast<int>(rc));
  TDesignList::Delete(index);
}
void TConnectionList::Refresh() { FShare->GetConnections(); }

void TConnectionList::Add(const std::string& LocalName, const std::string& RemoteName,
                          TShareType ShareType) {
  // Names over 255 characters are reported as invalid without asking the network at all.
  if (LocalName.size() > 255 || RemoteName.size() > 255)
    return CreateWNetException(static_cast<int>(winapi::ERROR_INVALID_NAME));
  // The structure takes pointers to writable text, so it is given local copies, which live until
  // the call has returned.
  std::string local = LocalName, remote = RemoteName;
  winapi::NETRESOURCEA resource{};
  resource.dwType = ShareTypeToDWORD(ShareType);
  resource.lpLocalName = local.data();
  resource.lpRemoteName = remote.data();
  // The two null arguments are password and user name; without them Windows connects as the
  // current user.
  DWORD rc = winapi::WNetAddConnection2A(&resource, nullptr, nullptr,
                                         winapi::CONNECT_UPDATE_PROFILE);
  if (rc) CreateWNetException(static_cast<int>(rc));
}

// The share

TNTShare::TNTShare(vcl::TComponent* owner)
    : TNTAbstractSecurity(owner),
      FUsages(new TUsageList(this)),
      FSessions(new TSessionList(this)),
      FResources(new TResourceList(this)),
      FConnections(new TConnectionList(this)) {}

// The pointers handed out by the Get methods end here, so a caller must not keep a list longer
// than its share.
TNTShare::~TNTShare() {
  delete FUsages;
  delete FSessions;
  delete FResources;
  delete FConnections;
}

void TNTShare::SetMachineName(const std::string& value) {
  // Setting the same name again keeps the share name; a different machine drops it, since the
  // share belonged to the old one. Call SetShareName after this, not before.
  if (value == MachineName()) return;
  TNTAbstractSecurity::SetMachineName(value);
  FShareName.clear();
  FObjectName.clear();
}

void TNTShare::SetShareName(const std::string& value) {
  FShareName = value;
  // Built from the machine name as it is now: "\\SRV" and "Data" give "\\SRV\Data", and an empty
  // machine name gives just "Data".
  FObjectName = MachineName().empty() ? value : MachineName() + "\\" + value;
}

// The requested parts are ignored, as level 502 returns the descriptor as a whole.
// ClearAllocatedMemory runs before the name check, so an empty share name also discards the
// previous descriptor.
void TNTShare::GetObjectSecurityDescriptor95(std::uint32_t) {
  ClearAllocatedMemory();
  if (FShareName.empty()) return;
  std::u16string server = toWide(MachineName()), share = toWide(FShareName);
  LPBYTE buf = nullptr;
  DWORD rc = netApiEntry<decltype(winapi::NetShareGetInfo)>("NetShareGetInfo")(
      server.data(), share.data(), 502, &buf);
  if (rc) return CreateNetApiException(static_cast<int>(rc));
  const auto* sd = static_cast<const std::uint8_t*>(
      reinterpret_cast<winapi::SHARE_INFO_502*>(buf)->shi502_security_descriptor);
  if (sd) {
    // The descriptor lies inside the buffer freed below, so its bytes are copied out first, and
    // MakeAbsoluteSD runs once they are in place.
    RelativeSID.assign(sd, sd + winapi::sd::declaredLength(sd));
    MakeAbsoluteSD();
  } else {
    // Everyone's full access, as the platform treats a share without one;
    // writing it to the share is left to a deliberate change.
    InitializeEveryOneSD();
  }
  freeNetApiBuffer(buf);
}

// Sends the whole descriptor whichever parts were asked for. Unlike the read, it does not check
// for an empty share name, so set one first.
void TNTShare::SetObjectSecurityDescriptor95(std::uint32_t) {
  std::u16string server = toWide(MachineName()), share = toWide(FShareName);
  winapi::SHARE_INFO_1501 info{0, Absolute()};
  DWORD rc = netApiEntry<decltype(winapi::NetShareSetInfo)>("NetShareSetInfo")(
      server.data(), share.data(), 1501, reinterpret_cast<LPBYTE>(&info), nullptr);
  if (rc) CreateNetApiException(static_cast<int>(rc));
}

// Uses level 1, which Windows answers without administrative rights, unlike the level 502 of
// GetOtherValues. The fields are reset first, so a failure leaves stUnknown and an empty comment,
// not the values of an earlier share.
void TNTShare::GetAccessibleValues() {
  FShareType = TShareType::stUnknown;
  FShareComment.clear();
  if (FShareName.empty()) return;
  std::u16string server = toWide(MachineName()), share = toWide(FShareName);
  LPBYTE buf = nullptr;
  DWORD rc = netApiEntry<decltype(winapi::NetShareGetInfo)>("NetShareGetInfo")(
      server.data(), share.data(), 1, &buf);
  if (rc) return CreateNetApiException(static_cast<int>(rc));
  auto* info = reinterpret_cast<winapi::SHARE_INFO_1*>(buf);
  FShareType = DWORDToShareType(info->shi1_type);
  FShareComment = narrowText(info->shi1_remark);
  freeNetApiBuffer(buf);
}

// Fills three fields from one answer. They are reset before the name check, so without a share
// name, or after a failure, the getters return 0 and an empty path.
void TNTShare::GetOtherValues() {
  FMaxUsers = 0;
  FCurrentUsers = 0;
  FPath.clear();
  if (FShareName.empty()) return;
  std::u16string server = toWide(MachineName()), share = toWide(FShareName);
  LPBYTE buf = nullptr;
  DWORD rc = netApiEntry<decltype(winapi::NetShareGetInfo)>("NetShareGetInfo")(
      server.data(), share.data(), 502, &buf);
  if (rc) return CreateNetApiException(static_cast<int>(rc));
  auto* info = reinterpret_cast<winapi::SHARE_INFO_502*>(buf);
  // Numbers and path are taken over before the buffer is freed; the path in the answer is a
  // pointer into that buffer.
  FMaxUsers = info->shi502_max_uses;
  FCurrentUsers = info->shi502_current_uses;
  FPath = narrowText(info->shi502_path);
  freeNetApiBuffer(buf);
}

// Every call is a round trip to the machine, so keep the result in a variable when it is needed
// more than once.
TShareType TNTShare::ShareType() {
  GetAccessibleValues();
  return FShareType;
}
std::string TNTShare::ShareComment() {
  GetAccessibleValues();
  return FShareComment;
}
void TNTShare::SetShareComment(const std::string& value) {
  // FShareComment is left alone; the next ShareComment() fetches the text the machine then holds.
  ChangeShareComment(MachineName(), FShareName, value);
}
std::uint32_t TNTShare::MaxUsers() {
  GetOtherValues();
  return FMaxUsers;
}
void TNTShare::SetMaxUsers(std::uint32_t value) {
  ChangeShareMaxUsers(MachineName(), FShareName, value);
}
// Reading MaxUsers and CurrentUsers one after the other makes two requests, so the two numbers can
// stem from different moments.
std::uint32_t TNTShare::CurrentUsers() {
  GetOtherValues();
  return FCurrentUsers;
}
std::string TNTShare::Path() {
  GetOtherValues();
  return FPath;
}

bool TNTShare::ChangeShareComment(const std::string& server, const std::string& share,
                                  const std::string& comment) {
  std::u16string s = toWide(server), n = toWide(share), c = toWide(comment);
  // The structure holds only a pointer to the comment, so c has to outlive the call.
  winapi::SHARE_INFO_1004 info{c.data()};
  DWORD rc = netApiEntry<decltype(winapi::NetShareSetInfo)>("NetShareSetInfo")(
      s.data(), n.data(), 1004, reinterpret_cast<LPBYTE>(&info), nullptr);
  if (rc) CreateNetApiException(static_cast<int>(rc));
  return rc == 0;
}

bool TNTShare::ChangeShareMaxUsers(const std::string& server, const std::string& share,
                                   std::uint32_t count) {
  std::u16string s = toWide(server), n = toWide(share);
  // At this level the structure carries nothing but the limit, so the share's comment and path
  // stay as they are.
  winapi::SHARE_INFO_1006 info{count};
  DWORD rc = netApiEntry<decltype(winapi::NetShareSetInfo)>("NetShareSetInfo")(
      s.data(), n.data(), 1006, reinterpret_cast<LPBYTE>(&info), nullptr);
  if (rc) CreateNetApiException(static_cast<int>(rc));
  return rc == 0;
}

// Level 0 fills only the names and level 1 adds type and comment; any other level is read as
// SHARE_INFO_2, so pass nothing but 0, 1 or 2. A false result leaves the list empty if the first
// answer was already an error.
bool TNTShare::GetResourceListOfLevel(const std::string& server, int level) {
  FResources->Clear();
  std::u16string name = toWide(server);
  DWORD preferred = 256, resume = 0;
  for (;;) {
    LPBYTE buf = nullptr;
    DWORD read = 0, total = 0;
    DWORD rc = NetApi32::NetShareEnum(name.data(), static_cast<DWORD>(level), &buf, preferred,
                                      &read, &total, &resume);
    if (rc == winapi::ERROR_MORE_DATA) {
      // Read the whole list in one call: a larger buffer, from the start.
      if (buf) freeNetApiBuffer(buf);
      FResources->Clear();
      // The size doubles from 256, so the 17th try uses 16777216 bytes, the limit; if that is
      // still too small, the enumeration fails.
      if (preferred >= kMaxPreferredSize) {
        CreateNetApiException(static_cast<int>(rc));
        return false;
      }
      preferred *= 2;
      // Without this the next call would go on after the entries just thrown away, and they would
      // be missing from the list.
      resume = 0;
      continue;
    }
    if (rc) {
      CreateNetApiException(static_cast<int>(rc));
      return false;
    }
    for (DWORD i = 0; i < read; ++i) {
      auto* item = new TResourceItem(FResources);
      if (level == 0) {
        item->ShareName = narrowText(reinterpret_cast<winapi::SHARE_INFO_0*>(buf)[i].shi0_netname);
      } else if (level == 1) {
        auto& e = reinterpret_cast<winapi::SHARE_INFO_1*>(buf)[i];
        item->ShareName = narrowText(e.shi1_netname);
        item->ShareType = DWORDToShareType(e.shi1_type);
        item->ShareComment = narrowText(e.shi1_remark);
      } else {
        auto& e = reinterpret_cast<winapi::SHARE_INFO_2*>(buf)[i];
        item->ShareName = narrowText(e.shi2_netname);
        item->ShareType = DWORDToShareType(e.shi2_type);
        item->ShareComment = narrowText(e.shi2_remark);
        item->MaxUsers = e.shi2_max_uses;
        item->CurrentUsers = e.shi2_current_uses;
        item->Path = narrowText(e.shi2_path);
      }
      FResources->AddItem(item);
      item->SetBatchIndex(static_cast<int>(i));
    }
    if (buf) freeNetApiBuffer(buf);
    if (read == 0 || static_cast<DWORD>(FResources->Count()) >= total) return true;
  }
}

TResourceList* TNTShare::GetResources() {
  // Level 2 needs administrative rights, so a refusal falls back to level 1, where MaxUsers,
  // CurrentUsers and Path keep their defaults of 0, 0 and empty. The first failure has been
  // reported by then, even if the second try succeeds.
  if (!GetResourceListOfLevel(MachineName(), 2)) GetResourceListOfLevel(MachineName(), 1);
  return FResources;
}

// Level 10 is read as SESSION_INFO_10 and any other level as SESSION_INFO_502, so pass only those
// two. Unlike the share enumeration, a partial answer is kept, and the next call continues from
// resume.
bool TNTShare::GetSessionInfo(int level) {
  FSessions->Clear();
  std::u16string server = toWide(MachineName());
  DWORD resume = 0;
  for (;;) {
    LPBYTE buf = nullptr;
    DWORD read = 0, total = 0;
    DWORD rc = netApiEntry<decltype(winapi::NetSessionEnum)>("NetSessionEnum")(
        server.data(), nullptr, nullptr, static_cast<DWORD>(level), &buf, 16384, &read, &total,
        &resume);
    if (rc == winapi::ERROR_HANDLE_EOF) return true;
    if (rc != 0 && rc != winapi::ERROR_MORE_DATA) {
      CreateNetApiException(static_cast<int>(rc));
      return false;
    }
    for (DWORD i = 0; i < read; ++i) {
      auto* s = new TSession(FSessions);
      if (level == 10) {
        auto& e = reinterpret_cast<winapi::SESSION_INFO_10*>(buf)[i];
        s->ClientName = narrowText(e.sesi10_cname);
        s->UserName = narrowText(e.sesi10_username);
        // Seconds become days: 43200 gives 0.5. The divisor must stay a floating-point number, as
        // whole-number division would turn anything under a day into 0.
        s->SessionTime = e.sesi10_time / 86400.0;
        s->IdleTime = e.sesi10_idle_time / 86400.0;
      } else {
        auto& e = reinterpret_cast<winapi::SESSION_INFO_502*>(buf)[i];
        s->ClientName = narrowText(e.sesi502_cname);
        s->UserName = narrowText(e.sesi502_username);
        s->OpenResourses = static_cast<std::int32_t>(e.sesi502_num_opens);
        s->SessionTime = e.sesi502_time / 86400.0;
        s->IdleTime = e.sesi502_idle_time / 86400.0;
        s->UserFlags = DWORDToSessionFlag(e.sesi502_user_flags);
        s->ClientType = narrowText(e.sesi502_cltype_name);
        s->transport = narrowText(e.sesi502_transport);
      }
      FSessions->AddItem(s);
      // Counts from 0 again in each batch, so in a long list the same Index, and with it the same
      // NamePath, can occur more than once.
      s->SetBatchIndex(static_cast<int>(i));
    }
    if (buf) freeNetApiBuffer(buf);
    if (read == 0) return true;
  }
}

TSessionList* TNTShare::GetSessions() {
  // The fallback to level 10 yields names and times only: OpenResourses stays -1, UserFlags stays
  // sessUnknown, and client type and transport stay empty. GetSessionInfo clears the list first,
  // so the two levels never mix.
  if (!GetSessionInfo(502)) GetSessionInfo(10);
  return FSessions;
}

TUsageList* TNTShare::GetUsages() {
  FUsages->Clear();
  // Path() asks the machine for the share's folder, which then limits the listing to files below
  // it. This makes one more request, with its own chance of failing, before the enumeration
  // starts.
  std::u16string server = toWide(MachineName()), base = toWide(Path());
  DWORD resume = 0;
  for (;;) {
    LPBYTE buf = nullptr;
    DWORD read = 0, total = 0;
    DWORD rc = netApiEntry<decltype(winapi::NetFileEnum)>("NetFileEnum")(
        server.data(), base.data(), nullptr, 3, &buf, 16384, &read, &total, &resume);
    if (rc == winapi::ERROR_HANDLE_EOF) break;
    if (rc != 0 && rc != winapi::ERROR_MORE_DATA) {
      CreateNetApiException(static_cast<int>(rc));
      // Files from earlier batches stay in the list, so a list that is not empty does not prove
      // that the enumeration finished.
      break;
    }
    for (DWORD i = 0; i < read; ++i) {
      auto& e = reinterpret_cast<winapi::FILE_INFO_3*>(buf)[i];
      auto* u = new TUsage(FUsages);
      u->ResourceId = e.fi3_id;
      u->Permissions = DWORDToAccessType(e.fi3_permissions);
      u->NumLocks = e.fi3_num_locks;
      u->PathName = narrowText(e.fi3_pathname);
      u->UserName = narrowText(e.fi3_username);
      FUsages->AddItem(u);
      u->SetBatchIndex(static_cast<int>(i));
    }
    if (buf) freeNetApiBuffer(buf);
    if (read == 0 || static_cast<DWORD>(FUsages->Count()) >= total) break;
  }
  return FUsages;
}

// The user name is asked by the local name, or by the remote name for a
// connection without one (asking by an empty name would give this process's
// user, not the connection's).
TConnectionList* TNTShare::GetConnections() {
  FConnections->Clear();
  winapi::HANDLE_ENUM handle = nullptr;
  DWORD rc = winapi::WNetOpenEnumA(winapi::RESOURCE_CONNECTED, winapi::RESOURCETYPE_ANY, 0,
                                   nullptr, &handle);
  // No handle was opened, so there is nothing to close and the emptied list is returned.
  if (rc) {
    CreateWNetException(static_cast<int>(rc));
    return FConnections;
  }
  std::vector<char> buffer(16384);
  for (;;) {
    // Both values are overwritten by the call and must be set anew each time round; 0xFFFFFFFF
    // asks for as many entries as fit.
    DWORD count = 0xFFFFFFFF, size = static_cast<DWORD>(buffer.size());
    rc = winapi::WNetEnumResourceA(handle, &count, buffer.data(), &size);
    if (rc == winapi::ERROR_NO_MORE_ITEMS) break;
    if (rc != 0 && rc != winapi::ERROR_MORE_DATA) {
      CreateWNetException(static_cast<int>(rc));
      break;
    }
    const auto* records = reinterpret_cast<const winapi::NETRESOURCEA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      const winapi::NETRESOURCEA& r = records[i];
      auto* item = new TConnection(FConnections);
      // Windows leaves these pointers null when there is no value, and a std::string must not be
      // assigned null. The copies are needed too, as the texts lie in the buffer that the next
      // call reuses.
      item->LocalName = r.lpLocalName ? r.lpLocalName : "";
      item->RemoteName = r.lpRemoteName ? r.lpRemoteName : "";
      item->Comment = r.lpComment ? r.lpComment : "";
      item->Provider = r.lpProvider ? r.lpProvider : "";
      // These are WNet resource types, where 1 is a disk and 2 a printer; the share types read by
      // DWORDToShareType use 0 and 1, so that function does not fit here.
      item->ConnectionType = r.dwType == 1   ? TShareType::stDisk
                             : r.dwType == 2 ? TShareType::stPrint
                                             : TShareType::stUnknown;
      std::vector<char> user(16384);
      DWORD userSize = static_cast<DWORD>(user.size());
      const std::string& name = item->LocalName.empty() ? item->RemoteName : item->LocalName;
      DWORD urc = winapi::WNetGetUserA(name.c_str(), user.data(), &userSize);
      // The failed call has put the needed length into userSize, so one retry with a buffer of
      // that length follows.
      if (urc == winapi::ERROR_MORE_DATA) {
        user.resize(userSize);
        urc = winapi::WNetGetUserA(name.c_str(), user.data(), &userSize);
      }
      // A failed lookup is not reported; the connection is still listed, with an empty UserName.
      if (urc == 0) item->UserName = user.data();
      FConnections->AddItem(item);
      item->SetBatchIndex(static_cast<int>(i));
    }
    // Not one entry fits: a larger buffer, not the same answer for ever.
    if (rc == winapi::ERROR_MORE_DATA && count == 0) {
      // Goes on only if the size asked for is larger than the buffer and at most 1048576 bytes.
      // From 16384, a request for 40000 grows the buffer and tries again; a request for 16384
      // would change nothing and loop without end, so it stops.
      if (size <= buffer.size() || size > (1u << 20)) {
        CreateWNetException(static_cast<int>(rc));
        break;
      }
      buffer.resize(size);
    }
  }
  // Reached from the normal end and from the error exits of the loop alike, so the handle is
  // closed either way.
  if (DWORD closed = winapi::WNetCloseEnum(handle)) CreateWNetException(static_cast<int>(closed));
  return FConnections;
}

}  // namespace winadmin
