#pragma once
// The FTP client's texts, without sockets: judging reply lines (with
// continuation lines), the PASV answer, the PWD answer and directory
// listing lines (Unix and DOS style).

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// Judges a reply one line at a time.
class FtpReplyJudge {
 public:
  enum class Verdict { Wait, Success, Failure };
  // afterAbort: the command was ABOR, whose 426 is followed by the final line.
  void Start(bool afterAbort) {
    continuation_.clear();
    afterAbort_ = afterAbort;
  }
  Verdict Line(std::string_view line);

 private:
  std::string continuation_;  // the code of a multi-line reply, while in it
  bool afterAbort_ = false;
};

// "227 ... (h1,h2,h3,h4,p1,p2)": the address (network order) and port.
// False when the reply does not start with "227" or has no "(" or numbers.
bool ParsePasvReply(std::string_view reply, uint32_t& address, uint16_t& port);

// The path of a PWD answer ("257 "/dir" ..."): from the sixth character to
// the next double quote. False (path unchanged) for a reply under 6
// characters.
bool ParsePwdReply(std::string_view reply, std::string& path);

struct FtpDirEntry {
  std::string line, name, time;
  bool isDir = false;
  int32_t size = 0;
};
// A listing line; false when it raises no event (a "total" line).
bool ParseFtpListLine(std::string_view line, bool longFormat, FtpDirEntry& entry);

}  // namespace net
