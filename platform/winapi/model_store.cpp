// The model file on disk: reading it when it changed, and writing it under
// its lock. The rules are in host_model.h.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/runtime/file_lock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/unique_fd.h"
#include "platform/winapi/host_model.h"

namespace winapi::model {
namespace {

using rtl::UniqueFd;

// Tells whether the file on disk is still the one last read. The default value stands for no file,
// and equality takes in every field, so a new inode, size or time means reading again.
struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t sec = 0, nsec = 0;
  bool operator==(const FileId&) const = default;
};

FileId idOf(const struct stat& st) {
  return FileId{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

DWORD fromErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    default:
      // The platform's "I/O failed" of a store.
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// A writer keeps the lock for one write of the file.
constexpr std::chrono::milliseconds kLockLimit{2000};

bool readAll(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// A write may take fewer bytes than asked, so the loop goes on from done until the whole text is
// out.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::shared_ptr<const Model> emptyModel() {
  static const std::shared_ptr<const Model> empty = parseModel("{}");
  return empty;
}

// Holds one model file. Readers get a shared snapshot, which is replaced and not edited, so one
// already handed out stays as it was. Locks are taken in the order writeMutex_, lock file,
// stateMutex_. stateMutex_ is free while a change runs, so the change may call current, but a call
// to update from inside it would wait on its own writeMutex_.
class Store {
 public:
  explicit Store(std::string file)
      : file_(std::move(file)), lockFile_(file_ + ".lock"), tempFile_(file_ + ".tmp") {}

  ModelPtr current() {
    std::lock_guard guard(stateMutex_);
    refreshLocked();
    return snapshot_;
  }

  DWORD update(const std::function<bool(Json&)>& change) {
    // Orders the threads of this process; the lock file does the same between processes.
    std::lock_guard hold(writeMutex_);
    // The error is not looked at: a folder that could not be made shows up when the lock file is
    // opened.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(file_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // A lock file that is no regular file, or a lock another process keeps
    // (a writer holds it for one write), must not hold up the pass or the
    // console that writes: the change is refused instead, and said.
    rtl::RegularFileOpening opening = rtl::tryOpenRegularFile(lockFile_, O_RDWR | O_CREAT, 0600);
    if (!opening.fd) {
      rtl::log::warning("host model " + file_ + " is not written: its lock file " + lockFile_ +
                        " cannot be used: " + opening.reason);
      return opening.error ? fromErrno(opening.error) : ERROR_SHARING_VIOLATION;
    }
    UniqueFd lock = std::move(opening.fd);
    if (const int err = rtl::lockWithin(lock.get(), LOCK_EX, kLockLimit)) {
      if (err != EWOULDBLOCK) return fromErrno(err);
      rtl::log::warning("host model " + file_ + " is not written: its lock " + lockFile_ +
                        " is held by " + rtl::holderText(rtl::flockHolder(lock.get())) +
                        " for more than " + std::to_string(kLockLimit.count() / 1000) + " seconds");
      return ERROR_SHARING_VIOLATION;
    }
    Json doc;
    {
      std::lock_guard guard(stateMutex_);
      // Read again under the lock, so the change is applied to what another process last wrote and
      // does not undo it.
      refreshLocked();
      // Writing now would replace the damaged file with the last good model and lose whatever was
      // in it.
      if (damaged_) return ERROR_BADDB;
      doc = snapshot_->doc;
    }
    if (!change(doc)) return ERROR_SUCCESS;
    ParseError error;
    // The changed document goes through the same checks as one read from disk, and the new model's
    // pointers are taken from its own copy.
    std::shared_ptr<Model> next = modelFromJson(std::move(doc), &error);
    if (!next) {
      rtl::log::warning("host model change refused (" + error.path + ": " + error.message + ")");
      return ERROR_BADDB;
    }
    // Bytes that are not UTF-8 are written as the replacement character; the default handler would
    // throw instead.
    std::string text = next->doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // Removes what an interrupted writer may have left, since O_EXCL refuses a name that exists.
    unlink(tempFile_.c_str());
    UniqueFd fd(open(tempFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return fromErrno(errno);
    struct stat st {};
    // The text is on disk before the rename, so the model's name leads to the old file or the
    // complete new one. fstat comes after the writing to get the final size and time.
    if (!writeAll(fd.get(), text) || fsync(fd.get()) != 0 || fstat(fd.get(), &st) != 0 ||
        rename(tempFile_.c_str(), file_.c_str()) != 0) {
      // Saved first, because unlink may change errno.
      int err = errno;
      unlink(tempFile_.c_str());
      return fromErrno(err);
    }
    // Makes the rename itself last through a crash. A failure is not reported, as the new file is
    // already in place.
    UniqueFd dir(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) fsync(dir.get());
    std::lock_guard guard(stateMutex_);
    // Taken from the file just written, so the next refresh finds it unchanged and does not parse
    // it again.
    id_ = idOf(st);
    openFile_ = std::move(fd);
    snapshot_ = std::move(next);
    damaged_ = false;
    return ERROR_SUCCESS;
  }

 private:
  // Needs stateMutex_ held. Brings the snapshot in line with the file and leaves snapshot_ set on
  // every way out, if only to the empty model.
  void refreshLocked() {
    for (int attempt = 0; attempt < 8; ++attempt) {
      struct stat st {};
      if (stat(file_.c_str(), &st) != 0) {
        if (!snapshot_ || id_.exists) {
          snapshot_ = emptyModel();
          id_ = FileId{};
          openFile_.reset();
          damaged_ = false;
        }
        return;
      }
      // id_ is also set for a file that could not be used, so a damaged file is parsed and
      // reported once and not on each call.
      if (snapshot_ && idOf(st) == id_) return;
      rtl::RegularFileOpening opening = rtl::tryOpenRegularFile(file_, O_RDONLY);
      if (!opening.fd && opening.error == ENOENT) continue;  // replaced between stat and open
      if (!opening.fd && opening.error == 0) {
        // A FIFO or a device would hold every reader up: said once for this
        // file, which stays unused until it is replaced.
        if (!snapshot_) snapshot_ = emptyModel();
        id_ = idOf(st);
        openFile_.reset();
        damaged_ = true;
        rtl::log::warning("host model " + file_ + " is not used: " + opening.reason +
                          "; keeping the last good model");
        return;
      }
      // id_ stays as it was, so the next call tries again, and the last snapshot serves until
      // then.
      if (!opening.fd) break;
      UniqueFd fd = std::move(opening.fd);
      std::string text;
      // Asked of the open descriptor, as the path may lead to another file since the stat above.
      if (fstat(fd.get(), &st) != 0 || !readAll(fd.get(), text)) break;
      id_ = idOf(st);
      openFile_ = std::move(fd);
      ParseError error;
      std::shared_ptr<Model> parsed = parseModel(text, &error);
      if (parsed) {
        snapshot_ = std::move(parsed);
        damaged_ = false;
      } else {
        if (!snapshot_) snapshot_ = emptyModel();
        damaged_ = true;
        rtl::log::warning("host model " + file_ + " is damaged and is not used (" +
                          (error.path.empty() ? std::string("document") : error.path) + ": " +
                          error.message + "); keeping the last good model");
      }
      return;
    }
    if (!snapshot_) snapshot_ = emptyModel();
  }

  const std::string file_;
  const std::string lockFile_;
  const std::string tempFile_;
  std::mutex writeMutex_;
  std::mutex stateMutex_;
  FileId id_;
  UniqueFd openFile_;  // keeps the parsed file's inode from being reused
  ModelPtr snapshot_;
  bool damaged_ = false;
};

// Takes the folder from the registry, or else one under HOME, or under /tmp when HOME is unset or
// empty.
std::string installFolderModel() {
  reg::HKEY key = nullptr;
  std::string folder;
  if (reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, "Software\\Ombrelec\\Vantorel", 0,
                        reg::KEY_QUERY_VALUE, &key) == reg::ERROR_SUCCESS) {
    char buf[4096];
    reg::DWORD size = sizeof buf - 1, type = 0;
    if (reg::RegQueryValueEx(key, "InstallPath", nullptr, &type, reinterpret_cast<reg::BYTE*>(buf),
                             &size) == reg::ERROR_SUCCESS &&
        (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ)) {
      // The size counts the stored terminator, so trailing NULs are taken off before the text is
      // used as a path.
      folder.assign(buf, size);
      while (!folder.empty() && folder.back() == '\0') folder.pop_back();
    }
    reg::RegCloseKey(key);
  }
  if (folder.empty()) {
    const char* home = std::getenv("HOME");
    folder = std::string(home && *home ? home : "/tmp") + "/.local/share/vantorel";
  }
  if (folder.back() != '/') folder += '/';
  return folder + "winhost.json";
}

// A path has one Store, so its callers share the same mutexes and snapshot. Entries are not
// removed, which keeps the returned reference valid after the map's mutex is released.
Store& storeFor(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Store>> stores;
  std::lock_guard guard(mutex);
  auto& store = stores[file];
  if (!store) store = std::make_unique<Store>(file);
  return *store;
}

}  // namespace

// Worked out anew on each call, so a changed environment or install path leads to another Store
// from then on.
std::string filePath() {
  const char* set = std::getenv("VANTOREL_WINHOST");
  if (set && *set) return set;
  return installFolderModel();
}

ModelPtr current() {
  return storeFor(filePath()).current();
}

DWORD update(const std::function<bool(Json& doc)>& change) {
  return storeFor(filePath()).update(change);
}

}  // namespace winapi::model
