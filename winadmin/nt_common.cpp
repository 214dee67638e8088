/*
 * Opens an authenticated session to a remote machine for a component, and translates between
 * accounts, binary SIDs and SID text for callers that work on that machine. A change of machine
 * name closes the session to the old target before opening one to the new. SID lookups try the
 * shared locked cache first, then ask the system and store what it answers; account lookups fall
 * back to reading the name as SID text. The hand-written SID parser rests on the word helpers near
 * the end, which count words and positions from 1. Several functions leave the reason for a
 * failure in the thread's last error, so calls placed between a failure and its reading matter.
 */
#include "winadmin/nt_common.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/runtime/strings.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/token.h"
#include "platform/winapi/wide_text.h"
#include "platform/winapi/wnet.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"

namespace winadmin {

using vcl::TComponentStateItem;

// ---- TLogonAs, TNTPersistent, TApiList

const vcl::TClassInfo& TLogonAs::StaticClass() {
  // Built once, on the first call, and shared by later calls. The parent's class info is fetched
  // while building, so the parent's is ready first.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TLogonAs>("TLogonAs", &vcl::TPersistent::StaticClass())
          .Property("UserName", &TLogonAs::UserName, &TLogonAs::SetUserName)
          .Property("Password", &TLogonAs::Password, &TLogonAs::SetPassword)
          .Build();
  return info;
}

void TLogonAs::Assign(const vcl::TPersistent& source) {
  // Only another TLogonAs can supply both fields; a source of a different type goes to the base
  // class.
  if (const auto* other = dynamic_cast<const TLogonAs*>(&source)) {
    FUserName = other->FUserName;
    FPassword = other->FPassword;
    return;
  }
  vcl::TPersistent::Assign(source);
}

const vcl::TClassInfo& TNTPersistent::StaticClass() {
  using T = TNTPersistent;
  // LogonAs is registered with a getter alone: the component keeps the one object it created, and
  // callers change that object's fields instead of replacing it.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTPersistent", &vcl::TComponent::StaticClass())
          .Property("MachineName", &T::MachineName, &T::SetMachineName)
          .Property("DomainName", &T::DomainName, &T::SetDomainName)
          .Property("LogonAs", &T::LogonAs)
          .Build();
  return info;
}

TNTPersistent::TNTPersistent(vcl::TComponent* owner)
    : vcl::TComponent(owner), FLogonAs(new TLogonAs) {}

// The component owns FLogonAs, so a pointer got from LogonAs() ends with the component.
TNTPersistent::~TNTPersistent() {
  delete FLogonAs;
}

void TNTPersistent::SetMachineName(const std::string& value) {
  // An unchanged name leaves an open session alone. After changing only the credentials, setting
  // the same name again therefore does not reconnect.
  if (value == FMachineName) return;
  // Must run before the assignment, because DisconnectIPC builds the share name from FMachineName
  // and would otherwise cancel the new target's connection.
  DisconnectIPC();
  FMachineName = value;
  ConnectIPC();
}

bool TNTPersistent::ProperState() const {
  return !IsDesigning() && !IsLoading();
}

void TNTPersistent::Loaded() {
  vcl::TComponent::Loaded();
  // While properties are being read, IsConnectIPC answers false and SetMachineName opens nothing,
  // since the credentials may not have arrived yet. The connection is made up for here.
  ConnectIPC();
}

// Decides for both ConnectIPC and DisconnectIPC whether a session is wanted: it takes a machine
// name that is not blank and at least a user name or a password. Since the answer follows the
// current fields, clearing the credentials first turns a later DisconnectIPC into a no-op.
bool TNTPersistent::IsConnectIPC() const {
  if (ComponentState().Contains(TComponentStateItem::csReading)) return false;
  std::string machine = rtl::Trim(FMachineName);
  if (machine.empty()) return false;
  if (rtl::Trim(GetLocalComputer()) == machine) return false;
  return !rtl::Trim(FLogonAs->UserName()).empty() || !rtl::Trim(FLogonAs->Password()).empty();
}

int TNTPersistent::ConnectIPC() {
  if (!IsConnectIPC()) return -1;
  // For "\\SERVER1" this gives "\\SERVER1\IPC$". The resource holds a bare pointer into this
  // string, so it has to outlive both connection attempts.
  std::string remote = FMachineName + "\\IPC$";
  winapi::NETRESOURCEA resource{};
  resource.dwType = winapi::RESOURCETYPE_ANY;
  resource.lpLocalName = const_cast<char*>("");
  resource.lpRemoteName = remote.data();
  const std::string& password = FLogonAs->Password();
  const std::string& user = FLogonAs->UserName();
  // The platform takes the password before the user name.
  winapi::DWORD rc = winapi::WNetAddConnection2A(&resource, password.c_str(), user.c_str(), 0);
  // Windows refuses a second set of credentials for a server that already has a session under
  // another user. The existing IPC$ connection is cancelled without force and the attempt repeated
  // once; the second result is returned whatever it is.
  if (rc == winapi::ERROR_SESSION_CREDENTIAL_CONFLICT) {
    winapi::WNetCancelConnection2A(remote.c_str(), 0, winapi::FALSE);
    rc = winapi::WNetAddConnection2A(&resource, password.c_str(), user.c_str(), 0);
  }
  return static_cast<int>(rc);
}

void TNTPersistent::DisconnectIPC() {
  if (!IsConnectIPC()) return;
  winapi::WNetCancelConnection2A((FMachineName + "\\IPC$").c_str(), 0, winapi::FALSE);
}

std::string TNTPersistent::GetLocalComputer() const {
  char buffer[256] = {};
  winapi::DWORD size = sizeof buffer;
  if (!winapi::GetComputerNameA(buffer, &size)) {
    CreateException();
    return {};
  }
  return buffer;
}

std::string TNTPersistent::GetPrimaryDomainServerName() const {
  // Null server and domain ask the local computer for the controller of its primary domain. A
  // failure gives an empty name without raising an error, unlike GetPDCForDomain. The library
  // allocates the buffer, so the name is copied out before the buffer is freed.
  winapi::LPBYTE buffer = nullptr;
  if (NetApi32::NetGetDCName(nullptr, nullptr, &buffer) != 0) return {};
  std::string name = winapi::fromWide(winapi::wideView(reinterpret_cast<const char16_t*>(buffer)));
  NetApi32::NetApiBufferFree(buffer);
  return name;
}

std::string TNTPersistent::GetPDCForDomain(const std::string& Domain) const {
  // The question goes to the primary domain's controller; if that is not found, the null server
  // makes the local computer answer. The two TSomeChar locals keep the wide texts alive during the
  // call.
  std::string server = GetPrimaryDomainServerName();
  TSomeChar serverText = StringToSomeChar(server);
  TSomeChar domainText = StringToSomeChar(Domain);
  winapi::LPBYTE buffer = nullptr;
  winapi::NET_API_STATUS rc =
      NetApi32::NetGetDCName(server.empty() ? nullptr : serverText.WideText(),
                             Domain.empty() ? nullptr : domainText.WideText(), &buffer);
  if (rc != 0) {
    CreateNetApiException(static_cast<int>(rc));
    return {};
  }
  std::string name = winapi::fromWide(winapi::wideView(reinterpret_cast<const char16_t*>(buffer)));
  NetApi32::NetApiBufferFree(buffer);
  return name;
}

// Applies only the differences, so entries present in both lists are not touched in Target. With
// old A, B, C and new B, D: A is deleted at 0, B stays, C is deleted at 1, then D is added,
// leaving B, D.
void TNTPersistent::SetStringsValue(vcl::TStrings* OldValues, vcl::TStrings* NewValues,
                                    vcl::TStrings* Target) {
  vcl::TStringList copy;
  copy.Assign(*OldValues);
  int i = 0;
  while (i < copy.Count()) {
    if (NewValues->IndexOf(copy.Get(i)) < 0) {
      // Target and copy lose the same position together, which keeps i valid for both. The index
      // stays put after a deletion because the next entry has moved into its place.
      Target->Delete(i);
      copy.Delete(i);
    } else {
      ++i;
    }
  }
  for (int k = 0; k < NewValues->Count(); ++k)
    if (copy.IndexOf(NewValues->Get(k)) < 0) Target->Add(NewValues->Get(k));
}

const vcl::TClassInfo& TApiList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TApiList>("TApiList", &vcl::TStringList::StaticClass()).Build();
  return info;
}

