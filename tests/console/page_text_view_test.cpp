// What the URL tab's Text view shows of a page: a short page as its lines;
// of a longer one its beginning within the view's limits, after a first
// line saying what was left out; one long line cut at 4 KB. The view is
// set to those lines as one text, CR LF between them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/log_view.h"
#include "console/page_text_view.h"

namespace {

using console::pageTextViewLines;
using Lines = std::vector<std::string>;

std::string times(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(PageTextView, WhatIsShownAndTheLineSayingWhatIsNot) {
  const std::string longLine(console::kLogViewMaxLineBytes + 10, 'x');
  const std::string cutLine = longLine.substr(0, console::kLogViewMaxLineBytes) + " [...]";
  struct Case {
    const char* name;
    std::string page;
    bool whole;
    Lines first;        // the first lines shown
    std::size_t count;  // how many lines in all
  };
  const Case cases[] = {
      {"short page",
       "<html>\r\n<body>caf\xE9</body>\n</html>",
       true,
       {"<html>", "<body>caf\xC3\xA9</body>", "</html>"},
       3},
      {"one long line", longLine, true, {cutLine}, 1},
      // Windows-1252 bytes look like UTF-8's inner bytes: the cut still
      // falls at 4 KB.
      {"one long line not UTF-8",
       std::string(5000, '\xA9'),
       true,
       {times("\xC2\xA9", console::kLogViewMaxLineBytes / 2) + " [...]"},
       1},
      {"more lines than shown",
       times("<p>x</p>\n", 10005),
       true,
       {"[5 later lines of the page not shown]", "<p>x</p>"},
       10001},
      {"one line longer than the view's bytes",
       std::string(3 << 20, 'y'),
       true,
       {"[the last 1048576 bytes of the page not shown]",
        std::string(console::kLogViewMaxLineBytes, 'y') + " [...]"},
       2},
      {"a fetch stopped at its limit",
       times("<p>x</p>\n", 100),
       false,
       {"[the page is longer than the 900 bytes fetched; they are shown]", "<p>x</p>"},
       101},
      {"a fetch stopped at its limit, beyond the view's lines",
       times("a\r\n", 20000),
       false,
       {"[the page is longer than the 60000 bytes fetched; their first 30000 are shown]", "a"},
       10001},
      {"empty lines first", "\n\nx", true, {"", "", "x"}, 3},
      {"an empty page", "", true, {}, 0},
      {"nothing of a page cut short", "", false,
       {"[the page is longer than the 0 bytes fetched; they are shown]"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines lines = pageTextViewLines(c.page, c.whole);
    ASSERT_EQ(lines.size(), c.count);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(c.first.size())), c.first);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
    EXPECT_TRUE(console::pageTextViewText(c.page, c.whole) == joined);
  }
}

}  // namespace
