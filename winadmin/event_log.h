#pragma once
// TNTEventLog: the records of an event log (this computer's or another's,
// live or a backup copy) as TEventItem objects, their descriptions from the
// message files their sources registered, category names, notification of
// new records in this computer's live log, and writing records.
//
// Failures are reported through the error hook (nt_exception.h) and leave
// the component inactive, Count 0, Objects none and Items empty or the "not
// found" text. Records handed back by the platform are checked before they
// are read: a damaged one ends the read with ERROR_FILE_CORRUPT.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/window.h"
#include "platform/runtime/date_time.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/string_list.h"
#include "platform/winapi/exports.h"
#include "platform/winapi/types.h"
#include "winadmin/browse_registry.h"
#include "winadmin/nt_common.h"

namespace winadmin {

enum class TEventType {
  EVT_SUCCESS,
  EVT_ERROR,
  EVT_WARNING,
  EVT_INFORMATION,
  EVT_AUDIT_SUCCESS,
  EVT_AUDIT_FAILURE
};
VCL_ENUM(TEventType, "EVT_SUCCESS", "EVT_ERROR", "EVT_WARNING", "EVT_INFORMATION",
         "EVT_AUDIT_SUCCESS", "EVT_AUDIT_FAILURE")
enum class TLogReadMode { lrmRandom, lrmSequential };
VCL_ENUM(TLogReadMode, "lrmRandom", "lrmSequential")

TEventType WordToEventType(winapi::WORD value);
winapi::WORD EventTypeToWord(TEventType value);

class TNTEventLog;

class TEventItem : public vcl::TPersistent {
  VCL_CLASS(TEventItem)
 public:
  explicit TEventItem(TNTEventLog* owner);

  // Fills the item from one record in the layout ReadEventLogA hands out;
  // the record must have been checked (it is read as it stands).
  void LoadData(const std::uint8_t* record, winapi::DWORD oldestRecordNumber);
  void Clear();
  void SetData(const void* buffer, std::size_t length);
  void SetSID(const void* buffer, std::size_t length);
  void Assign(const vcl::TPersistent& source) override;

  // Local times (the record's UTC seconds in this computer's zone).
  rtl::TDateTime TimeGenerated() const { return FTimeGenerated; }
  rtl::TDateTime TimeWritten() const { return FTimeWritten; }
  winapi::DWORD EventID() const { return FEventID; }
  void SetEventID(winapi::DWORD v) { FEventID = v; }
  TEventType EventType() const { return FEventType; }
  void SetEventType(TEventType v) { FEventType = v; }
  vcl::TStringList* Strings() { return &FStrings; }
  const vcl::TStringList* Strings() const { return &FStrings; }
  const std::string& UserName() const { return FUserName; }
  winapi::WORD EventCategory() const { return FEventCategory; }
  void SetEventCategory(winapi::WORD v) { FEventCategory = v; }
  const std::string& CategoryName() const { return FCategoryName; }
  const std::string& SourceName() const { return FSourceName; }
  const std::string& Computername() const { return FComputername; }
  std::size_t DataLength() const { return FData.size(); }
  const std::string& Data() const { return FData; }
  const std::string& SID() const { return FSID; }
  winapi::DWORD RecordIndex() const { return FRecordIndex; }
  winapi::DWORD RecordNumber() const { return FRecordNumber; }

 private:
  TNTEventLog* FOwner;
  winapi::DWORD FRecordIndex = 0;
  winapi::DWORD FRecordNumber = 0;
  rtl::TDateTime FTimeGenerated = 0;
  rtl::TDateTime FTimeWritten = 0;
  winapi::DWORD FEventID = 0;
  TEventType FEventType = TEventType::EVT_SUCCESS;
  vcl::TStringList FStrings;
  std::string FUserName;
  winapi::WORD FEventCategory = 0;
  std::string FCategoryName;
  std::string FSourceName;
  std::string FComputername;
  std::string FData;
  std::string FSID;
};

// Records read so far, by record number.
class TEventCache {
 public:
  // Keeps item unless its number is already there (then item is freed).
  void addEvent(std::unique_ptr<TEventItem> item);
  TEventItem* GetEvent(winapi::DWORD number) const;
  void Clear() { items_.clear(); }
  std::size_t Count() const { return items_.size(); }

