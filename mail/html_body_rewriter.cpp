#include "mail/html_body_rewriter.h"

#include <new>

#include "net/text_helpers.h"

namespace mail {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && net::TextCompareNoCaseN(a.data(), b.data(), a.size()) == 0;
}

bool IsReferenceNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':' || c == '_' || c == '#';
}

// The references the plain text spells out; any other stays as written.
const char* Replacement(std::string_view name) {
  if (SameNoCase(name, "lt")) return "<";
  if (SameNoCase(name, "gt")) return ">";
  if (SameNoCase(name, "amp")) return "&";
  if (SameNoCase(name, "nbsp")) return " ";
  if (SameNoCase(name, "quot")) return "\"";
  return nullptr;
}

bool IsPlainTextBlank(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

HtmlBodyRewriter::HtmlBodyRewriter() {
  parser_.SetHandler(this);
  parser_.SetXmlMode(false);
  parser_.SetBuildDOM(false);
}

void HtmlBodyRewriter::ClearOutputs() {
  html_.clear();
  text_.clear();
  for (Image& image : images_) {
    image.path.clear();
    image.id.clear();
  }
  imageCount_ = 0;
}

int HtmlBodyRewriter::SetMessageHTML(std::string_view html) {
  try {
    // Reset first: text left in the parser by an earlier parse that stopped
    // is delivered into outputs that are emptied right after.
    parser_.Reset();
    ClearOutputs();
    if (!parseHtml_) {
      html_.assign(html);
      return 0;
    }
    if (parser_.Feed(html) != kMarkupOk) {
      // Half a body would go out without a word: send it as given instead.
      ClearOutputs();
      html_.assign(html);
      return 0;
    }
    // Input that ends inside a tag loses that tag, as it always has.
    parser_.Finish();
    return 0;
  } catch (const std::bad_alloc&) {
    ClearOutputs();
    return kMarkupOutOfMemory;
  }
}

std::string HtmlBodyRewriter::ContentId(std::string_view path) {
  std::string id;
  for (const char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      id += c;
    else
      id += std::to_string(static_cast<unsigned char>(c));
  }
  return id;
}

// Every "&" that reaches the handler's texts and attribute values started a
// reference the parser read as "&", name characters or "#", and an optional
// ";", so reading them the same way here finds exactly those references.
std::string HtmlBodyRewriter::DecodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    size_t end = amp + 1;
    while (end < text.size() && IsReferenceNameChar(text[end])) ++end;
    const std::string_view name = text.substr(amp + 1, end - amp - 1);
    if (end < text.size() && text[end] == ';') ++end;
    if (const char* replacement = Replacement(name))
      out += replacement;
    else
      out.append(text.substr(amp, end - amp));
    i = end;
  }
  return out;
}

int HtmlBodyRewriter::Characters(std::string_view text) {
  html_.append(text);
  const std::string decoded =
      text.find('&') == std::string_view::npos ? std::string(text) : DecodeReferences(text);
  bool blank = !text_.empty() && (text_.back() == ' ' || text_.back() == '\n');
  for (const char c : decoded) {
    if (IsPlainTextBlank(c)) {
      if (!blank) text_ += ' ';
      blank = true;
    } else {
      text_ += c;
      blank = false;
    }
  }
  return 0;
}

int HtmlBodyRewriter::IgnorableWhitespace(std::string_view text) {
  html_.append(text);
  if (!text_.empty() && text_.back() != ' ' && text_.back() != '\n') text_ += ' ';
  return 0;
}

int HtmlBodyRewriter::Comment(std::string_view text) {
  html_ += "<!--";
  html_.append(text);
  html_ += "-->";
  return 0;
}

int HtmlBodyRewriter::Declaration(std::string_view text) {
  html_ += "<!";
  html_.append(text);
  html_ += '>';
  return 0;
}

int HtmlBodyRewriter::ProcessingInstruction(std::string_view text) {
  html_ += "<?";
  html_.append(text);
  html_ += '>';
  return 0;
}

int HtmlBodyRewriter::MarkedSection(std::string_view keyword, std::string_view content) {
  html_ += "<![ ";
  html_.append(keyword);
  html_ += " [";
  html_.append(content);
  html_ += "]]>";
  return 0;
}

std::string HtmlBodyRewriter::ImageReference(std::string_view source) {
  for (int i = 0; i < imageCount_; ++i)
    if (images_[i].path == source) return images_[i].id;
  std::string id = ContentId(source);
  // A 130th image is not embedded; its tag still names the content id.
  if (imageCount_ < kMaxImages) {
    images_[imageCount_].path.assign(source);
    images_[imageCount_].id = id;
    ++imageCount_;
  }
  return id;
}

int HtmlBodyRewriter::StartElement(std::string_view, std::string_view,
                                   std::string_view qualifiedName, bool empty) {
  const std::string_view element = qualifiedName;
  const bool image = SameNoCase(element, "IMG");
  html_ += '<';
  html_.append(element);
  for (size_t i = 0; i < parser_.AttributeCount(); ++i) {
    std::string_view name = parser_.AttributeName(i);
    if (const size_t colon = name.find(':'); colon != std::string_view::npos)
      name.remove_prefix(colon + 1);
    const std::string_view value = parser_.AttributeValue(i);
    html_ += ' ';
    html_.append(name);
    if (value.empty()) continue;
    html_ += "=\"";
    std::string source;
    if (image && SameNoCase(name, "SRC")) source = DecodeReferences(value);
    if (image && SameNoCase(name, "SRC") && source.find("://") == std::string::npos) {
      html_ += "cid:";
      html_ += ImageReference(source);
    } else {
      // Values go out in double quotes, so one inside must not end them.
      for (const char c : value) {
        if (c == '"')
          html_ += "&quot;";
        else
          html_ += c;
      }
    }
    html_ += '"';
  }
  // One tag stays one tag: "</br>" would be read as a second line break.
  html_ += empty ? "/>" : ">";

  if (SameNoCase(element, "P")) {
    text_ += "\r\n\r\n";
  } else if (element.size() == 2 &&
             (SameNoCase(element, "BR") || SameNoCase(element, "LI") || SameNoCase(element, "DT") ||
              SameNoCase(element, "DD") || SameNoCase(element, "UL") || element[0] == 'H' ||
              element[0] == 'h')) {
    text_ += "\r\n";
  }
  return 0;
}

int HtmlBodyRewriter::EndElement(std::string_view, std::string_view, std::string_view qualifiedName,
                                 bool empty) {
  if (empty) return 0;  // written with its start tag
  html_ += "</";
  html_.append(qualifiedName);
  html_ += '>';
  return 0;
}

// The output keeps every reference exactly as written; the plain text
// spells out the few it knows when the text arrives.
int HtmlBodyRewriter::ResolveEntity(std::string_view, std::string&) {
  return 0;
}

int HtmlBodyRewriter::EndPrefixMapping(std::string_view) {
  return 0;
}
int HtmlBodyRewriter::Warning(int, std::string_view) {
  return 0;
}
int HtmlBodyRewriter::StartPrefixMapping(std::string_view, std::string_view) {
  return 0;
}

}  // namespace mail
