// Message texts formatted with a record's insertion strings: the input is a
// message text and the strings, separated by NUL bytes, with an argument
// array as the event log component builds it (its strings, at least 99
// slots). Nothing may be read past the strings, and a text without "%"
// comes out as it went in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/message_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  std::string text(input.substr(0, cut));
  std::vector<std::string> strings;
  while (cut != std::string_view::npos) {
    std::size_t next = input.find('\0', cut + 1);
    strings.emplace_back(input.substr(cut + 1, next == std::string_view::npos ? next : next - cut - 1));
    cut = next;
  }
  std::vector<std::uintptr_t> args(std::max<std::size_t>(strings.size(), 99), 0);
  for (std::size_t i = 0; i < strings.size(); ++i) args[i] = reinterpret_cast<std::uintptr_t>(strings[i].c_str());
  std::string out = winapi::msgtext::format(text, args.data(), args.size(), false);
  if (text.find('%') == std::string::npos && out != text) abort();
  if (winapi::msgtext::format(text, args.data(), args.size(), true) != text) abort();
  return 0;
}
