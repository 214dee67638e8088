#include "platform/registry/hive_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/runtime/file_lock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/regular_file.h"

namespace reg::detail {

namespace {

LONG fromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_OUTOFMEMORY;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

FileId idOf(const struct stat& st) {
  FileId id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtimeSec = st.st_mtim.tv_sec;
  id.mtimeNsec = st.st_mtim.tv_nsec;
  return id;
}

// The whole file, up to kMaxHiveBytes: beyond that false with EFBIG.
bool readAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
    if (static_cast<std::int64_t>(out.size()) > kMaxHiveBytes) {
      out.clear();
      errno = EFBIG;
      return false;
    }
  }
}

std::string overLimit() {
  return "more than the " + std::to_string(kMaxHiveBytes >> 20) + " MB a hive may hold";
}

// Why a hive of size bytes is not read; "" when it may be.
std::string oversize(std::int64_t size) {
  if (size <= kMaxHiveBytes) return std::string();
  return "it is " + std::to_string(size) + " bytes, " + overLimit();
}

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

std::shared_ptr<const Key> emptyHive(const std::string& name) {
  auto key = std::make_shared<Key>();
  key->name = name;
  return key;
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return ".";
}

std::shared_ptr<HiveState> hiveIn(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<HiveState>> hives;
  std::string folder = registryFolder();
  std::lock_guard guard(mutex);
  auto& hive = hives[folder + '\n' + name];
  if (!hive) hive = std::make_shared<HiveState>(folder, name);
  return hive;
}

}  // namespace

struct HiveState::BatchData {
  std::thread::id owner;
  LONG status = ERROR_SUCCESS;
  // Declared in this order so that the file lock goes before the mutex.
  std::unique_lock<std::mutex> writeHold;
  UniqueFd lock;
  Key tree;
  FileId id;
};

HiveState::HiveState(std::string folder, std::string name)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      file_(folder_ + "/" + name_ + ".reg"),
      lockFile_(folder_ + "/" + name_ + ".lock"),
      tempFile_(file_ + ".tmp") {}

HiveState::BatchData* HiveState::ownBatch() {
  return (batch_ && batch_->owner == std::this_thread::get_id()) ? batch_.get() : nullptr;
}

LONG HiveState::refreshLocked() {
  // The path may be replaced between the stat and the open; a few tries
  // settle it, as a writer replaces it only once per commit.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st {};
    if (stat(file_.c_str(), &st) != 0) {
      if (errno != ENOENT) return fromErrno(errno);
      if (!loaded_ || id_.exists) {
        tree_ = emptyHive(name_);
        id_ = FileId{};
        openFile_.reset();
        damage_ = ERROR_SUCCESS;
        loaded_ = true;
      }
      return ERROR_SUCCESS;
    }
    if (loaded_ && idOf(st) == id_) return damage_;
    // A hive that is no regular file (a FIFO would keep the open waiting
    // for a writer) is refused, and the path is looked at again next time.
    rtl::RegularFileOpening opening = rtl::tryOpenRegularFile(file_, O_RDONLY);
    if (!opening.fd) {
      if (opening.error == ENOENT) continue;
      return opening.error ? fromErrno(opening.error) : ERROR_REGISTRY_IO_FAILED;
    }
    UniqueFd fd = std::move(opening.fd);
    if (fstat(fd.get(), &st) != 0) return fromErrno(errno);
    std::string text;
    // A hive too big to be one is damaged, and stays so until it changes.
    const bool readable = oversize(st.st_size).empty();
    if (readable && !readAll(fd.get(), text)) return fromErrno(errno);
    std::optional<Key> parsed = readable ? parseHive(text, name_) : std::nullopt;
    id_ = idOf(st);
    openFile_ = std::move(fd);
    loaded_ = true;
    if (!parsed) {
      tree_ = emptyHive(name_);
      damage_ = ERROR_BADDB;
    } else {
      tree_ = std::make_shared<const Key>(std::move(*parsed));
      damage_ = ERROR_SUCCESS;
    }
    return damage_;
  }
  return ERROR_REGISTRY_IO_FAILED;
}

LONG HiveState::read(const std::function<LONG(const Key&, const FileId&)>& use) {
  std::unique_lock guard(stateMutex_);
  if (BatchData* batch = ownBatch(); batch && batch->status == ERROR_SUCCESS) {
    // Only this thread touches its batch, so the lock is not needed to use it.
    guard.unlock();
    return use(batch->tree, batch->id);
  }
  if (LONG rc = refreshLocked(); rc != ERROR_SUCCESS) return rc;
  std::shared_ptr<const Key> tree = tree_;
  FileId id = id_;
  guard.unlock();
  return use(*tree, id);
}

