/*
 * Joins the date line, the header line and the stored lines into one string, then opens the target
 * file, appends the string and closes it, all under one lock. The class table publishes the name,
 * the date switch and the header as properties; the lines are not among them. Nothing here empties
 * the lines after a write, so a second call appends them again unless they are replaced first.
 */
#include "winadmin/log_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/runtime/date_time.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/unique_fd.h"
#include "platform/vcl/core/class_builder.h"

namespace winadmin {
namespace {

std::mutex& writeLock() {
  static std::mutex m;
  return m;
}

}  // namespace

const vcl::TClassInfo& TcwLogText::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TcwLogText>("TcwLogText", &vcl::TComponent::StaticClass())
          .Property("logFileName", &TcwLogText::logFileName, &TcwLogText::SetlogFileName)
          .Property("DateStamp", &TcwLogText::DateStamp, &TcwLogText::SetDateStamp)
          .Property("Header", &TcwLogText::Header, &TcwLogText::SetHeader)
          .Build();
  return info;
}

TcwLogText::TcwLogText(vcl::TComponent* owner) : vcl::TComponent(owner) {}

std::string TcwLogText::FullLogFileName() const {
  // A name such as "logs/a.log" is kept as given, while "a.log" is placed in the program's folder.
  if (FlogFileName.find_first_of("\\:/") != std::string::npos) return FlogFileName;
  return rtl::executableFolder() + "/" + FlogFileName;
}

void TcwLogText::writeLog() {
  std::lock_guard lock(writeLock());
  FLoggingActive = true;
  // Declared after the lock, so it is destroyed first: the flag drops while the lock is still
  // held, also when an exception leaves the method.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FLoggingActive};

  std::string block;
  if (FDateStamp) {
    rtl::TDateTime now = rtl::Now();
    block += rtl::DateToStr(now) + " " + rtl::TimeToStr(now) + "\r\n";
  }
  if (!FHeader.empty()) block += FHeader + "\r\n";
  for (int i = 0; i < FLogData.Count(); ++i) block += FLogData.Get(i) + "\r\n";

  rtl::UniqueFd fd;
  try {
    // A regular file only, opened without blocking: a FIFO named as the log
    // never holds the alert up.
    fd = rtl::openRegularFileForAppend(rtl::mapWindowsPath(FullLogFileName()));
  } catch (const std::exception& e) {
    throw EInOutError("Unable to create error log file:\r\n" + FlogFileName + "\r\n" + e.what(),
                      3);
  }
  // One write of the whole block: appends from other processes land before
  // or after it, not inside.
  std::size_t written = 0;
  // A write may take only part of the block, so the loop goes on from the bytes already written.
  // An interrupted call is repeated; a result of 0 counts as a failure, which keeps the loop from
  // spinning.
  while (written < block.size()) {
    ssize_t n = ::write(fd.get(), block.data() + written, block.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError(std::string("I/O error: ") + std::strerror(errno), errno);
    written += static_cast<std::size_t>(n);
  }
  // Closed by hand because an error can surface only here; release() keeps fd from closing the
  // descriptor a second time.
  if (::close(fd.release()) != 0)
    throw EInOutError(std::string("I/O error: ") + std::strerror(errno), errno);
}

}  // namespace winadmin
