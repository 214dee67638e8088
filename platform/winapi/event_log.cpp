/*
 * Serves event logs to readers and event sources. openLog settles the target computer, log name
 * and access level, then puts a LogHandle in the handle table; reader handles go to the read,
 * count and notify calls, writer handles to ReportEventA. Read and count calls first have refresh
 * update the handle's records, from a store file here or from the model for another host. Appends
 * hold an exclusive file lock and reads a shared one, so a reader waits for an append in progress.
 */
#include "platform/winapi/event_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/runtime/file_lock.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/unique_fd.h"
#include "platform/winapi/access.h"
#include "platform/winapi/event_log_model.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/sync_objects.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

// Signals an event whenever a store file changes, from a thread of its own
// that lives as long as the log handle.
class StoreWatch {
 public:
  // Creates the folder so that a log can be watched before its first event is written. If a step
  // fails, no thread starts, which the caller learns from running(). The thread starts last, when
  // the members it uses are ready.
  StoreWatch(const std::string& path, std::shared_ptr<sync::Event> event)
      : event_(std::move(event)),
        stop_(::eventfd(0, EFD_CLOEXEC)),
        inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    std::filesystem::path p(path);
    name_ = p.filename().string();
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    // The folder, not the file: the store may not exist yet.
    if (inotify_ && stop_ &&
        ::inotify_add_watch(inotify_.get(), p.parent_path().c_str(),
                            IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) >= 0)
      thread_ = std::thread([this] { run(); });
  }
  // Writing to the eventfd wakes poll, and the join keeps the members alive until run has
  // returned.
  ~StoreWatch() {
    if (!thread_.joinable()) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_.get(), &one, sizeof one);
    thread_.join();
  }
  bool running() const { return thread_.joinable(); }

 private:
  // Waits without a timeout: stop_ ends the loop, inotify_ brings changes of the whole folder. All
  // events read in one batch give at most one signal.
  void run() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{stop_.get(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[0].revents) return;
      if (!(fds[1].revents & POLLIN)) continue;
      bool changed = false;
      ssize_t n;
      // The descriptor is non-blocking, so this drains the queue and ends when nothing is left.
      while ((n = ::read(inotify_.get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
          auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
          // The folder holds other logs too, so only the store's own name counts; len is 0 when an
          // event carries no name.
          if (e->len && name_ == e->name) changed = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      if (changed) sync::signal(*event_);
    }
  }

  std::shared_ptr<sync::Event> event_;
  rtl::UniqueFd stop_;
  rtl::UniqueFd inotify_;
  std::string name_;
  std::thread thread_;
};

// State behind one handle, which either reads or writes. Writers use the names, path and identity
// set at open; records, position and watch serve readers, under mutex once the handle is handed
// out. An empty host means path is a store file here, otherwise the events come from the model.
struct LogHandle {
  bool writer = false;         // a registered event source
  bool backup = false;         // a store copy, which must exist
  std::string host;            // "" for this computer and backups
  std::string log;             // the log's name
  std::string source;          // the source name (writers)
  std::string path;            // store file (this computer, backups)
  std::string identity;        // who writes (journal)
  std::mutex mutex;            // one handle may be used from several threads
  std::vector<evt::Record> records;
  struct stat seen {};         // the store as last read
  bool loaded = false;
  bool started = false;        // a read has set the position
  std::ptrdiff_t last = 0;     // index of the last record read
  std::unique_ptr<StoreWatch> watch;  // NotifyChangeEventLog
};

HANDLE failHandle(DWORD code) {
  SetLastError(code);
  return nullptr;
}
HANDLE toHandle(std::uintptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::uintptr_t fromHandle(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

DWORD errnoCode(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
  }
}

// Another writer keeps a store locked for one append (a write and two
// syncs); a lock kept longer is held on purpose, and the pass or the
// console that waits for it gives up rather than wait with it.
constexpr std::chrono::milliseconds kStoreLockLimit{2000};

// Why the calling thread's last use of a store failed (lastStoreProblem).
thread_local std::string storeProblem;

// Passes code through so that callers can record the reason and return in one expression.
DWORD refuseStore(const std::string& path, DWORD code, const std::string& why) {
  storeProblem = "\"" + path + "\": " + why;
  return code;
}

// Opens a store as flags say, never waiting on a file that is no regular
// one, and takes its lock (LOCK_SH or LOCK_EX) within kStoreLockLimit.
DWORD openStore(const std::string& path, int flags, int lock, rtl::UniqueFd& fd) {
  rtl::RegularFileOpening opening = rtl::tryOpenRegularFile(path, flags, 0644);
  if (!opening.fd)
    return refuseStore(path, opening.error ? errnoCode(opening.error) : ERROR_FILE_CORRUPT,
                       opening.reason);
  // EWOULDBLOCK means the time ran out; the reason then names the holder and 2000 / 1000 = 2
  // seconds. fd is assigned only once the lock is held, and closing it releases the lock.
  if (const int err = rtl::lockWithin(opening.fd.get(), lock, kStoreLockLimit)) {
    if (err != EWOULDBLOCK) return refuseStore(path, errnoCode(err), std::strerror(err));
    return refuseStore(path, ERROR_SHARING_VIOLATION,
                       "locked by " + rtl::holderText(rtl::flockHolder(opening.fd.get())) +
                           " for more than " + std::to_string(kStoreLockLimit.count() / 1000) +
                           " seconds");
  }
  fd = std::move(opening.fd);
  return ERROR_SUCCESS;
}

// Reads a whole store under a shared lock.
DWORD readStore(const std::string& path, std::string& bytes, struct stat* st) {
  rtl::UniqueFd fd;
  if (DWORD rc = openStore(path, O_RDONLY, LOCK_SH, fd)) return rc;
  // The size is taken after the lock, so it includes an append that was in progress.
  struct stat s {};
  ::fstat(fd.get(), &s);
  bytes.resize(static_cast<std::size_t>(s.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (st) *st = s;
  return ERROR_SUCCESS;
}

// Cheap test for an unchanged store: the inode catches a file replaced by another, size and
// nanosecond time catch writes in place.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Brings h's records up to date: a store read again when it changed, a
// host's records from the current model.
DWORD refresh(LogHandle& h) {
  storeProblem.clear();
  if (!h.host.empty()) {
    // Host records are fetched anew on each call, as the current model may differ from the last
    // one.
    ModelPtr model = model::current();
    const Host* host = model->findHost(h.host);
    if (!host || !host->reachable || !host->eventLog) return RPC_S_SERVER_UNAVAILABLE;
    return eventlog::hostRecords(*host, h.log, h.records);
  }
  struct stat st {};
  if (h.loaded && ::stat(h.path.c_str(), &st) == 0 && sameFile(st, h.seen)) return ERROR_SUCCESS;
  std::string bytes;
  if (DWORD rc = readStore(h.path, bytes, &st)) {
    // A live log without a file is simply empty, so the problem noted by openStore is cleared; a
    // missing backup stays an error.
    if (rc == ERROR_FILE_NOT_FOUND && !h.backup) {
      storeProblem.clear();
      h.records.clear();  // a log nothing was written to yet
      return ERROR_SUCCESS;
    }
    return rc;
  }
  // Parsed into a local vector first, so that a corrupt store leaves the old records and seen
  // untouched.
  std::vector<evt::Record> records;
  if (DWORD rc = evt::walkStore(bytes, records))
    return refuseStore(h.path, rc, "not an event log store");
  h.records = std::move(records);
  h.seen = st;
  h.loaded = true;
  return ERROR_SUCCESS;
}

// Refuses a writer's handle, as both sorts share one HandleKind. The shared_ptr keeps the
// LogHandle alive for the caller even if another thread closes the handle meanwhile.
std::shared_ptr<LogHandle> reader(HANDLE handle) {
  auto h = handles::get<LogHandle>(fromHandle(handle), HandleKind::EventLog);
  return h && !h->writer ? h : nullptr;
}

const char* const kStandardLogs[] = {"Application", "Security", "System"};

// The log that name opens on this computer: a standard log, a log with a
// store, a registered log, else Application.
std::string localLogName(const Model& model, const std::string& name) {
  // Matching ignores case but returns the listed spelling, since storePath builds a file name from
  // it: "security" becomes "Security".
  for (const char* log : kStandardLogs)
    if (rtl::SameText(name, log)) return log;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(eventlog::storeFolder(), ec)) {
    std::string file = entry.path().filename().string();
    // More than 4 characters means something precedes ".evt"; app.evt matches "APP" and gives
    // "app".
    if (file.size() > 4 && rtl::SameText(file.substr(file.size() - 4), ".evt") &&
        rtl::SameText(file.substr(0, file.size() - 4), name))
      return file.substr(0, file.size() - 4);
  }
  for (const std::string& log : eventlog::registeredLogs(model.local.raw))
    if (rtl::SameText(log, name)) return log;
  return "Application";
}

HANDLE openLog(const char* server, const std::string& name, bool writer) {
  storeProblem.clear();
  if (name.empty()) return failHandle(ERROR_INVALID_PARAMETER);
  ModelPtr model = model::current();
  bool security = false;
  Target target;
  // The log is known only once the target is: check user level first.
  if (DWORD rc = resolveTarget(byteView(server), Family::EventLog, target)) return failHandle(rc);
  auto h = std::make_shared<LogHandle>();
  h->writer = writer;
  if (target.local()) {
    // A writer names a source, which logOfSource turns into a log; a reader names the log itself.
    h->log = writer ? eventlog::logOfSource(model->local.raw, name) : localLogName(*model, name);
    h->path = eventlog::storePath(h->log);
  } else {
    if (!target.host->eventLog) return failHandle(RPC_S_SERVER_UNAVAILABLE);
    h->host = target.host->name;
    h->log = writer ? eventlog::logOfSource(target.host->raw, name)
                    : eventlog::hostLogName(*target.host, name);
  }
  security = rtl::SameText(h->log, "Security");
  // Reading the Security log takes admin level; writing to it and using any other log take user
  // level.
  if (DWORD rc = openTarget(byteView(server), Family::EventLog,
                            security && !writer ? Level::Admin : Level::User, target))
    return failHandle(rc);
  h->source = name;
  h->identity = target.identity.anonymous ? "(null session)" : target.identity.name;
  // Reading once here makes a corrupt store or an unreachable host fail the open, not the first
  // read. Writers skip this, so a damaged store shows up only in ReportEventA.
  if (!writer)
    if (DWORD rc = refresh(*h)) return failHandle(rc);
  SetLastError(ERROR_SUCCESS);
  return toHandle(handles::add(HandleKind::EventLog, h));
}

}  // namespace

namespace eventlog {

std::string storeFolder() {
  std::filesystem::path model = model::filePath();
  return (model.parent_path() / "eventlog").string();
}

std::string storePath(const std::string& log) { return storeFolder() + "/" + log + ".evt"; }

std::string lastStoreProblem() {
  return storeProblem;
}

// Adds r at the end of a store, creating folder and file as needed, and fills in r.number and any
// time that is zero. The exclusive lock is held from reading the header to the last sync, so two
// writers cannot take the same number.
DWORD appendToStore(const std::string& path, evt::Record& r) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  storeProblem.clear();
  rtl::UniqueFd fd;
  if (DWORD rc = openStore(path, O_RDWR | O_CREAT, LOCK_EX, fd)) return rc;
  struct stat st {};
  ::fstat(fd.get(), &st);
  evt::Header h;
  // A new file gets an empty store first; h keeps its defaults, which must agree with what
  // emptyStore writes.
  if (st.st_size == 0) {
    std::string empty = evt::emptyStore();
    if (::pwrite(fd.get(), empty.data(), empty.size(), 0) != static_cast<ssize_t>(empty.size()))
      return errnoCode(errno);
  } else {
    std::string head(evt::kHeaderSize, '\0');
    if (::pread(fd.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
      return ERROR_FILE_CORRUPT;
    // The zero filling gives decodeHeader a string as long as the file without reading the
    // records.
    head.resize(static_cast<std::size_t>(st.st_size));  // only the header is looked at
    if (evt::decodeHeader(head, h)) return ERROR_FILE_CORRUPT;
  }
  auto now = static_cast<DWORD>(std::time(nullptr));
  r.number = h.currentRecordNumber;
  if (!r.timeGenerated) r.timeGenerated = now;
  if (!r.timeWritten) r.timeWritten = now;
  std::string bytes = evt::encodeStoreRecord(r);
  // Zero marks a store without records, so the first one also becomes the oldest.
  if (h.oldestRecordNumber == 0) h.oldestRecordNumber = r.number;
  h.currentRecordNumber = r.number + 1;
  h.endOffset += static_cast<DWORD>(bytes.size());
  h.maxSize = h.endOffset + static_cast<DWORD>(evt::kEofSize);
  bytes += evt::encodeEof(h);
  // This is the old endOffset, so the new record overwrites the previous end record. With an old
  // end of 1000 and a record of 200 bytes, endOffset is 1200 and at is 1200 - 200 = 1000.
  off_t at = h.endOffset - static_cast<off_t>(bytes.size() - evt::kEofSize);
  if (::pwrite(fd.get(), bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size()))
    return errnoCode(errno);
  // The header follows only after this sync; in the other order a crash could leave it counting a
  // record that is not on disk.
  if (::fsync(fd.get()) != 0) return errnoCode(errno);
  std::string head = evt::encodeHeader(h);
  if (::pwrite(fd.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
    return errnoCode(errno);
  if (::ftruncate(fd.get(), h.maxSize) != 0 || ::fsync(fd.get()) != 0) return errnoCode(errno);
  return ERROR_SUCCESS;
}

}  // namespace eventlog

HANDLE OpenEventLogA(const char* server, const char* sourceName) {
  return openLog(server, std::string(byteView(sourceName)), false);
}

// server must resolve, but the file is looked up on this computer and host stays empty. backup
// makes a missing file an error and rules out change notices.
HANDLE OpenBackupEventLogA(const char* server, const char* fileName) {
  storeProblem.clear();
  Target target;
  if (DWORD rc = resolveTarget(byteView(server), Family::EventLog, target)) return failHandle(rc);
  std::string name(byteView(fileName));
  if (name.empty()) return failHandle(ERROR_INVALID_PARAMETER);
  auto h = std::make_shared<LogHandle>();
  try {
    h->path = rtl::mapWindowsPath(name);
  } catch (const std::exception&) {
    return failHandle(ERROR_BAD_NETPATH);
  }
  h->backup = true;
  h->log = std::filesystem::path(h->path).stem().string();
  if (DWORD rc = refresh(*h)) return failHandle(rc);
  SetLastError(ERROR_SUCCESS);
  return toHandle(handles::add(HandleKind::EventLog, h));
}

BOOL CloseEventLog(HANDLE log) {
  if (!reader(log) || !handles::remove(fromHandle(log), HandleKind::EventLog))
    return failWith(ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ReadEventLogA(HANDLE log, DWORD flags, DWORD offset, void* buffer, DWORD size, DWORD* read,
                   DWORD* needed) {
  auto h = reader(log);
  if (!h) return failWith(ERROR_INVALID_HANDLE);
  bool sequential = flags & EVENTLOG_SEQUENTIAL_READ, seek = flags & EVENTLOG_SEEK_READ;
  bool forwards = flags & EVENTLOG_FORWARDS_READ, backwards = flags & EVENTLOG_BACKWARDS_READ;
  // Equal flags mean both or neither, so exactly one of each pair is required. A null buffer is
  // allowed with size 0, which asks for the needed size.
  if (sequential == seek || forwards == backwards || !read || !needed || (!buffer && size))
    return failWith(ERROR_INVALID_PARAMETER);
  *read = 0;
  *needed = 0;
  std::lock_guard lock(h->mutex);
  if (DWORD rc = refresh(*h)) return failWith(rc);
  const auto& records = h->records;
  std::size_t count = records.size();
  // Positions are indexes; a record past either end is the end.
  std::ptrdiff_t at;
  if (seek) {
    if (count == 0 || offset < records.front().number || offset > records.back().number)
      return failWith(ERROR_INVALID_PARAMETER);
    // Takes record numbers to be consecutive: with 101 at the front, offset 120 is index 19. The
    // range check above keeps the subtraction from wrapping.
    at = static_cast<std::ptrdiff_t>(offset - records.front().number);
  } else if (h->started) {
    // Continues beside the last record returned; turning round after index 5 gives 4, not 5 again.
    at = h->last + (forwards ? 1 : -1);
  } else {
    at = forwards ? 0 : static_cast<std::ptrdiff_t>(count) - 1;
  }
  auto inside = [count](std::ptrdiff_t i) { return i >= 0 && i < static_cast<std::ptrdiff_t>(count); };
  // The position is kept at the end, so the next forward read finds a record appended later.
  if (!inside(at)) return failWith(ERROR_HANDLE_EOF);
  auto* out = static_cast<std::uint8_t*>(buffer);
  DWORD used = 0;
  std::ptrdiff_t step = forwards ? 1 : -1;
  for (; inside(at); at += step) {
    std::string bytes = evt::encodeAnsiRecord(records[static_cast<std::size_t>(at)]);
    // used never exceeds size, so the subtraction cannot wrap. Records are copied whole: one that
    // does not fit ends the batch, and is an error only when it comes first.
    if (bytes.size() > size - used) {
      if (used == 0) {
        *needed = static_cast<DWORD>(bytes.size());
        return failWith(ERROR_INSUFFICIENT_BUFFER);
      }
      break;
    }
    std::memcpy(out + used, bytes.data(), bytes.size());
    used += static_cast<DWORD>(bytes.size());
  }
  *read = used;
  h->started = true;
  // at is one step past the last record copied: after copying 0 and 1 forwards, at is 2 and last
  // is 1.
  h->last = at - step;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetNumberOfEventLogRecords(HANDLE log, DWORD* count) {
  auto h = reader(log);
  if (!h) return failWith(ERROR_INVALID_HANDLE);
  if (!count) return failWith(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(h->mutex);
  // Refreshing first makes the count include events added since the handle was opened.
  if (DWORD rc = refresh(*h)) return failWith(rc);
  *count = static_cast<DWORD>(h->records.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetOldestEventLogRecord(HANDLE log, DWORD* oldest) {
  auto h = reader(log);
  if (!h) return failWith(ERROR_INVALID_HANDLE);
  if (!oldest) return failWith(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(h->mutex);
  if (DWORD rc = refresh(*h)) return failWith(rc);
  *oldest = h->records.empty() ? 0 : h->records.front().number;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL NotifyChangeEventLog(HANDLE log, HANDLE event) {
  auto h = reader(log);
  if (!h) return failWith(ERROR_INVALID_HANDLE);
  auto e = sync::eventOf(event);
  if (!e) return failWith(ERROR_INVALID_HANDLE);
  // Only this computer's live logs change under a reader.
  if (!h->host.empty() || h->backup) return failWith(ERROR_INVALID_HANDLE);
  std::lock_guard lock(h->mutex);
  // The old watch is stopped first, so a handle has at most one; if the new one cannot start, none
  // is left. run does not take mutex, so the join under this lock does not wait on it.
  h->watch.reset();
  auto watch = std::make_unique<StoreWatch>(h->path, std::move(e));
  if (!watch->running()) return failWith(ERROR_NOT_ENOUGH_MEMORY);
  h->watch = std::move(watch);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

HANDLE RegisterEventSourceA(const char* server, const char* sourceName) {
  return openLog(server, std::string(byteView(sourceName)), true);
}

BOOL DeregisterEventSource(HANDLE source) {
  auto h = handles::get<LogHandle>(fromHandle(source), HandleKind::EventLog);
  if (!h || !h->writer || !handles::remove(fromHandle(source), HandleKind::EventLog))
    return failWith(ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Builds the record from the arguments, then appends it to the store file here or to the host's
// log. mutex is not taken, as the handle fields used are fixed at open and the store has its own
// lock.
BOOL ReportEventA(HANDLE source, WORD type, WORD category, DWORD eventId, PSID userSid,
                  WORD numStrings, DWORD dataSize, const char** strings, const void* data) {
  auto h = handles::get<LogHandle>(fromHandle(source), HandleKind::EventLog);
  if (!h || !h->writer) return failWith(ERROR_INVALID_HANDLE);
  if ((numStrings && !strings) || (dataSize && !data)) return failWith(ERROR_INVALID_PARAMETER);
  evt::Record r;
  r.type = type;
  r.category = category;
  r.eventId = eventId;
  r.source = h->source;
  r.strings.reserve(numStrings);
  for (WORD i = 0; i < numStrings; ++i) r.strings.emplace_back(byteView(strings[i]));
  if (userSid) {
    auto* sid = static_cast<const std::uint8_t*>(userSid);
    // lengthOf gets the length from the SID itself, so the bytes are checked first.
    if (!sid::validBytes(sid, 68)) return failWith(ERROR_INVALID_SID);
    r.sid.assign(reinterpret_cast<const char*>(sid), sid::lengthOf(sid));
  }
  if (dataSize) r.data.assign(static_cast<const char*>(data), dataSize);
  DWORD rc;
  std::string hostName;
  if (h->host.empty()) {
    ModelPtr model = model::current();
    hostName = localComputerName(*model);
    r.computer = hostName;
    rc = eventlog::appendToStore(h->path, r);
  } else {
    hostName = h->host;
    rc = eventlog::appendToHost(h->host, h->log, r);
  }
  if (rc) return failWith(rc);
  // Reached only after a successful append, so a refused event leaves no journal line. A line may
  // read "Application #12 Svc id 1000 type 4 | started", with the number appendToStore put in r.
  std::string details = h->log + " #" + std::to_string(r.number) + " " + r.source + " id " +
                        std::to_string(eventId) + " type " + std::to_string(type);
  for (const std::string& s : r.strings) details += " | " + s;
  Journal::append("event", hostName, h->identity, details);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace winapi
