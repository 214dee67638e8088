// What of a page the preview's browser is given: an ordinary page whole;
// a page nested too deep, with tables too deep in tables, or too long, cut
// before the piece that passes the limit, with the closing note; long
// words broken, never inside a character or an entity.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/web/layout_budget.h"

namespace {

using namespace vcl::web;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNote = "<p>" + std::string(kLayoutCutNote) + "</p>";
const std::string kBreak = "\xE2\x80\x8B";

std::string times(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LayoutBudget, AnOrdinaryPageIsGivenWhole) {
  // Elements the parser closes itself, empty ones, tags inside a script,
  // a comment or a quoted value, and tables side by side do not nest.
  const std::string page =
      "<!DOCTYPE html><html><head><style>p > b { color: red }</style>"
      "<script>for (i = 0; i < 9; i++) document.write('<div><table>');</script></head>"
      "<body>" +
      times("<p>para<li>item<td>cell<br><img src=\"a.png\">", 200) +
      times("<table><tr><td>t</td></tr></table>", 20) + "<a title=\"<div><div>\">x</a>" +
      "<!-- <div><div><table> -->" + times("<div>", 60) + "&amp; caf\xC3\xA9" +
      times("</div>", 60) + "</body></html>";
  EXPECT_EQ(htmlWithinLayoutBudget(page), page);
  EXPECT_EQ(textWithinLayoutBudget("plain words\nand lines"), "plain words\nand lines");
}

TEST(LayoutBudget, APageOverALimitIsCutBeforeThePieceThatPassesIt) {
  struct Case {
    const char* name;
    std::string page;
    std::string kept;  // what comes before the note
  };
  const std::string bigText = times("word ", 20000);  // 100,000 bytes
  const Case cases[] = {
      {"nested divs", times("<div>", 1000), times("<div>", kLayoutMaxDepth)},
      {"tables in tables", times("<table><tr><td>", 20),
       times("<table><tr><td>", kLayoutMaxTables)},
      {"long text", bigText, bigText.substr(0, kLayoutMaxBytes)},
      // A tag across the limit is left out whole.
      {"tag across the limit", std::string(kLayoutMaxBytes - 3, ' ') + "<a href=\"x\">link</a>",
       std::string(kLayoutMaxBytes - 3, ' ')},
      // A script is taken with its contents, or not at all.
      {"script across the limit",
       "<b>x</b><script>" + std::string(kLayoutMaxBytes, ' ') + "</script>", "<b>x</b>"},
      {"unclosed comment", "text<!-- " + std::string(kLayoutMaxBytes, '-'), "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string given = htmlWithinLayoutBudget(c.page);
    EXPECT_THAT(given, EndsWith(kNote));
    EXPECT_EQ(given.substr(0, given.size() - kNote.size()), c.kept);
  }
  // The tables' rows and cells nest inside the four tables kept.
  EXPECT_THAT(htmlWithinLayoutBudget(times("<table><tr><td>", 4)), Not(HasSubstr(kNote)));
}

TEST(LayoutBudget, LongWordsGetBreaksBetweenCharactersAndOutsideEntities) {
  const std::string word = times("a", 250);
  const std::string broken =
      word.substr(0, 100) + kBreak + word.substr(100, 100) + kBreak + word.substr(200);
  EXPECT_EQ(htmlWithinLayoutBudget("<p>" + word + "</p>"), "<p>" + broken + "</p>");
  EXPECT_EQ(textWithinLayoutBudget(word), broken);
  // Two-byte characters: the break falls between them.
  const std::string accents = times("\xC3\xA9", 150);
  const std::string given = htmlWithinLayoutBudget(accents);
  EXPECT_EQ(count(given, kBreak), 2u);
  EXPECT_EQ(given.substr(0, 100) + given.substr(103, 100) + given.substr(206), accents);
  // An entity across the 100th byte is left whole; the break follows it.
  const std::string entity = std::string(98, 'b') + "&nbsp;" + std::string(10, 'c');
  EXPECT_THAT(htmlWithinLayoutBudget(entity), HasSubstr("&nbsp;" + kBreak + "cc"));
  // Spaces end a word: none is needed.
  EXPECT_EQ(count(htmlWithinLayoutBudget(times("word ", 1000)), kBreak), 0u);
  // Plain text has no entities: its breaks fall every 100 bytes.
  EXPECT_EQ(textWithinLayoutBudget(entity).substr(100, 3), kBreak);
}

TEST(LayoutBudget, PlainTextIsCutAtTheBudgetBetweenCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t most;  // bytes kept
  };
  const Case cases[] = {
      {"UTF-8", times("\xC3\xA9 ", 100000), kLayoutMaxBytes + 2},
      // Windows-1252 bytes that look like UTF-8's inner bytes.
      {"not UTF-8", std::string(300000, '\xA9'), kLayoutMaxBytes + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string given = textWithinLayoutBudget(c.text);
    EXPECT_THAT(given, EndsWith("\n" + std::string(kLayoutCutNote)));
    const std::string kept = given.substr(0, given.size() - kLayoutCutNote.size() - 1);
    EXPECT_LE(kept.size(), c.most);
    EXPECT_EQ(kept, c.text.substr(0, kept.size()));
  }
}

}  // namespace
