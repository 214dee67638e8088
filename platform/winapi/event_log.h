#pragma once
// The event log functions. This computer keeps one store per log,
// "eventlog/<Log>.evt" beside the model file, in the platform's store layout
// (event_log_format.h), so a backup is a plain copy and other tools read the
// stores. Appends take flock on the store and write the record and a new
// end-of-file record, fsync, then the header, so a writer killed half-way
// leaves the previous log. A store is opened without waiting on it (one
// that is no regular file is refused at once) and its lock is waited for
// two seconds at most (ERROR_SHARING_VIOLATION after that), so no file in
// the store folder holds a reader or a writer up. A model host serves the records of its
// "eventlogs" section; records written there are appended to the model.
// Every write is journaled ("event").

#include <cstdint>
#include <string>

#include "platform/winapi/event_log_format.h"
#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD EVENTLOG_SEQUENTIAL_READ = 0x1;
constexpr DWORD EVENTLOG_SEEK_READ = 0x2;
constexpr DWORD EVENTLOG_FORWARDS_READ = 0x4;
constexpr DWORD EVENTLOG_BACKWARDS_READ = 0x8;

constexpr WORD EVENTLOG_SUCCESS = 0;
constexpr WORD EVENTLOG_ERROR_TYPE = 1;
constexpr WORD EVENTLOG_WARNING_TYPE = 2;
constexpr WORD EVENTLOG_INFORMATION_TYPE = 4;
constexpr WORD EVENTLOG_AUDIT_SUCCESS = 8;
constexpr WORD EVENTLOG_AUDIT_FAILURE = 16;

// server "" (or this computer's name) is this computer. A log name no store
// or registered log knows opens "Application". Security needs admin level.
HANDLE OpenEventLogA(const char* server, const char* sourceName);
// A store copy; the name goes through the path map. ERROR_FILE_CORRUPT for a
// file that is not a sound store.
HANDLE OpenBackupEventLogA(const char* server, const char* fileName);
BOOL CloseEventLog(HANDLE log);
// Sequential reads continue from the handle's position (forwards from the
// oldest, backwards from the newest at first); a seek read starts at offset.
// As many whole records as fit; 122 with *needed set when the first does
// not fit, 38 past the end, 87 for a seek to a number the log lacks.
BOOL ReadEventLogA(HANDLE log, DWORD flags, DWORD offset, void* buffer, DWORD size, DWORD* read,
                   DWORD* needed);
BOOL GetNumberOfEventLogRecords(HANDLE log, DWORD* count);
BOOL GetOldestEventLogRecord(HANDLE log, DWORD* oldest);
// Signals event (CreateEventA) each time this computer's live log changes;
// a log of another computer or a backup gives ERROR_INVALID_HANDLE.
BOOL NotifyChangeEventLog(HANDLE log, HANDLE event);

// The log of a source: the log under whose registry key
// (SYSTEM\CurrentControlSet\Services\EventLog\<log>\<source>) the source is
// registered, else "Application".
HANDLE RegisterEventSourceA(const char* server, const char* sourceName);
BOOL DeregisterEventSource(HANDLE source);
BOOL ReportEventA(HANDLE source, WORD type, WORD category, DWORD eventId, PSID userSid,
                  WORD numStrings, DWORD dataSize, const char** strings, const void* data);

namespace eventlog {
// The folder of this computer's stores.
std::string storeFolder();
// The store file of log on this computer (the log's name as given).
std::string storePath(const std::string& log);
// Appends r to the store at path (creating it), giving r its number and
// times when they are 0. ERROR_SUCCESS or the file system's error.
DWORD appendToStore(const std::string& path, evt::Record& r);
// Why the calling thread's last open, read or append of one of this
// computer's stores failed, naming the file ("\"<path>\": a FIFO, not a
// regular file"); "" when it did not fail, or failed for another reason.
std::string lastStoreProblem();
}  // namespace eventlog

}  // namespace winapi
