// Splitting received data into lines: the three modes, and the same tokens
// wherever the stream was cut between two receives.

#include "net/line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Mode = net::LineBuffer::Mode;

// "text|" for a piece with EOL, "text~" for one without.
std::string split(Mode mode, const std::string& eol, const std::vector<std::string>& chunks,
                  size_t capacity = 2048) {
  net::LineBuffer buffer;
  buffer.SetCapacity(capacity);
  buffer.SetEol(eol);
  buffer.SetMode(mode);
  std::string out;
  auto deliver = [&](const char* piece, size_t length, bool isLine) {
    out.append(piece, length);
    out += isLine ? '|' : '~';
  };
  // Feed holds an unfinished token for the next chunk, and what is still open after the last chunk
  // comes out only through Finish, such as the "cd~" of "ab\r\ncd".
  for (const auto& c : chunks) buffer.Feed(c.data(), c.size(), deliver);
  buffer.Finish(deliver);
  return out;
}

struct Case {
  Mode mode;
  std::string eol, stream, expected;
};

// Pattern ends a line only at the whole EOL string, so a lone \r or \n stays in the token. AnyOf
// ends it at a single character of the set, but the pair in the set's own order counts once: with
// ";,", the text ";," is one end and ",;" is two. CrLf takes \r, \n, \r\n and \n\r each as one
// end, so \r\r\n is two.
const Case kCases[] = {
    {Mode::Pattern, "\r\n", "ab\r\ncd", "ab|cd~"},
    {Mode::Pattern, "\r\n", "a\r\n\r\nb\rc\n\r\n", "a||b\rc\n|"},
    {Mode::Pattern, "END", "xENDENDyEN", "x||yEN~"},
    {Mode::AnyOf, "\r\n", "a\r\nb\rc\nd\n\re", "a|b|c|d||e~"},
    {Mode::AnyOf, "\r\n", "a\r\n\r\nb\r\r", "a||b||"},
    {Mode::AnyOf, ";,", "x;,y,;z;;", "x|y||z||"},
    {Mode::CrLf, "\r\n", "a\r\nb\n\rc\rd\ne\r\r\n", "a|b|c|d|e||"},
    {Mode::CrLf, "\r\n", "\n\nx", "||x~"},
};

TEST(LineBufferTest, EachModeSplitsItsStream) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stream);
    EXPECT_EQ(split(c.mode, c.eol, {c.stream}), c.expected);
  }
}

TEST(LineBufferTest, TokensDoNotDependOnWhereTheStreamWasCut) {
  for (const auto& c : kCases) {
    // i and j cut the stream into three chunks, some of them empty. For "ab\r\ncd", i = j = 3
    // gives "ab\r", "" and "\ncd", where the \n must complete the earlier \r.
    for (size_t i = 0; i <= c.stream.size(); ++i) {
      for (size_t j = i; j <= c.stream.size(); ++j) {
        SCOPED_TRACE(c.stream + " cut at " + std::to_string(i) + "," + std::to_string(j));
        EXPECT_EQ(split(c.mode, c.eol, {c.stream.substr(0, i), c.stream.substr(i, j - i), c.stream.substr(j)}),
                  c.expected);
      }
    }
  }
}

TEST(LineBufferTest, WithoutEolEveryChunkIsOneToken) {
  EXPECT_EQ(split(Mode::Pattern, "", {"ab\r\n", "cd"}), "ab\r\n|cd|");
  EXPECT_EQ(split(Mode::AnyOf, "", {"x"}), "x|");
}

TEST(LineBufferTest, ALineLongerThanTheBufferComesInBufferSizedPieces) {
  const std::string line(5000, 'x');
  // 5000 = 2048 + 2048 + 904. Only the piece that reaches the EOL is flagged as a line.
  EXPECT_EQ(split(Mode::Pattern, "\r\n", {line + "\r\n"}),
            std::string(2048, 'x') + "~" + std::string(2048, 'x') + "~" + std::string(904, 'x') + "|");
  EXPECT_EQ(split(Mode::Pattern, "\r\n", {line}),
            std::string(2048, 'x') + "~" + std::string(2048, 'x') + "~" + std::string(904, 'x') + "~");
}

TEST(LineBufferTest, CapacityIsBoundedAndKeepsTheUnreadBytes) {
  net::LineBuffer buffer;
  EXPECT_EQ(buffer.Capacity(), 2048u);
  buffer.SetCapacity(1 << 20);
  EXPECT_EQ(buffer.Capacity(), 65536u);
  buffer.SetCapacity(0);
  EXPECT_EQ(buffer.Capacity(), 1u);
  buffer.SetCapacity(16);
  buffer.SetEol("\n");
  EXPECT_EQ(buffer.Add("abc", 3), 3u);
  buffer.SetCapacity(8);
  // Three bytes are unread and the capacity is now 8, so Add takes 5 of the 7 and returns that
  // count; "er" stays with the caller.
  EXPECT_EQ(buffer.Add("\nlonger", 7), 5u);
  char* token;
  size_t length;
  ASSERT_TRUE(buffer.NextToken(token, length));
  EXPECT_EQ(std::string(token, length), "abc");
}

}  // namespace
