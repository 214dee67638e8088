/*
 * Reads, describes and writes Windows event log records, on this machine or a named one. Opening
 * the log gives a handle; Objects reads blocks through it, turns each raw record into a TEventItem
 * and caches it by record number. Items builds the readable text from an item, using message files
 * found through the registry. The count and oldest record number are cached too, with -1 for
 * unknown, and are reset when the log changes or is switched on or off. A background thread waits
 * for change notices and passes them to the owner's thread. AddObject writes through a separate
 * handle of its own.
 */
#include "winadmin/event_log.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/messages/send.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/winapi/error_text.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/event_log_format.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/message_files.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/sync_objects.h"
#include "platform/winapi/system_info.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::DWORD;
using winapi::WORD;

// This is the starting size; Objects enlarges its buffer when a single record needs more.
constexpr DWORD kReadBuffer = 16384;
// FormatMessageA reads up to this many inserts from an argument array.
constexpr std::size_t kInsertSlots = 99;

template <class F>
F* api(const char* operation) {
  return NT_vs_95::Module().Function<F>(operation);
}

// Copying the bytes lets a field be read at an address that is not aligned for its type.
DWORD dwordAt(const std::uint8_t* p, std::size_t at) {
  DWORD v;
  std::memcpy(&v, p + at, 4);
  return v;
}
WORD wordAt(const std::uint8_t* p, std::size_t at) {
  WORD v;
  std::memcpy(&v, p + at, 2);
  return v;
}

// Record times are UTC seconds; the engine compares them with local "now".
rtl::TDateTime localTime(DWORD seconds) {
  // The offset is the one in force at the record's own time, so a winter record read in summer
  // keeps its winter hour. In a zone one hour ahead of UTC, 0 seconds becomes 01:00 on 1 January
  // 1970.
  std::time_t t = seconds;
  std::tm tm{};
  localtime_r(&t, &tm);
  return GetDateTimeFrom1970(static_cast<std::int64_t>(seconds) + tm.tm_gmtoff);
}

// Pointers to the strings, in an array of their own size but never fewer
// slots than an insert number can reach: the slots past the strings stay
// empty, so such an insert is left as written.
std::vector<std::uintptr_t> argumentArray(const vcl::TStrings* strings,
                                          std::vector<std::string>& keep) {
  // The returned array points into keep, so the caller must hold keep unchanged for as long as it
  // uses the array. All strings are added before the first address is taken, because a growing
  // vector moves its strings.
  keep.clear();
  if (strings)
    for (int i = 0; i < strings->Count(); ++i) keep.push_back(strings->Get(i));
  std::vector<std::uintptr_t> args(std::max(keep.size(), kInsertSlots), 0);
  for (std::size_t i = 0; i < keep.size(); ++i)
    args[i] = reinterpret_cast<std::uintptr_t>(keep[i].c_str());
  return args;
}

// Cuts a semicolon list into trimmed names and drops blank ones: " a.dll ;; b.dll" gives "a.dll"
// and "b.dll". An empty list gives no names.
std::vector<std::string> splitFiles(const std::string& files) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t cut = files.find(';', start);
    std::string part = rtl::Trim(files.substr(start, cut == std::string::npos ? cut : cut - start));
    if (!part.empty()) out.push_back(part);
    if (cut == std::string::npos) return out;
    start = cut + 1;
  }
}

// A message as the module (or, without one, the system table) has it.
bool messageText(winapi::HMODULE module, DWORD id, std::string& text) {
  char* buffer = nullptr;
  // Inserts are ignored because no arguments are passed: a "%1" in the text stays as written. With
  // the allocate flag the function stores the address of its own buffer in the pointer, hence the
  // cast, and 2048 is a minimum size rather than a limit.
  DWORD flags = winapi::FORMAT_MESSAGE_ALLOCATE_BUFFER | winapi::FORMAT_MESSAGE_IGNORE_INSERTS |
                (module ? winapi::FORMAT_MESSAGE_FROM_HMODULE : winapi::FORMAT_MESSAGE_FROM_SYSTEM);
  DWORD n = winapi::FormatMessageA(flags, module, id, 0, reinterpret_cast<char*>(&buffer), 2048,
                                   nullptr);
  if (n == 0 || !buffer) return false;
  text.assign(buffer, n);
  std::free(buffer);
  return true;
}

