// Delimited text as the grid reads it: line ends, the byte-order mark,
// lines that are not UTF-8, delimiter detection and the fields of a line.

#include <gtest/gtest.h>

#include "grid/csv_reader.h"

namespace {

using namespace grid;
using Fields = std::vector<std::string>;
using Lines = std::vector<std::string_view>;

TEST(CsvReader, LinesEndAtLfCrLfOrCrAndTheMarkIsDropped) {
  EXPECT_EQ(CsvFileLines("a\nb\r\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(CsvFileLines("a\n\nb\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(CsvFileLines("\r\n"), (Lines{""}));
  EXPECT_EQ(CsvFileLines("\r\r"), (Lines{"", ""}));
  EXPECT_TRUE(CsvFileLines("").empty());
  EXPECT_EQ(CsvFileLines("\xEF\xBB\xBFx;y\r\n1;2"), (Lines{"x;y", "1;2"}));
  EXPECT_TRUE(CsvFileLines("\xEF\xBB\xBF").empty());
}

TEST(CsvReader, LinesThatAreNotUtf8AreAnsiOrOem) {
  EXPECT_EQ(CsvLineText("caf\xC3\xA9", false), "caf\xC3\xA9");
  // Windows-1252: e acute, the euro sign, a left double quote.
  EXPECT_EQ(CsvLineText("caf\xE9 \x80 \x93", false), "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C");
  // Code page 437: e acute, a box corner.
  EXPECT_EQ(CsvLineText("caf\x82 \xC9", true), "caf\xC3\xA9 \xE2\x95\x94");
  // Overlong forms and surrogates are no UTF-8.
  EXPECT_EQ(CsvLineText("\xC0\xAF", false), "\xC3\x80\xC2\xAF");
  EXPECT_EQ(CsvLineText("\xED\xA0\x80", false), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");
}

TEST(CsvReader, DelimiterDetection) {
  const struct {
    const char* line1;
    const char* line2;
    char delimiter;
  } cases[] = {
      {"a;b;c", "1;2;3", ';'},
      {"a,b;c", "1,2;3", ','},  // same count: the earlier candidate
      {"a,b", "", '\0'},        // one line: the counts differ
      {"a|b|c", "1|2|3", '|'},
      {"a\tb", "1\t2", '\t'},
      {"a#b", "1#2", '#'},
      {"a;b,c,d", "1;2,3,4", ','},  // more occurrences win
      // Doubled ones are not counted at first, then all are.
      {"a,,b", "1,,2", ','},
      {"\"x,y\",b", "1,2,3", ','},
      {"plain", "text", '\0'},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectCsvDelimiter(c.line1, c.line2), c.delimiter) << c.line1;
}

TEST(CsvReader, FieldsOfALine) {
  const struct {
    const char* line;
    char delimiter;
    Fields fields;
  } cases[] = {
      {"a;b;c", ';', {"a", "b", "c"}},
      {"\"x;y\";b", ';', {"x;y", "b"}},
      {"a;\"x;y\"", ';', {"a", "x;y"}},
      {"\"say \"\"hi\"\"\",b", ',', {"say \"hi\"", "b"}},
      // A quoted field ending in a quote.
      {"\"a\"\"\",b", ',', {"a\"", "b"}},
      {"\"\"\"\",\"\"", ',', {"\"", ""}},
      // Text between the closing quote and the delimiter is dropped.
      {"\"ab\"cd,e", ',', {"ab", "e"}},
      // An unclosed quote: an empty field, its text up to the delimiter gone.
      {"\"abc,def,g", ',', {"", "def", "g"}},
      {"\"abc", ',', {"abc"}},
      // An empty rest writes nothing; empty fields before it are written.
      {"a,,", ',', {"a", ""}},
      {",", ',', {""}},
      {"", ',', {}},
      {"a,b", '\0', {"a,b"}},
      {"\"a,b\"", '\0', {"a,b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCsvLine(c.line, c.delimiter, false), c.fields) << c.line;
}

TEST(CsvReader, JavaFieldsHoldLineBreaksAsTildes) {
  EXPECT_EQ(SplitCsvLine("one~two,x", ',', true), (Fields{"one\r\ntwo", "x"}));
  EXPECT_EQ(SplitCsvLine("one~two,x", ',', false), (Fields{"one~two", "x"}));
  EXPECT_EQ(SplitCsvLine("x,\"a~b\"", ',', true), (Fields{"x", "a\r\nb"}));
}

}  // namespace
