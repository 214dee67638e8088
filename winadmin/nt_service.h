/*
 * Declares enums for the platform's service numbers, the converters between the two, a list of
 * service states and the component that holds the handles. The order of most enumerators is part
 * of the conversion, because the converters compute numbers from positions. The component's
 * getters return cached fields, while its configuration setters may write to the machine at once.
 * Entries in a TEnumList are copies, independent of the component that produced them.
 */
#pragma once
// TNTService: one machine's service control manager. Opens the manager and
// one service (reading its configuration), starts it, sends it controls,
// writes its configuration, locks the service database and lists services
// with their states. Failures go to the error hook and leave empty or false
// results, as every administration component's do.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/vcl/core/string_list.h"
#include "platform/winapi/services.h"
#include "winadmin/abstract_security.h"

namespace winadmin {

// Positions index the bit table in ServiceTypeToDWORD; a new enumerator needs an entry at the same
// place there.
enum class TServiceType {
  KERNEL_DRIVER,
  FILE_SYSTEM_DRIVER,
  ADAPTER,
  RECOGNIZER_DRIVER,
  WIN32_OWN_PROCESS,
  WIN32_SHARE_PROCESS,
  INTERACTIVE_PROCESS
};
using TServiceTypes = std::set<TServiceType>;
// Positions equal the platform's numbers 0 to 4 and are cast in both directions, so the order must
// not change.
enum class TStartType { BOOT_START, SYSTEM_START, AUTO_START, DEMAND_START, DISABLED };
// Positions equal the platform's 0 to 3; ErrorTypeToDWORD casts them directly.
enum class TErrorType { ERROR_IGNORE, ERROR_NORMAL, ERROR_SEVERE, ERROR_CRITICAL };
// Each position is one below the platform's number: RUNNING is 3 here and 4 there.
enum class TCurrentState {
  STOPPED,
  START_PENDING,
  STOP_PENDING,
  RUNNING,
  CONTINUE_PENDING,
  PAUSE_PENDING,
  PAUSED
};
// Converted bit by bit by name, so unlike its neighbours the order here does not affect the
// result.
enum class TControlAccepted { ACCEPT_STOP, ACCEPT_PAUSE_CONTINUE, ACCEPT_SHUTDOWN };
using TControlsAccepted = std::set<TControlAccepted>;
// The position is the bit number in the access mask: M_MODIFY_BOOT_CONFIG at 5 gives 32.
enum class TDesiredManagerAccess {
  M_CONNECT,
  M_CREATE_SERVICE,
  M_ENUMERATE_SERVICE,
  M_LOCK,
  M_QUERY_LOCK_STATUS,
  M_MODIFY_BOOT_CONFIG
};
using TManagerAccess = std::set<TDesiredManagerAccess>;
// Sent as position plus one: CONTROL_SHUTDOWN at 4 goes out as 5.
enum class TControlCode {
  CONTROL_STOP,
  CONTROL_PAUSE,
  CONTROL_CONTINUE,
  CONTROL_INTERROGATE,
  CONTROL_SHUTDOWN
};
// Put both in the set to list services whatever their state.
enum class TServiceStateItem { STATE_ACTIVE, STATE_INACTIVE };
using TServiceState = std::set<TServiceStateItem>;
enum class TEnumSeviceItem { DRIVER, PROCESS };
using TEnumSevice = std::set<TEnumSeviceItem>;

// None of these converters reports an error: unknown bits are dropped and unknown numbers get a
// fixed result. A round trip can therefore change a value: start type 9 reads as DISABLED and is
// written as 4.
TServiceTypes DWORDToServiceType(winapi::DWORD value);
winapi::DWORD ServiceTypeToDWORD(const TServiceTypes& value);
TStartType DWORDToStartType(winapi::DWORD value);
winapi::DWORD StartTypeToDWORD(TStartType value);
TErrorType DWORDToErrorType(winapi::DWORD value);
winapi::DWORD ErrorTypeToDWORD(TErrorType value);
TCurrentState DWORDToCurrentState(winapi::DWORD value);
TControlsAccepted DWORDToControlsAccepted(winapi::DWORD value);
winapi::DWORD ManagerAccessToDWORD(const TManagerAccess& value);
winapi::DWORD ControlCodeToDWORD(TControlCode value);

// One service as it was when the list was read; nothing refreshes it later. The fields are public
// so that GetServiceList can fill them directly.
class TServiceStatusClass : public vcl::TObject {
 public:
  std::string ServiceName() const { return FServiceName; }
  std::string DisplayedName() const { return FDisplayedName; }
  TServiceTypes ServiceType() const { return FServiceType; }
  TCurrentState CurrentState() const { return FCurrentState; }
  TControlsAccepted ControlsAccepted() const { return FControlsAccepted; }
  winapi::DWORD Win32ExitCode() const { return FWin32ExitCode; }
  winapi::DWORD ServiceSpecificExitCode() const { return FServiceSpecificExitCode; }
  winapi::DWORD CheckPoint() const { return FCheckPoint; }
  winapi::DWORD WaitHint() const { return FWaitHint; }

