/*
 * Turns error codes and message sources into text. FormatMessageA first picks a template from the
 * caller's string, a message file or the built-in table, in that order, then has msgtext::format
 * expand it and copies the result to the caller's buffer or to fresh memory. systemErrorText reads
 * the same table directly and adds no line end. The table is constant, and FormatMessageA sets the
 * last error on every path, success included.
 */
#include "platform/winapi/error_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/winapi/last_error.h"
#include "platform/winapi/message_files.h"
#include "platform/winapi/message_text.h"

namespace winapi {
namespace {

struct Text {
  DWORD code;
  const char* text;
};

// Our own wording, one sentence each.
constexpr Text kTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {21, "The device is not ready."},
    {32, "The process cannot access the file because another process is using it."},
    {51, "The remote computer is not available."},
    {53, "The network path was not found."},
    {67, "The network name cannot be found."},
    {85, "The local device name is already in use."},
    {87, "The parameter is incorrect."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The file name, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {317, "The system cannot find message text for the message number."},
    {1009, "The configuration registry database is corrupt."},
    {1016, "An I/O operation initiated by the registry failed unrecoverably."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1200, "The specified device name is invalid."},
    {1208, "An extended error has occurred."},
    {1219,
     "Multiple connections to a server or shared resource by the same user, using more than "
     "one user name, are not allowed."},
    {1300, "Not all privileges referenced are assigned to the caller."},
    {1313, "A specified privilege does not exist."},
    {1326, "Logon failure: unknown user name or bad password."},
    {1332, "No mapping between account names and security IDs was done."},
    {1337, "The security ID structure is invalid."},
    {1722, "The RPC server is unavailable."},
    {2114, "The Server service is not started."},
    {2250, "This network connection does not exist."},
    {2453, "Could not find domain controller for this domain."},
    {1051, "A stop control has been sent to a service that other running services are dependent on."},
    {1052, "The requested control is not valid for this service."},
    {1055, "The service database is locked."},
    {1056, "An instance of the service is already running."},
    {1058, "The service cannot be started because it is disabled."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1065, "The database specified does not exist."},
    {1071, "The specified service database lock is invalid."},
    {3, "The system cannot find the path specified."},
    {38, "Reached the end of the file."},
    {2273, "The message alias could not be found on the network."},
    {2310, "This shared resource does not exist."},
    {2312, "A session does not exist with that computer name."},
    {2314, "There is not an open file with that identification number."},
    {2142, "The server cannot access the requested resource."},
    {2276, "This message alias already exists locally."},
    {2284, "The Messenger service has not been started."},
    {2278, "The computer name could not be deleted."},
    {2285, "The name is not on the local computer."},
    {1204, "The specified network provider name is invalid."},
    {1207, "Cannot enumerate a noncontainer."},
    {124, "The system call level is not correct."},
    {1115, "A system shutdown is in progress."},
    {1116, "Unable to abort the system shutdown because no shutdown was in progress."},
    {29, "The system cannot write to the specified device."},
    {161, "The specified path is invalid."},
    {1305, "The revision level is unknown."},
    {1336, "The access control list (ACL) structure is invalid."},
    {1338, "The security descriptor structure is invalid."},
    {1344, "No more memory is available for security information updates."},
    {1361, "The security descriptor is not in the right format (absolute or self-relative)."},
    {1392, "The file or directory is corrupted and unreadable."},
};

// An argument array holds at most one entry per insert number.
constexpr std::size_t kMaxInserts = 99;

// Scans from the top because the rows are not sorted by code, so a new row can go anywhere; if a
// code were listed twice, the first row would win. Null means the table has no such code.
const char* find(DWORD code) {
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

}  // namespace

// The null of an unknown code becomes an empty string here, since a std::string must not be built
// from null. Code 5 gives "Access is denied." and the last error is not touched.
std::string systemErrorText(DWORD code) {
  const char* t = find(code);
  return t ? t : "";
}

// The first source that yields a template ends the search, so flags can be combined: FROM_HMODULE
// with FROM_SYSTEM falls back to the built-in table when the file lacks the message. languageId is
// ignored. The argument array carries no length, so the caller must supply an entry for each
// insert the text uses.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD /*languageId*/,
                     char* buffer, DWORD size, void* arguments) {
  // buffer is needed even with ALLOCATE_BUFFER, as the new pointer is stored through it.
  if (!buffer || !(flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_STRING |
                            FORMAT_MESSAGE_FROM_HMODULE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string stored;
  bool found = false;
  // The caller's string wins over the other sources, and messageId is then not looked at.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    stored = static_cast<const char*>(source);
    found = true;
  }
  // A null source skips the message file rather than failing, which leaves the system table to try
  // if its flag is set.
  if (!found && (flags & FORMAT_MESSAGE_FROM_HMODULE) && source) {
    // Only a bad handle ends the call; other failures leave found false so that the system table
    // can still answer.
    DWORD rc = messages::moduleText(const_cast<HMODULE>(source), messageId, stored);
    if (rc == ERROR_INVALID_HANDLE) {
      SetLastError(rc);
      return 0;
    }
    found = rc == ERROR_SUCCESS;
  }
  if (!found && (flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    if (const char* t = find(messageId)) {
      // For code 5 this makes 17 characters plus 2, so stored is 19 long.
      stored = std::string(t) + "\r\n";
      found = true;
    }
  }
  if (!found) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Arguments are always an array of DWORD_PTR-sized values: the callers
  // pass FORMAT_MESSAGE_ARGUMENT_ARRAY, and no va_list crosses this layer.
  std::string text = msgtext::format(stored, static_cast<const std::uintptr_t*>(arguments),
                                     arguments ? kMaxInserts : 0,
                                     flags & FORMAT_MESSAGE_IGNORE_INSERTS);
  // size is not consulted in this branch; the block is made exactly as long as the text and its
  // terminator.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(buffer) = out;
  } else {
    // A text of 19 characters needs a size of at least 20. Nothing is cut: a short buffer is left
    // as it was.
    if (size < text.size() + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  // An empty text also returns 0, so the cleared last error is what tells it from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

}  // namespace winapi
