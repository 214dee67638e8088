/*
 * Converts data between two DataStreams: a plain copy, and encoders and decoders for base64,
 * quoted-printable, URL and uu form. Each codec loops over a small stack buffer, reading a block
 * or a line, translating it and writing the result, until a read returns nothing or a write fails.
 * What one read leaves unfinished (a base64 group, a cut escape, the output column) is carried
 * into the next. The codecs mark the source completed at the start, and the shared finishing
 * helpers gather both streams' error codes and withdraw that mark on failure.
 */
#include "mail/transfer_codecs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/runtime/paths.h"

namespace mail {

namespace {

// Every line-oriented codec reads at most this much at a time.
constexpr size_t kWorkSize = 272;
constexpr size_t kDecodeLine = 271;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHex[] = "0123456789ABCDEF";

struct Base64Table {
  // Bytes outside the alphabet, "=" and line ends included, hold -1, so a decoder can tell them by
  // the sign alone.
  int8_t value[256];
  Base64Table() {
    std::memset(value, -1, sizeof value);
    for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};
const Base64Table kBase64;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Takes both streams' codes, so the next run starts clean, and picks the
// one to report: the codec's own failure first, then the stream named first.
int Finish(DataStream& first, DataStream& second, int rc) {
  // Both codes are taken before either is looked at; returning early on the first would leave the
  // second behind in its stream.
  int a = first.TakeError();
  int b = second.TakeError();
  if (rc == 0) rc = a != 0 ? a : b;
  return rc;
}

int FinishEncoder(DataStream& source, DataStream& destination, int rc) {
  rc = Finish(source, destination, rc);
  // The encoders set this mark to true on entry, so a failure has to take it back here.
  if (rc != 0) source.SetCompleted(false);
  return rc;
}

int FinishDecoder(DataStream& source, DataStream& destination, int rc) {
  // Unlike the encoders' order, the destination's code outranks the source's. Running out of
  // volumes counts as the normal end of the input, whether it comes as the codec's result or from
  // the source, and so does not fail the decoding.
  int d = destination.TakeError();
  int s = source.TakeError();
  if (s == kNoMoreVolumes) s = 0;
  if (rc == kNoMoreVolumes) rc = 0;
  if (rc == 0) rc = d != 0 ? d : s;
  if (rc != 0) source.SetCompleted(false);
  return rc;
}

bool EndsLine(const char* line, size_t n) { return n > 0 && line[n - 1] == '\n'; }

}  // namespace

int CopyStream(DataStream& source, DataStream& destination) {
  char block[2048];
  int rc = 0;
  for (;;) {
    size_t n = source.ReadBlock(block, sizeof block);
    // A read of nothing ends the loop for the end of data and for a read error alike; Finish tells
    // them apart by the source's code.
    if (n == 0) break;
    rc = destination.WriteBlock(block, n);
    if (rc != 0) break;
  }
  return Finish(source, destination, rc);
}

// ------------------------------------------------------------------ base64

int EncodeBase64(DataStream& source, DataStream& destination, uint64_t volumeSize) {
  source.SetCompleted(true);
  // A full line is 72 characters and CR LF, 74 bytes. With a volume size of 1000 the limit is 924,
  // so a line begun there ends at 998. A volume size of 76 or less gives limit 0 and a new volume
  // after each line; size 0 turns splitting off.
  const uint64_t limit = volumeSize > 76 ? volumeSize - 76 : 0;
  char block[54];
  char line[80];
  int rc = 0;
  for (;;) {
    size_t n = source.ReadBlock(block, sizeof block);
    if (n == 0) break;
    char* out = line;
    const auto* in = reinterpret_cast<const uint8_t*>(block);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
      // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E and becomes
      // "TWFu".
      uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
      out[0] = kAlphabet[v >> 18];
      out[1] = kAlphabet[(v >> 12) & 63];
      out[2] = kAlphabet[(v >> 6) & 63];
      out[3] = kAlphabet[v & 63];
      out += 4;
    }
    // The block size, 54, is divisible by three, so full blocks need no padding and it can appear
    // only after a shorter read. "Ma" gives "TWE=" and "M" gives "TQ==".
    if (n - i == 2) {
      uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
      *out++ = kAlphabet[v >> 18];
      *out++ = kAlphabet[(v >> 12) & 63];
      *out++ = kAlphabet[(v >> 6) & 63];
      *out++ = '=';
    } else if (n - i == 1) {
      uint32_t v = in[i] << 16;
      *out++ = kAlphabet[v >> 18];
      *out++ = kAlphabet[(v >> 12) & 63];
      *out++ = '=';
      *out++ = '=';
    }
    *out++ = '\r';
    *out++ = '\n';
    rc = destination.WriteBlock(line, static_cast<size_t>(out - line));
    if (rc != 0) break;
    if (volumeSize != 0 && destination.Position() > limit) {
      rc = destination.NextVolume();
      if (rc != 0) break;
    }
  }
  return FinishEncoder(source, destination, rc);
}

int DecodeBase64(DataStream& source, DataStream& destination) {
  source.SetCompleted(true);
  char line[kWorkSize + 1];
  char out[kWorkSize];
  uint8_t quad[4];
  int have = 0;  // characters of an unfinished group
  int rc = 0;
  auto flushGroup = [&](char*& o) {
    // Two characters carry one byte, three carry two; one carries nothing.
    if (have >= 2) *o++ = static_cast<char>((quad[0] << 2) | (quad[1] >> 4));
    // Must see the count before it is reset; the leftover low bits of the last character are
    // dropped.
    if (have == 3) *o++ = static_cast<char>((quad[1] << 4) | (quad[2] >> 2));
    have = 0;
  };
  for (;;) {
    // A read that stops short of an LF is the middle of a line: its
    // unfinished group is completed by the next read.
    size_t n = source.ReadLine(line, kDecodeLine);
    char* o = out;
    if (n == 0) {
      flushGroup(o);
      if (o != out) rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
      break;
    }
    for (size_t i = 0; i < n; ++i) {
      // Whole groups of four alphabet characters, the usual case, at once.
      while (have == 0 && i + 4 <= n) {
        const auto* p = reinterpret_cast<const uint8_t*>(line + i);
        int8_t a = kBase64.value[p[0]], b = kBase64.value[p[1]];
        int8_t c = kBase64.value[p[2]], d = kBase64.value[p[3]];
        // A single -1 makes the OR negative, so one test covers all four. The group then goes to
        // the character-by-character path below, which skips what is not in the alphabet. The fast
        // path also needs have to be 0, or it would cut groups at the wrong places.
        if ((a | b | c | d) < 0) break;
        *o++ = static_cast<char>((a << 2) | (b >> 4));
        *o++ = static_cast<char>((b << 4) | (c >> 2));
        *o++ = static_cast<char>((c << 6) | d);
        i += 4;
      }
      // The fast path may have used up the line, and line[i] would then lie behind the data read.
      if (i >= n) break;
      int8_t v = kBase64.value[static_cast<uint8_t>(line[i])];
      // "=" is skipped like any other foreign character; it is the end of the line that closes a
      // short group.
      if (v < 0) continue;
      quad[have++] = static_cast<uint8_t>(v);
      if (have == 4) {
        *o++ = static_cast<char>((quad[0] << 2) | (quad[1] >> 4));
        *o++ = static_cast<char>((quad[1] << 4) | (quad[2] >> 2));
        *o++ = static_cast<char>((quad[2] << 6) | quad[3]);
        have = 0;
      }
    }
    // "TWE=" and a line end leave three characters waiting, which come out as "Ma". Unpadded input
    // decodes the same way. Without an LF the group stays open, because the line goes on in the
    // next read.
    if (EndsLine(line, n)) flushGroup(o);
    if (o != out) {
      rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
      if (rc != 0) break;
    }
    if (destination.Error() != 0) break;
  }
  return FinishDecoder(source, destination, rc);
}

// -------------------------------------------------------- quoted-printable

int EncodeQuotedPrintable(DataStream& source, DataStream& destination, uint64_t volumeSize) {
  source.SetCompleted(true);
  const uint64_t limit = volumeSize > 76 ? volumeSize - 76 : 0;
  constexpr size_t kLine = 270;
  char line[kLine + 1];
  // Worst case per input byte: a soft break and an escape.
  char out[kLine * 6 + 8];
  // Lives outside the read loop because a long source line arrives in several reads while its
  // output line continues.
  int column = 0;
  int rc = 0;
  for (;;) {
    if (volumeSize != 0 && destination.Position() > limit) {
      rc = destination.NextVolume();
      if (rc != 0) break;
    }
    size_t n = source.ReadLine(line, kLine);
    if (n == 0) break;
    char* o = out;
    auto softBreak = [&] {
      *o++ = '=';
      *o++ = '\r';
      *o++ = '\n';
      column = 0;
    };
    auto escape = [&](uint8_t c) {
      // Keeps every encoded line within 76 characters, "=" included.
      if (column >= 73) softBreak();
      *o++ = '=';
      *o++ = kHex[c >> 4];
      *o++ = kHex[c & 15];
      column += 3;
    };
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<uint8_t>(line[i]);
      // Column 75 leaves room for just the "=" of a soft break, which makes 76. The test comes
      // before the character is looked at, so even an LF here is preceded by a soft break; the
      // decoder joins the two and the text is unchanged.
      if (column >= 75) softBreak();
      if (c == '\n') {
        *o++ = '\r';
        *o++ = '\n';
        column = 0;
      } else if (c == ' ' || c == '\t') {
        // A blank may not end an encoded line, since mail transport may strip it: "a " before an
        // LF becomes "a=20". The last byte of a read is escaped too, because what follows it is
        // not yet known.
        if (i + 1 < n && line[i + 1] != '\n') {
          *o++ = static_cast<char>(c);
          ++column;
        } else {
          escape(c);
        }
      } else if (c >= '!' && c <= '~' && c != '=') {
        *o++ = static_cast<char>(c);
        ++column;
      } else {
        // Takes "=" itself (as "=3D"), control characters, a CR that the read passed on, and bytes
        // from 0x80 up.
        escape(c);
      }
    }
    rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
    if (rc != 0) break;
  }
  return FinishEncoder(source, destination, rc);
}

