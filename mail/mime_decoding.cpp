// The decoding half of the MIME engine: a message (text or file) parsed into
// parts that record where their bodies lie, and each part decoded on request
// into a temporary file or into memory.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "mail/mime_headers.h"
#include "mail/mime_message.h"
#include "mail/transfer_codecs.h"
#include "net/text_helpers.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/unique_fd.h"

namespace mail {

namespace {

constexpr size_t kHeaderLine = 254;
constexpr size_t kBodyLine = 255;
constexpr size_t kCopyChunk = 16384;

// The comparison on c_str() stops at a NUL, so a name with a NUL and more bytes after
// "MIME-Version" would compare equal; the find rejects it.
bool SameName(const std::string& a, const char* b) {
  return net::TextCompareNoCase(a.c_str(), b) == 0 && a.find('\0') == std::string::npos;
}

bool IsEmptyLine(const char* line, size_t n) {
  return (n == 1 && line[0] == '\n') || (n == 2 && line[0] == '\r' && line[1] == '\n');
}

// Gives the length of the line end: 2 for CR LF, 1 for a bare LF, 0 for a piece cut out of a long
// line. Decode reads the 0 as a sign that the next piece does not start a line.
size_t LineEnd(const char* line, size_t n) {
  if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') return 2;
  if (n >= 1 && line[n - 1] == '\n') return 1;
  return 0;
}

uint64_t DecodedSize(int encoding, uint64_t encoded, uint64_t current) {
  switch (encoding) {
    case kEncoding7bit:
    case kEncoding8bit:
    case kEncodingBinary: return encoded;
    case kEncodingQuotedPrintable: return EstimateQpDecoded(encoded);
    case kEncodingBase64: return EstimateBase64Decoded(encoded);
    default: return current;
  }
}

// The attributes that a Content-Disposition field gives a part.
void ApplyDisposition(MimePart& part, const HeaderField& field) {
  part.Disposition = field.value;
  part.DispositionAttributes = field.attributes;
  std::string value;
  if (AttributeFound(field.attributes, "filename=", value)) part.FileName = value;
  // The last "name=" counts here, and it replaces a Name taken from an earlier Content-Type field.
  if (NameAttribute(field.attributes, true, value)) part.Name = value;
}

// A temporary file that is removed unless it is handed on.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Create(const char* prefix) {
    const char* folder = getenv("TMPDIR");
    std::string pattern = (folder && *folder) ? folder : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // mkstemp fills in the six X in place, so pattern holds the real file name afterwards. path_
    // is set only after success; when Create fails, the destructor finds nothing to remove.
    int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    fd_.reset(fd);
    path_ = pattern;
    return true;
  }
  int fd() const { return fd_.get(); }
  void CloseFd() { fd_.reset(); }
  const std::string& path() const { return path_; }
  std::string Release() {
    std::string p = std::move(path_);
    path_.clear();
    return p;
  }

 private:
  rtl::UniqueFd fd_;
  std::string path_;
};

// A short write goes on with the rest and an interrupted one is repeated. A write of 0 bytes
// counts as a failure, since the loop could otherwise run forever.
bool WriteAllTo(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int DecodeBody(int encoding, DataStream& source, DataStream& destination) {
  switch (encoding) {
    case kEncoding7bit:
    case kEncoding8bit:
    case kEncodingBinary: return CopyStream(source, destination);
    case kEncodingQuotedPrintable:
      // Quoted-printable depends on line ends, so both streams go into text mode first; the other
      // codecs use the mode the streams were opened with.
      source.SetBinary(false);
      destination.SetBinary(false);
      return DecodeQuotedPrintable(source, destination);
    case kEncodingBase64: return DecodeBase64(source, destination);
    default: return 0;
  }
}

}  // namespace

// Members go in reverse order: source is destroyed first, and only then do the two files get
// removed, so no stream still reads a copy that is being deleted.
struct MimeMessage::PartBody {
  TempFile copy;     // "mim1": a file-based body copied out of the message
  TempFile decoded;  // "mim2": the decoded content
  std::unique_ptr<DataStream> source;
};

