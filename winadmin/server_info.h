#pragma once
// TNTServerInfo: what one machine says about itself (platform, version,
// role bits, comment, a few server settings, logged-on users), its account
// policies, its audit policy and its time of day; and shutting it down or
// aborting a pending shutdown. Each group is read on first use and kept
// until the machine name changes; a failed read is kept too (zeros, empty
// texts), so it is not retried. Failures go to the error hook only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/date_time.h"
#include "platform/winapi/server_info.h"
#include "winadmin/nt_common.h"

namespace winadmin {

class TNTServerInfo;

class TUserModals : public vcl::TPersistent {
  VCL_CLASS(TUserModals)
 public:
  explicit TUserModals(TNTServerInfo* owner) : FOwner(owner) {}
  ~TUserModals() override;

  int MinPasswordLen();
  void SetMinPasswordLen(int Value);
  int MaxPasswordAge();
  void SetMaxPasswordAge(int Value);
  int MinPasswordAge();
  void SetMinPasswordAge(int Value);
  int ForceLogOffTime();
  void SetForceLogOffTime(int Value);
  int PasswordHistoryLen();
  void SetPasswordHistoryLen(int Value);
  std::string Primary();
  void SetPrimary(const std::string& Value);
  int Role();
  void SetRole(int Value);
  std::string SAM_Domain();
  // The domain's SID (own copy, nullptr when none was read).
  const std::vector<std::uint8_t>& SAM_DomainSID();
  std::string SAM_DomainSID_Str();
  int LockoutDuration();
  void SetLockoutDuration(int Value);
  int LockoutThreshold();
  void SetLockoutThreshold(int Value);
  int LockoutObservation();
  void SetLockoutObservation(int Value);

  void ClearUserInfo();
  void ClearUserInfo0();
  void ClearUserInfo1();
  void ClearUserInfo2();
  void ClearUserInfo3();

  int FValidUserInfo0 = 0, FValidUserInfo1 = 0, FValidUserInfo2 = 0, FValidUserInfo3 = 0;

 private:
  void GetUserInfo0();
  void GetUserInfo1();
  void GetUserInfo2();
  void GetUserInfo3();
  void SetSingle(winapi::DWORD Level, int Value);
  void SetLevel1();
  void SetLevel3();
  bool Read(winapi::DWORD Level, winapi::LPBYTE& Buffer);

  TNTServerInfo* FOwner;
  int FMinPasswordLen = 0, FMaxPasswordAge = 0, FMinPasswordAge = 0, FForceLogOffTime = 0,
      FPasswordHistoryLen = 0;
  std::string FPrimary;
  int FRole = 0;
  std::string FSAM_Domain;
  std::vector<std::uint8_t> FSAM_DomainSID;
  std::string FSAM_DomainSID_Str;
  int FLockoutDuration = 0, FLockoutThreshold = 0, FLockoutObservation = 0;
};

class TAuditCategory : public vcl::TPersistent {
  VCL_CLASS(TAuditCategory)
 public:
  explicit TAuditCategory(TNTServerInfo* owner) : FOwner(owner) {}

  // Categories in the platform's order 0 to 8.
  enum Category {
    System,
    Logon,
    ObjectAccess,
    PrivilegeUse,
    DetailedTracking,
    PolicyChange,
    AccountManagement,
    DirectoryServiceAccess,
    AccountLogon
  };

  bool AuditEnabled();
  void SetAuditEnabled(bool Value);
  // A category's option set (1 success, 2 failure, 4 none).
  int Option(Category c);
  void SetOption(Category c, int Value);

  void ClearAuditCategoryInfo();
  void GetAuditCategoryInfo();

  int FAuditCategoryInfoValid = 0;
  int FUpdateCount = 0;
  bool FModified = false;

 private:
  // Writes the policy with options (the current ones, changed by the caller).
  void WriteInfo(bool Enabled, const int (&Options)[9]);

  TNTServerInfo* FOwner;
  bool FAuditEnabled = false;
  int FOptions[9] = {};
  // How many categories the machine knows (what its last read returned).
  winapi::ULONG FCategoryCount = 9;
};

class TShutdownOptions : public vcl::TPersistent {
  VCL_CLASS(TShutdownOptions)
 public:
  std::string FMessage;
  int FTimeOut = 0;
  bool FForceCloseApps = false;
  bool FReboot = false;
  winapi::DWORD FReason = 0;

