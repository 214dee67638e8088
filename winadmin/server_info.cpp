/*
 * Reads and changes a Windows machine's account policy, audit policy, server settings and clock,
 * and shuts it down, through NetApi32, LSA and AdvApi32 calls. A TNTServerInfo holds the machine
 * name and owns the helper objects, which go back to it for that name and for ProperState when a
 * read fails. Each cached group has a flag: 0 for unread, 1 for read, -1 for failed. Getters fetch
 * only at 0, so resetting a flag to 0 is what causes a new read. Setters send their value to the
 * machine and keep a copy here.
 */
#include "winadmin/server_info.h"

#include <cmath>
#include <cstring>

#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/wide_text.h"
#include "winadmin/api_binding_server.h"
#include "winadmin/netapi_helpers.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::DWORD;
using winapi::LPBYTE;

// An LSA text naming the machine; no text for this computer.
struct LsaName {
  // The record holds a raw pointer to the text, so it is pointed at the Buffer inside this object,
  // whose storage lives as long as the LsaName. A null pointer is left alone, as get() uses it to
  // recognise the local machine.
  explicit LsaName(const std::string& machine) : text(InitLsaString(machine)) {
    if (text.Record.Buffer) text.Record.Buffer = text.Buffer.data();
  }
  // LsaOpenPolicy takes a null name to mean the local system, so a record without text must be
  // passed as null and not as an empty record.
  winapi::LSA_UNICODE_STRING* get() { return text.Record.Buffer ? &text.Record : nullptr; }
  TLsaString text;
};

constexpr winapi::ULONG kAuditNone = winapi::POLICY_AUDIT_EVENT_NONE;

// A published getter over a reader that fetches on first use.
template <class T, class R>
auto rd(R (T::*f)()) {
  // Property getters receive a const object, but the first read fills the cache, so the const is
  // cast away. The object itself must therefore not be declared const.
  return [f](const T& t) { return (const_cast<T&>(t).*f)(); };
}

}  // namespace

// ---- TUserModals

const vcl::TClassInfo& TUserModals::StaticClass() {
  using T = TUserModals;
  // Built once, on the first call, and shared by all instances. SAM_Domain and SAM_DomainSID_Str
  // are given no setter, which leaves them read-only.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TUserModals", &vcl::TPersistent::StaticClass())
          .Property("MinPasswordLen", rd(&T::MinPasswordLen), &T::SetMinPasswordLen)
          .Property("MaxPasswordAge", rd(&T::MaxPasswordAge), &T::SetMaxPasswordAge)
          .Property("MinPasswordAge", rd(&T::MinPasswordAge), &T::SetMinPasswordAge)
          .Property("ForceLogOffTime", rd(&T::ForceLogOffTime), &T::SetForceLogOffTime)
          .Property("PasswordHistoryLen", rd(&T::PasswordHistoryLen), &T::SetPasswordHistoryLen)
          .Property("Primary", rd(&T::Primary), &T::SetPrimary)
          .Property("Role", rd(&T::Role), &T::SetRole)
          .Property("SAM_Domain", rd(&T::SAM_Domain))
          .Property("SAM_DomainSID_Str", rd(&T::SAM_DomainSID_Str))
          .Property("LockoutDuration", rd(&T::LockoutDuration), &T::SetLockoutDuration)
          .Property("LockoutThreshold", rd(&T::LockoutThreshold), &T::SetLockoutThreshold)
          .Property("LockoutObservation", rd(&T::LockoutObservation), &T::SetLockoutObservation)
          .Build();
  return info;
}

TUserModals::~TUserModals() = default;

// Fetches one level of the modals record. On true, Buffer is not null and the caller must release
// it with freeNetApiBuffer; on false there is nothing to free.
bool TUserModals::Read(DWORD Level, LPBYTE& Buffer) {
  std::u16string name = toWide(FOwner->MachineName());
  Buffer = nullptr;
  DWORD rc = NetApi32::NetUserModalsGet(name.c_str(), Level, &Buffer);
  if (rc != 0) {
    // A failed read is reported only when the owner is in ProperState, while the setters below
    // report a failed write without that check.
    if (FOwner->ProperState()) CreateNetApiException(static_cast<int>(rc));
    Buffer = nullptr;
    return false;
  }
  return Buffer != nullptr;
}

void TUserModals::GetUserInfo0() {
  if (FValidUserInfo0 != 0) return;
  LPBYTE b;
  if (!Read(0, b)) {
    // The clear has to come before the -1, because it also sets the flag to 0; in the other order
    // each getter would try the failing call again.
    ClearUserInfo0();
    FValidUserInfo0 = -1;
    return;
  }
  const auto* r = reinterpret_cast<const winapi::USER_MODALS_INFO_0*>(b);
  FMinPasswordLen = static_cast<int>(r->usrmod0_min_passwd_len);
  // The platform's "forever" value, 0xFFFFFFFF, turns into -1 in the int, and the setter's cast
  // back to DWORD restores it. The same holds for the forced log-off time. Ages are in seconds, so
  // 42 days reads as 3628800.
  FMaxPasswordAge = static_cast<int>(r->usrmod0_max_passwd_age);
  FMinPasswordAge = static_cast<int>(r->usrmod0_min_passwd_age);
  FForceLogOffTime = static_cast<int>(r->usrmod0_force_logoff);
  FPasswordHistoryLen = static_cast<int>(r->usrmod0_password_hist_len);
  FValidUserInfo0 = 1;
  freeNetApiBuffer(b);
}

