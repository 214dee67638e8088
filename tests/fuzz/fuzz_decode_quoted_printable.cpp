// Quoted-printable text comes from any mail: decoding must stay inside the
// output bound, and what we encode from text decodes to the same text, every
// line end as CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/transfer_codecs.h"

using namespace mail;

namespace {

std::string Run(bool decode, const std::string& in, uint64_t capacity) {
  std::string out(capacity, '\0');
  MemoryDataStream source(in.data(), in.size());
  MemoryDataStream destination(out.data(), out.size());
  source.SetBinary(false);
  int rc;
  if (decode) {
    destination.SetBinary(false);
    rc = DecodeQuotedPrintable(source, destination);
  } else {
    rc = EncodeQuotedPrintable(source, destination);
  }
  if (rc != 0) abort();
  out.resize(destination.Position());
  return out;
}

// Text as a reader in text mode gives it back: CR LF and lone LF as CR LF.
std::string AsCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Run(true, input, EstimateQpDecoded(size));
  std::string encoded = Run(false, input, EstimateQpEncoded(size));
  size_t start = 0;
  for (size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2)
    if (end - start > 76) abort();
  if (Run(true, encoded, EstimateQpDecoded(encoded.size())) != AsCrLf(input)) abort();
  return 0;
}
