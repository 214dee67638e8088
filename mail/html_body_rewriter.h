#pragma once
// The HTML mailer's rewriting of an alert body: from the markup parser's
// callbacks it rebuilds the HTML to send (each local image replaced by a
// "cid:" reference to an embedded copy), a plain-text version for mail
// readers that show no HTML, and the table of images to embed.
//
// The rebuilt HTML must mean what the administrator wrote: entity
// references stay exactly as written, attribute values are written in
// double quotes with any double quote inside them escaped, and an
// empty-element tag stays one tag. A body the parser cannot take whole is
// sent as given.

#include <array>
#include <string>
#include <string_view>

#include "mail/markup_parser.h"

namespace mail {

class HtmlBodyRewriter final : private MarkupHandler {
 public:
  static constexpr int kMaxImages = 128;
  struct Image {
    std::string path;  // as written in the HTML, references replaced
    std::string id;    // content id
  };

  HtmlBodyRewriter();

  // Writing the mailer's MessageHTML: rebuilds the HTML, the plain text and
  // the image table from html (with ParseHTML off, stores html unchanged
  // and leaves the text and the table empty). 0, or 200 when memory runs
  // out; the parser's own results are not reported.
  int SetMessageHTML(std::string_view html);

  const std::string& MessageHTML() const { return html_; }
  const std::string& MessageText() const { return text_; }
  void SetMessageText(std::string text) { text_ = std::move(text); }
  bool ParseHTML() const { return parseHtml_; }
  void SetParseHTML(bool on) { parseHtml_ = on; }

  // The image table: ImageCount entries in use out of kMaxImages.
  int ImageCount() const { return imageCount_; }
  void SetImageCount(int count) { imageCount_ = count; }
  // Entry i from 0 to kMaxImages - 1.
  Image& ImageAt(int i) { return images_.at(static_cast<size_t>(i)); }
  const Image& ImageAt(int i) const { return images_.at(static_cast<size_t>(i)); }

  // Every ASCII letter and digit kept, every other byte written as its
  // value in decimal ("a.gif" -> "a46gif").
  static std::string ContentId(std::string_view path);
  // The text with the references to lt, gt, amp, nbsp and quot (any letter
  // case, ";" optional) replaced; others stay as written.
  static std::string DecodeReferences(std::string_view text);

 private:
  int Characters(std::string_view text) override;
  int Comment(std::string_view text) override;
  int EndElement(std::string_view uri, std::string_view localName, std::string_view qualifiedName,
                 bool empty) override;
  int EndPrefixMapping(std::string_view prefix) override;
  int Warning(int code, std::string_view text) override;
  int ResolveEntity(std::string_view name, std::string& replacement) override;
  int IgnorableWhitespace(std::string_view text) override;
  int Declaration(std::string_view text) override;
  int ProcessingInstruction(std::string_view text) override;
  int MarkedSection(std::string_view keyword, std::string_view content) override;
  int StartElement(std::string_view uri, std::string_view localName, std::string_view qualifiedName,
                   bool empty) override;
  int StartPrefixMapping(std::string_view prefix, std::string_view uri) override;

  void ClearOutputs();
  std::string ImageReference(std::string_view source);

  MarkupParser parser_;
  bool parseHtml_ = true;
  std::string html_;
  std::string text_;
  std::array<Image, kMaxImages> images_;
  int imageCount_ = 0;
};

}  // namespace mail