// Role and primary controller name arrive in one record. The name points into the API buffer, so
// it is turned into a string of our own before the buffer is freed.
void TUserModals::GetUserInfo1() {
  if (FValidUserInfo1 != 0) return;
  LPBYTE b;
  if (!Read(1, b)) {
    ClearUserInfo1();
    FValidUserInfo1 = -1;
    return;
  }
  const auto* r = reinterpret_cast<const winapi::USER_MODALS_INFO_1*>(b);
  FRole = static_cast<int>(r->usrmod1_role);
  FPrimary = narrowText(r->usrmod1_primary);
  FValidUserInfo1 = 1;
  freeNetApiBuffer(b);
}

// Loads the domain name and the SID, the latter both as bytes and as text. A missing or invalid
// SID leaves both forms empty, yet the group still counts as read because the name is usable.
void TUserModals::GetUserInfo2() {
  if (FValidUserInfo2 != 0) return;
  LPBYTE b;
  if (!Read(2, b)) {
    ClearUserInfo2();
    FValidUserInfo2 = -1;
    return;
  }
  const auto* r = reinterpret_cast<const winapi::USER_MODALS_INFO_2*>(b);
  FSAM_Domain = narrowText(r->usrmod2_domain_name);
  if (r->usrmod2_domain_id && Security::IsValidSid(r->usrmod2_domain_id)) {
    DWORD len = Security::GetLengthSid(r->usrmod2_domain_id);
    // The SID lies inside the API buffer, so its bytes are copied out before the free below. The
    // vector must have its full length first, since CopySid writes into it and is told that size.
    FSAM_DomainSID.assign(len, 0);
    if (!winapi::CopySid(len, FSAM_DomainSID.data(), r->usrmod2_domain_id)) {
      if (FOwner->ProperState()) CreateException();
      FSAM_DomainSID.clear();
    } else if (!ConvertSidToStringSid(FSAM_DomainSID.data(), FSAM_DomainSID_Str)) {
      // Only the text form is dropped when the conversion fails; the binary SID stays available.
      FSAM_DomainSID_Str.clear();
    }
  }
  FValidUserInfo2 = 1;
  freeNetApiBuffer(b);
}

void TUserModals::GetUserInfo3() {
  if (FValidUserInfo3 != 0) return;
  LPBYTE b;
  if (!Read(3, b)) {
    ClearUserInfo3();
    FValidUserInfo3 = -1;
    return;
  }
  const auto* r = reinterpret_cast<const winapi::USER_MODALS_INFO_3*>(b);
  FLockoutDuration = static_cast<int>(r->usrmod3_lockout_duration);
  FLockoutObservation = static_cast<int>(r->usrmod3_lockout_observation_window);
  FLockoutThreshold = static_cast<int>(r->usrmod3_lockout_threshold);
  FValidUserInfo3 = 1;
  freeNetApiBuffer(b);
}

// Besides zeroing the values, each of these clears marks its group as unread, so the next getter
// asks the machine again.
void TUserModals::ClearUserInfo0() {
  FMinPasswordLen = FMaxPasswordAge = FMinPasswordAge = FForceLogOffTime = FPasswordHistoryLen = 0;
  FValidUserInfo0 = 0;
}
void TUserModals::ClearUserInfo1() {
  FPrimary.clear();
  FRole = 0;
  FValidUserInfo1 = 0;
}
void TUserModals::ClearUserInfo2() {
  FSAM_Domain.clear();
  FSAM_DomainSID.clear();
  FSAM_DomainSID_Str.clear();
  FValidUserInfo2 = 0;
}
void TUserModals::ClearUserInfo3() {
  FLockoutDuration = FLockoutThreshold = FLockoutObservation = 0;
  FValidUserInfo3 = 0;
}
// Makes no call to the machine. The four levels have separate flags, so afterwards each is fetched
// only when one of its own values is asked for.
void TUserModals::ClearUserInfo() {
  ClearUserInfo0();
  ClearUserInfo1();
  ClearUserInfo2();
  ClearUserInfo3();
}

// Levels 1001 to 1005 each take a record of a single DWORD, so the 1001 structure serves for all
// of them and Level decides which setting changes. A minimum length of 8 goes out as level 1001
// with the record {8}.
void TUserModals::SetSingle(DWORD Level, int Value) {
  std::u16string name = toWide(FOwner->MachineName());
  winapi::USER_MODALS_INFO_1001 r{static_cast<DWORD>(Value)};
  DWORD rc = NetApi32::NetUserModalsSet(name.c_str(), Level, reinterpret_cast<LPBYTE>(&r), nullptr);
  if (rc) CreateNetApiException(static_cast<int>(rc));
}

void TUserModals::SetLevel1() {
  // The record below only points at the primary name, so this wide copy must stay alive until the
  // set call returns.
  std::u16string name = toWide(FOwner->MachineName()), primary = toWide(FPrimary);
  winapi::USER_MODALS_INFO_1 r{static_cast<DWORD>(FRole), primary.data()};
  DWORD rc = NetApi32::NetUserModalsSet(name.c_str(), 1, reinterpret_cast<LPBYTE>(&r), nullptr);
  if (rc) CreateNetApiException(static_cast<int>(rc));
}