// ---- the SID cache

TSidHolder::~TSidHolder() {
  delete[] FSID;
}

void TSidHolder::SetData(const void* sid, int length, const std::string& domain,
                         const std::string& userName) {
  delete[] FSID;
  // Cleared before the allocation below, so that if it throws, the destructor does not free the
  // old block a second time.
  FSID = nullptr;
  FLen = 0;
  if (length <= 0) return;
  FSID = new std::uint8_t[static_cast<std::size_t>(length)];
  std::memcpy(FSID, sid, static_cast<std::size_t>(length));
  FLen = length;
  FDomain = domain;
  FUserName = userName;
}

// The order of the cache and of its searches, so both must use this function. A shorter SID sorts
// first whatever its bytes; equal lengths are decided by the first differing unsigned byte. The
// casts are unchecked: both arguments must be TSidHolder objects.
int CompareSids(const vcl::TObject* a, const vcl::TObject* b) {
  const auto* x = static_cast<const TSidHolder*>(a);
  const auto* y = static_cast<const TSidHolder*>(b);
  if (x->Length() != y->Length()) return x->Length() < y->Length() ? -1 : 1;
  for (int i = 0; i < x->Length(); ++i)
    if (x->Sid()[i] != y->Sid()[i]) return x->Sid()[i] < y->Sid()[i] ? -1 : 1;
  return 0;
}

