#pragma once
// The string-format registry of the cipher library: binary data as text in
// one of six encodings, looked up by a whole-number format id. The six are
// registered at start-up (library_units.h); a class registered with the id
// of an earlier one replaces it.
//
// Decoding skips every character outside a format's alphabet; the validity
// test (run before decoding) admits only the alphabet, the padding, blanks,
// line breaks and, for hexadecimal, the markers "$", "X", "x" and "h", "H".

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/exceptions.h"

namespace kits {

constexpr int fmtCOPY = 1;
constexpr int fmtHEX = 16;
constexpr int fmtHEXL = 1016;
constexpr int fmtMIME64 = 4196;
constexpr int fmtUU = 21845;
constexpr int fmtXX = 22616;

class EStringFormat : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// One format class: its id, display name, character table and the three
// class operations.
struct TStringFormatClass {
  int FormatId = 0;
  std::string Name;
  std::string CharTable;
  std::string (*Encode)(std::string_view bytes) = nullptr;
  std::string (*Decode)(std::string_view text) = nullptr;
  // encoding: whether bytes can be encoded (always here); otherwise whether
  // text is a valid text of the format.
  bool (*IsValid)(std::string_view text, bool encoding) = nullptr;
};

// The six classes, in registration order.
const TStringFormatClass& TTextCoding();
const TStringFormatClass& TTextCoding_HEX();
const TStringFormatClass& TTextCoding_HEXL();
const TStringFormatClass& TTextCoding_MIME64();
const TStringFormatClass& TTextCoding_UU();
const TStringFormatClass& TTextCoding_XX();

// The registry (main thread; start-up and shut-down fill and empty it).
void RegisterStringFormat(const TStringFormatClass& format);
void UnregisterStringFormats();
// nullptr when no class has that id.
const TStringFormatClass* FindStringFormat(int formatId);
std::vector<int> RegisteredStringFormats();
int DefaultStringFormat();
void SetDefaultStringFormat(int formatId);

// bytes encoded in the format. Raises EStringFormat "String Format "<id>"
// not exists." for an id no class has, "Input can not be convert to <name>
// Format." when the class refuses the input.
std::string StrToFormat(std::string_view bytes, int formatId);
// text decoded from the format; "Input is not an valid <name> Format." for
// a text that fails the validity test.
std::string FormatToStr(std::string_view text, int formatId);

}  // namespace kits
