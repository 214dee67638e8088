#pragma once
// The text work of the SMTP engine, kept apart from the dialogue so it can
// be checked (and fuzzed) on its own: header folding, the storing of the
// message text, the envelope sender, the walk over an address list and the
// normalising of extra header lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// Envelope addresses are cut here, as every receiving server has always
// been sent them.
constexpr size_t kEnvelopeAddressLimit = 255;

// An address or header text as stored: line ends become blanks and the
// text is broken after a comma or at a blank once a line has reached about
// width characters; each break is CR LF and a tab. Width 0 keeps the text.
std::string FoldHeaderText(std::string_view text, int width);

// The message text as stored: every lone CR and every lone LF becomes
// CR LF, then a "." that begins the text or a line is doubled, so no line
// of the text can end the data early at any server.
std::string StuffMessageText(std::string_view text);

// The argument of MAIL FROM (and SAML/SOML/SEND): "<address>", "<>" for an
// empty pair, or (after the control character 7) the rest as written.
std::string EnvelopeSender(std::string_view from);

// The addresses of a To, Cc or BCc list, each cut to the envelope limit, in
// the order they appear: display names, quoted texts and comments are
// skipped, an address in angle brackets wins over the text around it.
std::vector<std::string> WalkAddresses(std::string_view list);

// Extra header lines as sent: ending with exactly one CR LF.
std::string NormalizeOtherHeaders(std::string_view headers);

// The longest line (without its CR LF) every mail server takes.
constexpr size_t kMaxMailLine = 998;

// A plain-text body as sent: the header lines that declare it (MIME, text
// in UTF-8, as the stored texts are) and the text. A text with a line
// longer than kMaxMailLine bytes, or with a byte that is not ASCII, goes
// quoted-printable, so every line stays short and every byte arrives as
// written; any other text goes as it stands.
struct PlainTextBody {
  std::string headers;
  std::string text;
};
PlainTextBody PlainTextBodyOf(std::string_view text);

}  // namespace mail
