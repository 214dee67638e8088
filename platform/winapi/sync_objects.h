#pragma once
// Event objects and waits over eventfd, for the threads that wait on the
// layer's notifications (a log's change notification) and on their own
// stop requests at once.

#include <cstdint>
#include <memory>

#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Security attributes are not kept; name must be null (named events are not
// shared between processes here). Close with CloseHandle.
HANDLE CreateEventA(const void* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// waitAll must be FALSE. Returns WAIT_OBJECT_0 + the first signalled index
// (an auto-reset event is reset by the wait that returns it), WAIT_TIMEOUT,
// or WAIT_FAILED with the last error.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

namespace sync {
// The event behind a handle, for facilities that signal it from their own
// threads after the caller may have closed the handle.
class Event;
std::shared_ptr<Event> eventOf(HANDLE handle);
void signal(Event& event);
// True when handle was an event and is now closed (CloseHandle).
bool closeEvent(HANDLE handle);
}  // namespace sync

}  // namespace winapi