TSidStore::TSidStore() : TObjectList(nullptr) {}

void TSidStore::Add(const void* sid, int length, const std::string& domain,
                    const std::string& userName) {
  auto* holder = new TSidHolder;
  // Filled before the lock is taken, so other threads do not wait for the copying.
  holder->SetData(sid, length, domain, userName);
  std::lock_guard guard(FLock);
  SortedInsert(holder, CompareSids);
}

int TSidStore::FindAccount(const void* sid, int length) {
  // The lock also guards FCompareSID, the one search key shared by all threads. The mutex is not
  // recursive, so a method holding it must not call another that locks.
  std::lock_guard guard(FLock);
  FCompareSID.SetData(sid, length, "", "");
  int index = 0;
  // The index is only a snapshot: once the lock is released, an insertion in sorted order can
  // shift it to another account. Lookup avoids that by reading the names under the same lock.
  return Find(&FCompareSID, CompareSids, index) ? index : -1;
}

bool TSidStore::GetAccount(int index, std::string& userName, std::string& domain) {
  std::lock_guard guard(FLock);
  if (index < 0 || index >= Count()) return false;
  const auto* h = static_cast<const TSidHolder*>(Items(index));
  // Copied out under the lock, so the caller keeps no reference into a holder.
  userName = h->UserName();
  domain = h->Domain();
  return true;
}

bool TSidStore::Lookup(const void* sid, int length, std::string& userName, std::string& domain) {
  std::lock_guard guard(FLock);
  FCompareSID.SetData(sid, length, "", "");
  int index = 0;
  if (!Find(&FCompareSID, CompareSids, index)) return false;
  const auto* h = static_cast<const TSidHolder*>(Items(index));
  userName = h->UserName();
  domain = h->Domain();
  return true;
}

int TSidStore::CountLocked() {
  std::lock_guard guard(FLock);
  return Count();
}

TSidStore& SidStore() {
  // The language guarantees that this is constructed once even when several threads make the first
  // call.
  static TSidStore store;
  return store;
}

// ---- accounts and SIDs

namespace {

// A null system name makes the lookup functions run on the local computer. The pointer belongs to
// the argument, which must outlive the call using it.
const char* systemName(const std::string& machine) {
  return machine.empty() ? nullptr : machine.c_str();
}

bool isLocalSystemSid(winapi::PSID sid) {
  std::string text;
  return ConvertSidToStringSid(sid, text) && text == "S-1-5-18";
}

}  // namespace

