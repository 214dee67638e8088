#pragma once
// Texts from files written on Windows: every text here is UTF-8, so a line
// that is not is taken as the ANSI code page of western Windows (1252) or,
// for files written by DOS programs, the OEM code page (437).

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isUtf8(std::string_view text);

// The characters of UTF-8 text (a limit a user sees counts these, not its
// bytes): every byte that does not continue a character counts one.
size_t characterCount(std::string_view text);

// Each byte of text as a character of Windows-1252 (the five bytes it
// leaves unassigned as the control characters of the same number).
std::string ansiToUtf8(std::string_view text);

// Each byte of text as a character of code page 437 (bytes below 128 as
// ASCII).
std::string oemToUtf8(std::string_view text);

}  // namespace rtl