int DecodeQuotedPrintable(DataStream& source, DataStream& destination) {
  source.SetCompleted(true);
  char line[kWorkSize + 1];
  // An escape cut by the end of a read waits here for the rest of its line.
  char pending[3];
  size_t pendingLength = 0;
  char text[kWorkSize + 4];
  char out[kWorkSize + 8];
  int rc = 0;
  for (;;) {
    size_t n = source.ReadLine(line, kDecodeLine);
    bool ended = EndsLine(line, n);
    bool atEnd = n == 0;
    if (atEnd && pendingLength == 0) break;
    // The LF is set aside so that the end of the text is the end of the line; it is written back
    // below unless a soft break swallows it.
    if (ended) --n;
    std::memcpy(text, pending, pendingLength);
    std::memcpy(text + pendingLength, line, n);
    size_t length = pendingLength + n;
    pendingLength = 0;
    // At the end of the source a waiting escape gets one last pass with no new bytes. It then
    // counts as complete, so a lone "=" is a soft break and "=4" comes out as written.
    const bool lineComplete = ended || atEnd;
    char* o = out;
    bool softBreak = false;
    size_t i = 0;
    while (i < length) {
      char c = text[i];
      if (c != '=') {
        *o++ = c;
        ++i;
        continue;
      }
      size_t left = length - i - 1;
      // If a read stops after "=4", those two bytes wait, and a next read starting with "1"
      // completes "=41", the letter A. At most two bytes ever wait, so pending cannot overflow.
      if (left < 2 && !lineComplete) {
        std::memcpy(pending, text + i, left + 1);
        pendingLength = left + 1;
        break;
      }
      if (left == 0) {
        softBreak = true;
        ++i;
        break;
      }
      int hi = HexValue(text[i + 1]);
      int lo = left >= 2 ? HexValue(text[i + 2]) : -1;
      if (hi >= 0 && lo >= 0) {
        *o++ = static_cast<char>(hi * 16 + lo);
        i += 3;
      } else {
        *o++ = '=';
        *o++ = text[i + 1];
        // A malformed escape is kept with the character behind it, and that character is not
        // examined again: "==41" yields "==41", not "=A".
        i += 2;
      }
    }
    // The last line of a source without a final LF gets none either.
    if (ended && !softBreak) *o++ = '\n';
    if (o != out) {
      rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
      if (rc != 0) break;
    }
    if (destination.Error() != 0 || atEnd) break;
  }
  return FinishDecoder(source, destination, rc);
}

