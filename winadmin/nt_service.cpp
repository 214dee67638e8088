/*
 * Holds one service manager handle and one service handle, and mirrors the open service's
 * configuration in fields. Opening a service fills the fields; changing one through its setter
 * while the service is open writes the whole configuration back by way of ConfigChanged. While the
 * component is being loaded, activation requests are merely noted, and Loaded carries them out
 * once the properties are in. The manager has to be open before a service can be opened, the
 * services listed or the database locked. The converters at the top translate between platform
 * numbers and the enums.
 */
#include "winadmin/nt_service.h"

#include <vector>

#include "platform/runtime/strings.h"
#include "platform/winapi/last_error.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::DWORD;

// Buffers the component hands names in: a name that would not fit is
// refused here rather than passed on cut.
constexpr std::size_t kMachineNameLimit = 128;
// Names must be shorter than this, so the longest accepted service name has 255 characters and
// leaves room for the terminator.
constexpr std::size_t kServiceNameLimit = 256;
constexpr int kDependencyBuffer = 16384;
constexpr DWORD kListBuffer = 32768;

// Sets the thread's last error by hand because CreateException reads it from there; the refusal
// then looks like any failed platform call.
void reportInvalidName() {
  winapi::SetLastError(winapi::ERROR_INVALID_NAME);
  CreateException();
}

}  // namespace

// Tests each known bit and drops the others: 272 = 256 + 16 gives INTERACTIVE_PROCESS and
// WIN32_OWN_PROCESS.
TServiceTypes DWORDToServiceType(DWORD value) {
  static const std::pair<DWORD, TServiceType> bits[] = {
      {1, TServiceType::KERNEL_DRIVER},       {2, TServiceType::FILE_SYSTEM_DRIVER},
      {4, TServiceType::ADAPTER},             {8, TServiceType::RECOGNIZER_DRIVER},
      {16, TServiceType::WIN32_OWN_PROCESS},  {32, TServiceType::WIN32_SHARE_PROCESS},
      {256, TServiceType::INTERACTIVE_PROCESS}};
  TServiceTypes out;
  for (auto [bit, member] : bits)
    if (value & bit) out.insert(member);
  return out;
}

DWORD ServiceTypeToDWORD(const TServiceTypes& value) {
  // Indexed by the enumerator's position, so the order must follow TServiceType. The jump from 32
  // to 256 is why a plain shift by position would not do.
  static const DWORD bits[] = {1, 2, 4, 8, 16, 32, 256};
  DWORD out = 0;
  for (TServiceType t : value) {
    auto i = static_cast<std::size_t>(t);
    if (i < std::size(bits)) out |= bits[i];
  }
  return out;
}

// Values 0 to 3 map straight to their enumerators; 4 and anything above it become DISABLED.
TStartType DWORDToStartType(DWORD value) {
  return value > 3 ? TStartType::DISABLED : static_cast<TStartType>(value);
}
DWORD StartTypeToDWORD(TStartType value) {
  auto v = static_cast<DWORD>(value);
  return v <= 4 ? v : 0;
}
// 1 and every unknown value fall to ERROR_NORMAL.
TErrorType DWORDToErrorType(DWORD value) {
  switch (value) {
    case 0: return TErrorType::ERROR_IGNORE;
    case 2: return TErrorType::ERROR_SEVERE;
    case 3: return TErrorType::ERROR_CRITICAL;
    default: return TErrorType::ERROR_NORMAL;
  }
}
DWORD ErrorTypeToDWORD(TErrorType value) {
  auto v = static_cast<DWORD>(value);
  return v <= 3 ? v : 0;
}
// The platform counts states from 1 and the enum from 0: 4 becomes position 3, RUNNING. Values
// outside 1 to 7, such as 0 or 8, read as STOPPED.
TCurrentState DWORDToCurrentState(DWORD value) {
  return value >= 1 && value <= 7 ? static_cast<TCurrentState>(value - 1) : TCurrentState::STOPPED;
}
// Bits above the lowest three are ignored; 5 = 4 + 1 gives ACCEPT_STOP and ACCEPT_SHUTDOWN.
TControlsAccepted DWORDToControlsAccepted(DWORD value) {
  TControlsAccepted out;
  if (value & 1) out.insert(TControlAccepted::ACCEPT_STOP);
  if (value & 2) out.insert(TControlAccepted::ACCEPT_PAUSE_CONTINUE);
  if (value & 4) out.insert(TControlAccepted::ACCEPT_SHUTDOWN);
  return out;
}
// Each enumerator's position is its bit number: M_CONNECT (0) and M_ENUMERATE_SERVICE (2) together
// give 1 + 4 = 5.
DWORD ManagerAccessToDWORD(const TManagerAccess& value) {
  DWORD out = 0;
  for (TDesiredManagerAccess a : value) {
    auto i = static_cast<DWORD>(a);
    if (i < 6) out |= 1u << i;
  }
  return out;
}
// Platform control codes start at 1, so CONTROL_STOP at position 0 is sent as 1; a value outside
// the enum gives 0.
DWORD ControlCodeToDWORD(TControlCode value) {
  auto v = static_cast<DWORD>(value);
  return v <= 4 ? v + 1 : 0;
}