// Parses MessageData in two steps from one stream: header lines into HeaderText, then the body
// line by line. Bodies are not copied; a part gets only BodyOffset and BodyLength, counted from
// the start of MessageData. OpenPartBody uses them later, so MessageData has to stay the same
// until the parts have been decoded.
int MimeMessage::Decode(int action) {
  actionState_ = action;
  // Outlives the action, unlike actionState_, which RunAction sets back to 0: OpenPartBody needs
  // it to tell whether MessageData is a file name or the text itself.
  sourceKind_ = action;
  std::unique_ptr<DataStream> source;
  if (action == kDecodeFile) {
    auto file = std::make_unique<FileDataStream>(nullptr, false, 0);
    int rc = file->Open(MessageData, kAccessRead, true, 0);
    if (rc != 0) {
      SetErrorText(StreamErrorText(rc));
      return rc;
    }
    source = std::move(file);
  } else {
    source = std::make_unique<MemoryDataStream>(MessageData.data(), MessageData.size());
  }
  if (int rc = SetPartCount(0); rc != 0) return rc;
  // A boundary left from an earlier message would make a message without one look like a
  // multipart.
  Boundary.clear();

  char line[kBodyLine + 2];
  uint64_t consumed = 0;
  try {
    // With HeaderText already filled, no header lines are read and consumed stays 0, so
    // MessageData is taken to start with the body.
    if (HeaderText.empty()) {
      bool lineStart = true;
      for (;;) {
        size_t n = source->ReadLine(line, kHeaderLine);
        if (n == 0) break;
        consumed += n;
        const bool beganLine = lineStart;
        lineStart = LineEnd(line, n) != 0;
        // A piece that holds just a line end can also be the tail of a longer line that was split;
        // only one that began a line is the blank line that closes the headers.
        if (beganLine && IsEmptyLine(line, n)) break;
        // A line longer than one read arrives in pieces that join up here.
        size_t end = LineEnd(line, n);
        HeaderText.append(line, n - end);
        if (end != 0) HeaderText += "\r\n";
      }
    }

    std::string_view rest = HeaderText;
    HeaderField field;
    std::string value;
    while (NextHeaderField(rest, field)) {
      if (SameName(field.name, "MIME-Version")) {
        // NextHeaderField ends the value at a blank, so "1.0 (produced by ...)" arrives here as
        // "1.0".
        if (field.value != "1.0") {
          SetErrorText("Unknown MIME type");
          return kUnknownMimeType;
        }
      } else if (SameName(field.name, "Content-Type")) {
        ContentType = field.value;
        ContentAttributes = field.attributes;
        // Part 0 exists already if Content-Transfer-Encoding or Content-Disposition came before
        // this field; it was made without this type, which is filled in here.
        if (parts_.size() == 1) {
          parts_[0]->ContentType = ContentType;
          parts_[0]->ContentAttributes = ContentAttributes;
        }
        if (AttributeFound(ContentAttributes, "boundary=", value)) Boundary = value;
      } else if (SameName(field.name, "Content-Transfer-Encoding")) {
        // A message without a boundary gets its part 0 from this field or from
        // Content-Disposition; with neither, Decode ends in kNoMimeBoundary. In a multipart, the
        // first body part takes over the same part 0.
        if (int rc = SetPartCount(1); rc != 0) return rc;
        MimePart& part = *parts_[0];
        part.ContentType = ContentType;
        part.ContentAttributes = ContentAttributes;
        if (NameAttribute(ContentAttributes, false, value)) part.Name = value;
        part.Encoding = EncodingFromName(field.value);
      } else if (SameName(field.name, "Content-Disposition")) {
        if (int rc = SetPartCount(1); rc != 0) return rc;
        MimePart& part = *parts_[0];
        part.ContentType = ContentType;
        part.ContentAttributes = ContentAttributes;
        ApplyDisposition(part, field);
      }
    }

    if (!Boundary.empty()) {
      enum class State { Preamble, Headers, Body } state = State::Preamble;
      long index = -1;
      uint64_t count = 0;
      uint64_t bodyOffset = 0;
      size_t lastLineEnd = 0;
      bool lineStart = true;
      const size_t b = Boundary.size();
      // Closes the current part when the next boundary line is met. For a body "abc" with CR LF,
      // count is 5 and lastLineEnd 2, so BodyLength becomes 3. Size is worked out from the full 5
      // and so comes out a little high.
      auto finish = [&] {
        MimePart& part = *parts_[index];
        part.Size = DecodedSize(part.Encoding, count, part.Size);
        // The line end before the boundary line belongs to the boundary,
        // whichever form it took.
        part.BodyLength = count >= lastLineEnd ? count - lastLineEnd : 0;
        part.BodyOffset = bodyOffset;
      };
      for (;;) {
        size_t n = source->ReadLine(line, kBodyLine);
        if (n == 0) break;
        consumed += n;
        const bool beganLine = lineStart;
        lineStart = LineEnd(line, n) != 0;
        // Only a piece that starts a line can be a boundary line.
        if (beganLine && n >= b + 2 && line[0] == '-' && line[1] == '-' &&
            std::memcmp(line + 2, Boundary.data(), b) == 0) {
          if (state != State::Preamble) finish();
          if (n >= b + 4 && line[b + 2] == '-' && line[b + 3] == '-') break;
          // index starts at -1, so the first boundary line asks for 1 part and the second for 2.
          if (int rc = SetPartCount(static_cast<size_t>(index + 2)); rc != 0) return rc;
          ++index;
          state = State::Headers;
          count = 0;
          bodyOffset = 0;
          lastLineEnd = 0;
          continue;
        }
        switch (state) {
          case State::Headers: {
            MimePart& part = *parts_[index];
            if (beganLine && IsEmptyLine(line, n)) {
              state = State::Body;
              bodyOffset = consumed;
              std::string_view headers = part.Headers;
              while (NextHeaderField(headers, field)) {
                if (SameName(field.name, "Content-Type")) {
                  part.ContentType = field.value;
                  part.ContentAttributes = field.attributes;
                  if (AttributeFound(field.attributes, "name=", value)) part.Name = value;
                } else if (SameName(field.name, "Content-Transfer-Encoding")) {
                  part.Encoding = EncodingFromName(field.value);
                } else if (SameName(field.name, "Content-Id")) {
                  part.ContentId = field.value;
                } else if (SameName(field.name, "Content-Disposition")) {
                  ApplyDisposition(part, field);
                }
              }
            } else if (n >= 1 && line[n - 1] == '\n' && (n < 2 || line[n - 2] != '\r')) {
              part.Headers.append(line, n - 1);
              part.Headers += "\r\n";
            } else {
              part.Headers.append(line, n);
            }
            break;
          }
          case State::Body:
            count += n;
            lastLineEnd = LineEnd(line, n);
            break;
          case State::Preamble:
            break;
        }
      }
    } else if (parts_.size() == 1) {
      MimePart& part = *parts_[0];
      part.BodyOffset = consumed;
      part.BodyLength = source->Total() > consumed ? source->Total() - consumed : 0;
      part.Size = DecodedSize(part.Encoding, part.BodyLength, part.Size);
    } else {
      SetErrorText("No MIME-boundary found");
      return kNoMimeBoundary;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

// Makes body.source a stream over the encoded bytes of one part: straight from MessageData for a
// text message, through the "mim1" copy for a file. Both temporary files are created in either
// case, and body removes them unless they are released.
int MimeMessage::OpenPartBody(const MimePart& part, PartBody& body) {
  if (!body.copy.Create("mim1") || !body.decoded.Create("mim2")) {
    SetErrorCode(kNoTemporaryFile);
    SetErrorText("Could not create a temporary file to decode the data");
    return kNoTemporaryFile;
  }
  if (sourceKind_ != kDecodeFile) {
    // The message may have changed since it was parsed: never read past it.
    const uint64_t size = MessageData.size();
    // Clamping the offset first keeps size - offset from wrapping below zero. With size 100, a
    // part at 90 of length 20 gives 10 bytes, and one at 120 gives offset 100 and length 0.
    const uint64_t offset = std::min<uint64_t>(part.BodyOffset, size);
    const uint64_t length = std::min<uint64_t>(part.BodyLength, size - offset);
    body.source = std::make_unique<MemoryDataStream>(MessageData.data() + offset, length);
    return 0;
  }
  auto cannotRead = [this] {
    SetErrorCode(kCannotReadMessage);
    SetErrorText("Can't read from Message file");
    return kCannotReadMessage;
  };
  std::string path;
  try {
    path = rtl::mapWindowsPath(MessageData);
  } catch (const rtl::Exception&) {
    return cannotRead();
  }
  rtl::UniqueFd message(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!message) return cannotRead();
  if (::lseek(message.get(), static_cast<off_t>(part.BodyOffset), SEEK_SET) < 0) return cannotRead();
  std::string chunk(kCopyChunk, '\0');
  uint64_t left = part.BodyLength;
  // With full reads, a body of 40000 bytes takes 16384, 16384 and 7232. End of file while bytes
  // are still due means the file is shorter than the part's recorded extent, which is an error.
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, kCopyChunk));
    ssize_t r = ::read(message.get(), chunk.data(), want);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return cannotRead();
    if (!WriteAllTo(body.copy.fd(), chunk.data(), static_cast<size_t>(r))) {
      SetErrorCode(kNoTemporaryFile);
      SetErrorText("Could not create a temporary file to decode the data");
      return kNoTemporaryFile;
    }
    left -= static_cast<uint64_t>(r);
  }
  body.copy.CloseFd();
  auto file = std::make_unique<FileDataStream>(nullptr, false, 0);
  if (file->Open(body.copy.path(), kAccessRead, false, 0) != 0) return cannotRead();
  body.source = std::move(file);
  return 0;
}