// The first line with the name wins, whatever its case, and the value is everything after the
// first "=". A missing name and an empty value both give ""; hasValue tells them apart.
std::string valueOf(const vcl::TStrings* list, const std::string& name) {
  for (int i = 0; i < list->Count(); ++i) {
    std::string line = list->Get(i);
    std::size_t eq = line.find('=');
    if (eq != std::string::npos && rtl::SameText(line.substr(0, eq), name))
      return line.substr(eq + 1);
  }
  return {};
}
bool hasValue(const vcl::TStrings* list, const std::string& name) {
  for (int i = 0; i < list->Count(); ++i) {
    std::string line = list->Get(i);
    std::size_t eq = line.find('=');
    if (eq != std::string::npos && rtl::SameText(line.substr(0, eq), name)) return true;
  }
  return false;
}

bool IsFileName(const std::string& name) {
  return rtl::SameText(name, "EventMessageFile") || rtl::SameText(name, "CategoryMessageFile") ||
         rtl::SameText(name, "ParameterMessageFile");
}

// Positions are found in a lower-cased copy and cut from the original, so the rest of the text
// keeps its case. Inserted text is not searched again. The text to find must not be empty, or the
// position would stop advancing.
std::string replaceAllNoCase(std::string text, const std::string& what, const std::string& with) {
  std::string lower = rtl::LowerCase(text);
  std::string key = rtl::LowerCase(what);
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t hit = lower.find(key, at);
    if (hit == std::string::npos) break;
    out += text.substr(at, hit - at) + with;
    at = hit + key.size();
  }
  return out + text.substr(at);
}

}  // namespace

// The log's type codes are single bits. Zero and unlisted codes count as success.
TEventType WordToEventType(WORD value) {
  switch (value) {
    case 1: return TEventType::EVT_ERROR;
    case 2: return TEventType::EVT_WARNING;
    case 4: return TEventType::EVT_INFORMATION;
    case 8: return TEventType::EVT_AUDIT_SUCCESS;
    case 16: return TEventType::EVT_AUDIT_FAILURE;
    default: return TEventType::EVT_SUCCESS;
  }
}

WORD EventTypeToWord(TEventType value) {
  // The mask drops the top bit of a byte, so 0x83 is treated as 3 and gives the log's code 4.
  switch (static_cast<int>(value) & 0x7F) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    case 5: return 16;
    default: return 0;
  }
}

// ---- TEventItem

const vcl::TClassInfo& TEventItem::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TEventItem>("TEventItem", &vcl::TPersistent::StaticClass())
          .Property("EventID", &TEventItem::EventID, &TEventItem::SetEventID)
          .Property("EventType", &TEventItem::EventType, &TEventItem::SetEventType)
          .Property("EventCategory", &TEventItem::EventCategory, &TEventItem::SetEventCategory)
          .Build();
  return info;
}

TEventItem::TEventItem(TNTEventLog* owner) : FOwner(owner) {}

void TEventItem::Clear() {
  FTimeGenerated = FTimeWritten = 0;
  FEventID = 0;
  FEventType = TEventType::EVT_SUCCESS;
  FStrings.Clear();
  FEventCategory = 0;
  FSourceName.clear();
  FComputername.clear();
  FData.clear();
  FSID.clear();
}

// The bytes are kept by length, so zero bytes inside them survive. A null pointer or zero length
// leaves the data empty.
void TEventItem::SetData(const void* buffer, std::size_t length) {
  FData.assign(length && buffer ? static_cast<const char*>(buffer) : "", length && buffer ? length : 0);
}

void TEventItem::SetSID(const void* buffer, std::size_t length) {
  FSID.assign(length && buffer ? static_cast<const char*>(buffer) : "", length && buffer ? length : 0);
}

