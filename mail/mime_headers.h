#pragma once
// Reading MIME header blocks: one field at a time, then its attributes.
// Field and attribute names compare without regard to ASCII case only.

#include <string>
#include <string_view>

namespace mail {

struct HeaderField {
  std::string name;
  std::string value;       // the main value, up to ";" or a blank
  std::string attributes;  // what follows it, continuation lines included
};

// Takes the first field off text (lines end in CR LF; a line that starts
// with a blank continues the field). False when text is empty.
bool NextHeaderField(std::string_view& text, HeaderField& field);

// Offset of the first occurrence of name (such as "boundary="), or npos.
size_t FindAttribute(std::string_view text, std::string_view name, size_t from = 0);
// The value that starts text: up to the closing double quote when quoted,
// else up to the first blank, control character or ";".
std::string AttributeValue(std::string_view text);
// The value of the first attribute name in text; false when it is absent.
bool AttributeFound(std::string_view text, std::string_view name, std::string& value);
// The value of "name=" where its "n" follows no ASCII letter (so
// "filename=" does not count): the first such one, or with last the last.
bool NameAttribute(std::string_view text, bool last, std::string& value);

// Index in the encoding table of the first name that starts with value;
// 6 when none does (an empty value gives 0).
int EncodingFromName(std::string_view value);

}  // namespace mail
