/*
 * Issues integer handles and maps each one to a kind and a shared object in a single process-wide
 * table. The same mutex guards adding, finding and removing, and a lookup under the wrong kind
 * fails just like an unknown value. The shared_ptr that find returns keeps its object alive even
 * if another thread removes the handle meanwhile.
 */
#include "platform/winapi/handles.h"

#include <mutex>
#include <unordered_map>

namespace winapi::handles {
namespace {

// Well above the predefined registry keys (0x80000000..) and any pointer a
// caller might confuse with a handle.
constexpr int kKindShift = 44;
constexpr std::uintptr_t kTag = std::uintptr_t{0x5} << 52;

struct Entry {
  HandleKind kind;
  std::shared_ptr<void> object;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, Entry> entries;
  std::uintptr_t next = 1;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

std::uintptr_t add(HandleKind kind, std::shared_ptr<void> object) {
  Table& t = table();
  std::lock_guard guard(t.mutex);
  // Tag, kind and counter occupy separate bits: the first handle, if a RegistryKey (2), is
  // 0x0050200000000001.
  std::uintptr_t value =
      kTag | (std::uintptr_t{static_cast<std::uint8_t>(kind)} << kKindShift) | t.next++;
  t.entries.emplace(value, Entry{kind, std::move(object)});
  return value;
}

std::shared_ptr<void> find(std::uintptr_t handle, HandleKind kind) {
  Table& t = table();
  std::lock_guard guard(t.mutex);
  auto it = t.entries.find(handle);
  if (it == t.entries.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

bool remove(std::uintptr_t handle, HandleKind kind) {
  Table& t = table();
  std::lock_guard guard(t.mutex);
  auto it = t.entries.find(handle);
  if (it == t.entries.end() || it->second.kind != kind) return false;
  // May run the object's destructor with the mutex held, so that destructor must not call back
  // into this table.
  t.entries.erase(it);
  return true;
}

}  // namespace winapi::handles
