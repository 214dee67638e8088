#pragma once
// The texts GridView reads and writes: tab-separated rows (one a line,
// fields split at TAB) and cells escaped for its dump (one line a row).
// No Qt here: the reader takes outside files and is fuzzed.

#include <string>
#include <string_view>
#include <vector>

namespace grid_view {

using TsvRows = std::vector<std::vector<std::string>>;

// Lines end at LF (a final LF ends the last line and starts none); each
// line's fields are split at TAB. CR is a character like any other.
TsvRows SplitTsv(std::string_view text);

// "\" "\t" "\r" "\n" for backslash, TAB, CR and LF; everything else as is.
std::string EscapeCell(std::string_view cell);
// The reverse; a backslash before anything else stands for itself.
std::string UnescapeCell(std::string_view text);

}  // namespace grid_view
