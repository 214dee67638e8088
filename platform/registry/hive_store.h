#pragma once
// A hive file shared by processes: the parsed copy this process keeps, the
// writers' lock and the atomic replacement of the file, and the batch state.
// See registry.h for the rules this implements.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/registry/hive.h"
#include "platform/runtime/unique_fd.h"

namespace reg::detail {

using rtl::UniqueFd;

// What tells one version of a hive file from another.
struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;
  bool operator==(const FileId&) const = default;
};

class HiveState {
 public:
  HiveState(std::string folder, std::string name);
  HiveState(const HiveState&) = delete;
  HiveState& operator=(const HiveState&) = delete;

  const std::string& name() const { return name_; }

  // Calls `use` with the hive as this thread sees it: its own batch's copy,
  // or the committed file, re-read first when it changed on disk.
  LONG read(const std::function<LONG(const Key& root, const FileId& file)>& use);

  // A change: sets `changed` when it altered the tree; on an error result it
  // must leave the tree as it was.
  using Change = std::function<LONG(Key& root, bool& changed)>;
  // Applies a change: to this thread's batch, or as one locked write of the
  // file. Nothing is written when nothing changed.
  LONG write(const Change& change);

  // Batches (see reg::Batch). `joined` tells that this thread already had one.
  LONG beginBatch(bool& joined);
  LONG commitBatch();
  void dropBatch();

 private:
  struct BatchData;

  LONG refreshLocked();
  LONG ensureFolder() const;
  LONG lockFile(UniqueFd& lock) const;
  LONG replaceFile(const Key& root, UniqueFd& written, FileId& id) const;
  void install(Key&& root, UniqueFd&& file, const FileId& id);
  std::unique_ptr<BatchData> takeBatch();
  BatchData* ownBatch();

  const std::string folder_;
  const std::string name_;
  const std::string file_;
  const std::string lockFile_;
  const std::string tempFile_;

  // Held by a write or a batch for its whole length; taken before the file
  // lock, so threads of this process queue here rather than on flock.
  std::mutex writeMutex_;

  std::mutex stateMutex_;  // guards everything below
  bool loaded_ = false;
  LONG damage_ = ERROR_SUCCESS;
  FileId id_;
  UniqueFd openFile_;  // keeps the parsed file's inode from being reused
  std::shared_ptr<const Key> tree_;
  std::unique_ptr<BatchData> batch_;
};

// The state of one of the two file hives in the current registry folder.
std::shared_ptr<HiveState> localMachineHive();
std::shared_ptr<HiveState> currentUserHive();

}  // namespace reg::detail
