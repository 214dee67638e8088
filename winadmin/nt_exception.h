#pragma once
// How the administration components report a failed platform call: every
// failure becomes a text ("<code>: <description>") and a code handed to one
// hook, RaiseException. The hook does nothing unless a recorder is installed
// with setErrorHook (tests, diagnostics): the components go on with empty or
// zero results, which the engine reads as the failure. ENTException is the one
// exception the layer raises, for an entry point that is not bound.

#include <functional>
#include <string>

#include "platform/runtime/exceptions.h"

namespace winadmin {

class ENTException : public rtl::Exception {
 public:
  ENTException(const std::string& msg, int errorCode)
      : rtl::Exception(msg), FErrorCode(errorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

// Receives every report. Returns the hook it replaces; an empty function
// removes it. Process-wide; the hook may be called from any thread.
using TErrorHook = std::function<void(const std::string& msg, int errorCode)>;
TErrorHook setErrorHook(TErrorHook hook);

// The reporting hook.
void RaiseException(const std::string& Msg, int ErrorCode);
// Reports the calling thread's last error, when it is not 0.
void CreateException();
// "<code>: <system text>" (the system text keeps its CR LF).
std::string GetLastErrorString(int Code);
// Codes 0, 51, 53 and 2114 are not reported.
void CreateNetApiException(int Code);
// The LAN Manager table's text for the codes it holds ("Unknown error" for
// the one without a text); the system text otherwise.
std::string GetNetApiErrorString(int Code);
// Codes 0 and 21 are not reported; 1208 reports the provider's own error.
void CreateWNetException(int Code);
// Status 0 is not reported; the text is that of the converted code, the code
// reported is Status itself.
void CreateLsaApiException(int Status);

}  // namespace winadmin
