// XML documents and path queries from outside: the strict parse with the
// element tree on must hold for any text, and so must the queries on
// whatever tree it left, however the parse ended. The input is the
// document, then up to four paths, separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mail/markup_parser.h"

namespace {

// Every record, walked by its length from offset 0, must end exactly at
// the end of the tree.
void checkTree(const mail::DomTree& tree) {
  uint32_t position = 0;
  while (position < tree.Length()) {
    const auto next = tree.SkipRecords(position, 1);
    if (!next || *next <= position) abort();
    position = *next;
  }
  if (position != tree.Length()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\0');
  const std::string_view document = input.substr(0, end);

  static mail::MarkupParser parser;
  // The first byte picks the flags, so both ways of meeting an unknown
  // prefix get fuzzed.
  parser.SetFlags(size > 0 ? data[0] & 3 : 0);
  parser.SetBuildDOM(true);
  parser.Reset();
  if (parser.Feed(document) == 0) parser.Finish();
  const mail::DomTree& tree = parser.Tree();
  checkTree(tree);

  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  for (int i = 0; i < 4 && !input.empty(); ++i) {
    const size_t cut = input.find('\0');
    parser.SelectXPath(input.substr(0, cut));
    const uint32_t cursor = tree.Cursor();
    if (cursor != 0 && !tree.IsElementRecord(cursor)) abort();
    for (size_t a = 0; a <= parser.AttributeCount(); ++a) {
      parser.AttributeName(a);
      parser.AttributeValue(a);
    }
    const int32_t children = tree.ChildCount(cursor);
    for (int32_t c = 1; c <= children && c <= 64; ++c) {
      const auto child = tree.Child(cursor, static_cast<uint32_t>(c));
      if (child && !tree.IsElementRecord(*child)) abort();
    }
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  }
  return 0;
}