void TUserModals::SetLevel3() {
  std::u16string name = toWide(FOwner->MachineName());
  // The values are matched by position, and the platform's order is duration, observation window,
  // threshold. The fields of this class are declared in another order, so take care when editing.
  winapi::USER_MODALS_INFO_3 r{static_cast<DWORD>(FLockoutDuration),
                               static_cast<DWORD>(FLockoutObservation),
                               static_cast<DWORD>(FLockoutThreshold)};
  DWORD rc = NetApi32::NetUserModalsSet(name.c_str(), 3, reinterpret_cast<LPBYTE>(&r), nullptr);
  if (rc) CreateNetApiException(static_cast<int>(rc));
}

int TUserModals::MinPasswordLen() { GetUserInfo0(); return FMinPasswordLen; }
int TUserModals::MaxPasswordAge() { GetUserInfo0(); return FMaxPasswordAge; }
int TUserModals::MinPasswordAge() { GetUserInfo0(); return FMinPasswordAge; }
int TUserModals::ForceLogOffTime() { GetUserInfo0(); return FForceLogOffTime; }
int TUserModals::PasswordHistoryLen() { GetUserInfo0(); return FPasswordHistoryLen; }
// These five settings can each be written alone, so no read comes first. The flag is left as it
// was: if the group is still unread, the next getter fetches it and replaces the value stored
// here.
void TUserModals::SetMinPasswordLen(int v) { SetSingle(1001, v); FMinPasswordLen = v; }
void TUserModals::SetMaxPasswordAge(int v) { SetSingle(1002, v); FMaxPasswordAge = v; }
void TUserModals::SetMinPasswordAge(int v) { SetSingle(1003, v); FMinPasswordAge = v; }
void TUserModals::SetForceLogOffTime(int v) { SetSingle(1004, v); FForceLogOffTime = v; }
void TUserModals::SetPasswordHistoryLen(int v) { SetSingle(1005, v); FPasswordHistoryLen = v; }
std::string TUserModals::Primary() { GetUserInfo1(); return FPrimary; }
int TUserModals::Role() { GetUserInfo1(); return FRole; }
void TUserModals::SetPrimary(const std::string& v) {
  // Level 1 is written as a whole, so the group is loaded first; otherwise the write would send an
  // unread role along with the new name. SetRole does the same for the name.
  GetUserInfo1();
  FPrimary = v;
  SetLevel1();
}
void TUserModals::SetRole(int v) {
  GetUserInfo1();
  FRole = v;
  SetLevel1();
}
std::string TUserModals::SAM_Domain() { GetUserInfo2(); return FSAM_Domain; }
const std::vector<std::uint8_t>& TUserModals::SAM_DomainSID() { GetUserInfo2(); return FSAM_DomainSID; }
std::string TUserModals::SAM_DomainSID_Str() { GetUserInfo2(); return FSAM_DomainSID_Str; }
int TUserModals::LockoutDuration() { GetUserInfo3(); return FLockoutDuration; }
int TUserModals::LockoutThreshold() { GetUserInfo3(); return FLockoutThreshold; }
int TUserModals::LockoutObservation() { GetUserInfo3(); return FLockoutObservation; }
void TUserModals::SetLockoutDuration(int v) {
  // The three lockout values share one record, so the other two are loaded before it is written
  // back. Without this, setting the duration alone would also send the initial zeros for threshold
  // and window.
  GetUserInfo3();
  FLockoutDuration = v;
  SetLevel3();
}
void TUserModals::SetLockoutThreshold(int v) {
  GetUserInfo3();
  FLockoutThreshold = v;
  SetLevel3();
}
void TUserModals::SetLockoutObservation(int v) {
  GetUserInfo3();
  FLockoutObservation = v;
  SetLevel3();
}

// ---- TAuditCategory

const vcl::TClassInfo& TAuditCategory::StaticClass() {
  using T = TAuditCategory;
  // Makes a getter and setter pair for one category. The category is captured by value, because
  // the lambdas live on in the class information after this function has returned.
  auto prop = [](Category c) {
    return std::make_pair([c](const T& t) { return const_cast<T&>(t).Option(c); },
                          [c](T& t, int v) { t.SetOption(c, v); });
  };
  auto [g0, s0] = prop(System);
  auto [g1, s1] = prop(Logon);
  auto [g2, s2] = prop(ObjectAccess);
  auto [g3, s3] = prop(PrivilegeUse);
  auto [g4, s4] = prop(DetailedTracking);
  auto [g5, s5] = prop(PolicyChange);
  auto [g6, s6] = prop(AccountManagement);
  auto [g7, s7] = prop(DirectoryServiceAccess);
  auto [g8, s8] = prop(AccountLogon);
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TAuditCategory", &vcl::TPersistent::StaticClass())
          .Property("AuditEnabled", rd(&T::AuditEnabled),
                    &T::SetAuditEnabled)
          .Property("System", g0, s0)
          .Property("Logon", g1, s1)
          .Property("ObjectAccess", g2, s2)
          .Property("PrivilegeUse", g3, s3)
          .Property("DetailedTracking", g4, s4)
          .Property("PolicyChange", g5, s5)
          .Property("AccountManagement", g6, s6)
          .Property("DirectoryServiceAccess", g7, s7)
          .Property("AccountLogon", g8, s8)
          .Build();
  return info;
}

