#pragma once
// The MIME message engine: composes a list of parts into one message (header
// lines plus a body of boundary lines and transfer-encoded parts) and parses
// such a message back into parts, each extracted and decoded on request.
// A plain object used by one thread at a time; it takes no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/data_stream.h"
#include "mail/engine_core.h"

namespace mail {

enum MimeCode : int {
  kInvalidPartIdx = 280,
  kUnknownMimeType = 281,
  kNoMimeBoundary = 282,
  kNoFileGiven = 283,
  kActionBusy = 284,
  kNoTemporaryFile = 285,
  kCannotReadMessage = 286,
};

// Index of a part's transfer encoding; kEncodingUnrecognised comes only from
// reading a name that the table does not know.
enum MimeEncoding : int {
  kEncoding7bit = 0,
  kEncodingQuotedPrintable = 1,
  kEncodingBase64 = 2,
  kEncoding8bit = 3,
  kEncodingBinary = 4,
  kEncodingUnknown = 5,
  kEncodingUnrecognised = 6,
};

// The name written into "Content-Transfer-Encoding" (without its CR LF);
// "unknown" for any index without a row of its own.
const char* EncodingName(int encoding);

// What RunAction does with each code.
enum MimeAction : int {
  kDecodeText = 0,      // refused with 284 while another action runs
  kDecodeFile = 1,      // MessageData names the message file
  kDecodeTextAnyState = 2,  // the same, without that refusal
  kEncodeFile = 3,      // MessageData names the file to write
  kEncodeText = 4,      // the message goes into MessageData
  kReset = 5,
};

struct MimePart {
  int Encoding = 0;
  uint64_t Size = 0;        // decoded size (an upper bound after decoding)
  uint64_t BodyOffset = 0;  // after decoding: where the encoded body starts
  uint64_t BodyLength = 0;  // and its length without the final line end
  std::string ContentType;
  std::string ContentId;
  std::string ContentAttributes;
  std::string Disposition;
  std::string DispositionAttributes;
  std::string DecodedFile;  // the content in a file (encoding reads it first)
  std::string DecodedData;  // or in memory
  std::string FileName;
  std::string Name;
  std::string Headers;  // the header lines as written into a multipart body
};

class MimeMessage : public EngineCore {
 public:
  MimeMessage();
  ~MimeMessage();
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;

  std::string Boundary;           // without the leading "--"
  std::string MessageData;        // the message text, or a message file's name
  std::string HeaderText;         // the message's header lines
  std::string ContentType;        // e.g. "multipart/related"
  std::string ContentAttributes;  // e.g. the boundary attribute

  // Percent of the whole action while encoding, of the current stream
  // otherwise. Nothing receives it unless set.
  std::function<void(int percent)> OnProgress;

  int RunAction(int action);

  int SetPartCount(size_t n);
  size_t PartCount() const { return parts_.size(); }
  MimePart& Part(size_t index) { return *parts_[index]; }
  const MimePart& Part(size_t index) const { return *parts_[index]; }

  int BuildPartHeaders(MimePart& part);
  int SetPartData(uint16_t index, const char* data, size_t length);
  int SetPartData(uint16_t index, std::string_view data) {
    return SetPartData(index, data.data(), data.size());
  }
  int SetPartFile(uint16_t index, std::string_view fileName);

  // A file holding the part's decoded content, decoded on the first call;
  // empty on failure (ErrorCode and ErrorText say why). The file stays for
  // the caller.
  std::string GetPartDecodedFile(uint16_t index);
  // The part's decoded content, decoded on the first call. A failure of the
  // decoder itself shows in ErrorCode.
  int GetPartDecodedData(uint16_t index, const char*& data, size_t& length);

  int ActionState() const { return actionState_; }
  int SourceKind() const { return sourceKind_; }
  uint16_t CurrentPart() const { return currentPart_; }

  // The generated boundary texts of this process never repeat.
  static std::string GenerateBoundary(const void* engine);

 private:
  struct PartBody;
  int Encode(int action);
  int Decode(int action);
  int Reset();
  bool ValidIndex(uint16_t index) const;
  int OpenPartBody(const MimePart& part, PartBody& body);
  static void StreamProgress(void* user, int percent);

  std::vector<std::unique_ptr<MimePart>> parts_;
  int actionState_ = 0;
  int sourceKind_ = 0;
  uint16_t currentPart_ = 0;
};

}  // namespace mail