// Returns true also for a SID that no account matches, with the SID's text as the account name and
// an empty domain. False is left for other failures, whose code is in the last error.
bool GetAccountNameBySid(const std::string& MachineName, winapi::PSID Sid, std::string& AccountName,
                         std::string& DomainName) {
  int length = static_cast<int>(Security::GetLengthSid(Sid));
  if (SidStore().Lookup(Sid, length, AccountName, DomainName)) return true;
  std::vector<char> name(128), domain(128);
  winapi::DWORD nameSize = 128, domainSize = 128;
  winapi::SID_NAME_USE use{};
  winapi::BOOL ok = NT_vs_95::LookupAccountSid(systemName(MachineName), Sid, name.data(), &nameSize,
                                               domain.data(), &domainSize, &use);
  // On this error the platform has written the needed sizes into nameSize and domainSize, so one
  // repeat with grown buffers is enough.
  if (!ok && winapi::GetLastError() == winapi::ERROR_INSUFFICIENT_BUFFER) {
    // Sized to the names, never cut.
    name.resize(nameSize);
    domain.resize(domainSize);
    ok = NT_vs_95::LookupAccountSid(systemName(MachineName), Sid, name.data(), &nameSize,
                                    domain.data(), &domainSize, &use);
  }
  if (ok) {
    AccountName = name.data();
    DomainName = domain.data();
    // Done before the account is cached, so a later hit gives the same empty domain as this first
    // lookup.
    if (isLocalSystemSid(Sid)) DomainName.clear();
    SidStore().Add(Sid, length, DomainName, AccountName);
    return true;
  }
  winapi::DWORD error = winapi::GetLastError();
  // This answer is not cached, so an account that becomes resolvable later is found by the next
  // call.
  if (error == winapi::ERROR_NONE_MAPPED) {
    DomainName.clear();
    ConvertSidToStringSid(Sid, AccountName);
    return true;
  }
  winapi::SetLastError(error);
  return false;
}

winapi::PSID AllocSID(const std::string& MachineName, const std::string& AccountName,
                      std::string& DomainName) {
  std::vector<char> domain(256);
  winapi::DWORD sidSize = 0, domainSize = 256;
  winapi::SID_NAME_USE use{};
  // This first call has no room for the SID and only asks for sizes. sidSize stays 0 if the name
  // cannot be resolved, and then the second lookup is skipped.
  NT_vs_95::LookupAccountName(systemName(MachineName), AccountName.c_str(), nullptr, &sidSize,
                              domain.data(), &domainSize, &use);
  if (domainSize > domain.size()) domain.resize(domainSize);
  winapi::PSID sid = sidSize ? std::calloc(1, sidSize) : nullptr;
  // The first call overwrote domainSize, so it is set back to the real capacity.
  domainSize = static_cast<winapi::DWORD>(domain.size());
  if (sid && NT_vs_95::LookupAccountName(systemName(MachineName), AccountName.c_str(), sid,
                                         &sidSize, domain.data(), &domainSize, &use)) {
    DomainName = domain.data();
    return sid;
  }
  std::free(sid);
  winapi::DWORD error = winapi::GetLastError();
  // The name may itself be SID text such as "S-1-5-32-544". DomainName is left as it was in that
  // case.
  if (error == winapi::ERROR_NONE_MAPPED || !sidSize) {
    winapi::PSID fromText = nullptr;
    if (ConvertStringSidToSid(AccountName, fromText)) return fromText;
    // The failed parse may have changed the last error; the caller gets the account lookup's code
    // instead.
    winapi::SetLastError(error);
  }
  return nullptr;
}

