#pragma once
// What the items manager's URL tab shows of a fetched page in its Text
// view: the page's beginning within the Log File view's limits (lines,
// bytes, each line cut long), after a first line that says what was left
// out, so a long page, or one long line, is never laid out whole.

#include <string>
#include <string_view>
#include <vector>

namespace console {

// The lines shown for page; whole is false when the fetch stopped at its
// size limit (the page goes on past what it holds).
std::vector<std::string> pageTextViewLines(std::string_view page, bool whole);
// The same lines as one text, with CR LF between them: what the view is
// set to (made with one copy of the megabytes they may take).
std::string pageTextViewText(std::string_view page, bool whole);

}  // namespace console