// The zeros stand for "not read", which differs from what a successful read stores for a category
// without auditing, kAuditNone.
void TAuditCategory::ClearAuditCategoryInfo() {
  FAuditEnabled = false;
  for (int& o : FOptions) o = 0;
  FAuditCategoryInfoValid = 0;
}

// Opens the policy, queries the audit events and copies them, then releases both resources in one
// place for success and failure alike. Any new early return between the open and the end would
// leak the handle.
void TAuditCategory::GetAuditCategoryInfo() {
  if (FAuditCategoryInfoValid != 0) return;
  LsaName name(FOwner->MachineName());
  winapi::LSA_OBJECT_ATTRIBUTES attributes{};
  winapi::LSA_HANDLE policy = nullptr;
  // Querying audit events needs the audit view right in addition to the local one.
  winapi::NTSTATUS st = Security::LsaOpenPolicy(
      name.get(), &attributes,
      winapi::POLICY_VIEW_LOCAL_INFORMATION | winapi::POLICY_VIEW_AUDIT_INFORMATION, &policy);
  void* buffer = nullptr;
  // The query runs only on an opened policy, and st keeps the first failing status for the report
  // below.
  if (st == 0) st = Security::LsaQueryInformationPolicy(policy, winapi::PolicyAuditEventsInformation, &buffer);
  if (st != 0 || !buffer) {
    if (FOwner->ProperState()) CreateLsaApiException(st);
    // Clearing sets the flag to 0, so the -1 has to follow it.
    ClearAuditCategoryInfo();
    FAuditCategoryInfoValid = -1;
  } else {
    const auto* info = static_cast<const winapi::POLICY_AUDIT_EVENTS_INFO*>(buffer);
    FAuditEnabled = info->AuditingMode != 0;
    // Kept for WriteInfo, which must not claim more categories than the machine has.
    FCategoryCount = info->MaximumAuditEventCount;
    // Slots the machine does not report are filled with kAuditNone. With a count of 8, slots 0 to
    // 7 come from the array and slot 8, AccountLogon, becomes none; categories beyond the ninth
    // are ignored.
    for (winapi::ULONG i = 0; i < 9; ++i)
      FOptions[i] = i < info->MaximumAuditEventCount && info->EventAuditingOptions
                        ? static_cast<int>(info->EventAuditingOptions[i])
                        : static_cast<int>(kAuditNone);
    FAuditCategoryInfoValid = 1;
  }
  // LSA memory has its own release function; freeNetApiBuffer is for the NetApi32 buffers. The
  // options array belongs to this memory, so nothing may read it after this.
  if (buffer) Security::LsaFreeMemory(buffer);
  if (policy) Security::LsaClose(policy);
}

// The parameter is a reference to an array of exactly nine, so the compiler rejects any other
// size. The whole policy is written each time, so callers pass every category, changed or not.
void TAuditCategory::WriteInfo(bool Enabled, const int (&Options)[9]) {
  // The record wants a writable ULONG array, so the caller's constant ints are copied into one.
  winapi::ULONG options[9];
  for (int i = 0; i < 9; ++i) options[i] = static_cast<winapi::ULONG>(Options[i]);
  // As many categories as the machine said it has: a fixed count of 8 would
  // leave the last one (account logon) unwritten on machines that know it.
  winapi::POLICY_AUDIT_EVENTS_INFO info{static_cast<winapi::BYTE>(Enabled ? 1 : 0), options,
                                        FCategoryCount > 9 ? 9 : FCategoryCount};
  LsaName name(FOwner->MachineName());
  winapi::LSA_OBJECT_ATTRIBUTES attributes{};
  winapi::LSA_HANDLE policy = nullptr;
  // Changing the policy needs the right to set audit requirements, which the read path does not
  // ask for.
  winapi::NTSTATUS st = Security::LsaOpenPolicy(
      name.get(), &attributes,
      winapi::POLICY_VIEW_LOCAL_INFORMATION | winapi::POLICY_SET_AUDIT_REQUIREMENTS, &policy);
  if (st == 0) st = Security::LsaSetInformationPolicy(policy, winapi::PolicyAuditEventsInformation, &info);
  if (st != 0) CreateLsaApiException(st);
  if (policy) Security::LsaClose(policy);
}

bool TAuditCategory::AuditEnabled() {
  GetAuditCategoryInfo();
  return FAuditEnabled;
}

void TAuditCategory::SetAuditEnabled(bool Value) {
  // The switch and the options are written together, so the current options must be loaded before
  // they are sent back.
  GetAuditCategoryInfo();
  WriteInfo(Value, FOptions);
  // Marks the group unread, so the next getter shows what the machine holds after the write and
  // not what was requested.
  FAuditCategoryInfoValid = 0;
}

int TAuditCategory::Option(Category c) {
  GetAuditCategoryInfo();
  // The category is used directly as an index, so it must be one of the enumerators 0 to 8.
  return FOptions[c];
}