 private:
  std::map<winapi::DWORD, std::unique_ptr<TEventItem>> items_;
};

// Category names already found, by source and number.
class TCategoryCache {
 public:
  void Add(const std::string& source, winapi::WORD number, const std::string& name);
  bool GetCategoryName(const std::string& source, winapi::WORD number, std::string& name) const;
  void Clear() { names_.clear(); }

 private:
  std::map<std::string, std::string> names_;
};

class TNTEventLog : public TNTPersistent {
  VCL_CLASS(TNTEventLog)
 public:
  using TDescriptionNotFound = std::function<void(TNTEventLog* log, std::string& description)>;

  explicit TNTEventLog(vcl::TComponent* owner);
  ~TNTEventLog() override;

  void SetMachineName(const std::string& value) override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  winapi::HANDLE Handle() const { return FHandle; }
  const std::string& SourceName() const { return FSourceName; }
  void SetSourceName(const std::string& value) { FSourceName = value; }
  const std::string& BackupFileName() const { return FBackupFileName; }
  void SetBackupFileName(const std::string& value) { FBackupFileName = value; }
  bool IncludeUserName() const { return FIncludeUserName; }
  void SetIncludeUserName(bool value) { FIncludeUserName = value; }
  TLogReadMode LogReadMode() const { return FLogReadMode; }
  // Raises ENTException while the log is open.
  void SetLogReadMode(TLogReadMode value);

  int Count();
  // Record i (0 = the oldest), owned by the log; none when it cannot be read.
  TEventItem* Objects(int i);
  // The description of record i.
  std::string Items(int i);
  TEventItem* WriteObject() const { return FWriteObject.get(); }
  winapi::PSID LocalUserSid();

  std::string GetCategoryName(const std::string& source, winapi::WORD category);
  // Writes item as a new record of the source SourceName.
  void AddObject(const TEventItem& item);
  void LogChanged();

  // Value lines ("name=value") of a source's registry key, message file
  // paths made reachable.
  void GetEventSourceProperties(const std::string& source, vcl::TStrings* list);
  // Formats message id from the first file of files (";"-separated) that has
  // it; strings may be none.
  bool FormatMessageFromLibrary(const std::string& files, winapi::DWORD id, std::string& text,
                                const vcl::TStrings* strings);

  vcl::TNotifyEvent OnChange;
  TDescriptionNotFound OnDescriptionNotFound;

 protected:
  void Loaded() override;

 private:
  void OpenEventLog();
  void OpenBackupEventLog();
  void CloseEventLog();
  int GetLastCount();
  int GetOldestRecordNumber();
  winapi::HMODULE LoadLibrarys(const std::string& files);
  std::string PrepareFormatParameters(const std::string& text, const std::string& parameterFiles);
  void startWaitThread();
  void waitLoop();

  bool FActive = false;
  winapi::HANDLE FHandle = nullptr;
  std::string FSourceName;
  std::string FBackupFileName;
  TBrowseRegistry FRegistry;
  winapi::HANDLE FWaitEvent = nullptr;
  winapi::HANDLE FTerminateEvent = nullptr;
  winapi::HANDLE FEventSourceHandle = nullptr;
  TEventCache FEventObjects;
  bool FIncludeUserName = true;
  bool FLocalUserNotFound = false;
  winapi::PSID FLocalUserSid = nullptr;
  int FDirection = 0;
  std::unique_ptr<TEventItem> FWriteObject;
  int FLastCount = -1;
  TCategoryCache FCategoryCache;
  TLogReadMode FLogReadMode = TLogReadMode::lrmSequential;
  int FOldestRecordNumber = -1;
  // LogChanged runs on the thread that created the log, through this window.
  msg::Window FNotifyWindow;
  std::shared_ptr<bool> FAlive;
  std::thread FWaitThread;
};

}  // namespace winadmin
