/*
 * Cuts a block of header text into fields and picks values out of a field's attribute text.
 * NextHeaderField is meant for a loop: each call takes one field off the front of the view until
 * the view is empty, and a line break ends a field only when the next line does not continue it.
 * The attribute functions then search the text after the main value. Nothing is kept between
 * calls.
 */
#include "mail/mime_headers.h"

#include "net/text_helpers.h"

namespace mail {

namespace {

// Header bytes from 0x80 up rank below the blank, as they always have: a
// field name or value never starts or continues with one.
int Rank(char c) { return static_cast<signed char>(c); }

// An LF at i that ends the field: the next line starts a new one.
bool EndsField(std::string_view text, size_t i) {
  // In "A: b" CR LF "C: d" the LF before C ends the field. Before a tab, a blank or a CR it does
  // not, nor as the last byte of the text.
  return text[i] == '\n' && i + 1 < text.size() && Rank(text[i + 1]) > '\r' && text[i + 1] != ' ';
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The position is the encoding number kept in a part. EncodingName in mail/mime_message.cpp lists
// the same names in the same order; change both together.
const char* const kEncodingNames[] = {"7bit", "quoted-printable", "base64", "8bit", "binary",
                                      "unknown"};

}  // namespace

bool NextHeaderField(std::string_view& text, HeaderField& field) {
  field = HeaderField{};
  if (text.empty()) return false;
  const size_t size = text.size();
  size_t i;
  // Text that starts with a blank or control byte gives a field with an empty name; skipping that
  // byte keeps the caller's loop moving.
  if (Rank(text[0]) < '!') {
    i = 1;
  } else {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      field.name = std::string(text);
      text = {};
      return true;
    }
    field.name = std::string(text.substr(0, colon));
    i = colon + 1;
    if (i < size && text[i] == ' ') ++i;
  }
  while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  while (i < size && text[i] != ';' && Rank(text[i]) > ' ') ++i;
  field.value = std::string(text.substr(start, i - start));
  if (i >= size) {
    text = {};
    return true;
  }
  // The byte that ended the value goes; an LF there may end the field too.
  if (EndsField(text, i)) {
    text = text.substr(i + 1);
    return true;
  }
  // With CR LF the value stops at the CR, which is skipped here; the loop below then meets the LF.
  ++i;
  while (i < size && (text[i] == ';' || Rank(text[i]) <= ' ')) {
    if (EndsField(text, i)) {
      text = text.substr(i + 1);
      return true;
    }
    ++i;
  }
  start = i;
  for (; i < size; ++i) {
    if (EndsField(text, i)) {
      field.attributes = std::string(text.substr(start, i - start));
      text = text.substr(i + 1);
      return true;
    }
  }
  field.attributes = std::string(text.substr(start));
  text = {};
  return true;
}

size_t FindAttribute(std::string_view text, std::string_view name, size_t from) {
  if (name.empty() || text.size() < name.size()) return std::string_view::npos;
  for (size_t i = from; i + name.size() <= text.size(); ++i) {
    if (net::TextCompareNoCaseN(text.data() + i, name.data(), name.size()) == 0) {
      // TextCompareNoCaseN stops at a NUL in both; a NUL in the text is no match.
      if (text.substr(i, name.size()).find('\0') == std::string_view::npos) return i;
    }
  }
  return std::string_view::npos;
}

std::string AttributeValue(std::string_view text) {
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    return std::string(text.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                      : close - 1));
  }
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c == 0x7F || c == ';') break;
    ++i;
  }
  return std::string(text.substr(0, i));
}

bool AttributeFound(std::string_view text, std::string_view name, std::string& value) {
  size_t at = FindAttribute(text, name);
  if (at == std::string_view::npos) return false;
  value = AttributeValue(text.substr(at + name.size()));
  return true;
}

bool NameAttribute(std::string_view text, bool last, std::string& value) {
  bool found = false;
  for (size_t at = FindAttribute(text, "name="); at != std::string_view::npos;
       at = FindAttribute(text, "name=", at + 1)) {
    // In filename="a"; name="b" the hit at 4 follows the letter e and is passed over; the one at
    // 14 gives b.
    if (at > 0 && IsLetter(text[at - 1])) {
      continue;
    }
    value = AttributeValue(text.substr(at + 5));
    found = true;
    if (!last) break;
  }
  return found;
}

int EncodingFromName(std::string_view value) {
  for (int i = 0; i < 6; ++i) {
    std::string_view name = kEncodingNames[i];
    // Order decides between shared prefixes: "b" gives base64 (2) before binary (4), "bi" gives 4,
    // and "base64x" is longer than its name and gives 6.
    if (value.size() <= name.size() &&
        (value.empty() || net::TextCompareNoCaseN(value.data(), name.data(), value.size()) == 0) &&
        value.find('\0') == std::string_view::npos) {
      return i;
    }
  }
  return 6;
}

}  // namespace mail
