#include "grid/html_literal.h"

#include "grid/smart_util.h"

namespace grid {

std::string HTMLLiteral(std::string_view text) {
  std::string plain(text);
  for (char& c : plain)
    if (c == '\r' || c == '\n') c = ' ';
  // The plain path draws a text without markup signs exactly as it is.
  if (TextType(plain, true) == TTextType::ttText) return plain;
  // Otherwise the text is made markup that shows itself: an empty hidden
  // run first (so the grid takes the markup path), the angle brackets as
  // entities, and every "&" as the doubled prefix sign, cut off by another
  // empty hidden run where a letter follows, so no entity can form.
  std::string out = "<Z></Z>";
  out.reserve(plain.size() * 2 + 8);
  for (size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': {
        // Every entity name starts with a letter: only then is the cut
        // needed (it splits the text into separately drawn pieces).
        const char next = i + 1 < plain.size() ? plain[i + 1] : '\0';
        const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        out += letter ? "&&<Z></Z>" : "&&";
        break;
      }
      default: out += c;
    }
  }
  return out;
}

}  // namespace grid
