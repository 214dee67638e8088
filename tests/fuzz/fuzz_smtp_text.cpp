// The SMTP engine's text work on any bytes: folding, the stored message text
// (no "." may start a line unstuffed, no bare CR or LF may remain), the
// envelope sender, the address walk and plain bodies (quoted-printable
// lines within 76 characters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/smtp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const int width = data[0] % 80;
  const std::string folded = mail::FoldHeaderText(input, width);
  if (width == 0 && folded != input) std::abort();
  const std::string stuffed = mail::StuffMessageText(input);
  for (size_t i = 0; i < stuffed.size(); ++i) {
    if (stuffed[i] == '\r' && (i + 1 >= stuffed.size() || stuffed[i + 1] != '\n')) std::abort();
    if (stuffed[i] == '\n' && (i == 0 || stuffed[i - 1] != '\r')) std::abort();
    const bool lineStart = i == 0 || stuffed[i - 1] == '\n';
    if (lineStart && stuffed[i] == '.' && (i + 1 >= stuffed.size() || stuffed[i + 1] != '.')) std::abort();
  }
  for (const std::string& a : mail::WalkAddresses(input))
    if (a.empty() || a.size() > mail::kEnvelopeAddressLimit) std::abort();
  if (mail::EnvelopeSender(input).size() > mail::kEnvelopeAddressLimit + 2) std::abort();
  mail::NormalizeOtherHeaders(input);
  // A plain body as sent: no line a server would refuse.
  const mail::PlainTextBody body = mail::PlainTextBodyOf(input);
  if (body.headers.find("quoted-printable") != std::string::npos) {
    size_t line = 0;
    for (char c : body.text) {
      line = c == '\n' ? 0 : line + 1;
      if (line > 77) std::abort();  // 76 and the CR
    }
  }
  return 0;
}