  const std::string& Message() const { return FMessage; }
  void SetMessage(const std::string& v) { FMessage = v; }
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int v) { FTimeOut = v; }
  bool ForceCloseApps() const { return FForceCloseApps; }
  void SetForceCloseApps(bool v) { FForceCloseApps = v; }
  bool RebootAfterShutdown() const { return FReboot; }
  void SetRebootAfterShutdown(bool v) { FReboot = v; }
  winapi::DWORD Reason() const { return FReason; }
  void SetReason(winapi::DWORD v) { FReason = v; }
};

class TTimeOfDayInfo : public vcl::TPersistent {
  VCL_CLASS(TTimeOfDayInfo)
 public:
  explicit TTimeOfDayInfo(TNTServerInfo* owner) : FOwner(owner) {}

  // Reads the time of day now, whatever was read before.
  void Refresh();
  void ClearTimeOfDayInfo();

  int SecondsElapsed();
  int TimeUP();
  int Hours();
  int Minutes();
  int Seconds();
  int Hundredths();
  int TimeZone();
  int TickCount();
  int Day();
  int Month();
  int Year();
  int WeekDay();
  // The machine's local date and time; 0 when nothing was read.
  rtl::TDateTime DateTime();
  rtl::TDateTime GetDataTime();

  winapi::TIME_OF_DAY_INFO FTimeOfDay{};
  int FTimeInfoValid = 0;

 private:
  void Ensure();
  TNTServerInfo* FOwner;
};

class TNTServerInfo : public TNTPersistent {
  VCL_CLASS(TNTServerInfo)
 public:
  explicit TNTServerInfo(vcl::TComponent* owner);
  ~TNTServerInfo() override;

  void SetMachineName(const std::string& Value) override;
  void ClearServerInfo();

  int PlatformID();
  int VersionMajor();
  int VersionMinor();
  int ServerType();
  int LoggedOnUsers();
  std::string Comment();
  void SetComment(const std::string& Value);
  int UsersAllowed();
  void SetUsersAllowed(int Value);
  int DisconnectTime();
  void SetDisconnectTime(int Value);
  bool Hidden();
  void SetHidden(bool Value);
  int AnnounceInterval();
  void SetAnnounceInterval(int Value);
  int AnnounceDelta();
  void SetAnnounceDelta(int Value);
  std::string UserPath();
  void SetUserPath(const std::string& Value);
  bool AuditEnabled() { return FAuditCategory->AuditEnabled(); }
  void SetAuditEnabled(bool Value) { FAuditCategory->SetAuditEnabled(Value); }

  TUserModals* UserModals() const { return FUserModals; }
  TAuditCategory* AuditCategory() const { return FAuditCategory; }
  TShutdownOptions* ShutdownOptions() const { return FShutDownOptions; }
  TTimeOfDayInfo* TimeOfDayInfo() const { return FTimeOfDayInfo; }

  void Shutdown();
  void AbortShutdown();

  int FLevel101Valid = 0, FLevel102Valid = 0, FWkstaInfoValid = 0;

 private:
  // nullptr when the read failed (reported when ProperState).
  winapi::LPBYTE GetServerInfoAtLevel(winapi::DWORD Level);
  void SetServerInfoAtLevel(winapi::LPBYTE Record, winapi::DWORD Level);
  void GetServerInfo101();
  void GetServerInfo102();
  void GetWkstaInfo();
  void Clear101();
  void Clear102();
  void EnableShutdownPrivilege();
  // Reads level 102 afresh and, when that works, writes it with change made.
  template <class F>
  void Write102(F change);

  TUserModals* FUserModals;
  TAuditCategory* FAuditCategory;
  TShutdownOptions* FShutDownOptions;
  TTimeOfDayInfo* FTimeOfDayInfo;
  int FPlatformID = 0, FVersionMajor = 0, FVersionMinor = 0, FServerType = 0;
  std::string FComment;
  int FUsersAllowed = 0, FDisconnectTime = 0, FHidden = 0, FAnnounceInterval = 0,
      FAnnounceDelta = 0;
  std::string FUserPath;
  int FLoggedOnUsers = 0;
};

}  // namespace winadmin
