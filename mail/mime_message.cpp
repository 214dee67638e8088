// The encoding half of the MIME engine: parts from memory or files, their
// header lines, and the message built from them.
#include "mail/mime_message.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "mail/transfer_codecs.h"
#include "net/text_helpers.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/regular_file.h"

namespace mail {

namespace {

// A blank follows 1.0, and NextHeaderField ends the value there, so Decode accepts a message that
// carries this banner.
const char kBanner[] =
    "MIME-Version: 1.0 (produced by the InetKit MIME Component - "
    "https://vantorel.ombrelec.com/)\r\n";

struct ExtensionRow {
  const char* extension;
  int encoding;
  const char* contentType;
};

// "plain/text" and "image/jpg" are what messages have always carried.
const ExtensionRow kExtensions[] = {
    {"htm", kEncodingQuotedPrintable, "plain/text"},
    {"txt", kEncodingQuotedPrintable, "plain/text"},
    {"jpg", kEncodingBase64, "image/jpg"},
    {"gif", kEncodingBase64, "image/gif"},
    {"bmp", kEncodingBase64, "image/bmp"},
    {"exe", kEncodingBase64, "application/octet-stream"},
};

uint64_t MonotonicMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

const char* EncodingName(int encoding) {
  static const char* const names[] = {"7bit", "quoted-printable", "base64", "8bit", "binary",
                                      "unknown"};
  return encoding >= 0 && encoding < 6 ? names[encoding] : names[kEncodingUnknown];
}

MimeMessage::MimeMessage() = default;
MimeMessage::~MimeMessage() = default;

// The result has at most 61 characters with a four-digit year: 35 of fixed text, up to 15 date
// digits, a dot and up to 10 digits for the number. That leaves room in text, and "--" plus the
// boundary fits into one 255-byte read of the decoder.
std::string MimeMessage::GenerateBoundary(const void* engine) {
  time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  const auto clock = static_cast<uint32_t>(MonotonicMilliseconds());
  const auto product = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(engine)) * clock;
  // Engines that encode in the same millisecond, or a nested container and
  // its parent, must never share a boundary: the first number is the
  // address-and-clock product, every later one moves on by an odd step, which
  // gives 2^32 different numbers before any repeats.
  static const uint32_t seed = product;
  // seed is set once, on the first call; later calls work out a product but do not use it.
  // fetch_add gives each call its own step, even when several threads ask at once.
  static std::atomic<uint32_t> counter{0};
  const uint32_t number = seed + counter.fetch_add(1) * 0x9E3779B1u;
  char text[128];
  std::snprintf(text, sizeof text, "Boundary.generator.InetKit.v5.MIME.%04d%02d%d%d%d%d%d.%lu",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_wday, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec, static_cast<unsigned long>(number));
  return text;
}

int MimeMessage::RunAction(int action) {
  // Sets the state back to 0 on every way out, an exception included, so that an error in Decode
  // or Encode does not leave the message busy.
  struct Idle {
    int& state;
    ~Idle() { state = 0; }
  };
  switch (action) {
    case kDecodeText:
    case kDecodeFile:
    case kDecodeTextAnyState: {
      // Only kDecodeText is refused while an action runs, for example when OnProgress asks for it
      // during an encode; kDecodeTextAnyState is the same decode without that check.
      if (action == kDecodeText && actionState_ != 0) return kActionBusy;
      Idle idle{actionState_};
      return Decode(action);
    }
    case kEncodeFile:
    case kEncodeText: {
      Idle idle{actionState_};
      return Encode(action);
    }
    case kReset:
      return Reset();
    default:
      return 0;
  }
}

int MimeMessage::Reset() {
  // Swapping with an empty string gives the memory back, where clear() would usually keep it; a
  // message can be large.
  std::string().swap(Boundary);
  std::string().swap(ContentType);
  std::string().swap(ContentAttributes);
  std::string().swap(MessageData);
  std::string().swap(HeaderText);
  return SetPartCount(0);
}

// Growing keeps the parts already there, and shrinking drops them from the end. The vector holds
// pointers, so a reference to a MimePart stays good while others are added. On failure the parts
// added so far remain.
int MimeMessage::SetPartCount(size_t n) {
  try {
    if (n < parts_.size()) {
      parts_.resize(n);
    } else {
      parts_.reserve(n);
      while (parts_.size() < n) parts_.push_back(std::make_unique<MimePart>());
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

bool MimeMessage::ValidIndex(uint16_t index) const {
  return index < static_cast<uint16_t>(parts_.size() & 0xFFFF);
}

// Rebuilds Headers from the part's fields; what it held before is lost. A 7bit text/plain part
// without a name, id or disposition gives "Content-Type: text/plain" and
// "Content-Transfer-Encoding: 7bit", each with CR LF. The blank line that ends the block is left
// to Encode.
int MimeMessage::BuildPartHeaders(MimePart& part) {
  try {
    std::string& h = part.Headers;
    h.clear();
    if (!part.ContentType.empty()) {
      h += "Content-Type: " + part.ContentType;
      if (!part.Name.empty()) h += "; name=\"" + part.Name + "\"";
      h += part.ContentAttributes.empty() ? "\r\n" : "; " + part.ContentAttributes + "\r\n";
    }
    if (!part.ContentId.empty()) h += "Content-Id: " + part.ContentId + "\r\n";
    if (!part.Disposition.empty()) {
      h += "Content-Disposition: " + part.Disposition;
      if (!part.Name.empty()) h += "; name=\"" + part.Name + "\"";
      if (!part.FileName.empty()) h += "; filename=\"" + part.FileName + "\"";
      h += part.DispositionAttributes.empty() ? "\r\n" : "; " + part.DispositionAttributes + "\r\n";
    }
    h += "Content-Transfer-Encoding: ";
    h += EncodingName(part.Encoding);
    h += "\r\n";
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

int MimeMessage::SetPartData(uint16_t index, const char* data, size_t length) {
  ClearErrorText();
  if (!ValidIndex(index)) {
    SetErrorText("Invalid PartIdx");
    return kInvalidPartIdx;
  }
  MimePart& part = *parts_[index];
  try {
    part.DecodedData.assign(data, length);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  part.Size = length;
  // A type or a non-zero encoding set beforehand is kept, and Headers is not rebuilt; Encode
  // writes Headers as it stands.
  if (part.Encoding != 0 || !part.ContentType.empty()) return 0;
  // Every byte counts, the last one too: text that ends in an 8-bit byte is
  // no 7bit text.
  bool binary = false;
  bool del = false;
  // Printable ASCII, tabs and line ends give 7bit, a DEL byte among them gives quoted-printable,
  // and one other byte, such as NUL or 0xE9, gives base64 and ends the scan.
  for (size_t i = 0; i < length && !binary; ++i) {
    const auto c = static_cast<uint8_t>(data[i]);
    if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E)) continue;
    if (c == 0x7F) {
      del = true;
      continue;
    }
    binary = true;
  }
  if (binary) {
    part.Encoding = kEncodingBase64;
    part.ContentType = "application/octet-stream";
  } else {
    part.Encoding = del ? kEncodingQuotedPrintable : kEncoding7bit;
    part.ContentType = "text/plain";
  }
  return BuildPartHeaders(part);
}

// Stores only the name and the size; the contents are read when Encode opens the file. Without a
// type set beforehand, the extension picks one: "C:\docs\a.TXT" gives the base name a.TXT and so
// quoted-printable, while a name without a dot stays base64.
int MimeMessage::SetPartFile(uint16_t index, std::string_view fileName) {
  ClearErrorText();
  if (!ValidIndex(index)) {
    SetErrorText("Invalid PartIdx");
    return kInvalidPartIdx;
  }
  uint64_t size = 0;
  try {
    // A regular file only, opened without blocking: a FIFO named in a page
    // never holds the mail up.
    size = static_cast<uint64_t>(rtl::openRegularFile(rtl::mapWindowsPath(fileName)).size);
  } catch (const rtl::Exception&) {
    SetErrorText("No file given");
    return kNoFileGiven;
  }
  MimePart& part = *parts_[index];
  try {
    part.DecodedFile.assign(fileName);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  part.Size = size;
  if (part.Encoding != 0 || !part.ContentType.empty()) return 0;
  std::string_view base = fileName;
  size_t slash = base.find_last_of("\\/");
  if (slash != std::string_view::npos) base = base.substr(slash + 1);
  part.Encoding = kEncodingBase64;
  part.ContentType = "application/octet-stream";
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(base.substr(dot + 1));
    for (const ExtensionRow& row : kExtensions) {
      if (net::TextCompareNoCase(extension.c_str(), row.extension) == 0 &&
          extension.find('\0') == std::string::npos) {
        part.Encoding = row.encoding;
        part.ContentType = row.contentType;
        break;
      }
    }
  }
  part.Name.assign(base);
  part.Disposition = "attachment";
  part.FileName.assign(base);
  return BuildPartHeaders(part);
}

// Scales one part's percentage to the whole message: with 4 parts, the part at index 1 at 50
// percent gives 50 / 4 + 1 * 100 / 4 = 12 + 25 = 37. Outside an encode the figure goes through
// unchanged.
void MimeMessage::StreamProgress(void* user, int percent) {
  auto* self = static_cast<MimeMessage*>(user);
  if (!self->OnProgress) return;
  if (self->actionState_ == kEncodeFile || self->actionState_ == kEncodeText) {
    const auto n = static_cast<uint16_t>(self->parts_.size());
    if (n != 0) percent = static_cast<uint16_t>(percent / n + self->currentPart_ * 100 / n);
  }
  self->OnProgress(percent);
}

// Writes the header fields to HeaderText and the body to MessageData, or to the file that
// MessageData names. A single part has its headers in HeaderText and no boundary lines; with
// several, a boundary line goes before each. With no parts the result is 0 and nothing is written.
int MimeMessage::Encode(int action) {
  actionState_ = action;
  const size_t n = parts_.size();
  if (n == 0) return 0;
  try {
    if (Boundary.empty()) Boundary = GenerateBoundary(this);
    HeaderText = kBanner;
    if (n == 1) {
      ContentType = parts_[0]->ContentType;
      ContentAttributes = parts_[0]->ContentAttributes;
      HeaderText += parts_[0]->Headers;
    } else {
      if (ContentType.empty()) ContentType = "multipart/mixed";
      ContentAttributes = "boundary=\"" + Boundary + "\"";
      HeaderText += "Content-Type: " + ContentType + "; " + ContentAttributes;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }

  // The whole capacity is taken up front: nothing moves while the body is
  // written, and the text is cut to what was written at the end.
  const uint64_t b = Boundary.size();
  // With a boundary of 61 and two 7bit parts, each with 50 bytes of headers and 100 of body, the
  // sum is 68 + 2 * 270 = 608, while 505 are written. Most of the slack comes from counting the
  // headers twice.
  uint64_t capacity = b + 7;
  for (const auto& part : parts_) {
    const uint64_t h = part->Headers.size();
    capacity += h + b + 7;
    uint64_t e;
    switch (part->Encoding) {
      case kEncodingQuotedPrintable: e = EstimateQpEncoded(part->Size); break;
      case kEncodingBase64: e = EstimateBase64Encoded(part->Size); break;
      case kEncoding7bit:
      case kEncoding8bit:
      case kEncodingBinary: e = part->Size; break;
      default: continue;
    }
    capacity += h + 2 + e;
  }

  std::unique_ptr<DataStream> output;
  if (action == kEncodeFile) {
    auto file = std::make_unique<FileDataStream>(nullptr, true, 0);
    int rc = file->Open(MessageData, kAccessWrite, true, capacity);
    if (rc != 0) {
      SetErrorText(StreamErrorText(rc));
      return rc;
    }
    output = std::move(file);
  } else {
    try {
      MessageData.resize(capacity);
      output = std::make_unique<MemoryDataStream>(MessageData.data(), capacity);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  const std::string dashBoundary = "--" + Boundary + "\r\n";
  const auto step = static_cast<uint16_t>(100 / n);
  int rc = 0;
  for (size_t i = 0; i < n && rc == 0; ++i) {
    currentPart_ = static_cast<uint16_t>(i);
    MimePart& part = *parts_[i];
    if (n > 1) {
      // This line end belongs to the boundary: Decode takes it off the body again, so "abc" comes
      // back as 3 bytes. The first boundary line has no body before it.
      if (i != 0) output->WriteBlock("\r\n", 2);
      output->WriteBlock(dashBoundary.data(), dashBoundary.size());
    }
    std::unique_ptr<DataStream> source;
    // A file name wins over data held in memory when the part has both.
    if (!part.DecodedFile.empty()) {
      auto file = std::make_unique<FileDataStream>(nullptr, false, 0, &StreamProgress, this, step);
      rc = file->Open(part.DecodedFile, kAccessRead, true, 0);
      if (rc != 0) {
        SetErrorText(StreamErrorText(rc));
        break;
      }
      source = std::move(file);
    } else {
      source = std::make_unique<MemoryDataStream>(part.DecodedData.data(), part.DecodedData.size(),
                                                  &StreamProgress, this, step);
    }
    // The header block of a single part is in HeaderText already; written here it would become
    // body text.
    if (n > 1) {
      output->WriteBlock(part.Headers.data(), part.Headers.size());
      output->WriteBlock("\r\n", 2);
    }
    switch (part.Encoding) {
      case kEncoding7bit:
      case kEncoding8bit:
      case kEncodingBinary:
        rc = CopyStream(*source, *output);
        break;
      case kEncodingQuotedPrintable:
        // Read as text, so that a CR LF of the source is one line end.
        source->SetBinary(false);
        rc = EncodeQuotedPrintable(*source, *output, 0);
        break;
      case kEncodingBase64:
        rc = EncodeBase64(*source, *output, 0);
        break;
      default:
        break;
    }
  }
  if (n > 1) {
    std::string closing = "\r\n--" + Boundary + "--\r\n";
    output->WriteBlock(closing.data(), closing.size());
  }
  // The flush comes before the error check, since a buffered write can fail in it; an error from a
  // codec is kept.
  output->Flush();
  if (rc == 0) rc = output->TakeError();
  if (action == kEncodeText) {
    // Cuts off the unused capacity, also after an error, when the text holds what was written so
    // far.
    MessageData.resize(output->Position());
  }
  return rc;
}

}  // namespace mail
