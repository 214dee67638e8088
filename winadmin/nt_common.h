#pragma once
// The base of every administration component that reaches a Windows system
// (TNTPersistent: target machine, domain and credentials, the IPC$ session),
// and the helpers the components share: account names of SIDs through a
// process-wide cache, SIDs of account names, SID text, privileges of this
// process, domain controllers, text and list helpers.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"
#include "platform/winapi/types.h"
#include "winadmin/object_list.h"

namespace winadmin {

class TLogonAs : public vcl::TPersistent {
  VCL_CLASS(TLogonAs)
 public:
  // May carry a domain ("DOMAIN\user"); handed to the platform as typed.
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& v) { FUserName = v; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& v) { FPassword = v; }
  void Assign(const vcl::TPersistent& source) override;

 private:
  std::string FUserName;
  std::string FPassword;
};

class TNTPersistent : public vcl::TComponent {
  VCL_CLASS(TNTPersistent)
 public:
  explicit TNTPersistent(vcl::TComponent* owner);
  ~TNTPersistent() override;

  // The target in UNC form ("\\SERVER1"); empty for this computer. Setting a
  // different value closes the session to the old target and opens one to the
  // new (set the credentials first); destroying the component leaves the
  // session open.
  std::string MachineName() const { return GetMachineName(); }
  std::string DomainName() const { return GetDomainName(); }
  TLogonAs* LogonAs() const { return FLogonAs; }
  std::string LocalComputer() const { return GetLocalComputer(); }

  virtual std::string GetDomainName() const { return FDomainName; }
  virtual void SetDomainName(const std::string& value) { FDomainName = value; }
  virtual void SetMachineName(const std::string& value);
  virtual std::string GetMachineName() const { return FMachineName; }
  // False while the component is designed or loaded: failures are reported
  // only when true.
  virtual bool ProperState() const;
  // Brings Target (which mirrors OldValues entry for entry) to NewValues
  // through Target's Add and Delete.
  virtual void SetStringsValue(vcl::TStrings* OldValues, vcl::TStrings* NewValues,
                               vcl::TStrings* Target);

  bool IsConnectIPC() const;
  // -1 when no session is wanted; else the platform's result, 0 on success.
  int ConnectIPC();
  void DisconnectIPC();

  std::string GetLocalComputer() const;
  std::string GetPrimaryDomainServerName() const;
  std::string GetPDCForDomain(const std::string& Domain) const;

 protected:
  void Loaded() override;

  std::string FMachineName;
  std::string FDomainName;
  TLogonAs* FLogonAs;
};

class TApiList : public vcl::TStringList {
  VCL_CLASS(TApiList)
 public:
  explicit TApiList(TNTPersistent* owner) : Owner(owner) {}
  TNTPersistent* Owner;
  bool DoNotPerformAPI = false;
};

// One SID with its account, in the cache.
class TSidHolder : public vcl::TObject {
 public:
  TSidHolder() = default;
  ~TSidHolder() override;
  TSidHolder(const TSidHolder&) = delete;
  TSidHolder& operator=(const TSidHolder&) = delete;
  void SetData(const void* sid, int length, const std::string& domain, const std::string& userName);
  const std::uint8_t* Sid() const { return FSID; }
  int Length() const { return FLen; }
  const std::string& UserName() const { return FUserName; }
  const std::string& Domain() const { return FDomain; }

 private:
  std::uint8_t* FSID = nullptr;
  int FLen = 0;
  std::string FUserName;
  std::string FDomain;
};

// Holders ordered by SID length, then byte by byte.
int CompareSids(const vcl::TObject* a, const vcl::TObject* b);

// The process-wide cache of account names by SID. Locked: the pass thread
// and the main thread look accounts up at the same time.
class TSidStore : public TObjectList {
 public:
  TSidStore();
  void Add(const void* sid, int length, const std::string& domain, const std::string& userName);
  int FindAccount(const void* sid, int length);
  // False when index no longer names a holder.
  bool GetAccount(int index, std::string& userName, std::string& domain);
  // Both at once, under one lock.
  bool Lookup(const void* sid, int length, std::string& userName, std::string& domain);
  int CountLocked();

 private:
  std::mutex FLock;
  TSidHolder FCompareSID;
};
TSidStore& SidStore();

bool GetAccountNameBySid(const std::string& MachineName, winapi::PSID Sid, std::string& AccountName,
                         std::string& DomainName);
// A new SID (free it with winapi::FreeSid), or nullptr.
winapi::PSID AllocSID(const std::string& MachineName, const std::string& AccountName,
                      std::string& DomainName);
// Sid: a new SID (free it with winapi::FreeSid).
bool ConvertStringSidToSid(const std::string& Text, winapi::PSID& Sid);
bool ConvertSidToStringSid(winapi::PSID Sid, std::string& Text);
bool IsPrivilegeEnabled(const std::string& Name);
bool EnablePrivilege(const std::string& Name, bool Enable);
winapi::PSID AllocEveryOneSid();
std::u16string GetNT_AuthorityName(const std::string& MachineName);
std::u16string ValidateDomainName(const std::string& MachineName, const std::u16string& DomainName);
std::string GetFullName(const std::string& DomainName, const std::string& AccountName);
rtl::TDateTime GetDateTimeFrom1970(std::int64_t Seconds);
int WordCount(std::string_view Text, std::string_view Delimiters);
int WordPosition(int N, std::string_view Text, std::string_view Delimiters);
std::string ExtractWord(int N, std::string_view Text, std::string_view Delimiters);
void LoadListFromNullSeparatedArray(const char* Buffer, int Size, vcl::TStrings* List);
void UnloadListToNullSeparatedArray(char* Buffer, int Size, vcl::TStrings* List);
// Text's characters, or no pointer when Text is empty.
const char* GetPointer(const std::string& Text);

}  // namespace winadmin