bool ConvertStringSidToSid(const std::string& Text, winapi::PSID& Sid) {
  Sid = nullptr;
  if (IsWindows2000()) {
    std::u16string wide = winapi::toWide(Text);
    if (wide.size() > 256) wide.resize(256);
    winapi::PSID platform = nullptr;
    if (!Windows2000::ConvertStringSidToSid(wide.c_str(), &platform)) return false;
    // The SID is copied to a block of its own so that the platform's block can be released here
    // with LocalFree.
    winapi::DWORD length = Security::GetLengthSid(platform);
    Sid = std::malloc(length);
    if (Sid) std::memcpy(Sid, platform, length);
    winapi::LocalFree(platform);
    return Sid != nullptr;
  }
  // Systems without the text functions: "S-<revision>-<authority>-<sub>...".
  if (rtl::Pos("S-", Text) == 0 || WordCount(Text, "-") <= 3) return false;
  // For "S-1-5-32-544" there are 5 words: word 3 is the authority 5, and words 4 and 5 become
  // subs[0] = 32 and subs[1] = 544, giving 5 - 3 = 2 sub-authorities. The revision word is not
  // examined.
  int words = WordCount(Text, "-");
  auto number = [](const std::string& word, std::uint64_t limit, std::uint64_t& out) {
    // Ten digits suffice for 4294967295 and keep the sum far below the 64-bit range, so the limit
    // test afterwards sees the true value.
    if (word.empty() || word.size() > 10) return false;
    std::uint64_t n = 0;
    for (char c : word) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n > limit) return false;
    out = n;
    return true;
  };
  std::uint64_t authority = 0;
  // The authority goes into the last of six bytes, hence the limit of 255.
  if (!number(ExtractWord(3, Text, "-"), 255, authority)) return false;
  // Domain SIDs use the whole unsigned range of a sub-authority.
  if (words - 3 > 8) return false;
  winapi::DWORD subs[8] = {};
  for (int i = 4; i <= words; ++i) {
    std::uint64_t n = 0;
    if (!number(ExtractWord(i, Text, "-"), 0xFFFFFFFFu, n)) return false;
    subs[i - 4] = static_cast<winapi::DWORD>(n);
  }
  winapi::SID_IDENTIFIER_AUTHORITY auth{{0, 0, 0, 0, 0, static_cast<winapi::BYTE>(authority)}};
  winapi::PSID platform = nullptr;
  if (!Security::AllocateAndInitializeSid(&auth, static_cast<winapi::BYTE>(words - 3), subs[0],
                                          subs[1], subs[2], subs[3], subs[4], subs[5], subs[6],
                                          subs[7], &platform))
    return false;
  winapi::DWORD length = Security::GetLengthSid(platform);
  Sid = std::malloc(length);
  if (Sid) std::memcpy(Sid, platform, length);
  winapi::FreeSid(platform);
  return Sid != nullptr;
}

bool ConvertSidToStringSid(winapi::PSID Sid, std::string& Text) {
  if (IsWindows2000()) {
    char16_t* text = nullptr;
    if (!Windows2000::ConvertSidToStringSid(Sid, &text)) return false;
    Text = winapi::fromWide(winapi::wideView(text));
    winapi::LocalFree(text);
    return true;
  }
  if (!Security::IsValidSid(Sid)) return false;
  const winapi::SID_IDENTIFIER_AUTHORITY* auth = Security::GetSidIdentifierAuthority(Sid);
  // The first byte of a SID is its revision. Revision 1, authority 5 and the single sub-authority
  // 18 give "S-1-5-18".
  Text = "S-" + std::to_string(static_cast<const std::uint8_t*>(Sid)[0]) + "-" +
         std::to_string(auth->Value[5]);
  int count = *Security::GetSidSubAuthorityCount(Sid);
  for (int i = 0; i < count; ++i)
    Text += "-" + std::to_string(*Security::GetSidSubAuthority(Sid, static_cast<winapi::DWORD>(i)));
  return true;
}

// Looks at the process token, not at one a thread may be impersonating with. False covers a
// disabled privilege, one absent from the token and a failed query alike.
bool IsPrivilegeEnabled(const std::string& Name) {
  winapi::LUID luid{};
  if (!NT_vs_95::LookupPrivilegeValue(nullptr, Name.c_str(), &luid)) return false;
  winapi::HANDLE token = nullptr;
  if (!winapi::OpenProcessToken(winapi::GetCurrentProcess(), winapi::TOKEN_QUERY, &token))
    return false;
  winapi::DWORD need = 0;
  // Expected to fail for lack of room; it is called for the size it writes to need.
  winapi::GetTokenInformation(token, winapi::TokenPrivileges, nullptr, 0, &need);
  // Eight-byte elements give the structure proper alignment, and the extra one covers the rounding
  // down: 20 bytes need 20 / 8 + 1 = 3 elements, or 24 bytes.
  std::vector<std::uint64_t> storage(need / 8 + 1);
  auto* list = reinterpret_cast<winapi::TOKEN_PRIVILEGES*>(storage.data());
  bool enabled = false;
  if (winapi::GetTokenInformation(token, winapi::TokenPrivileges, list, need, &need)) {
    for (winapi::DWORD i = 0; i < list->PrivilegeCount; ++i)
      if (list->Privileges[i].Luid.LowPart == luid.LowPart &&
          list->Privileges[i].Luid.HighPart == luid.HighPart)
        enabled = (list->Privileges[i].Attributes & winapi::SE_PRIVILEGE_ENABLED) != 0;
  }
  winapi::CloseHandle(token);
  return enabled;
}