// Decodes one raw record by the fixed field offsets of the Windows EVENTLOGRECORD layout. It
// checks no bounds itself: the caller must have established that the record is whole, as Objects
// does with checkAnsiRecord.
void TEventItem::LoadData(const std::uint8_t* record, DWORD oldestRecordNumber) {
  Clear();
  FTimeGenerated = localTime(dwordAt(record, 12));
  FTimeWritten = localTime(dwordAt(record, 16));
  FEventID = dwordAt(record, 20);
  FEventType = WordToEventType(wordAt(record, 24));
  WORD count = wordAt(record, 26);
  // The insertion strings stand back to back, each ended by a zero byte, so the next begins one
  // byte past the end of the last.
  const char* s = reinterpret_cast<const char*>(record + dwordAt(record, 36));
  for (WORD i = 0; i < count; ++i) {
    FStrings.Add(s);
    s += std::strlen(s) + 1;
  }
  FEventCategory = wordAt(record, 28);
  // The fixed part of a record is 56 bytes long; the source name follows it, then the computer
  // name. With the source "Disk" the computer name starts at byte 61.
  const char* source = reinterpret_cast<const char*>(record + 56);
  FSourceName = source;
  FComputername = source + FSourceName.size() + 1;
  // The first record of a source and category can cost registry and message file reads here; later
  // ones are answered from the owner's cache.
  FCategoryName = FOwner ? FOwner->GetCategoryName(FSourceName, FEventCategory) : std::string();
  FRecordNumber = dwordAt(record, 8);
  // This is the position Objects takes as its argument: with the oldest record at 101, record 105
  // has index 4.
  FRecordIndex = FRecordNumber - oldestRecordNumber;
  SetSID(record + dwordAt(record, 44), dwordAt(record, 40));
  if (FData.empty()) SetData(record + dwordAt(record, 52), dwordAt(record, 48));
}

// A source of another class is ignored. The owner is not copied, so the copy still belongs to the
// log it was created for.
void TEventItem::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TEventItem*>(&source);
  if (!other) return;
  FRecordIndex = other->FRecordIndex;
  FTimeGenerated = other->FTimeGenerated;
  FTimeWritten = other->FTimeWritten;
  FEventID = other->FEventID;
  FEventType = other->FEventType;
  FStrings.Assign(other->FStrings);
  FEventCategory = other->FEventCategory;
  FCategoryName = other->FCategoryName;
  FSourceName = other->FSourceName;
  FComputername = other->FComputername;
  FRecordNumber = other->FRecordNumber;
  FData = other->FData;
  FSID = other->FSID;
}

// ---- caches

void TEventCache::addEvent(std::unique_ptr<TEventItem> item) {
  DWORD number = item->RecordNumber();
  // An item whose number is already cached is discarded and the stored one stays, so pointers
  // already given out by Objects are not invalidated by reading a record twice.
  items_.try_emplace(number, std::move(item));
}

TEventItem* TEventCache::GetEvent(DWORD number) const {
  auto it = items_.find(number);
  return it == items_.end() ? nullptr : it->second.get();
}

void TCategoryCache::Add(const std::string& source, WORD number, const std::string& name) {
  // The source is upper-cased here and in the lookup, so "Disk" and "DISK" with category 3 share
  // the key "DISK3".
  names_[rtl::UpperCase(source) + std::to_string(number)] = name;
}

bool TCategoryCache::GetCategoryName(const std::string& source, WORD number,
                                     std::string& name) const {
  // A stored empty name is a hit as well, which is how an earlier failed search is remembered. On
  // a miss, name is left untouched.
  auto it = names_.find(rtl::UpperCase(source) + std::to_string(number));
  if (it == names_.end()) return false;
  name = it->second;
  return true;
}

// ---- TNTEventLog

const vcl::TClassInfo& TNTEventLog::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TNTEventLog>("TNTEventLog", &TNTPersistent::StaticClass())
          .Property("Active", &TNTEventLog::Active, &TNTEventLog::SetActive)
          .Property("SourceName", &TNTEventLog::SourceName, &TNTEventLog::SetSourceName)
          .Property("BackupFileName", &TNTEventLog::BackupFileName,
                    &TNTEventLog::SetBackupFileName)
          .Property("IncludeUserName", &TNTEventLog::IncludeUserName,
                    &TNTEventLog::SetIncludeUserName)
          .Property("LogReadMode", &TNTEventLog::LogReadMode, &TNTEventLog::SetLogReadMode)
          .Build();
  return info;
}

