/*
 * Checks the splitting of a command line into words and the joining of words into a line, first
 * each against fixed text and then as a pair. Joining has to produce quoting that splitting
 * undoes, so a change to the rules of one side shows up in the round trip.
 */
#include "platform/runtime/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/exceptions.h"

namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRuntimeRules) {
  struct Case {
    const char* line;
    Words expected;
  };
  // Backslashes count only before a quote: a pair gives one backslash, and an odd one left over
  // makes the quote literal. So a\\"b c" gives a\b c, while a\\\"b gives a\"b. The program name
  // follows simpler rules, where a backslash is always plain text. Inside quotes, a doubled quote
  // stands for one quote.
  const Case cases[] = {
      {R"(prog a b)", {"prog", "a", "b"}},
      {"  prog \t a\t b  ", {"prog", "a", "b"}},
      {R"("C:\Program Files\x.exe" -v)", {R"(C:\Program Files\x.exe)", "-v"}},
      {R"("C:\a b\x.exe"rest arg)", {R"(C:\a b\x.exe)", "rest", "arg"}},
      {R"(C:\dir\"odd x)", {R"(C:\dir\"odd)", "x"}},
      {R"("unterminated prog)", {"unterminated prog"}},
      {R"(prog "a b" c)", {"prog", "a b", "c"}},
      {R"(prog a"b c"d)", {"prog", "ab cd"}},
      {R"(prog a\\b \\server\share)", {"prog", R"(a\\b)", R"(\\server\share)"}},
      {R"(prog a\"b)", {"prog", R"(a"b)"}},
      {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},
      {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
      {R"(prog "a\\" x)", {"prog", R"(a\)", "x"}},
      {R"(prog "C:\dir\\")", {"prog", R"(C:\dir\)"}},
      {R"(prog a\)", {"prog", R"(a\)"}},
      {R"(prog "" "")", {"prog", "", ""}},
      {R"(prog "a""b")", {"prog", R"(a"b)"}},
      {R"(prog """" x)", {"prog", R"(")", "x"}},
      {R"(prog "a b)", {"prog", "a b"}},
      {"prog a\nb", {"prog", "a\nb"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::splitCommandLine(c.line), c.expected) << c.line;
  }
}

TEST(CommandLine, JoinQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(rtl::joinCommandLine({R"(C:\Program Files\x.exe)", "a b", R"(c\)", R"(say "hi")", ""}),
            R"("C:\Program Files\x.exe" "a b" c\ "say \"hi\"" "")");
  EXPECT_EQ(rtl::joinCommandLine({"prog", R"(a b\)", R"(\\server\x y)"}),
            R"(prog "a b\\" "\\server\x y")");
  EXPECT_EQ(rtl::joinCommandLine({}), "");
  // The first word has no way to escape a quote, so joining throws rather than write a line that
  // splits differently.
  EXPECT_THROW(rtl::joinCommandLine({R"(bad"name)"}), rtl::Exception);
}

TEST(CommandLine, JoinThenSplitGivesTheArgumentsBack) {
  const Words cases[] = {
      {"prog"},
      {""},
      {"my prog", ""},
      {"prog", R"(a\\b)", R"(\")", R"(\\")", R"(end\\)", R"(mid"quote)", "tab\there"},
      {"prog", R"(")", R"("")", " ", "\\", "line\nbreak"},
  };
  for (const Words& args : cases) {
    std::string line = rtl::joinCommandLine(args);
    EXPECT_EQ(rtl::splitCommandLine(line), args) << line;
  }
}

}  // namespace