// Reads the token's whole privilege list, changes the one entry and hands the list back, so the
// other privileges keep the attributes they had. The result is that of the adjusting call.
bool EnablePrivilege(const std::string& Name, bool Enable) {
  winapi::LUID luid{};
  if (!NT_vs_95::LookupPrivilegeValue(nullptr, Name.c_str(), &luid)) return false;
  winapi::HANDLE token = nullptr;
  if (!winapi::OpenProcessToken(winapi::GetCurrentProcess(),
                                winapi::TOKEN_QUERY | winapi::TOKEN_ADJUST_PRIVILEGES, &token))
    return false;
  winapi::DWORD need = 0;
  winapi::GetTokenInformation(token, winapi::TokenPrivileges, nullptr, 0, &need);
  // Room for one more entry, should the privilege be missing.
  winapi::DWORD size = need + sizeof(winapi::LUID_AND_ATTRIBUTES);
  std::vector<std::uint64_t> storage(size / 8 + 1);
  auto* list = reinterpret_cast<winapi::TOKEN_PRIVILEGES*>(storage.data());
  bool ok = false;
  if (winapi::GetTokenInformation(token, winapi::TokenPrivileges, list, need, &need)) {
    bool found = false;
    for (winapi::DWORD i = 0; i < list->PrivilegeCount; ++i) {
      if (list->Privileges[i].Luid.LowPart == luid.LowPart &&
          list->Privileges[i].Luid.HighPart == luid.HighPart) {
        list->Privileges[i].Attributes = Enable ? winapi::SE_PRIVILEGE_ENABLED : 0;
        found = true;
      }
    }
    // Only enabling appends an entry, in the room reserved above. Disabling a privilege the token
    // lacks sends the list back unchanged.
    if (!found && Enable) {
      list->Privileges[list->PrivilegeCount].Luid = luid;
      list->Privileges[list->PrivilegeCount].Attributes = winapi::SE_PRIVILEGE_ENABLED;
      ++list->PrivilegeCount;
    }
    ok = Security::AdjustTokenPrivileges(token, winapi::FALSE, list, size, nullptr, nullptr) != 0;
  }
  winapi::CloseHandle(token);
  return ok;
}

winapi::PSID AllocEveryOneSid() {
  // Authority 1 with the single sub-authority 0 is S-1-1-0, the well-known Everyone group. The
  // platform allocates the SID, so it is released with FreeSid.
  winapi::SID_IDENTIFIER_AUTHORITY world{{0, 0, 0, 0, 0, 1}};
  winapi::PSID sid = nullptr;
  if (!Security::AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid))
    CreateException();
  return sid;
}

// Looks up S-1-5-18 on the target and returns its domain part, because that name depends on the
// system's language. Empty when the SID cannot be built or looked up.
std::u16string GetNT_AuthorityName(const std::string& MachineName) {
  winapi::SID_IDENTIFIER_AUTHORITY nt{{0, 0, 0, 0, 0, 5}};
  winapi::PSID sid = nullptr;
  if (!Security::AllocateAndInitializeSid(&nt, 1, 18, 0, 0, 0, 0, 0, 0, 0, &sid)) return {};
  char name[256] = {}, domain[256] = {};
  winapi::DWORD nameSize = sizeof name, domainSize = sizeof domain;
  winapi::SID_NAME_USE use{};
  std::u16string result;
  if (NT_vs_95::LookupAccountSid(systemName(MachineName), sid, name, &nameSize, domain, &domainSize,
                                 &use))
    result = winapi::toWide(domain);
  winapi::FreeSid(sid);
  return result;
}