TNTEventLog::TNTEventLog(vcl::TComponent* owner)
    : TNTPersistent(owner),
      FWriteObject(std::make_unique<TEventItem>(this)),
      FNotifyWindow([](msg::HWND h, msg::UINT m, msg::WPARAM w, msg::LPARAM l) {
        return msg::DefWindowProc(h, m, w, l);
      }),
      FAlive(std::make_shared<bool>(true)) {
  FRegistry.SetAccessMask(0x20019);  // KEY_READ
  // Both events reset themselves when a wait returns for them, and start unset. The thread that
  // waits on them is not started until Loaded or a local open.
  FWaitEvent = winapi::CreateEventA(nullptr, winapi::FALSE, winapi::FALSE, nullptr);
  FTerminateEvent = winapi::CreateEventA(nullptr, winapi::FALSE, winapi::FALSE, nullptr);
}

TNTEventLog::~TNTEventLog() {
  if (FActive) CloseEventLog();
  *FAlive = false;
  // The alive flag is already false, so a notice still queued does nothing. The thread must end
  // before the events are closed, because it is waiting on them.
  if (FWaitThread.joinable()) {
    winapi::SetEvent(FTerminateEvent);
    FWaitThread.join();
  }
  winapi::CloseHandle(FWaitEvent);
  winapi::CloseHandle(FTerminateEvent);
  if (FLocalUserSid) winapi::FreeSid(FLocalUserSid);
}

void TNTEventLog::Loaded() {
  TNTPersistent::Loaded();
  startWaitThread();
  if (FActive) {
    // While the component was loading, SetActive just stored the wish. The flag is cleared first
    // because SetActive returns at once when the value is unchanged.
    FActive = false;
    SetActive(true);
  }
}

void TNTEventLog::startWaitThread() {
  // A joinable thread is already running or not yet joined, so repeated calls start no second one.
  if (!FWaitThread.joinable()) FWaitThread = std::thread([this] { waitLoop(); });
}

void TNTEventLog::waitLoop() {
  winapi::HANDLE events[2] = {FWaitEvent, FTerminateEvent};
  // A posted call can outlive this object. It therefore carries a weak reference and touches the
  // members after checking it on the owner's thread.
  std::weak_ptr<bool> alive = FAlive;
  for (;;) {
    DWORD which = winapi::WaitForMultipleObjects(2, events, winapi::FALSE, winapi::INFINITE);
    // The loop ends on the terminate event and also when the wait itself fails, which would
    // otherwise spin.
    if (which != winapi::WAIT_OBJECT_0) return;
    // OnChange belongs to the owner's thread, which may set it at any
    // time: it is looked at there, not here.
    msg::postToThreadOf(FNotifyWindow.handle(), [this, alive] {
      auto a = alive.lock();
      if (a && *a && OnChange) LogChanged();
    });
  }
}

void TNTEventLog::LogChanged() {
  // With both numbers unknown, the next access asks the log again. Items already cached stay,
  // since they are keyed by record number and not by position.
  FLastCount = -1;
  FOldestRecordNumber = -1;
  if (OnChange) OnChange(this);
}

void TNTEventLog::SetMachineName(const std::string& value) {
  // Category names come from the registry and files of the machine, so those of the previous
  // machine no longer apply.
  if (value != FMachineName) FCategoryCache.Clear();
  TNTPersistent::SetMachineName(value);
  if (!value.empty()) FRegistry.RegistryConnect(value);
}

void TNTEventLog::SetActive(bool value) {
  if (value == FActive) return;
  FLastCount = -1;
  FOldestRecordNumber = -1;
  // During loading the other properties may not be set yet, so opening is left to Loaded.
  if (IsLoading()) {
    FActive = value;
    return;
  }
  if (value) {
    if (!rtl::Trim(FBackupFileName).empty())
      OpenBackupEventLog();
    else
      OpenEventLog();
  } else {
    CloseEventLog();
  }
  // The state follows the handle and not the requested value: an open that yields no handle leaves
  // the log inactive, and a close that fails leaves it active.
  FActive = FHandle != nullptr;
}

void TNTEventLog::SetLogReadMode(TLogReadMode value) {
  // The read flags and the meaning of FDirection depend on the mode, so it stays fixed while the
  // log is open.
  if (FActive) throw ENTException("Cannot change log access mode while active", 0);
  FLogReadMode = value;
}