// Changes one category in two policy writes. Moving Logon from 1 to 2 first sends none in slot 1
// and then 2, with the other eight slots the same both times. An unchanged value causes no write.
void TAuditCategory::SetOption(Category c, int Value) {
  GetAuditCategoryInfo();
  if (FOptions[c] == Value) return;
  int options[9];
  // The work is done on a copy, so FOptions still holds the old set while the two writes run.
  std::memcpy(options, FOptions, sizeof options);
  options[c] = static_cast<int>(kAuditNone);
  WriteInfo(FAuditEnabled, options);
  options[c] = Value;
  WriteInfo(FAuditEnabled, options);
  FOptions[c] = Value;
  FAuditCategoryInfoValid = 0;
}

// ---- TShutdownOptions

const vcl::TClassInfo& TShutdownOptions::StaticClass() {
  using T = TShutdownOptions;
  // These getters are passed directly, without rd, because the options are plain local values with
  // nothing to fetch. Shutdown reads them when it is called.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TShutdownOptions", &vcl::TPersistent::StaticClass())
          .Property("Message", &T::Message, &T::SetMessage)
          .Property("TimeOut", &T::TimeOut, &T::SetTimeOut)
          .Property("ForceCloseApps", &T::ForceCloseApps, &T::SetForceCloseApps)
          .Property("RebootAfterShutdown", &T::RebootAfterShutdown, &T::SetRebootAfterShutdown)
          .Property("Reason", &T::Reason, &T::SetReason)
          .Build();
  return info;
}

// ---- TTimeOfDayInfo

const vcl::TClassInfo& TTimeOfDayInfo::StaticClass() {
  using T = TTimeOfDayInfo;
    static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TTimeOfDayInfo", &vcl::TPersistent::StaticClass())
          .Property("SecondsElapsed", rd(&T::SecondsElapsed))
          .Property("TimeUP", rd(&T::TimeUP))
          .Property("Hours", rd(&T::Hours))
          .Property("Minutes", rd(&T::Minutes))
          .Property("Seconds", rd(&T::Seconds))
          .Property("Hundredths", rd(&T::Hundredths))
          .Property("TimeZone", rd(&T::TimeZone))
          .Property("TickCount", rd(&T::TickCount))
          .Property("Day", rd(&T::Day))
          .Property("Month", rd(&T::Month))
          .Property("Year", rd(&T::Year))
          .Property("WeekDay", rd(&T::WeekDay))
          .Property("DateTime", rd(&T::DateTime))
          .Build();
  return info;
}

void TTimeOfDayInfo::ClearTimeOfDayInfo() {
  FTimeOfDay = {};
  FTimeInfoValid = 0;
}

// Asks the machine each time it is called, even after a failure, so it is the way to retry or to
// get a newer time. A failure leaves a zeroed record, which GetDataTime turns into 0.
void TTimeOfDayInfo::Refresh() {
  std::u16string name = toWide(FOwner->MachineName());
  LPBYTE b = nullptr;
  DWORD rc = NetApi32::NetRemoteTOD(name.c_str(), &b);
  if (rc != 0 || !b) {
    if (FOwner->ProperState()) CreateNetApiException(static_cast<int>(rc));
    FTimeOfDay = {};
    FTimeInfoValid = -1;
    return;
  }
  // The record consists of plain numbers with no pointers into the buffer, so a byte copy stays
  // valid after the free.
  std::memcpy(&FTimeOfDay, b, sizeof FTimeOfDay);
  FTimeInfoValid = 1;
  freeNetApiBuffer(b);
}

// Fetches only while unread. The time therefore stands still between calls until Refresh runs or
// the group is cleared.
void TTimeOfDayInfo::Ensure() {
  if (FTimeInfoValid == 0) Refresh();
}

int TTimeOfDayInfo::SecondsElapsed() { Ensure(); return static_cast<int>(FTimeOfDay.tod_elapsedt); }
int TTimeOfDayInfo::TimeUP() { Ensure(); return static_cast<int>(FTimeOfDay.tod_msecs); }
// Hours, minutes and the date parts are returned as the record holds them, in UTC; only DateTime
// applies the time zone.
int TTimeOfDayInfo::Hours() { Ensure(); return static_cast<int>(FTimeOfDay.tod_hours); }
int TTimeOfDayInfo::Minutes() { Ensure(); return static_cast<int>(FTimeOfDay.tod_mins); }
int TTimeOfDayInfo::Seconds() { Ensure(); return static_cast<int>(FTimeOfDay.tod_secs); }
int TTimeOfDayInfo::Hundredths() { Ensure(); return static_cast<int>(FTimeOfDay.tod_hunds); }
// Minutes west of UTC, so zones east of it are negative; -1 means the zone is undefined.
int TTimeOfDayInfo::TimeZone() { Ensure(); return FTimeOfDay.tod_timezone; }
// This is the length of one clock tick in units of 0.0001 second, not a running count of ticks.
int TTimeOfDayInfo::TickCount() { Ensure(); return static_cast<int>(FTimeOfDay.tod_tinterval); }
int TTimeOfDayInfo::Day() { Ensure(); return static_cast<int>(FTimeOfDay.tod_day); }
int TTimeOfDayInfo::Month() { Ensure(); return static_cast<int>(FTimeOfDay.tod_month); }
int TTimeOfDayInfo::Year() { Ensure(); return static_cast<int>(FTimeOfDay.tod_year); }
int TTimeOfDayInfo::WeekDay() { Ensure(); return static_cast<int>(FTimeOfDay.tod_weekday); }
rtl::TDateTime TTimeOfDayInfo::DateTime() {
  Ensure();
  return GetDataTime();
}