LONG HiveState::ensureFolder() const {
  std::filesystem::path sofar;
  for (const auto& part : std::filesystem::path(folder_)) {
    sofar /= part;
    if (mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) return fromErrno(errno);
  }
  return ERROR_SUCCESS;
}

LONG HiveState::lockFile(UniqueFd& lock) const {
  if (LONG rc = ensureFolder(); rc != ERROR_SUCCESS) return rc;
  lock.reset(open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return fromErrno(errno);
  // Writers of this hive take turns of a write each; one that keeps the
  // lock longer (a stuck program) holds this write up, and whoever waits is
  // told by whom.
  const int err = rtl::lockWithin(lock.get(), LOCK_EX, std::chrono::milliseconds(250));
  if (err == 0) return ERROR_SUCCESS;
  if (err != EWOULDBLOCK) return fromErrno(err);
  rtl::log::warning("Waiting for the registry lock " + lockFile_ + ", held by " +
                    rtl::holderText(rtl::flockHolder(lock.get())));
  while (flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fromErrno(errno);
  }
  return ERROR_SUCCESS;
}

// Called with the file lock held: only one writer at a time uses the temp
// file, so a fixed name serves, and one left by a killed writer is replaced.
LONG HiveState::replaceFile(const Key& root, UniqueFd& written, FileId& id) const {
  std::string text = formatHive(root, name_);
  unlink(tempFile_.c_str());
  UniqueFd fd(open(tempFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return fromErrno(errno);
  struct stat st {};
  if (fchmod(fd.get(), 0600) != 0 || !writeAll(fd.get(), text) || fsync(fd.get()) != 0 ||
      fstat(fd.get(), &st) != 0 || rename(tempFile_.c_str(), file_.c_str()) != 0) {
    int err = errno;
    unlink(tempFile_.c_str());
    return fromErrno(err);
  }
  // The rename is what makes the change durable; a file system that cannot
  // sync a folder still has the new hive in place, so that is no failure.
  UniqueFd dir(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  id = idOf(st);
  written = std::move(fd);
  return ERROR_SUCCESS;
}

void HiveState::install(Key&& root, UniqueFd&& file, const FileId& id) {
  std::lock_guard guard(stateMutex_);
  tree_ = std::make_shared<const Key>(std::move(root));
  openFile_ = std::move(file);
  id_ = id;
  damage_ = ERROR_SUCCESS;
  loaded_ = true;
}

LONG HiveState::write(const Change& change) {
  {
    std::unique_lock guard(stateMutex_);
    if (BatchData* batch = ownBatch()) {
      guard.unlock();
      if (batch->status != ERROR_SUCCESS) return batch->status;
      bool changed = false;
      return change(batch->tree, changed);
    }
  }
  std::lock_guard hold(writeMutex_);
  UniqueFd lock;
  if (LONG rc = lockFile(lock); rc != ERROR_SUCCESS) return rc;
  std::shared_ptr<const Key> base;
  {
    std::lock_guard guard(stateMutex_);
    if (LONG rc = refreshLocked(); rc != ERROR_SUCCESS) return rc;
    base = tree_;
  }
  Key copy = *base;
  bool changed = false;
  if (LONG rc = change(copy, changed); rc != ERROR_SUCCESS || !changed) return rc;
  UniqueFd written;
  FileId id;
  if (LONG rc = replaceFile(copy, written, id); rc != ERROR_SUCCESS) return rc;
  install(std::move(copy), std::move(written), id);
  return ERROR_SUCCESS;
}

LONG HiveState::beginBatch(bool& joined) {
  {
    std::lock_guard guard(stateMutex_);
    if (BatchData* batch = ownBatch()) {
      joined = true;
      return batch->status;
    }
  }
  joined = false;
  auto batch = std::make_unique<BatchData>();
  batch->owner = std::this_thread::get_id();
  batch->writeHold = std::unique_lock(writeMutex_);
  batch->status = lockFile(batch->lock);
  std::lock_guard guard(stateMutex_);
  if (batch->status == ERROR_SUCCESS) batch->status = refreshLocked();
  if (batch->status == ERROR_SUCCESS) {
    batch->tree = *tree_;
    batch->id = id_;
  } else {
    // A failed batch only keeps this thread's writes failing; others may go on.
    batch->lock.reset();
    batch->writeHold.unlock();
  }
  LONG status = batch->status;
  batch_ = std::move(batch);
  return status;
}

std::unique_ptr<HiveState::BatchData> HiveState::takeBatch() {
  std::lock_guard guard(stateMutex_);
  if (!ownBatch()) return nullptr;
  return std::move(batch_);
}

LONG HiveState::commitBatch() {
  std::unique_ptr<BatchData> batch = takeBatch();
  if (!batch) return ERROR_INVALID_HANDLE;
  if (batch->status != ERROR_SUCCESS) return batch->status;
  UniqueFd written;
  FileId id;
  LONG rc = replaceFile(batch->tree, written, id);
  if (rc == ERROR_SUCCESS) install(std::move(batch->tree), std::move(written), id);
  return rc;
}

void HiveState::dropBatch() {
  takeBatch();
}

std::shared_ptr<HiveState> localMachineHive() {
  return hiveIn("HKEY_LOCAL_MACHINE");
}
std::shared_ptr<HiveState> currentUserHive() {
  return hiveIn("HKEY_CURRENT_USER");
}

}  // namespace reg::detail

namespace reg {

std::string registryFolder() {
  namespace fs = std::filesystem;
  const char* set = std::getenv("VANTOREL_REGISTRY");
  fs::path folder =
      (set && *set) ? fs::path(set) : fs::path(detail::homeFolder()) / ".config/vantorel/registry";
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  fs::path normal = (ec ? folder : absolute).lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal.string();
}

namespace {

// The hive file of a predefined key and its text. "" (and no name) for a
// key that has no file of its own; a refusal when it cannot be read, with
// its errno (ENOENT: no file, an empty hive; 0: no regular file).
struct HiveText {
  const char* name = nullptr;
  std::string file;
  std::string text;
  int error = 0;
  std::string refusal;
  bool missing() const { return !refusal.empty() && error == ENOENT; }
  bool readable() const { return refusal.empty(); }
};

HiveText readHiveText(HKEY hKey) {
  HiveText hive;
  hive.name = hKey == HKEY_LOCAL_MACHINE  ? "HKEY_LOCAL_MACHINE"
              : hKey == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER"
                                          : nullptr;
  if (!hive.name) return hive;
  hive.file = registryFolder() + "/" + hive.name + ".reg";
  rtl::RegularFileOpening opening = rtl::tryOpenRegularFile(hive.file, O_RDONLY);
  if (!opening.fd) {
    hive.error = opening.error;
    hive.refusal = opening.reason;
  } else if (std::string why = detail::oversize(opening.size); !why.empty()) {
    hive.error = EFBIG;
    hive.refusal = std::move(why);
  } else if (!detail::readAll(opening.fd.get(), hive.text)) {
    hive.error = errno;
    hive.refusal = errno == EFBIG ? "it is " + detail::overLimit() : std::strerror(errno);
  }
  return hive;
}

}  // namespace

std::string hiveDamage(HKEY hKey) {
  const HiveText hive = readHiveText(hKey);
  if (!hive.name || hive.missing()) return std::string();
  if (!hive.readable())
    return "The registry hive \"" + hive.file + "\" cannot be read: " + hive.refusal;
  std::size_t line = 0;
  if (detail::parseHive(hive.text, hive.name, &line)) return std::string();
  return "The registry hive \"" + hive.file + "\" is damaged at line " + std::to_string(line) +
         "; correct or remove that line";
}

std::string salvagedString(HKEY hKey, const std::string& keyPath, const std::string& valueName) {
  const HiveText hive = readHiveText(hKey);
  if (!hive.name || !hive.readable()) return std::string();
  const std::string& text = hive.text;
  const char* name = hive.name;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Each round leaves out the first line at fault; a hive with very many
  // is not worth the rounds, nor is a big one worth more than one hive's
  // worth of parsing in all.
  const std::size_t rounds =
      std::min<std::size_t>(100, static_cast<std::size_t>(kMaxHiveBytes) / (text.size() + 1) + 1);
  for (std::size_t round = 0; round < rounds; ++round) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    std::size_t bad = 0;
    if (const std::optional<detail::Key> root = detail::parseHive(joined, name, &bad)) {
      std::vector<std::string> parts;
      if (detail::splitKeyPath(keyPath.c_str(), parts) != ERROR_SUCCESS) return std::string();
      const detail::Key* key = &*root;
      for (const std::string& part : parts)
        if (!(key = key->findChild(part))) return std::string();
      const detail::Value* value = key->findValue(valueName);
      if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::string();
      std::string data = value->data;
      if (!data.empty() && data.back() == '\0') data.pop_back();
      return data;
    }
    if (bad == 0 || bad > lines.size()) return std::string();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(bad - 1));
  }
  return std::string();
}

}  // namespace reg
