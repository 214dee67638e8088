#pragma once
// What of a page the preview's text browser can lay out quickly. Its
// layout time grows with the square of the nesting depth and of the length
// of a word it has to break, and many times over with each table inside a
// table: a minified or hostile page of a few hundred kilobytes would hold
// the window for minutes. So the browser is given the page's first
// kLayoutMaxBytes, cut before an element nested deeper than
// kLayoutMaxDepth or a table inside kLayoutMaxTables tables, with a break
// opportunity (a zero-width space) after every kLayoutMaxWord bytes of
// text without a space; a page cut short ends with a line saying so.
// Free of Qt, for the fuzzer.

#include <cstddef>
#include <string>
#include <string_view>

namespace vcl::web {

inline constexpr std::size_t kLayoutMaxBytes = 64 * 1024;
inline constexpr int kLayoutMaxDepth = 64;
inline constexpr int kLayoutMaxTables = 4;
inline constexpr std::size_t kLayoutMaxWord = 100;

// The line a page cut short ends with.
inline constexpr std::string_view kLayoutCutNote = "[The rest of the page is not shown here.]";

// HTML: elements the parser closes by itself (p, li, td...) and empty ones
// (br, img...) do not count as nesting; the contents of script and style,
// comments and a tag's quoted attributes are taken as they are, never cut.
std::string htmlWithinLayoutBudget(std::string_view html);
// Plain text: the same size and word limits.
std::string textWithinLayoutBudget(std::string_view text);

}  // namespace vcl::web
