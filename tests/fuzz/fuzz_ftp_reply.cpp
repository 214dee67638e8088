// FTP reply lines: judging with continuation lines, PASV and PWD answers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/ftp_replies.h"

// The low bit of the first byte sets how the judge starts; the rest is cut at LF, and one judge
// sees all the lines in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  net::FtpReplyJudge judge;
  judge.Start(data[0] & 1);
  size_t at = 0;
  // With <=, "a\n" gives "a" and then an empty line.
  while (at <= input.size()) {
    const size_t end = std::min(input.find('\n', at), input.size());
    const std::string line = input.substr(at, end - at);
    judge.Line(line);
    uint32_t address;
    uint16_t port;
    net::ParsePasvReply(line, address, port);
    std::string path;
    net::ParsePwdReply(line, path);
    at = end + 1;
  }
  return 0;
}