// Decodes a part once: the path is kept in DecodedFile, and later calls return it without decoding
// again. An empty result means failure, with the reason in the error code.
std::string MimeMessage::GetPartDecodedFile(uint16_t index) {
  ClearErrorText();
  if (!ValidIndex(index)) {
    SetErrorCode(kInvalidPartIdx);
    SetErrorText("Invalid PartIdx");
    return {};
  }
  MimePart& part = *parts_[index];
  if (!part.DecodedFile.empty()) return part.DecodedFile;
  // Both temporary files go again on every failure; only a finished "mim2"
  // file is handed to the caller.
  PartBody body;
  if (OpenPartBody(part, body) != 0) return {};
  body.decoded.CloseFd();
  FileDataStream output(nullptr, true, 0);
  int rc = output.Open(body.decoded.path(), kAccessWrite, true, 0);
  if (rc != 0) {
    SetErrorCode(rc);
    SetErrorText(StreamErrorText(rc));
    return {};
  }
  rc = DecodeBody(part.Encoding, *body.source, output);
  // Buffered output can fail as late as here, so the stream's error is asked for after the flush;
  // an error from the codec takes precedence.
  output.Flush();
  if (rc == 0) rc = output.TakeError();
  SetErrorCode(rc);
  body.source.reset();
  try {
    part.DecodedFile = body.decoded.Release();
  } catch (const std::bad_alloc&) {
    SetErrorCode(kOutOfMemory);
    return {};
  }
  return part.DecodedFile;
}

// data points into the part's own DecodedData and stays valid only until that string changes or
// the part goes. An empty DecodedData counts as not yet decoded, so a part with empty content is
// decoded on every call.
int MimeMessage::GetPartDecodedData(uint16_t index, const char*& data, size_t& length) {
  ClearErrorText();
  data = nullptr;
  length = 0;
  if (!ValidIndex(index)) {
    SetErrorCode(kInvalidPartIdx);
    SetErrorText("Invalid PartIdx");
    return kInvalidPartIdx;
  }
  MimePart& part = *parts_[index];
  if (part.DecodedData.empty()) {
    PartBody body;
    if (int rc = OpenPartBody(part, body); rc != 0) return rc;
    try {
      part.DecodedData.resize(part.Size);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    MemoryDataStream output(part.DecodedData.data(), part.DecodedData.size());
    int rc = DecodeBody(part.Encoding, *body.source, output);
    // Size was only an estimate: for the 7bit body "abc" before a boundary it is 5, 3 bytes are
    // written, and the string is cut to 3.
    part.DecodedData.resize(output.Position());
    SetErrorCode(rc);
  }
  data = part.DecodedData.data();
  length = part.DecodedData.size();
  return 0;
}

}  // namespace mail
