#pragma once
// TcwLogText: appends a block of lines to a text file, optionally after a
// date-and-time line and a header line. The "LogFile" action writes the
// alert text to "Vantorel.Log" in the action's folder with it.
//
// Each writeLog opens the file for appending (creating it), writes the whole
// block and closes it, under one process-wide lock: blocks written at the
// same time, through any instance and from any thread, never interleave.
// Names go through rtl::mapWindowsPath; lines end in CR LF.

#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"

namespace winadmin {

// The input/output error writeLog raises.
class EInOutError : public rtl::Exception {
 public:
  EInOutError(const std::string& message, int errorCode)
      : rtl::Exception(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

class TcwLogText : public vcl::TComponent {
  VCL_CLASS(TcwLogText)
 public:
  explicit TcwLogText(vcl::TComponent* owner);

  const std::string& logFileName() const { return FlogFileName; }
  void SetlogFileName(const std::string& value) { FlogFileName = value; }
  bool DateStamp() const { return FDateStamp; }
  void SetDateStamp(bool value) { FDateStamp = value; }
  const std::string& Header() const { return FHeader; }
  void SetHeader(const std::string& value) { FHeader = value; }
  vcl::TStringList* LogData() { return &FLogData; }
  void SetLogData(const vcl::TStrings& lines) { FLogData.Assign(lines); }
  bool LoggingActive() const { return FLoggingActive; }

  // logFileName as it stands when it holds "\", ":" or "/"; otherwise the
  // name in the program's folder.
  std::string FullLogFileName() const;
  // Raises EInOutError when the file can be neither appended to nor
  // created ("Unable to create error log file:..."), or a write fails.
  void writeLog();

 private:
  std::string FlogFileName;
  vcl::TStringList FLogData;
  bool FDateStamp = true;
  std::string FHeader;
  bool FLoggingActive = false;
};

}  // namespace winadmin