// Converts the record already held and fetches nothing, so callers wanting current data go through
// DateTime or Refresh first.
rtl::TDateTime TTimeOfDayInfo::GetDataTime() {
  const winapi::TIME_OF_DAY_INFO& t = FTimeOfDay;
  // A cleared or failed record is all zeros, and this returns 0 for it without trying to encode a
  // date.
  if (t.tod_year == 0 && t.tod_month == 0 && t.tod_day == 0) return 0;
  rtl::TDateTime date;
  // The unsigned fields are bounded before the casts to int. TryEncodeDate then refuses what the
  // bounds let through, such as 31 April.
  if (t.tod_year > 9999 || t.tod_month > 12 || t.tod_day > 31 ||
      !rtl::TryEncodeDate(static_cast<int>(t.tod_year), static_cast<int>(t.tod_month),
                          static_cast<int>(t.tod_day), date))
    return 0;
  // The record holds UTC: local time is UTC less the zone's minutes west,
  // carried across midnight and month ends, half-hour zones included.
  constexpr std::int64_t kDay = 86'400'000;
  // An undefined zone is treated as no offset, so the result stays in UTC.
  std::int64_t zone = t.tod_timezone == -1 ? 0 : t.tod_timezone;
  // The first cast makes the sum signed 64-bit, so it can go below zero. 01:30 UTC in a zone 300
  // minutes west gives 5400000 - 18000000 = -12600000.
  std::int64_t ms = ((static_cast<std::int64_t>(t.tod_hours) * 60 + t.tod_mins) * 60 + t.tod_secs) *
                        1000 +
                    static_cast<std::int64_t>(t.tod_hunds) * 10 - zone * 60'000;
  // Rounds down to whole days, as plain division would round towards zero. For -12600000 it gives
  // -1, and the next line leaves 73800000 ms, which is 20:30 on the day before.
  std::int64_t days = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
  ms -= days * kDay;
  // A TDateTime counts days, with the time of day as a fraction: 20:30 adds about 0.854.
  return date + static_cast<double>(days) + static_cast<double>(ms) / static_cast<double>(kDay);
}

// ---- TNTServerInfo

const vcl::TClassInfo& TNTServerInfo::StaticClass() {
  using T = TNTServerInfo;
    // The five properties with an empty setter accept an assignment and ignore it, so writing them
    // through the class information changes nothing. The helper objects have no setter at all.
    static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTServerInfo", &TNTPersistent::StaticClass())
          .Property("PlatformID", rd(&T::PlatformID), [](T&, int) {})
          .Property("VersionMajor", rd(&T::VersionMajor), [](T&, int) {})
          .Property("VersionMinor", rd(&T::VersionMinor), [](T&, int) {})
          .Property("ServerType", rd(&T::ServerType), [](T&, int) {})
          .Property("LoggedOnUsers", rd(&T::LoggedOnUsers), [](T&, int) {})
          .Property("Comment", rd(&T::Comment), &T::SetComment)
          .Property("UsersAllowed", rd(&T::UsersAllowed), &T::SetUsersAllowed)
          .Property("DisconnectTime", rd(&T::DisconnectTime), &T::SetDisconnectTime)
          .Property("Hidden", rd(&T::Hidden), &T::SetHidden)
          .Property("AnnounceInterval", rd(&T::AnnounceInterval), &T::SetAnnounceInterval)
          .Property("AnnounceDelta", rd(&T::AnnounceDelta), &T::SetAnnounceDelta)
          .Property("UserPath", rd(&T::UserPath), &T::SetUserPath)
          .Property("AuditEnabled", rd(&T::AuditEnabled),
                    &T::SetAuditEnabled)
          .Property("UserModals", &T::UserModals)
          .Property("AuditCategory", &T::AuditCategory)
          .Property("ShutdownOptions", &T::ShutdownOptions)
          .Property("TimeOfDayInfo", &T::TimeOfDayInfo)
          .Build();
  return info;
}

// Three of the helpers receive this object before it is fully built, which works because their
// constructors only store the pointer. The shutdown options make no calls and need no owner.
TNTServerInfo::TNTServerInfo(vcl::TComponent* owner)
    : TNTPersistent(owner),
      FUserModals(new TUserModals(this)),
      FAuditCategory(new TAuditCategory(this)),
      FShutDownOptions(new TShutdownOptions()),
      FTimeOfDayInfo(new TTimeOfDayInfo(this)) {
  // Must come after the helpers are created, since the clearing goes through their pointers.
  ClearServerInfo();
}

// The four helpers are owned here, so pointers obtained from the accessors are invalid once this
// object is gone.
TNTServerInfo::~TNTServerInfo() {
  delete FUserModals;
  delete FAuditCategory;
  delete FShutDownOptions;
  delete FTimeOfDayInfo;
}

void TNTServerInfo::SetMachineName(const std::string& Value) {
  // Setting the same name again keeps everything cached; call ClearServerInfo to force a new read.
  // The shutdown options survive a change of name.
  if (Value == FMachineName) return;
  ClearServerInfo();
  TNTPersistent::SetMachineName(Value);
}

// Unlike the clears in TUserModals, this one and Clear102 leave the flag alone; the caller sets it
// to 0 for unread or -1 for failed.
void TNTServerInfo::Clear101() {
  FPlatformID = FVersionMajor = FVersionMinor = FServerType = 0;
  FComment.clear();
}