// --------------------------------------------------------------------- URL

int EncodeUrl(DataStream& source, DataStream& destination) {
  source.SetCompleted(true);
  char block[270];
  // Each byte grows to three at worst. Letters, digits and six marks pass unchanged, and a blank
  // becomes "+": "a b&" is written as "a+b%26".
  char out[270 * 3];
  int rc = 0;
  for (;;) {
    size_t n = source.ReadBlock(block, sizeof block);
    if (n == 0) break;
    char* o = out;
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<uint8_t>(block[i]);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '*' || c == '-' || c == '.' || c == '/' || c == '@' || c == '_') {
        *o++ = static_cast<char>(c);
      } else if (c == ' ') {
        *o++ = '+';
      } else {
        *o++ = '%';
        *o++ = kHex[c >> 4];
        *o++ = kHex[c & 15];
      }
    }
    rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
    if (rc != 0) break;
  }
  return FinishEncoder(source, destination, rc);
}

int DecodeUrl(DataStream& source, DataStream& destination) {
  source.SetCompleted(true);
  char line[kWorkSize + 1];
  char pending[3];
  size_t pendingLength = 0;
  char text[kWorkSize + 4];
  char out[kWorkSize + 4];
  int rc = 0;
  for (;;) {
    size_t n = source.ReadLine(line, kDecodeLine);
    bool ended = EndsLine(line, n);
    bool atEnd = n == 0;
    if (atEnd && pendingLength == 0) break;
    // The LF is not written back, so line breaks in the encoded text vanish; a line feed that
    // belongs to the data arrives as "%0A".
    if (ended) --n;
    std::memcpy(text, pending, pendingLength);
    std::memcpy(text + pendingLength, line, n);
    size_t length = pendingLength + n;
    pendingLength = 0;
    const bool lineComplete = ended || atEnd;
    char* o = out;
    size_t i = 0;
    while (i < length) {
      char c = text[i];
      if (c == '+') {
        *o++ = ' ';
        ++i;
      } else if (c == '%') {
        size_t left = length - i - 1;
        // As in the quoted-printable decoder, an escape cut by the end of a read waits for the
        // next one.
        if (left < 2 && !lineComplete) {
          std::memcpy(pending, text + i, left + 1);
          pendingLength = left + 1;
          break;
        }
        // A "%" may be the last character of a complete line, so each digit is read only if it
        // exists.
        int hi = left >= 1 ? HexValue(text[i + 1]) : -1;
        int lo = left >= 2 ? HexValue(text[i + 2]) : -1;
        if (hi >= 0 && lo >= 0) {
          *o++ = static_cast<char>(hi * 16 + lo);
          i += 3;
        } else {
          *o++ = '%';
          // Only the "%" is passed on and scanning resumes right behind it, so "%%41" becomes
          // "%A".
          ++i;
        }
      } else {
        *o++ = c;
        ++i;
      }
    }
    if (o != out) {
      rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
      if (rc != 0) break;
    }
    if (destination.Error() != 0 || atEnd) break;
  }
  return FinishDecoder(source, destination, rc);
}

