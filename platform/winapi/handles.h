#pragma once
// The layer's handles: tagged integers in one locked table. A handle names
// its kind, so a registry key handed to the service manager, or a handle
// already closed, gives ERROR_INVALID_HANDLE. Values are never reused.

#include <cstdint>
#include <memory>

#include "platform/winapi/types.h"

namespace winapi {

enum class HandleKind : std::uint8_t {
  Module = 1,
  RegistryKey,
  Token,
  // Later facilities add theirs (service manager, service, event log, LSA
  // policy...); a kind's number is part of its handles' values.
  ServiceManager,
  Service,
  EventLog,
  LsaPolicy,
  ServiceLock,
  Event,
  DataModule,
  NetEnum,
};

namespace handles {

// A new handle of that kind holding object.
std::uintptr_t add(HandleKind kind, std::shared_ptr<void> object);
// The object, or nullptr for a stale handle or one of another kind.
std::shared_ptr<void> find(std::uintptr_t handle, HandleKind kind);
template <class T>
std::shared_ptr<T> get(std::uintptr_t handle, HandleKind kind) {
  return std::static_pointer_cast<T>(find(handle, kind));
}
// False for a stale handle or one of another kind.
bool remove(std::uintptr_t handle, HandleKind kind);

}  // namespace handles
}  // namespace winapi
