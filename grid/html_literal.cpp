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
  // entities, and every "&" as the doubled prefix sign cut off by another
  // empty hidden run, so no entity can form across it.
  std::string out = "<Z></Z>";
  out.reserve(plain.size() * 2 + 8);
  for (char c : plain) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&&<Z></Z>"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace grid
