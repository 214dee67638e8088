#pragma once
// Byte and text helpers of the protocol cores and the mail engine. They work
// on NUL-terminated texts or explicit lengths, as each says, and fold only
// the ASCII capitals when they compare without case: protocol keywords are
// ASCII, and a locale must never change what a reply means.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// First offset of pattern in data, or -1 (also when data is shorter).
ptrdiff_t FindPattern(const char* data, size_t n, const char* pattern, size_t m);
// First offset in data of any byte of set, or -1.
ptrdiff_t FindAny(const char* data, size_t n, const char* set, size_t setLength);

// How many leading bytes of data form a line end, matched against eol from
// the first position in eol where data's first byte occurs: 0 when either is
// empty or that byte is not in eol; for CR LF, 2 for CR LF and 1 for a lone
// CR or a lone LF.
size_t LineEndLength(const char* data, size_t n, const char* eol, size_t eolLength);

// Copies exactly n bytes of the NUL-terminated source, padding with NUL
// after its end.
void BoundedCopy(char* destination, const char* source, size_t n);
// memmove: copies backwards when the ranges overlap.
void OverlappingMove(char* destination, const char* source, size_t n);

// First occurrence of c, or of the NUL-terminated needle, in the
// NUL-terminated text; nullptr when there is none.
const char* FindCharacter(const char* text, char c);
const char* FindText(const char* text, const char* needle);

// Compare after folding A-Z to a-z; the result is the difference of the
// first unequal bytes (as unsigned), 0 when equal.
int TextCompareNoCase(const char* a, const char* b);
// The same over at most n bytes.
int TextCompareNoCaseN(const char* a, const char* b, size_t n);
// Exact comparison over at most n bytes.
int TextCompareN(const char* a, const char* b, size_t n);

// The value of the decimal digits that start the text ("0" to "9" only: no
// sign, no blank); 0 when it starts with anything else. Wraps modulo 2^32,
// so callers that must refuse huge numbers count the digits themselves.
uint32_t ParseLeadingDigits(const char* text);
// Number of leading decimal digits of the text.
size_t LeadingDigitCount(const char* text);

// Ends the text at the first c (overwritten by NUL) and returns what
// followed it; when c does not occur the text is unchanged and the returned
// rest is empty (a pointer to the text's terminating NUL).
char* CutAtCharacter(char* text, char c);
// The same on a string: text keeps what precedes c, the rest is returned.
std::string CutAtCharacter(std::string& text, char c);

// Base64 (RFC 2045 alphabet, "=" padding) of the NUL-terminated text into
// output, which must hold 4 * ceil(len / 3) + 1 bytes; returns the length
// written, the text being NUL-terminated.
size_t Base64Encode(const char* text, char* output);
std::string Base64Encode(std::string_view bytes);

// The formatting service of the cores: %s, %c, %d, %i, %u, %x, %X with the
// flags "-" and "0", a width and (for %s) a precision; "l" before a
// conversion reads a long. "%%" is a percent sign; an unknown conversion is
// copied as written. The output, NUL-terminated, is cut at 1024 characters
// (buffer must hold 1025 bytes). Returns the length written.
constexpr size_t kFormatLimit = 1024;
int wvsprintfA(char* buffer, const char* format, va_list args);
int wsprintfA(char* buffer, const char* format, ...);

}  // namespace net
