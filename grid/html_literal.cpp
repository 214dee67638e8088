#include "grid/html_literal.h"

#include "grid/smart_util.h"

namespace grid {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isShownReplaced(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7F;
}

}  // namespace

std::string HTMLLiteral(std::string_view text) {
  std::string plain(text);
  bool control = false;
  for (char& c : plain) {
    if (c == '\r' || c == '\n') c = ' ';
    control = control || isShownReplaced(c);
  }
  // The plain path draws a text without markup signs exactly as it is.
  if (!control && TextType(plain, true) == TTextType::ttText) return plain;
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
      default:
        // A control character would be drawn as nothing: the replacement
        // sign shows instead, the character itself kept in a hidden run.
        if (isShownReplaced(c))
          (out += kReplacement) += std::string("<Z>") + c + "</Z>";
        else
          out += c;
    }
  }
  return out;
}

std::string LiteralShown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\r' || c == '\n')
      out += ' ';
    else if (isShownReplaced(c))
      out += kReplacement;
    else
      out += c;
  }
  return out;
}

std::string HTMLLiteralSource(std::string_view cell) {
  constexpr std::string_view kRun = "<Z></Z>";
  if (!cell.starts_with(kRun)) return std::string(cell);
  cell.remove_prefix(kRun.size());
  std::string out;
  out.reserve(cell.size());
  while (!cell.empty()) {
    std::size_t taken = 1;
    if (cell.size() >= 11 && cell.starts_with(kReplacement) && cell.substr(3, 3) == "<Z>" &&
        cell.substr(7, 4) == "</Z>")
      out += cell[6], taken = 11;
    else if (cell.starts_with("&&<Z></Z>"))
      out += '&', taken = 9;
    else if (cell.starts_with("&&"))
      out += '&', taken = 2;
    else if (cell.starts_with("&lt;"))
      out += '<', taken = 4;
    else if (cell.starts_with("&gt;"))
      out += '>', taken = 4;
    else
      out += cell.front();
    cell.remove_prefix(taken);
  }
  return out;
}

}  // namespace grid
