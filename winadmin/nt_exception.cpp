/*
 * Turns Windows error codes into numbered texts and hands them to one process-wide callback. The
 * Create functions each drop the codes their API family treats as no failure, choose where the
 * text comes from, and end in RaiseException, which calls the hook if one is set.
 */
#include "winadmin/nt_exception.h"

#include <mutex>

#include "platform/winapi/error_text.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wnet.h"
#include "winadmin/api_binding.h"
#include "winadmin/lan_manager_texts.h"

namespace winadmin {
namespace {

std::mutex hookMutex;
// A function-local static is built at first use, so a report made during another file's static
// initialization still finds a constructed hook.
TErrorHook& hook() {
  static TErrorHook h;
  return h;
}

}  // namespace

TErrorHook setErrorHook(TErrorHook next) {
  std::lock_guard guard(hookMutex);
  TErrorHook previous = std::move(hook());
  hook() = std::move(next);
  return previous;
}

void RaiseException(const std::string& Msg, int ErrorCode) {
  TErrorHook h;
  {
    // The hook is copied under the lock and called outside it: a hook that reports again or calls
    // setErrorHook would otherwise deadlock on this non-recursive mutex.
    std::lock_guard guard(hookMutex);
    h = hook();
  }
  if (h) h(Msg, ErrorCode);
}

void CreateException() {
  winapi::DWORD code = winapi::GetLastError();
  if (code != 0) RaiseException(GetLastErrorString(static_cast<int>(code)), static_cast<int>(code));
}

std::string GetLastErrorString(int Code) {
  // Zero-filled, so when no system text exists the result is the code, a colon and nothing more.
  // Inserts are ignored because no arguments are passed for placeholders such as %1.
  char buffer[1024] = {};
  winapi::FormatMessageA(winapi::FORMAT_MESSAGE_FROM_SYSTEM | winapi::FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<winapi::DWORD>(Code), 0, buffer, sizeof buffer,
                         nullptr);
  return std::to_string(Code) + ": " + buffer;
}

std::string GetNetApiErrorString(int Code) {
  if (Code < 2100) return GetLastErrorString(Code);
  const char* text = LanManagerText(Code);
  if (!text) return GetLastErrorString(Code);
  return std::to_string(Code) + ": " + (*text ? text : "Unknown error");
}

void CreateNetApiException(int Code) {
  if (Code == 0 || Code == 51 || Code == 53 || Code == 2114) return;
  RaiseException(GetNetApiErrorString(Code), Code);
}

void CreateWNetException(int Code) {
  if (Code == 0 || Code == 21) return;
  // This code only says that a network provider failed; the provider's own number and text must be
  // fetched separately.
  if (Code == static_cast<int>(winapi::ERROR_EXTENDED_ERROR)) {
    winapi::DWORD provider = 0;
    char description[1024] = {};
    char providerName[1024] = {};
    winapi::WNetGetLastErrorA(&provider, description, sizeof description, providerName,
                              sizeof providerName);
    RaiseException(std::to_string(provider) + ": " + description, static_cast<int>(provider));
    return;
  }
  RaiseException(GetLastErrorString(Code), Code);
}

void CreateLsaApiException(int Status) {
  if (Status == 0) return;
  int code = Status;
  // On NT the status must become a Win32 code before the system text can be found: 0xC0000022
  // becomes 5, access denied.
  if (IsWindowsNt())
    code = static_cast<int>(Security::LsaNtStatusToWinError(static_cast<winapi::NTSTATUS>(Status)));
  RaiseException(GetLastErrorString(code), Status);
}

}  // namespace winadmin