std::u16string ValidateDomainName(const std::string& MachineName,
                                  const std::u16string& DomainName) {
  // The comparison is exact, including case, and each call performs a fresh account lookup on
  // MachineName.
  return DomainName == GetNT_AuthorityName(MachineName) ? std::u16string() : DomainName;
}

std::string GetFullName(const std::string& DomainName, const std::string& AccountName) {
  return DomainName.empty() ? AccountName : DomainName + "\\" + AccountName;
}

rtl::TDateTime GetDateTimeFrom1970(std::int64_t Seconds) {
  // A TDateTime counts days, and 25569 is the day number of 1 January 1970. 129600 seconds are 1.5
  // days, giving 25570.5, noon on 2 January. No time zone is applied.
  return static_cast<double>(Seconds) / 86400.0 + 25569.0;
}

// ---- words and lists

namespace {

bool isDelimiter(char c, std::string_view delimiters) {
  return delimiters.find(c) != std::string_view::npos;
}

}  // namespace

// Neighbouring delimiters act as one and those at the ends are ignored, so "--a-b-" has 2 words;
// an empty word is never counted.
int WordCount(std::string_view Text, std::string_view Delimiters) {
  int count = 0;
  std::size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && isDelimiter(Text[i], Delimiters)) ++i;
    if (i < Text.size()) ++count;
    while (i < Text.size() && !isDelimiter(Text[i], Delimiters)) ++i;
  }
  return count;
}

// The position is counted from 1, which leaves 0 free to mean that there is no such word. In
// "S-1-5", word 3 is at 5.
int WordPosition(int N, std::string_view Text, std::string_view Delimiters) {
  int count = 0;
  std::size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && isDelimiter(Text[i], Delimiters)) ++i;
    if (i < Text.size() && ++count == N) return static_cast<int>(i) + 1;
    while (i < Text.size() && !isDelimiter(Text[i], Delimiters)) ++i;
  }
  return 0;
}

std::string ExtractWord(int N, std::string_view Text, std::string_view Delimiters) {
  int pos = WordPosition(N, Text, Delimiters);
  if (pos == 0) return {};
  // Turns the position back into an offset from 0; the word then runs to the next delimiter or the
  // end of the text.
  std::size_t start = static_cast<std::size_t>(pos) - 1, end = start;
  while (end < Text.size() && !isDelimiter(Text[end], Delimiters)) ++end;
  return std::string(Text.substr(start, end - start));
}

void LoadListFromNullSeparatedArray(const char* Buffer, int Size, vcl::TStrings* List) {
  List->Clear();
  if (!Buffer || Size <= 0) return;
  // Stops at Size as well as at a zero, so a last text without its terminator is not read past the
  // buffer.
  auto text = [&](int from) {
    int end = from;
    while (end < Size && Buffer[end] != '\0') ++end;
    return std::string(Buffer + from, static_cast<std::size_t>(end - from));
  };
  List->Add(text(0));
  for (int i = 1; i < Size; ++i) {
    // A text starts only right after a zero. With "ab", zero, "c", zero, zero in 6 bytes, "ab" is
    // added first, "c" at i = 3, and i = 5 ends the list.
    if (Buffer[i - 1] != '\0') continue;
    if (Buffer[i] == '\0') break;  // two zeros in a row end the list
    List->Add(text(i));
  }
}

void UnloadListToNullSeparatedArray(char* Buffer, int Size, vcl::TStrings* List) {
  if (!Buffer || Size <= 0) return;
  // The zeros written here serve as the terminators, so the loop copies only characters and skips
  // one byte after each text.
  std::memset(Buffer, 0, static_cast<std::size_t>(Size));
  int at = 0;
  for (int i = 0; i < List->Count(); ++i) {
    std::string t = List->Get(i);
    // The text, its zero and the closing empty text must fit before the end.
    if (at + static_cast<int>(t.size()) + 1 >= Size) break;
    std::memcpy(Buffer + at, t.data(), t.size());
    at += static_cast<int>(t.size()) + 1;
  }
}

// The pointer is valid only while Text lives unchanged, so a temporary string must not be passed
// if the result is kept.
const char* GetPointer(const std::string& Text) {
  return Text.empty() ? nullptr : Text.c_str();
}

}  // namespace winadmin