  std::string FServiceName, FDisplayedName;
  TServiceTypes FServiceType;
  TCurrentState FCurrentState = TCurrentState::STOPPED;
  TControlsAccepted FControlsAccepted;
  winapi::DWORD FWin32ExitCode = 0, FServiceSpecificExitCode = 0, FCheckPoint = 0, FWaitHint = 0;
};

// Owns its entries: pointers from Items and Add are valid until the list is destroyed and must not
// be freed by the caller.
class TEnumList : public vcl::TPersistent {
  VCL_CLASS(TEnumList)
 public:
  explicit TEnumList(vcl::TObject* parent) : FParent(parent) {}
  int Count() const { return static_cast<int>(FList.size()); }
  // A bad index throws std::out_of_range. That includes the -1 IndexOf returns for no match, so
  // test it first.
  TServiceStatusClass* Items(int index) const { return FList.at(index).get(); }
  TServiceStatusClass* Add();
  // Position of the first entry whose name equals Name, letters a to z
  // compared in upper case; -1 when none.
  int IndexOf(const std::string& Name) const;
  // Points to a member of the list, so it must not be freed or used after the list is gone.
  vcl::TStringList* Lines() { return &FLines; }
  vcl::TObject* Parent() const { return FParent; }

 private:
  std::vector<std::unique_ptr<TServiceStatusClass>> FList;
  vcl::TStringList FLines;
  vcl::TObject* FParent;
};

// Owns both handles, the database lock and the dependency list. It does no locking of its own, so
// threads sharing an instance must take turns.
class TNTService : public TNTAbstractSecurity {
  VCL_CLASS(TNTService)
 public:
  explicit TNTService(vcl::TComponent* owner);
  ~TNTService() override;