void TNTEventLog::OpenEventLog() {
  if (IsLoading()) return;
  if (FSourceName.empty()) {
    RaiseException("Unknown SourceName", 0);
    return;
  }
  // Clearing the code first keeps an earlier failure from being taken for this call's.
  winapi::SetLastError(0);
  FHandle = api<decltype(winapi::OpenEventLogA)>("OpenEventLog")(GetPointer(FMachineName),
                                                                  FSourceName.c_str());
  if (!FHandle) {
    CreateException();
    return;
  }
  // Windows gives change notices for local logs and not for remote ones. It sets FWaitEvent on a
  // change, which wakes waitLoop.
  if (FMachineName.empty()) {
    // The wait thread lives from the first live local open (or Loaded) on.
    startWaitThread();
    if (!api<decltype(winapi::NotifyChangeEventLog)>("NotifyChangeEventLog")(FHandle, FWaitEvent))
      CreateException();
  }
}

void TNTEventLog::OpenBackupEventLog() {
  winapi::SetLastError(0);
  FHandle = api<decltype(winapi::OpenBackupEventLogA)>("OpenBackupEventLog")(
      GetPointer(FMachineName), FBackupFileName.c_str());
  if (!FHandle) {
    CreateException();
    return;
  }
  if (!FMachineName.empty()) FRegistry.RegistryConnect(FMachineName);
}

void TNTEventLog::CloseEventLog() {
  // This destroys the cached items, so pointers obtained from Objects must not be used after a
  // close. A zero direction lets the next sequential read choose its end of the log again.
  FEventObjects.Clear();
  FDirection = 0;
  if (!FHandle) return;
  if (api<decltype(winapi::CloseEventLog)>("CloseEventLog")(FHandle))
    FHandle = nullptr;
  else
    CreateException();
}

// Asks the log for both numbers and refreshes both caches, which is why the two getters below call
// it when either is unknown. An inactive log returns 0 and leaves the caches as they are.
int TNTEventLog::Count() {
  if (!FActive) return 0;
  DWORD count = 0, oldest = 0;
  if (!api<decltype(winapi::GetNumberOfEventLogRecords)>("GetNumberOfEventLogRecords")(FHandle,
                                                                                       &count)) {
    CreateException();
    return 0;
  }
  FLastCount = static_cast<int>(count);
  if (api<decltype(winapi::GetOldestEventLogRecord)>("GetOldestEventLogRecord")(FHandle, &oldest))
    FOldestRecordNumber = static_cast<int>(oldest);
  else
    CreateException();
  return FLastCount;
}

int TNTEventLog::GetLastCount() {
  if (FLastCount == -1) Count();
  return FLastCount;
}

int TNTEventLog::GetOldestRecordNumber() {
  if (FOldestRecordNumber == -1) Count();
  return FOldestRecordNumber;
}

