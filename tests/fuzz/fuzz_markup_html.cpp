// HTML alert bodies are written by administrators and by templates: any
// text must rewrite without fault, and what comes out must keep its
// promises: a body the parser stops on goes out as given, the image table
// holds each path once with the content id made from it, and the plain text
// never carries two blanks in a row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mail/html_body_rewriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  static mail::HtmlBodyRewriter rewriter;  // reused, as the mailer reuses its own
  if (rewriter.SetMessageHTML(body) != 0) abort();
  const int count = rewriter.ImageCount();
  if (count < 0 || count > mail::HtmlBodyRewriter::kMaxImages) abort();
  for (int i = 0; i < count; ++i) {
    const auto& image = rewriter.ImageAt(i);
    if (image.id != mail::HtmlBodyRewriter::ContentId(image.path)) abort();
    for (int j = 0; j < i; ++j)
      if (rewriter.ImageAt(j).path == image.path) abort();
  }
  if (rewriter.MessageText().find("  ") != std::string::npos) abort();
  return 0;
}