// -------------------------------------------------------------------- uu

namespace {

std::string PartLine(unsigned k, unsigned parts) {
  return "------------ Part " + std::to_string(k) + " of " + std::to_string(parts) +
         " ------------\r\n";
}

std::string EndOfPartLine(unsigned k, unsigned parts) {
  return "-------- End of part " + std::to_string(k) + " of " + std::to_string(parts) +
         " --------\r\n";
}

// Zero is written as a backquote instead of a blank, which could be trimmed from the end of a
// line; the decoder's mask of 63 maps both to 0.
char UuChar(uint32_t v) { return v == 0 ? '`' : static_cast<char>(v + 32); }

bool StartsWith(const char* line, size_t n, std::string_view prefix) {
  return n >= prefix.size() && std::memcmp(line, prefix.data(), prefix.size()) == 0;
}

// "end" alone on its line (its line end in either form).
bool IsEndLine(const char* line, size_t n) {
  if (!StartsWith(line, n, "end")) return false;
  for (size_t i = 3; i < n; ++i) {
    if (line[i] != '\n' && line[i] != '\r') return false;
  }
  return true;
}

}  // namespace

int Uuencode(DataStream& source, DataStream& destination, std::string_view name,
             std::string_view mode, unsigned parts, uint64_t volumeSize) {
  // Returned before either stream is touched, so no completed mark or error code changes.
  if (name.empty()) return kNoUuName;
  source.SetCompleted(true);
  // The 235 bytes held back cover one more data line of 63 bytes together with the end-of-part
  // line or the closing lines. The limit matters only when parts is not 0.
  const uint64_t limit = volumeSize > 235 ? volumeSize - 235 : 0;
  unsigned k = 1;
  std::string head;
  if (parts != 0) head = PartLine(k, parts);
  head += "begin ";
  head.append(mode);
  head += ' ';
  head.append(name);
  head += "\r\n";
  int rc = destination.WriteBlock(head.data(), head.size());
  char block[45];
  char line[64];
  while (rc == 0) {
    size_t n = source.ReadBlock(block, sizeof block);
    if (n == 0) break;
    char* o = line;
    *o++ = static_cast<char>(n + 32);
    // The first character carries the byte count and four follow for every three bytes: "Cat"
    // becomes "#0V%T", and 45 bytes give "M" with 60 characters.
    const auto* in = reinterpret_cast<const uint8_t*>(block);
    for (size_t i = 0; i < n; i += 3) {
      // Missing bytes of the last group count as zero, so the group still has four characters; the
      // line's count tells the decoder how many bytes are real.
      uint32_t v = in[i] << 16;
      if (i + 1 < n) v |= in[i + 1] << 8;
      if (i + 2 < n) v |= in[i + 2];
      *o++ = UuChar(v >> 18);
      *o++ = UuChar((v >> 12) & 63);
      *o++ = UuChar((v >> 6) & 63);
      *o++ = UuChar(v & 63);
    }
    *o++ = '\r';
    *o++ = '\n';
    rc = destination.WriteBlock(line, static_cast<size_t>(o - line));
    if (rc != 0) break;
    if (parts != 0 && destination.Position() > limit) {
      // The order matters: the end-of-part line still belongs to the old volume, and the next
      // part's line must be the first thing in the new one.
      std::string end = EndOfPartLine(k, parts);
      rc = destination.WriteBlock(end.data(), end.size());
      if (rc == 0) rc = destination.NextVolume();
      if (rc != 0) break;
      ++k;
      std::string next = PartLine(k, parts);
      rc = destination.WriteBlock(next.data(), next.size());
    }
  }
  if (rc == 0) {
    // The backquote is a data line of zero bytes, which is where Uudecode stops reading data
    // before it expects "end".
    std::string tail = "`\r\nend\r\n";
    if (parts != 0) tail += EndOfPartLine(k, parts);
    tail += ' ';
    rc = destination.WriteBlock(tail.data(), tail.size());
  }
  return FinishEncoder(source, destination, rc);
}