// Returns the record at position i, counted from the oldest, or null when it cannot be had. The
// cache owns the item: it lasts until the log is closed or, in the other read mode, until the next
// read of an uncached record.
TEventItem* TNTEventLog::Objects(int i) {
  int count = GetLastCount();
  if (i < 0 || i >= count || count < 0) {
    RaiseException("The event " + std::to_string(i) + " is not available at server any more.", 0);
    return nullptr;
  }
  DWORD oldest = static_cast<DWORD>(GetOldestRecordNumber());
  // Positions shift as old records are overwritten while record numbers do not, so the search uses
  // numbers: position 4 with the oldest at 101 is record 105.
  DWORD wanted = static_cast<DWORD>(i) + oldest;
  if (TEventItem* cached = FEventObjects.GetEvent(wanted)) return cached;
  DWORD flags, offset = 0;
  if (FLogReadMode == TLogReadMode::lrmSequential) {
    // Reading starts from the nearer end: of 100 records, position 70 is reached backwards and
    // position 50 forwards. The choice then holds until the log is closed, because each sequential
    // read continues where the last one stopped on the handle.
    if (FDirection == 0) FDirection = i > count / 2 ? 2 : 1;
    // 5 is sequential plus forwards, and 9 is sequential plus backwards.
    flags = FDirection == 1 ? 5 : 9;
  } else {
    FDirection = 1;
    FEventObjects.Clear();
    // 6 is seek plus forwards: the read starts at the record number given as offset, so nothing
    // before it has to be fetched.
    flags = 6;
    offset = wanted;
  }
  auto read = api<decltype(winapi::ReadEventLogA)>("ReadEventLog");
  std::vector<std::uint8_t> buffer(kReadBuffer);
  // One read returns a block of records, so several may be needed before the wanted one arrives.
  // All records on the way are cached, since a sequential read does not return them again.
  while (!FEventObjects.GetEvent(wanted)) {
    std::fill(buffer.begin(), buffer.end(), 0);
    DWORD got = 0, needed = 0;
    winapi::SetLastError(0);
    bool ok = read(FHandle, flags, offset, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                   &needed);
    if (!ok && winapi::GetLastError() == winapi::ERROR_INSUFFICIENT_BUFFER) {
      // Even one record did not fit; needed holds the size it requires. The larger buffer is kept
      // for the following reads.
      buffer.assign(needed, 0);
      ok = read(FHandle, flags, offset, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                &needed);
      if (!ok) {
        CreateException();
        break;
      }
    }
    if (!ok) {
      DWORD code = winapi::GetLastError();
      // Reaching the end of the log is no error: the loop just stops and the result is null if the
      // record was not met.
      if (code != winapi::ERROR_HANDLE_EOF)
        RaiseException(GetLastErrorString(static_cast<int>(code)), static_cast<int>(code));
      break;
    }
    got = std::min<DWORD>(got, static_cast<DWORD>(buffer.size()));
    bool damaged = false;
    for (DWORD at = 0; at < got;) {
      // The length is read when its four bytes are present. A zero length ends the block, as the
      // position would otherwise stand still.
      DWORD length = got - at >= 4 ? dwordAt(buffer.data(), at) : 0;
      if (length == 0) break;
      // A record that does not hold together is not read past.
      if (!winapi::evt::checkAnsiRecord(buffer.data() + at, got - at)) {
        damaged = true;
        break;
      }
      auto item = std::make_unique<TEventItem>(this);
      item->LoadData(buffer.data() + at, oldest);
      FEventObjects.addEvent(std::move(item));
      at += length;
    }
    // Records ahead of the damaged one are already cached, so the wanted record may still be found
    // among them.
    if (damaged) {
      RaiseException(GetLastErrorString(static_cast<int>(winapi::ERROR_FILE_CORRUPT)),
                     static_cast<int>(winapi::ERROR_FILE_CORRUPT));
      winapi::SetLastError(winapi::ERROR_FILE_CORRUPT);
      break;
    }
    if (got == 0) break;
  }
  return FEventObjects.GetEvent(wanted);
}

// Fills the list with the source's registry values as "name=value" lines, and rewrites the message
// file paths so that this process can open them. The list is left empty when the source has no
// key.
void TNTEventLog::GetEventSourceProperties(const std::string& source, vcl::TStrings* list) {
  list->Clear();
  std::string base = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\";
  if (rtl::SameText(source, "SECURITY")) base += "Security\\";
  std::string location;
  FindRegistryLocation(FMachineName, reg::HKEY_LOCAL_MACHINE, base, location, source);
  if (location.empty()) return;
  if (FRegistry.OpenKey("\\" + location + "\\" + source) != 0) return;
  vcl::TStringList names;
  FRegistry.GetValueNames(&names);
  for (int i = 0; i < names.Count(); ++i)
    list->Add(names.Get(i) + "=" + FRegistry.ReadString(names.Get(i)));
  // The same registry object may open another key in the loop below, so this one is closed first.
  FRegistry.CloseKey();
  for (int i = 0; i < list->Count(); ++i) {
    std::string line = list->Get(i);
    std::size_t eq = line.find('=');
    if (!IsFileName(line.substr(0, eq))) continue;
    std::string value = rtl::LowerCase(line.substr(eq + 1));
    if (value.find("%systemroot%") != std::string::npos) {
      std::string root;
      // A remote machine may have Windows in another directory, so its own registry is asked; the
      // local directory serves for local logs.
      if (!FMachineName.empty()) {
        if (FRegistry.OpenKey("\\Software\\Microsoft\\Windows NT\\CurrentVersion") != 0) {
          RaiseException("Cannot open the key of the system root of " + FMachineName, 0);
        } else {
          root = FRegistry.ReadString("SystemRoot");
          FRegistry.CloseKey();
        }
      } else {
        char dir[260] = {};
        winapi::GetWindowsDirectoryA(dir, sizeof dir);
        root = dir;
      }
      value = replaceAllNoCase(value, "%systemroot%", root);
    }
    if (!FMachineName.empty()) {
      // Each file of the list through the machine's administrative share.
      std::string reachable;
      // With the machine name "\\SRV", "c:\winnt\a.dll" becomes "\\SRV\C$\winnt\a.dll". A path
      // without a drive letter is kept as it is.
      for (const std::string& file : splitFiles(value)) {
        if (!reachable.empty()) reachable += ";";
        reachable += file.size() >= 2 && file[1] == ':'
                         ? FMachineName + "\\" + rtl::UpperCase(file.substr(0, 1)) + "$" +
                               file.substr(2)
                         : file;
      }
      value = reachable;
    }
    list->Put(i, line.substr(0, eq) + "=" + value);
  }
}

