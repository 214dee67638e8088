#pragma once
// UTF-8 <-> UTF-16, for the functions that take wide text as on the NT
// family. Bad input never fails: an invalid UTF-8 byte becomes U+FFFD, a lone
// surrogate likewise.

#include <cstddef>
#include <string>
#include <string_view>

namespace winapi {

std::u16string toWide(std::string_view utf8);
std::string fromWide(std::u16string_view wide);
// A terminated wide text; nullptr is empty.
std::u16string_view wideView(const char16_t* text);
// A terminated wide text in UTF-8; nullptr is empty.
std::string narrowText(const char16_t* text);
// A terminated byte text; nullptr is empty.
std::string_view byteView(const char* text);

// Names longer than this are refused with ERROR_INVALID_NAME (a machine,
// domain, account or share name).
constexpr std::size_t kMaxNameLength = 255;

}  // namespace winapi