void TNTServerInfo::Clear102() {
  FUsersAllowed = FDisconnectTime = FHidden = FAnnounceInterval = FAnnounceDelta = 0;
  FUserPath.clear();
}

void TNTServerInfo::ClearServerInfo() {
  FUserModals->ClearUserInfo();
  Clear101();
  FLevel101Valid = 0;
  Clear102();
  FLevel102Valid = 0;
  FLoggedOnUsers = 0;
  FWkstaInfoValid = 0;
  FAuditCategory->ClearAuditCategoryInfo();
  FTimeOfDayInfo->ClearTimeOfDayInfo();
}

// The returned record belongs to the caller, who must release it with freeNetApiBuffer.
LPBYTE TNTServerInfo::GetServerInfoAtLevel(DWORD Level) {
  std::u16string name = toWide(FMachineName);
  LPBYTE b = nullptr;
  DWORD rc = NetApi32::NetServerGetInfo(name.data(), Level, &b);
  if (rc != 0) {
    if (ProperState()) CreateNetApiException(static_cast<int>(rc));
    return nullptr;
  }
  return b;
}

// Record stays the caller's to free, whether or not the write succeeds.
void TNTServerInfo::SetServerInfoAtLevel(LPBYTE Record, DWORD Level) {
  std::u16string name = toWide(FMachineName);
  DWORD rc = NetApi32::NetServerSetInfo(name.data(), Level, Record, nullptr);
  if (rc != 0) CreateNetApiException(static_cast<int>(rc));
}

void TNTServerInfo::GetServerInfo101() {
  LPBYTE b = GetServerInfoAtLevel(101);
  if (!b) {
    Clear101();
    FLevel101Valid = -1;
    return;
  }
  const auto* r = reinterpret_cast<const winapi::SERVER_INFO_101*>(b);
  FPlatformID = static_cast<int>(r->sv101_platform_id);
  // Only the low four bits hold the major version, so the rest is masked off: 0x0A stays 10, and
  // 0x15 would give 5.
  FVersionMajor = static_cast<int>(r->sv101_version_major & 0x0F);
  FVersionMinor = static_cast<int>(r->sv101_version_minor);
  FServerType = static_cast<int>(r->sv101_type);
  FComment = narrowText(r->sv101_comment);
  FLevel101Valid = 1;
  freeNetApiBuffer(b);
}

void TNTServerInfo::GetServerInfo102() {
  LPBYTE b = GetServerInfoAtLevel(102);
  if (!b) {
    Clear102();
    FLevel102Valid = -1;
    return;
  }
  const auto* r = reinterpret_cast<const winapi::SERVER_INFO_102*>(b);
  FUsersAllowed = static_cast<int>(r->sv102_users);
  FDisconnectTime = r->sv102_disc;
  FHidden = r->sv102_hidden;
  FAnnounceInterval = static_cast<int>(r->sv102_announce);
  FAnnounceDelta = static_cast<int>(r->sv102_anndelta);
  FUserPath = narrowText(r->sv102_userpath);
  FLevel102Valid = 1;
  freeNetApiBuffer(b);
}

// The user count comes from the workstation call and not the server one, so it has its own flag,
// and a failure here leaves the server fields untouched.
void TNTServerInfo::GetWkstaInfo() {
  std::u16string name = toWide(FMachineName);
  LPBYTE b = nullptr;
  DWORD rc = NetApi32::NetWkstaGetInfo(name.data(), 102, &b);
  if (rc != 0 || !b) {
    if (ProperState()) CreateNetApiException(static_cast<int>(rc));
    FLoggedOnUsers = 0;
    FWkstaInfoValid = -1;
    return;
  }
  FLoggedOnUsers =
      static_cast<int>(reinterpret_cast<const winapi::WKSTA_INFO_102*>(b)->wki102_logged_on_users);
  FWkstaInfoValid = 1;
  freeNetApiBuffer(b);
}

// The platform, version, type and comment getters share one flag, so the first of them to be
// called loads the values for all.
int TNTServerInfo::PlatformID() {
  if (FLevel101Valid == 0) GetServerInfo101();
  return FPlatformID;
}
int TNTServerInfo::VersionMajor() {
  if (FLevel101Valid == 0) GetServerInfo101();
  return FVersionMajor;
}
int TNTServerInfo::VersionMinor() {
  if (FLevel101Valid == 0) GetServerInfo101();
  return FVersionMinor;
}
int TNTServerInfo::ServerType() {
  if (FLevel101Valid == 0) GetServerInfo101();
  return FServerType;
}
std::string TNTServerInfo::Comment() {
  if (FLevel101Valid == 0) GetServerInfo101();
  return FComment;
}
int TNTServerInfo::LoggedOnUsers() {
  if (FWkstaInfoValid == 0) GetWkstaInfo();
  return FLoggedOnUsers;
}

void TNTServerInfo::SetComment(const std::string& Value) {
  // A fresh record is read and only its comment pointer replaced, so the other fields go back as
  // the machine just gave them. If the read yields nothing, nothing is written.
  LPBYTE b = GetServerInfoAtLevel(101);
  if (b) {
    auto* r = reinterpret_cast<winapi::SERVER_INFO_101*>(b);
    // The record points into this text during the write, so it must outlive the set call. The
    // former comment is part of the API buffer and goes with it.
    std::u16string text = toWide(Value);
    r->sv101_comment = text.data();
    SetServerInfoAtLevel(b, 101);
    freeNetApiBuffer(b);
  }
  FComment = Value;
}