// Tries the files in order and takes the first that holds the message, with the strings put in
// place of its inserts. On failure text is unchanged.
bool TNTEventLog::FormatMessageFromLibrary(const std::string& files, DWORD id, std::string& text,
                                           const vcl::TStrings* strings) {
  std::vector<std::string> keep;
  std::vector<std::uintptr_t> args = argumentArray(strings, keep);
  for (const std::string& file : splitFiles(files)) {
    // Loaded as data, the file gives access to its message table without any of its code being
    // run.
    winapi::HMODULE module = winapi::LoadLibraryExA(file.c_str(), nullptr,
                                                    winapi::LOAD_LIBRARY_AS_DATAFILE);
    if (!module) continue;
    char* buffer = nullptr;
    DWORD n = winapi::FormatMessageA(
        winapi::FORMAT_MESSAGE_FROM_HMODULE | winapi::FORMAT_MESSAGE_ARGUMENT_ARRAY |
            winapi::FORMAT_MESSAGE_ALLOCATE_BUFFER,
        module, id, 0, reinterpret_cast<char*>(&buffer), 0, args.data());
    winapi::FreeLibrary(module);
    if (n && buffer) {
      text.assign(buffer, n);
      std::free(buffer);
      return true;
    }
  }
  return false;
}

// Returns the first file that loads, whether or not it holds a given message. The caller must free
// the module.
winapi::HMODULE TNTEventLog::LoadLibrarys(const std::string& files) {
  for (const std::string& file : splitFiles(files))
    if (winapi::HMODULE m =
            winapi::LoadLibraryExA(file.c_str(), nullptr, winapi::LOAD_LIBRARY_AS_DATAFILE))
      return m;
  return nullptr;
}

std::string TNTEventLog::PrepareFormatParameters(const std::string& text,
                                                 const std::string& parameterFiles) {
  winapi::HMODULE module = LoadLibrarys(parameterFiles);
  // References are replaced where they stand, left to right, and nothing
  // else of the text is formatted again: a "%" an insertion string brought
  // in stays as it is, and a parameter text is not searched for references.
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t ref = text.find("%%", at);
    if (ref == std::string::npos) break;
    std::size_t end = ref + 2;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::string digits = text.substr(ref + 2, end - ref - 2);
    out += text.substr(at, ref - at);
    std::string parameter;
    bool found = false;
    // The largest 32-bit number has 10 digits, so this bound also keeps the conversion from
    // overflowing.
    if (!digits.empty() && digits.size() <= 10) {
      unsigned long long number = std::stoull(digits);
      if (number <= 0xFFFFFFFFull) {
        auto id = static_cast<DWORD>(number);
        // The source's own parameter file goes first, then the system table: "%%5" with no text of
        // its own becomes the system's "Access is denied."
        found = (module && messageText(module, id, parameter)) || messageText(nullptr, id, parameter);
      }
    }
    if (found) {
      while (!parameter.empty() && (parameter.back() == '\n' || parameter.back() == '\r'))
        parameter.pop_back();
      out += parameter;
    } else {
      // An unresolved reference loses one percent sign: "%%" without digits becomes "%", so "100%%
      // done" reads "100% done".
      out += "%" + digits;
    }
    at = end;
  }
  if (module) winapi::FreeLibrary(module);
  return out + text.substr(at);
}