int Uudecode(DataStream& source, DataStream& destination, std::string* nameBuffer, bool strict,
             std::string* outMode) {
  source.SetCompleted(true);
  char line[kWorkSize + 1];
  // 1. The "begin" line, at the start of a line.
  bool lineStart = true;
  size_t n = 0;
  for (;;) {
    n = source.ReadLine(line, kDecodeLine);
    // The destination has not been opened yet, so input without a "begin" line creates no output.
    if (n == 0) return FinishDecoder(source, destination, kNoUuBegin);
    if (lineStart && StartsWith(line, n, "begin ")) break;
    // A long line comes in pieces; without this, "begin " at the start of a later piece would pass
    // for a line of its own.
    lineStart = EndsLine(line, n);
  }
  // 2. Mode and name.
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ')) --n;
  // "begin " followed by blanks alone is cut back to "begin" above.
  size_t i = std::min<size_t>(6, n);
  std::string mode;
  while (i < n && line[i] >= '0' && line[i] <= '7') mode += line[i++];
  while (i < n && line[i] == ' ') ++i;
  std::string lineName(line + i, n - i);
  if (outMode) *outMode = mode;
  // 3. The output name. The data may only name a file, never a folder.
  auto safeName = [&]() -> std::string {
    std::string base = rtl::ExtractFileName(lineName);
    if (base.empty() || base == "." || base == "..") return {};
    return base;
  };
  std::string outName;
  // A nameBuffer without a trailing slash is the whole output name and the name in the data is
  // ignored. With one it is a folder, and the file name from the data is appended. Null or empty
  // leaves that file name alone.
  if (nameBuffer && !nameBuffer->empty() && nameBuffer->back() != '\\' &&
      nameBuffer->back() != '/') {
    outName = *nameBuffer;
  } else {
    std::string base = safeName();
    if (base.empty()) return FinishDecoder(source, destination, kNoUuName);
    outName = (nameBuffer ? *nameBuffer : std::string()) + base;
  }
  if (outName.size() > 259) outName.resize(259);
  // Handed back before the open, so the caller learns the name, cut to 259 characters if need be,
  // even when opening fails.
  if (nameBuffer) *nameBuffer = outName;
  int rc = destination.Open(outName, kAccessWrite, true, EstimateUudecoded(source.Total()));
  if (rc != 0) return FinishDecoder(source, destination, rc);

  // 4. and 5. Data lines up to the line that announces no bytes.
  int firstCount = -1;
  bool sawShorter = false;
  bool endSeen = false;
  char out[64];
  for (;;) {
    n = source.ReadLine(line, kWorkSize);
    if (n == 0) return FinishDecoder(source, destination, kShortUuencoded);
    // "M" is 77, giving 45 bytes; a backquote is 96, giving 64, which the mask turns into 0.
    const int count = (static_cast<uint8_t>(line[0]) - 32) & 63;
    if (strict) {
      bool charsOk = true;
      for (size_t j = 0; j < n; ++j) {
        char c = line[j];
        if (c == '\n') continue;
        if (c < ' ' || c > '`') {
          charsOk = false;
          break;
        }
      }
      // The 2 stands for the count character and the LF: a count of 45 needs 4 * 15 + 2 = 62
      // bytes. A CR would break both the length and the character test, so strict decoding needs
      // lines delivered without it.
      bool lengthOk = n == static_cast<size_t>(4 * ((count + 2) / 3) + 2) && line[0] != ' ';
      // Once a line shorter than the first has been seen, a zero count is accepted at any length,
      // for instance a blank first character with trailing characters.
      bool closing = count == 0 && sawShorter;
      if (!charsOk || !(lengthOk || closing)) {
        // The lower-case letters of "end" fail the character test, so it lands here when the zero
        // line is absent. Other rejected lines, such as the part lines Uuencode writes between
        // volumes, are skipped.
        if (StartsWith(line, n, "end\n")) {
          endSeen = true;
          break;
        }
        continue;
      }
    }
    if (count == 0) break;
    if (firstCount < 0) firstCount = count;
    if (count < firstCount) sawShorter = true;
    auto at = [&](size_t j) -> uint32_t {
      // Positions behind the line's end read as zero, so a line whose trailing blanks were trimmed
      // still decodes in full.
      return j < n && line[j] != '\n' ? (static_cast<uint8_t>(line[j]) - 32) & 63 : 0;
    };
    char* o = out;
    for (int b = 0, j = 1; b < count; b += 3, j += 4) {
      uint32_t v = (at(j) << 18) | (at(j + 1) << 12) | (at(j + 2) << 6) | at(j + 3);
      char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
      // Drops the fill of the last group. The mask limits count to 63, so out always has room.
      for (int k = 0; k < 3 && b + k < count; ++k) *o++ = bytes[k];
    }
    rc = destination.WriteBlock(out, static_cast<size_t>(o - out));
    if (rc != 0) return FinishDecoder(source, destination, rc);
  }
  // 6. The closing "end".
  if (!endSeen) {
    n = source.ReadLine(line, kWorkSize);
    // The data is already written by now; a missing "end" changes only the result code and the
    // source's completed mark.
    if (!IsEndLine(line, n)) rc = kNoUuEnd;
  }
  destination.Flush();
  return FinishDecoder(source, destination, rc);
}

// --------------------------------------------------------------- estimates

uint64_t EstimateBase64Encoded(uint64_t n) { return ((4 * (n + 4) / 3 + 1) * 56) / 54 + 2; }
// Output is largest when every byte is escaped: 25 bytes fill a line with 75 characters, then a
// soft break adds three, about 3.1 per byte. PlainTextBodyOf relies on this to size its buffer.
uint64_t EstimateQpEncoded(uint64_t n) { return 4 * n + 8; }
uint64_t EstimateBase64Decoded(uint64_t n) { return 3 * n / 4 + 3; }
uint64_t EstimateQpDecoded(uint64_t n) { return 2 * n + 2; }
// For one full line of 62 bytes the steps give 60, then 45, and 1 is added: 46 for 45 real bytes.
uint64_t EstimateUudecoded(uint64_t n) { return ((45 * n / 46) * 3) / 4 + 1; }
// Every 45 bytes become a line of 63; a null name is counted as 260 characters.
uint64_t EstimateUuencoded(uint64_t n, const char* name) {
  return (name ? std::strlen(name) : 260) + 63 * n / 45 + 157;
}

}  // namespace mail