  bool ActiveManager() const { return FActiveManager; }
  void SetActiveManager(bool Value);
  bool ActiveService() const { return FActiveService; }
  void SetActiveService(bool Value);
  // The component keeps ownership of both handles. Closing one outside would leave its flag true
  // and have the destructor close it a second time.
  winapi::SC_HANDLE ManagerHandle() const { return FManagerHandle; }
  winapi::SC_HANDLE ServiceHandle() const { return FServiceHandle; }

  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);
  const std::string& ServiceName() const { return FServiceName; }
  void SetServiceName(const std::string& Value);
  const std::string& DisplayName() const { return FDisplayName; }
  void SetDisplayName(const std::string& Value);
  const std::string& BinaryPathName() const { return FBinaryPathName; }
  void SetBinaryPathName(const std::string& Value);
  const std::string& LoadOrder() const { return FLoadOrder; }
  void SetLoadOrder(const std::string& Value);
  winapi::DWORD TagId() const { return FTagId; }
  void SetTagId(winapi::DWORD Value);
  // Editing this list in place writes nothing by itself; the change goes out with the next setter
  // that writes the configuration. SetDependencies writes at once.
  vcl::TStringList* Dependencies() const { return FDependencies; }
  void SetDependencies(const vcl::TStrings& Value);
  const std::string& ServiceStartName() const { return FServiceStartName; }
  void SetServiceStartName(const std::string& Value);
  // Holds just what was set through SetPassword: the platform does not hand out an account's
  // password, and opening a service clears it.
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value);
  TStartType StartType() const { return FStartType; }
  void SetStartType(TStartType Value);
  TErrorType ErrorControl() const { return FErrorControl; }
  void SetErrorControl(TErrorType Value);
  TServiceTypes ServiceType() const { return FServiceType; }
  void SetServiceType(const TServiceTypes& Value);
  TManagerAccess ManagerAccess() const { return FManagerAccess; }
  void SetManagerAccess(const TManagerAccess& Value);
  winapi::DWORD ServiceAccess() const { return FServiceAccess; }
  void SetServiceAccess(winapi::DWORD Value);
  bool DBLocked() const { return FDBLocked; }
  void SetDBLocked(bool Value);
  winapi::SC_LOCK DBLockHandle() const { return FDBLockHandle; }

  void SetMachineName(const std::string& Value) override;
  int GetObjectType() const override { return 2; }
  // The service's own descriptor (nt_service_security.cpp); masks are the
  // platform's as they are.
  void GetObjectSecurityDescriptor95(winapi::DWORD SecurityInformation) override;
  void SetObjectSecurityDescriptor95(winapi::DWORD SecurityInformation) override;
  winapi::DWORD DWORDToAccessDeniedMasks(winapi::DWORD Mask) override { return Mask; }
  winapi::DWORD DWORDToAccessAllowedMasks(winapi::DWORD Mask) override { return Mask; }
  winapi::DWORD DWORDToAccessAuditMasks(winapi::DWORD Mask) override { return Mask; }
  winapi::DWORD DeniedAccessMasksToDWORD(winapi::DWORD Mask) override { return Mask; }
  winapi::DWORD AllowedAccessMasksToDWORD(winapi::DWORD Mask) override { return Mask; }
  winapi::DWORD AuditAccessMasksToDWORD(winapi::DWORD Mask) override { return Mask; }

  // Null or an empty list starts the service without arguments.
  void Startservice(vcl::TStrings* Args);
  void ControlService(TControlCode Code);
  std::string GetServiceDisplayName(const std::string& Name);
  // A new list the caller frees; empty (never none) when the call fails.
  TEnumList* GetServiceList(const TServiceState& States, const TEnumSevice& Kinds);

 protected:
  void Loaded() override;

 private:
  void OpenSCmanager();
  void CloseSCManager();
  void Openservice();
  void CloseService();
  void ChangeServiceconfig();
  // Closes manager and service for a security call and puts them back.
  struct SavedState;
  SavedState Suspend();
  void Resume(const SavedState& saved);
  void ClearConfig();
  bool Reading() const;
  // Writes the configuration when the service is open and not being read.
  void ConfigChanged();

  // Null means closed. The close methods test these handles and not the flags, so calling them
  // twice does no harm.
  winapi::SC_HANDLE FManagerHandle = nullptr;
  winapi::SC_HANDLE FServiceHandle = nullptr;
  // Follow the handles: set from the result of each open and cleared after a successful close.
  bool FActiveManager = false, FActiveService = false;
  // Activation requests noted by the setters during loading, for Loaded to act on.
  bool FLoadManager = false, FLoadService = false;
  std::string FDatabaseName, FServiceName, FDisplayName, FBinaryPathName, FLoadOrder;
  winapi::DWORD FTagId = 0;
  // Created in the constructor and deleted in the destructor. ClearConfig empties it without
  // replacing it, so a pointer from Dependencies() stays valid across opens.
  vcl::TStringList* FDependencies;
  std::string FServiceStartName, FPassword;
  // Whether Password was set since the service was opened: only then is it
  // handed to a configuration write.
  bool FPasswordSet = false;
  // Connecting is the only right asked for by default. Listing services needs M_ENUMERATE_SERVICE
  // and locking the database needs M_LOCK, both added before the manager is opened.
  TManagerAccess FManagerAccess{TDesiredManagerAccess::M_CONNECT};
  winapi::DWORD FServiceAccess = 983551;
  TStartType FStartType = TStartType::BOOT_START;
  TErrorType FErrorControl = TErrorType::ERROR_IGNORE;
  TServiceTypes FServiceType;
  bool FDBLocked = false;
  // Proof of the lock, needed to release it; null while the database is not locked from here.
  winapi::SC_LOCK FDBLockHandle = nullptr;
};

}  // namespace winadmin