std::string TNTEventLog::Items(int i) {
  TEventItem* item = Objects(i);
  if (!item) return {};
  std::string description;
  bool found = false;
  if (!item->SourceName().empty()) {
    vcl::TStringList properties;
    GetEventSourceProperties(item->SourceName(), &properties);
    found = FormatMessageFromLibrary(valueOf(&properties, "EventMessageFile"), item->EventID(),
                                     description, item->Strings());
    // References are looked for after the inserts are filled in, because the insertion strings
    // themselves can contain them.
    if (found && description.find("%%") != std::string::npos)
      description =
          PrepareFormatParameters(description, valueOf(&properties, "ParameterMessageFile"));
  }
  if (!found) {
    // The low 16 bits are the number users know; the upper bits hold severity and facility.
    // 0xC0000007 is shown as 7, although the search above uses the full value.
    description = "The description for Event ID ( " + std::to_string(item->EventID() & 0xFFFF) +
                  " ) in Source ( " + item->SourceName() +
                  " ) could not be found. It contains the following insertion string(s): .";
    for (int s = 0; s < item->Strings()->Count(); ++s)
      description += "\r\n" + item->Strings()->Get(s);
    if (OnDescriptionNotFound) {
      // An exception from the handler is shown to the user and does not keep the description from
      // being returned.
      try {
        OnDescriptionNotFound(this, description);
      } catch (const std::exception& e) {
        vcl::ShowMessageBox(vcl::MessageBoxRequest(e.what(), "Error", vcl::MB_OK | vcl::MB_ICONERROR));
      }
    }
  }
  return description;
}

std::string TNTEventLog::GetCategoryName(const std::string& source, WORD category) {
  if (category == 0) return "None";
  std::string name;
  if (FCategoryCache.GetCategoryName(source, category, name)) return name;
  vcl::TStringList properties;
  GetEventSourceProperties(source, &properties);
  name.clear();
  if (hasValue(&properties, "CategoryMessageFile") &&
      !FormatMessageFromLibrary(valueOf(&properties, "CategoryMessageFile"), category, name,
                                nullptr))
    name.clear();
  // The result is stored even when it is empty, so a source without category texts is not searched
  // again for each of its records.
  FCategoryCache.Add(source, category, name);
  return name;
}

// The SID is looked up at first use and a failure is remembered, so neither is repeated. This
// object owns it and frees it in the destructor; callers must not.
winapi::PSID TNTEventLog::LocalUserSid() {
  if (FLocalUserNotFound) return nullptr;
  if (!FLocalUserSid) {
    char user[256] = {};
    DWORD size = sizeof user;
    std::string domain;
    if (winapi::GetUserNameA(user, &size)) FLocalUserSid = AllocSID("", user, domain);
    if (!FLocalUserSid) FLocalUserNotFound = true;
  }
  return FLocalUserSid;
}

// Registers the source, writes one event and releases the source again. It uses neither FHandle
// nor FActive, so the log need not be open for reading.
void TNTEventLog::AddObject(const TEventItem& item) {
  if (FSourceName.empty()) {
    RaiseException("Unknown SourceName", 0);
    return;
  }
  winapi::SetLastError(0);
  FEventSourceHandle = api<decltype(winapi::RegisterEventSourceA)>("RegisterEventSource")(
      GetPointer(FMachineName), FSourceName.c_str());
  if (!FEventSourceHandle) {
    CreateException();
    return;
  }
  // The array holds exactly the item's strings, however many there are.
  std::vector<std::string> keep;
  // The copies must be complete before their addresses are collected, and must live until the
  // report call returns.
  for (int i = 0; i < item.Strings()->Count(); ++i) keep.push_back(item.Strings()->Get(i));
  std::vector<const char*> strings;
  for (const std::string& s : keep) strings.push_back(s.c_str());
  winapi::PSID sid = FIncludeUserName ? LocalUserSid() : nullptr;
  // The string count is a 16-bit parameter, so it is capped at 65535 instead of wrapping round.
  // Empty strings or data are passed as null pointers.
  if (!api<decltype(winapi::ReportEventA)>("ReportEvent")(
          FEventSourceHandle, EventTypeToWord(item.EventType()), item.EventCategory(),
          item.EventID(), sid, static_cast<WORD>(std::min<std::size_t>(strings.size(), 0xFFFF)),
          static_cast<DWORD>(item.Data().size()), strings.empty() ? nullptr : strings.data(),
          item.Data().empty() ? nullptr : item.Data().data()))
    CreateException();
  if (api<decltype(winapi::DeregisterEventSource)>("DeregisterEventSource")(FEventSourceHandle))
    FEventSourceHandle = nullptr;
  else
    CreateException();
}

}  // namespace winadmin
