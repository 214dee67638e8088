// The element tree the strict parser builds, byte for byte, and the path
// queries that move its cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mail/markup_parser.h"
#include "tests/mail/markup_recorder.h"

namespace {

// Records written by hand from the layout: type letter, 32-bit
// little-endian fields, zero-terminated strings.
struct Bytes {
  std::string s;
  Bytes& type(char t) {
    s += t;
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return *this;
  }
  Bytes& str(const std::string& t) {
    s += t;
    s += '\0';
    return *this;
  }
};

// The child count of an element written as an empty-element tag.
constexpr uint32_t kEmpty = 0xffffffff;

// Parses text strictly with the tree on; the cursor starts at none.
struct Parsed {
  mail::MarkupParser parser;
  explicit Parsed(const std::string& text, bool xml = true, bool dom = true) {
    parser.SetXmlMode(xml);
    parser.SetBuildDOM(dom);
    parser.Reset();
    feed = parser.Feed(text);
    finish = parser.Finish();
  }
  uint32_t cursor() const { return parser.Tree().Cursor(); }
  int feed, finish;
};

const char kExample[] = "<r><a>x</a><a/></r>";
// Offsets in the example: r 11, first a 42, its text 73, second a 80, end 111.

TEST(MarkupDomTreeTest, ExampleTreeByteForByte) {
  Parsed p(kExample);
  ASSERT_EQ(p.feed, 0);
  ASSERT_EQ(p.finish, 0);
  Bytes expected;
  expected.type('P').u32(11).u32(0).str("").str("");
  expected.type('E').u32(31).u32(111).u32(2).u32(0).u32(0).u32(0).u32(0).str("r");
  expected.type('E').u32(31).u32(80).u32(0).u32(11).u32(0).u32(0).u32(73).str("a");
  expected.type('T').u32(7).str("x");
  expected.type('E').u32(31).u32(111).u32(kEmpty).u32(11).u32(0).u32(0).u32(0).str("a");
  EXPECT_EQ(p.parser.Tree().Bytes(), expected.s);
  EXPECT_EQ(p.parser.Tree().Root(), 11u);
}

TEST(MarkupDomTreeTest, NamespaceAndAttributeRecords) {
  // A declaration's record precedes its element and ends with it; an
  // attribute record points at the declaration of its prefix; the element's
  // text record comes after its children.
  Parsed p("<x:r xmlns:x=\"u\" x:k=\"v\" j=\"w\">t<b/></x:r>");
  ASSERT_EQ(p.finish, 0);
  Bytes expected;
  expected.type('P').u32(11).u32(0).str("").str("");
  expected.type('P').u32(13).u32(121).str("x").str("u");                                   // 11
  expected.type('E').u32(31).u32(121).u32(1).u32(0).u32(11).u32(2).u32(114).str("r");      // 24
  expected.type('A').u32(15).u32(11).str("x:k").str("v");                                  // 55
  expected.type('A').u32(13).u32(0).str("j").str("w");                                     // 70
  expected.type('E').u32(31).u32(114).u32(kEmpty).u32(24).u32(11).u32(0).u32(0).str("b");  // 83
  expected.type('T').u32(7).str("t");                                                      // 114
  EXPECT_EQ(p.parser.Tree().Bytes(), expected.s);
}

TEST(MarkupDomTreeTest, PathsOfTheExample) {
  struct Case {
    const char* path;
    int result;
    uint32_t cursor;  // after the query, starting with none
  };
  const Case cases[] = {
      {"", 0, 0},
      {"/", 0, 11},
      {"/r", 0, 11},
      {"/r/", 0, 11},
      {"/r/a", 0, 42},
      {"/r//a/", 0, 42},
      {"/r/[1]", 0, 42},
      {"/r/[2]", 0, 80},
      {"/r/[2x]", 0, 80},  // what follows the digits is ignored
      {"/r/[2", 0, 80},    // no "]": the rest is the index
      {"/r/[0]", 207, 11},
      {"/r/[]", 207, 11},
      {"/r/[3]", 207, 11},
      {"/r/a/[1]", 207, 42},    // a child count of 0...
      {"/r/[2]/[1]", 207, 80},  // ...or -1 means no children
      {"/r/[2]a", 208, 80},
      {"/r/b", 208, 11},
      {"/r/-", 207, 11},
      {"/r/a b", 207, 11},
      {"/q", 209, 11},
      {"/r[1]", 207, 11},  // "[" inside the first name
      {"//r", 207, 11},
      {"/x:r", 209, 11},  // stored names are local names
      {"a", 0, 0},        // relative, and no cursor yet: nothing happens
      {"[1]/a", 0, 0},
      {"-", 207, 0},
      {"*", 0, 11},
      {"*0", 0, 11},
      {"*42", 0, 42},
      {"*80junk", 0, 80},
      {"*43", 207, 0},          // inside a record
      {"*73", 207, 0},          // a text record
      {"*0000000042", 207, 0},  // more than nine digits
      // Beyond the tree, and numbers that would wrap modulo 2^32 onto an
      // element.
      {"*111", 207, 0},
      {"*5000", 207, 0},
      {"*4294967338", 207, 0},
      {"/r/[4294967298]", 207, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Parsed p(kExample);
    EXPECT_EQ(p.parser.SelectXPath(c.path), c.result);
    EXPECT_EQ(p.cursor(), c.cursor);
  }
}

TEST(MarkupDomTreeTest, RelativePathsMoveOnFromTheCursor) {
  Parsed p(kExample);
  EXPECT_EQ(p.parser.SelectXPath("/r"), 0);
  EXPECT_EQ(p.parser.SelectXPath("[2]"), 0);
  EXPECT_EQ(p.cursor(), 80u);
  EXPECT_EQ(p.parser.SelectXPath("*11"), 0);
  EXPECT_EQ(p.parser.SelectXPath("a"), 0);
  EXPECT_EQ(p.cursor(), 42u);
  // The caller's path is never written to.
  std::string path = "/r/a";
  EXPECT_EQ(p.parser.SelectXPath(path), 0);
  EXPECT_EQ(path, "/r/a");
}

TEST(MarkupDomTreeTest, ChildrenAreSiblingsNotDescendants) {
  Parsed p("<r><a><b/></a><x:c xmlns:x=\"u\"/><d/></r>");
  ASSERT_EQ(p.finish, 0);
  EXPECT_EQ(p.parser.SelectXPath("/r/a/c"), 208);
  EXPECT_EQ(p.parser.Tree().ElementName(p.cursor()), "a");
  // A declaration and the element that made it are one step.
  EXPECT_EQ(p.parser.SelectXPath("/r/c"), 0);
  EXPECT_EQ(p.parser.SelectXPath("/r/[3]"), 0);
  EXPECT_EQ(p.parser.Tree().ElementName(p.cursor()), "d");
  EXPECT_EQ(p.parser.SelectXPath("/r/[2]"), 0);
  EXPECT_EQ(p.parser.Tree().ElementName(p.cursor()), "c");
}

TEST(MarkupDomTreeTest, WithoutATreeOnlyTheEmptyPathSucceeds) {
  Parsed p(kExample, true, false);
  EXPECT_EQ(p.parser.SelectXPath("/r"), 210);
  EXPECT_EQ(p.parser.SelectXPath("*0"), 210);
  EXPECT_EQ(p.parser.SelectXPath(""), 0);
}

TEST(MarkupDomTreeTest, AttributesAtTheCursor) {
  Parsed p("<r><a x:y=\"1\" z='&lt;2' xmlns:x=\"u\"/></r>");
  ASSERT_EQ(p.finish, 0);
  EXPECT_EQ(p.parser.AttributeCount(), 0u);  // no cursor
  EXPECT_EQ(p.parser.AttributeName(0), "");
  ASSERT_EQ(p.parser.SelectXPath("/r/a"), 0);
  ASSERT_EQ(p.parser.AttributeCount(), 2u);
  EXPECT_EQ(p.parser.AttributeName(0), "x:y");
  EXPECT_EQ(p.parser.AttributeValue(0), "1");
  EXPECT_EQ(p.parser.AttributeName(1), "z");
  EXPECT_EQ(p.parser.AttributeValue(1), "<2");
  EXPECT_EQ(p.parser.AttributeName(2), "");
  EXPECT_EQ(p.parser.AttributeValue(2), "");
}

TEST(MarkupDomTreeTest, ElementTextIsItsOwnCharacterDataJoined) {
  Parsed p("<r>a\n b<c>in</c> d&amp;e</r>");
  ASSERT_EQ(p.finish, 0);
  const mail::DomTree& tree = p.parser.Tree();
  EXPECT_EQ(tree.ElementText(tree.Root()), "a\n bd&e");
  ASSERT_EQ(p.parser.SelectXPath("/r/c"), 0);
  EXPECT_EQ(tree.ElementText(p.cursor()), "in");
}

TEST(MarkupDomTreeTest, CdataAfterWhitespaceGetsASpaceOnlyWithAHandler) {
  const std::string text = "<r>a <![CDATA[b]]></r>";
  {
    Parsed p(text);
    EXPECT_EQ(p.parser.Tree().ElementText(p.parser.Tree().Root()), "ab");
  }
  mail::MarkupParser parser;
  markup_test::Recorder recorder(parser);
  parser.SetBuildDOM(true);
  parser.Reset();
  ASSERT_EQ(parser.Feed(text), 0);
  ASSERT_EQ(parser.Finish(), 0);
  EXPECT_EQ(parser.Tree().ElementText(parser.Tree().Root()), "a b");
}

TEST(MarkupDomTreeTest, LenientModeWithATreeKeepsEveryElementAtDepthZero) {
  Parsed p("<a></a><b k=v></b>", false, true);
  ASSERT_EQ(p.feed, 0);
  const mail::DomTree& tree = p.parser.Tree();
  // Each element took the root in turn; nothing was ever ended.
  EXPECT_EQ(tree.Root(), 42u);
  EXPECT_EQ(tree.ElementName(42), "b");
  EXPECT_EQ(tree.Field(11, mail::DomTree::kEndOffsetField), 0u);
  EXPECT_EQ(tree.Field(42, mail::DomTree::kEndOffsetField), 0u);
  EXPECT_EQ(tree.ChildCount(11), 0);
  EXPECT_EQ(tree.AttributeCount(42), 1u);
}

TEST(MarkupDomTreeTest, AStoppedParseKeepsWhatItWrote) {
  // b never ended: end offset 0, and r counts only its children that did.
  Parsed p("<r><a/><b><c/>");
  EXPECT_EQ(p.finish, 206);
  const mail::DomTree& tree = p.parser.Tree();
  EXPECT_EQ(tree.ChildCount(11), 1);
  EXPECT_EQ(tree.Field(73, mail::DomTree::kEndOffsetField), 0u);
  EXPECT_EQ(p.parser.SelectXPath("/r/[1]"), 0);
  EXPECT_EQ(p.parser.SelectXPath("/r/b"), 208);
  EXPECT_EQ(p.parser.SelectXPath("*73"), 0);
  EXPECT_EQ(p.parser.SelectXPath("c"), 0);
  EXPECT_EQ(p.cursor(), 104u);
}

}  // namespace
