/*
 * Turns the server's text into verdicts and fields. The judge is the one part with memory: it
 * keeps the code of an open multi-line reply from call to call, while the parsers work on their
 * arguments alone. Listing lines are read by nextField with a cursor that the caller owns, so the
 * order of the calls decides which column each one gets.
 */
#include "net/ftp_replies.h"

#include <vector>

namespace net {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

void skipBlanks(std::string_view text, size_t& at) {
  while (at < text.size() && isBlank(text[at])) ++at;
}

// Leaves the cursor just behind the field. At the end of the line it returns an empty field, so
// short lines yield empty values and no error.
std::string_view nextField(std::string_view text, size_t& at) {
  skipBlanks(text, at);
  const size_t start = at;
  while (at < text.size() && !isBlank(text[at])) ++at;
  return text.substr(start, at - start);
}

bool isNumber(std::string_view field) {
  if (field.empty()) return false;
  for (char c : field)
    if (!isDigit(c)) return false;
  return true;
}

// Reads leading digits after an optional sign and stops at the first other character, so "12,345"
// gives 12 and a field without digits gives 0. Capping at each step keeps v from overflowing:
// 3000000000 ends as 2147483647.
int32_t sizeOf(std::string_view field) {
  size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int64_t v = 0;
  for (; i < field.size() && isDigit(field[i]); ++i) {
    v = v * 10 + (field[i] - '0');
    if (v > INT32_MAX) v = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

}  // namespace

FtpReplyJudge::Verdict FtpReplyJudge::Line(std::string_view line) {
  if (!continuation_.empty()) {
    // After "226-", only "226" alone or "226 " with a blank closes the reply; another "226-" or
    // free text keeps it open. The closing line then goes on to be judged below.
    const bool last = line.size() >= 3 && line.substr(0, 3) == continuation_ && (line.size() == 3 || line[3] == ' ');
    if (!last) return Verdict::Wait;
    continuation_.clear();
  } else if (line.size() >= 4 && line[3] == '-') {
    continuation_.assign(line.substr(0, 3));
    return Verdict::Wait;
  }
  const char first = line.empty() ? '\0' : line[0];
  // A 1xx reply is preliminary, so the final one is still to come.
  if (first == '1') return Verdict::Wait;
  if (first == '2' || first == '3') return Verdict::Success;
  if (afterAbort_ && line.substr(0, 3) == "426") return Verdict::Wait;
  return Verdict::Failure;
}

bool ParsePasvReply(std::string_view reply, uint32_t& address, uint16_t& port) {
  if (reply.substr(0, 3) != "227") return false;
  size_t at = reply.find('(');
  if (at == std::string_view::npos) return false;
  ++at;
  uint32_t n[6] = {};
  for (uint32_t& v : n) {
    // Each number must start right here, so a blank after a comma fails the parse. Testing against
    // the size also covers the step below, which can leave the cursor one past the end.
    if (at >= reply.size() || !isDigit(reply[at])) return false;
    v = 0;
    while (at < reply.size() && isDigit(reply[at]) && v < 1000) v = v * 10 + static_cast<uint32_t>(reply[at++] - '0');
    // The loop above stops once v reaches 1000, so a long run of digits cannot overflow and is
    // rejected here.
    if (v > 255) return false;
    ++at;  // one separator
  }
  const uint8_t bytes[4] = {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]), static_cast<uint8_t>(n[2]),
                            static_cast<uint8_t>(n[3])};
  // The first number goes into the lowest byte: 10,0,0,1 becomes 0x0100000A, which little-endian
  // memory holds in network order.
  address = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  // High byte first: 4,1 gives 4 * 256 + 1 = 1025.
  port = static_cast<uint16_t>(n[4] * 256 + n[5]);
  return true;
}

bool ParsePwdReply(std::string_view reply, std::string& path) {
  if (reply.size() < 6) return false;
  // Skips the code, the blank and the opening quote. Without a closing quote, find gives npos and
  // the whole rest is taken.
  const std::string_view rest = reply.substr(5);
  path.assign(rest.substr(0, rest.find('"')));
  return true;
}

bool ParseFtpListLine(std::string_view line, bool longFormat, FtpDirEntry& e) {
  e = FtpDirEntry{};
  e.line.assign(line);
  if (!longFormat) {
    e.name.assign(line);
    return true;
  }
  // Setting bit 0x20 folds ASCII capitals to small letters, so "Total 12" is skipped like "total
  // 12".
  if (line.size() >= 2 && (line[0] | 0x20) == 't' && (line[1] | 0x20) == 'o') return false;
  size_t at = 0;
  if (line.empty() || !isDigit(line[0])) {
    e.isDir = !line.empty() && line[0] == 'd';
    for (int i = 0; i < 3; ++i) nextField(line, at);
    const std::string_view fourth = nextField(line, at);
    // Reads the fifth field with a second cursor. In "-rw-r--r-- 1 owner 4096 Jan 5 12:00 a" the
    // fourth field is the size, so the cursor must still stand before "Jan" for the date loop.
    size_t afterFifth = at;
    const std::string_view fifth = nextField(line, afterFifth);
    // A numeric group is followed by the size: "owner 100 4096 Jan ...".
    if (isNumber(fourth) && !isNumber(fifth)) {
      e.size = sizeOf(fourth);
    } else {
      e.size = sizeOf(fifth);
      at = afterFifth;
    }
    for (int i = 0; i < 3; ++i) {
      const std::string_view f = nextField(line, at);
      if (i) e.time += ' ';
      e.time.append(f);
    }
  } else {
    e.time.append(nextField(line, at));
    e.time += ' ';
    e.time.append(nextField(line, at));
    const std::string_view third = nextField(line, at);
    // DOS listings put "<DIR>" where a file has its size.
    if (!third.empty() && third[0] == '<') e.isDir = true;
    else e.size = sizeOf(third);
  }
  // Takes the whole rest of the line, so blanks inside a file name survive.
  skipBlanks(line, at);
  e.name.assign(line.substr(at));
  return true;
}

}  // namespace net