// ---- TEnumList

const vcl::TClassInfo& TEnumList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TEnumList>("TEnumList", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

// The list keeps ownership. The returned pointer survives later Adds, since a growing vector moves
// the unique_ptrs and not the entries they point to.
TServiceStatusClass* TEnumList::Add() {
  FList.push_back(std::make_unique<TServiceStatusClass>());
  return FList.back().get();
}

int TEnumList::IndexOf(const std::string& Name) const {
  // Folds ASCII letters by hand, so the match does not depend on the locale; other bytes must be
  // equal.
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  std::string wanted = upper(Name);
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (upper(FList[i]->FServiceName) == wanted) return static_cast<int>(i);
  return -1;
}

// ---- TNTService

const vcl::TClassInfo& TNTService::StaticClass() {
  using T = TNTService;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTService", &TNTAbstractSecurity::StaticClass())
          .Property("ActiveManager", &T::ActiveManager, &T::SetActiveManager)
          .Property("ActiveService", &T::ActiveService, &T::SetActiveService)
          .Property("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
          .Property("ServiceName", &T::ServiceName, &T::SetServiceName)
          .Property("DisplayName", &T::DisplayName, &T::SetDisplayName)
          .Property("BinaryPathName", &T::BinaryPathName, &T::SetBinaryPathName)
          .Property("LoadOrder", &T::LoadOrder, &T::SetLoadOrder)
          .Property("ServiceStartName", &T::ServiceStartName, &T::SetServiceStartName)
          .Property("Password", &T::Password, &T::SetPassword)
          .Build();
  return info;
}

TNTService::TNTService(vcl::TComponent* owner)
    : TNTAbstractSecurity(owner), FDependencies(new vcl::TStringList) {}

TNTService::~TNTService() {
  // The lock goes first because it was taken through the manager handle, then the service, then
  // the manager it was opened from.
  SetDBLocked(false);
  CloseService();
  CloseSCManager();
  delete FDependencies;
}

// Either sign of loading is enough to keep the setters from calling the platform with half-loaded
// properties.
bool TNTService::Reading() const {
  return ComponentState().Contains(vcl::TComponentStateItem::csReading) || IsLoading();
}

void TNTService::OpenSCmanager() {
  // A refused name leaves the handle and FActiveManager as they were.
  if (FMachineName.size() >= kMachineNameLimit || FDatabaseName.size() >= kMachineNameLimit) {
    reportInvalidName();
    return;
  }
  // A blank name becomes null, which selects this computer or the default database. Trim only
  // decides that; a name with text in it is passed untrimmed.
  const char* machine = rtl::Trim(FMachineName).empty() ? nullptr : FMachineName.c_str();
  const char* database = rtl::Trim(FDatabaseName).empty() ? nullptr : FDatabaseName.c_str();
  FManagerHandle = AdvApi32::OpenSCManager(machine, database, ManagerAccessToDWORD(FManagerAccess));
  FActiveManager = FManagerHandle != nullptr;
  if (!FManagerHandle) CreateException();
}

void TNTService::CloseSCManager() {
  if (!FManagerHandle) return;
  // When closing fails, handle and flag stay, so the component still counts as open and a later
  // call can try again.
  if (!AdvApi32::CloseServiceHandle(FManagerHandle)) {
    CreateException();
    return;
  }
  FManagerHandle = nullptr;
  FActiveManager = false;
}

void TNTService::CloseService() {
  if (!FServiceHandle) return;
  if (!AdvApi32::CloseServiceHandle(FServiceHandle)) {
    CreateException();
    return;
  }
  FServiceHandle = nullptr;
  FActiveService = false;
}

// Assigns the fields directly, since the setters would write the blanks to an open service.
// Clearing the password and its flag keeps a password set for one service from reaching the next.
void TNTService::ClearConfig() {
  FDisplayName.clear();
  FBinaryPathName.clear();
  FLoadOrder.clear();
  FTagId = 0;
  FServiceStartName.clear();
  FPassword.clear();
  FPasswordSet = false;
  FStartType = TStartType::BOOT_START;
  FErrorControl = TErrorType::ERROR_IGNORE;
  FServiceType.clear();
  FDependencies->Clear();
}

void TNTService::Openservice() {
  // Done before anything can fail, so no values of an earlier service remain. It also discards
  // configuration set on the component before the open.
  ClearConfig();
  if (FServiceName.size() >= kServiceNameLimit) {
    reportInvalidName();
    return;
  }
  FServiceHandle = AdvApi32::OpenService(FManagerHandle, FServiceName.c_str(), FServiceAccess);
  FActiveService = FServiceHandle != nullptr;
  if (!FServiceHandle) CreateException();
  // The query puts the structure and the strings it points to into this one buffer, so every text
  // must be copied out before the buffer goes.
  std::vector<char> buffer(8192, 0);
  auto* config = reinterpret_cast<winapi::QUERY_SERVICE_CONFIGA*>(buffer.data());
  DWORD needed = 0;
  if (!AdvApi32::QueryServiceConfig(FServiceHandle, config, static_cast<DWORD>(buffer.size()),
                                    &needed)) {
    CreateException();
    return;
  }
  auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
  // Fields again and not setters: FActiveService is already true here, and a setter would write
  // back a half-read configuration.
  FDisplayName = text(config->lpDisplayName);
  FBinaryPathName = text(config->lpBinaryPathName);
  FLoadOrder = text(config->lpLoadOrderGroup);
  FTagId = config->dwTagId;
  FServiceStartName = text(config->lpServiceStartName);
  FStartType = DWORDToStartType(config->dwStartType);
  FErrorControl = DWORDToErrorType(config->dwErrorControl);
  FServiceType = DWORDToServiceType(config->dwServiceType);
  if (config->lpDependencies && *config->lpDependencies) {
    const char* end = buffer.data() + buffer.size();
    // The size passed is what remains of the buffer from the list's start: a list at offset 300
    // leaves 8192 - 300 = 7892 bytes.
    LoadListFromNullSeparatedArray(config->lpDependencies,
                                   static_cast<int>(end - config->lpDependencies), FDependencies);
  }
}

void TNTService::ChangeServiceconfig() {
  std::vector<char> deps(kDependencyBuffer, 0);
  UnloadListToNullSeparatedArray(deps.data(), kDependencyBuffer, FDependencies);
  DWORD tag = FTagId;
  // Without a password set since the open, "no change": an empty text would
  // reset the account's password.
  const char* password = FPasswordSet ? FPassword.c_str() : nullptr;
  // Null for the tag, the password or the display name tells the manager to leave that setting
  // alone. A tag has meaning only inside a load-order group, so it is left out when there is no
  // group.
  if (!AdvApi32::ChangeServiceConfig(
          FServiceHandle, ServiceTypeToDWORD(FServiceType), StartTypeToDWORD(FStartType),
          ErrorTypeToDWORD(FErrorControl), FBinaryPathName.c_str(), FLoadOrder.c_str(),
          FLoadOrder.empty() ? nullptr : &tag, deps.data(), FServiceStartName.c_str(), password,
          FDisplayName.empty() ? nullptr : FDisplayName.c_str()))
    CreateException();
}

void TNTService::ConfigChanged() {
  if (FActiveService && !Reading()) ChangeServiceconfig();
}

void TNTService::SetActiveManager(bool Value) {
  // A request for the present state does nothing, so a second activation cannot overwrite an open
  // handle.
  if (Value == FActiveManager) return;
  if (Reading()) {
    FLoadManager = Value;
    return;
  }
  if (Value)
    OpenSCmanager();
  else
    CloseSCManager();
}

void TNTService::SetActiveService(bool Value) {
  if (Value == FActiveService) return;
  if (Reading()) {
    FLoadService = Value;
    return;
  }
  if (Value) {
    // OpenService needs the manager's handle, so the manager is opened on demand. Closing the
    // service later leaves the manager open.
    if (!FActiveManager) OpenSCmanager();
    Openservice();
  } else {
    CloseService();
  }
}

void TNTService::SetManagerAccess(const TManagerAccess& Value) {
  // RaiseException returns unless the hook throws, so after the report the value is still stored.
  // An open manager keeps the access it was opened with; the new set counts from the next open.
  if (FActiveManager && !Reading())
    RaiseException("Can not change parameter when CONTROL SERVICE MANAGER is active", -1);
  FManagerAccess = Value;
}

void TNTService::SetServiceAccess(DWORD Value) {
  if (FActiveService && !Reading())
    RaiseException("Can not change parameter when SERVICE is active", -1);
  FServiceAccess = Value;
}

void TNTService::SetDatabaseName(const std::string& Value) {
  if (FActiveManager && !Reading())
    RaiseException("Can not change parameter when CONTROL SERVICE MANAGER is active", -1);
  FDatabaseName = Value;
}

void TNTService::SetServiceName(const std::string& Value) {
  if (Value == FServiceName) return;
  FServiceName = Value;
  // The object name joins machine and service name, so a change of either has to rebuild it.
  FObjectName = CreateObjectName(FMachineName, FServiceName);
  ConfigChanged();
}

void TNTService::SetMachineName(const std::string& Value) {
  if (Value == FMachineName) return;
  if (FActiveManager)
    RaiseException("Can not change parameter when CONTROL SERVICE MANAGER is active", -1);
  // Built from Value because FMachineName still holds the old name until the inherited setter has
  // run.
  FObjectName = CreateObjectName(Value, FServiceName);
  TNTAbstractSecurity::SetMachineName(Value);
}

// Each generated setter stores a changed value and then triggers a write of the whole
// configuration: with the service open, changing three properties makes three writes. SetPassword
// and SetDependencies are written out because they decide differently what counts as a change.
#define VANTOREL_CONFIG_SETTER(Name, Type, Field) \
  void TNTService::Set##Name(Type Value) {        \
    if (Value == Field) return;                   \
    Field = Value;                                \
    ConfigChanged();                              \
  }
VANTOREL_CONFIG_SETTER(DisplayName, const std::string&, FDisplayName)
VANTOREL_CONFIG_SETTER(BinaryPathName, const std::string&, FBinaryPathName)
VANTOREL_CONFIG_SETTER(LoadOrder, const std::string&, FLoadOrder)
VANTOREL_CONFIG_SETTER(TagId, DWORD, FTagId)
VANTOREL_CONFIG_SETTER(ServiceStartName, const std::string&, FServiceStartName)
VANTOREL_CONFIG_SETTER(StartType, TStartType, FStartType)
VANTOREL_CONFIG_SETTER(ErrorControl, TErrorType, FErrorControl)
VANTOREL_CONFIG_SETTER(ServiceType, const TServiceTypes&, FServiceType)
#undef VANTOREL_CONFIG_SETTER

void TNTService::SetPassword(const std::string& Value) {
  // Equal text is skipped only if a password was already set. After an open the field is empty and
  // the flag false, so setting an empty password still counts and is written.
  if (Value == FPassword && FPasswordSet) return;
  FPassword = Value;
  FPasswordSet = true;
  ConfigChanged();
}

void TNTService::SetDependencies(const vcl::TStrings& Value) {
  // Copies the items, so the caller keeps its list. No comparison is made: every assignment while
  // the service is open causes a write.
  FDependencies->Assign(Value);
  ConfigChanged();
}

void TNTService::SetDBLocked(bool Value) {
  if (Value == FDBLocked) return;
  if (Value) {
    // Needs an open manager handle. The flag is taken from the resulting lock handle below, so a
    // failed lock leaves DBLocked false.
    FDBLockHandle = AdvApi32::LockServiceDatabase(FManagerHandle);
    if (!FDBLockHandle) CreateException();
  } else {
    if (!AdvApi32::UnlockServiceDatabase(FDBLockHandle)) CreateException();
    FDBLockHandle = nullptr;
  }
  FDBLocked = FDBLockHandle != nullptr;
}

void TNTService::Startservice(vcl::TStrings* Args) {
  if (!FActiveManager) OpenSCmanager();
  if (!FActiveService) Openservice();
  // Two separate passes: argv points into the strings, and a vector still growing could move them
  // and leave those pointers dangling.
  std::vector<std::string> texts;
  std::vector<const char*> argv;
  if (Args && Args->Count() > 0) {
    for (int i = 0; i < Args->Count() && i < 8193; ++i) texts.push_back(Args->Get(i));
    for (const std::string& t : texts) argv.push_back(t.c_str());
  }
  // A successful start closes the service handle while the manager stays open; further controls
  // need ActiveService set again. On failure the service stays open.
  if (AdvApi32::StartService(FServiceHandle, static_cast<DWORD>(argv.size()),
                             argv.empty() ? nullptr : argv.data()))
    SetActiveService(false);
  else
    CreateException();
}

// Unlike Startservice this opens nothing, so ActiveService must be set first. The status the
// platform returns is not passed on.
void TNTService::ControlService(TControlCode Code) {
  winapi::SERVICE_STATUS status{};
  if (!AdvApi32::ControlService(FServiceHandle, ControlCodeToDWORD(Code), &status))
    CreateException();
}

// Uses the manager handle as it stands and does not open it; a refused name or a failed call gives
// an empty text.
std::string TNTService::GetServiceDisplayName(const std::string& Name) {
  if (Name.size() >= kServiceNameLimit) {
    reportInvalidName();
    return {};
  }
  char buffer[256] = {};
  DWORD size = sizeof buffer;
  if (!AdvApi32::GetServiceDisplayName(FManagerHandle, Name.c_str(), buffer, &size)) {
    CreateException();
    return {};
  }
  return buffer;
}

TEnumList* TNTService::GetServiceList(const TServiceState& States, const TEnumSevice& Kinds) {
  if (!FActiveManager) OpenSCmanager();
  // Drivers ask for 11 = 1 + 2 + 8 (kernel, file system and recognizer drivers), processes for 48
  // = 16 + 32 (own and shared). The state mask is built alike: active 1, inactive 2, both 3.
  DWORD type = (Kinds.count(TEnumSeviceItem::DRIVER) ? 11 : 0) +
               (Kinds.count(TEnumSeviceItem::PROCESS) ? 48 : 0);
  DWORD state = (States.count(TServiceStateItem::STATE_ACTIVE) ? 1 : 0) +
                (States.count(TServiceStateItem::STATE_INACTIVE) ? 2 : 0);
  auto* list = new TEnumList(nullptr);
  // The enumeration goes on from where the last call stopped until the whole
  // list has come, so a machine with many services is not cut short.
  std::vector<winapi::ENUM_SERVICE_STATUSA> buffer(kListBuffer /
                                                   sizeof(winapi::ENUM_SERVICE_STATUSA));
  // Counts whole entries, so the size never exceeds what was allocated: with 48-byte entries,
  // 32768 / 48 gives 682 entries and 32736 bytes.
  const auto bufferBytes =
      static_cast<DWORD>(buffer.size() * sizeof(winapi::ENUM_SERVICE_STATUSA));
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, returned = 0;
    winapi::BOOL ok = AdvApi32::EnumServicesStatus(FManagerHandle, type, state, buffer.data(),
                                           bufferBytes, &needed, &returned, &resume);
    // Read straight after the call, because building the entries below may change the thread's
    // last error.
    DWORD error = winapi::GetLastError();
    // Runs for a failed call too: with ERROR_MORE_DATA the buffer holds a valid part of the list.
    // The texts are copied because the next call overwrites the buffer.
    for (DWORD i = 0; i < returned; ++i) {
      const auto& e = buffer[i];
      if (!e.lpServiceName || !*e.lpServiceName) continue;
      TServiceStatusClass* item = list->Add();
      item->FServiceName = e.lpServiceName;
      item->FDisplayedName = e.lpDisplayName ? e.lpDisplayName : "";
      item->FServiceType = DWORDToServiceType(e.ServiceStatus.dwServiceType);
      item->FCurrentState = DWORDToCurrentState(e.ServiceStatus.dwCurrentState);
      item->FControlsAccepted = DWORDToControlsAccepted(e.ServiceStatus.dwControlsAccepted);
      item->FWin32ExitCode = e.ServiceStatus.dwWin32ExitCode;
      item->FServiceSpecificExitCode = e.ServiceStatus.dwServiceSpecificExitCode;
      item->FCheckPoint = e.ServiceStatus.dwCheckPoint;
      item->FWaitHint = e.ServiceStatus.dwWaitHint;
    }
    if (ok) break;
    // More data with nothing returned means one entry is larger than the
    // buffer: stop rather than ask again for ever.
    if (error != winapi::ERROR_MORE_DATA || returned == 0) {
      // Puts the saved code back for CreateException, which reads the last error itself.
      winapi::SetLastError(error);
      CreateException();
      break;
    }
  }
  return list;
}

void TNTService::Loaded() {
  TNTAbstractSecurity::Loaded();
  // Calls the openers directly, since the setters would just note the request again if Reading()
  // still held. A service requested without its manager opens the manager first.
  if (FLoadManager) OpenSCmanager();
  if (FLoadService) {
    if (!FActiveManager) OpenSCmanager();
    Openservice();
  }
}

}  // namespace winadmin