// The setters pass in a lambda that edits one field of the fresh record. Anything the lambda
// points the record at must live until this returns. The template is defined in this source file,
// so it can be used only from here.
template <class F>
void TNTServerInfo::Write102(F change) {
  LPBYTE b = GetServerInfoAtLevel(102);
  if (!b) return;
  change(*reinterpret_cast<winapi::SERVER_INFO_102*>(b));
  SetServerInfoAtLevel(b, 102);
  freeNetApiBuffer(b);
}

int TNTServerInfo::UsersAllowed() {
  if (FLevel102Valid == 0) GetServerInfo102();
  return FUsersAllowed;
}
int TNTServerInfo::DisconnectTime() {
  if (FLevel102Valid == 0) GetServerInfo102();
  return FDisconnectTime;
}
bool TNTServerInfo::Hidden() {
  if (FLevel102Valid == 0) GetServerInfo102();
  return FHidden != 0;
}
int TNTServerInfo::AnnounceInterval() {
  if (FLevel102Valid == 0) GetServerInfo102();
  return FAnnounceInterval;
}
int TNTServerInfo::AnnounceDelta() {
  if (FLevel102Valid == 0) GetServerInfo102();
  return FAnnounceDelta;
}
std::string TNTServerInfo::UserPath() {
  if (FLevel102Valid == 0) GetServerInfo102();
  return FUserPath;
}
// The level 102 flag is not touched by these setters. If the group is unread, the next getter
// still fetches it and takes the machine's value over the one stored here.
void TNTServerInfo::SetUsersAllowed(int v) {
  Write102([&](winapi::SERVER_INFO_102& r) { r.sv102_users = static_cast<DWORD>(v); });
  FUsersAllowed = v;
}
void TNTServerInfo::SetDisconnectTime(int v) {
  // This field is signed, and -1 means that idle sessions are not disconnected, so the value is
  // passed without a cast.
  Write102([&](winapi::SERVER_INFO_102& r) { r.sv102_disc = v; });
  FDisconnectTime = v;
}
void TNTServerInfo::SetHidden(bool v) {
  Write102([&](winapi::SERVER_INFO_102& r) { r.sv102_hidden = v ? 1 : 0; });
  FHidden = v ? 1 : 0;
}
void TNTServerInfo::SetAnnounceInterval(int v) {
  Write102([&](winapi::SERVER_INFO_102& r) { r.sv102_announce = static_cast<DWORD>(v); });
  FAnnounceInterval = v;
}
void TNTServerInfo::SetAnnounceDelta(int v) {
  Write102([&](winapi::SERVER_INFO_102& r) { r.sv102_anndelta = static_cast<DWORD>(v); });
  FAnnounceDelta = v;
}
void TNTServerInfo::SetUserPath(const std::string& v) {
  // Declared outside the lambda because the record keeps a pointer to it until Write102 has sent
  // it.
  std::u16string text = toWide(v);
  Write102([&](winapi::SERVER_INFO_102& r) { r.sv102_userpath = text.data(); });
  FUserPath = v;
}

// Windows has separate privileges for shutting down the local and a remote machine. An empty name
// or the local computer's own name selects the local one.
void TNTServerInfo::EnableShutdownPrivilege() {
  bool remote = !FMachineName.empty() && FMachineName != GetLocalComputer();
  EnablePrivilege(remote ? "SeRemoteShutdownPrivilege" : "SeShutdownPrivilege", true);
}

void TNTServerInfo::Shutdown() {
  EnableShutdownPrivilege();
  // The ANSI calls take writable char pointers, so they are given local copies and not the stored
  // strings.
  std::string machine = FMachineName, message = FShutDownOptions->FMessage;
  // Null stands for the local machine here, and for no message in the next line.
  char* m = machine.empty() ? nullptr : machine.data();
  char* text = message.empty() ? nullptr : message.data();
  // A negative timeout becomes 0, which means at once. Cast directly, -1 would become 4294967295
  // seconds.
  auto timeout = static_cast<DWORD>(FShutDownOptions->FTimeOut < 0 ? 0 : FShutDownOptions->FTimeOut);
  winapi::BOOL force = FShutDownOptions->FForceCloseApps, reboot = FShutDownOptions->FReboot;
  winapi::BOOL ok;
  // Only the extended call carries a reason, so it is used when the system has it and a reason is
  // set. In the other cases the plain call runs and the reason is not sent.
  if (IsWindows2000() && FShutDownOptions->FReason != 0)
    ok = AdvApi32::InitiateSystemShutdownEx(m, text, timeout, force, reboot,
                                            FShutDownOptions->FReason);
  else
    ok = winapi::InitiateSystemShutdownA(m, text, timeout, force, reboot);
  if (!ok) CreateException();
}

// Windows can stop a shutdown only while its timeout is still running, so one started with timeout
// 0 cannot be aborted. The same privilege is needed as for starting it.
void TNTServerInfo::AbortShutdown() {
  EnableShutdownPrivilege();
  std::string machine = FMachineName;
  if (!winapi::AbortSystemShutdownA(machine.data())) CreateException();
}

}  // namespace winadmin
