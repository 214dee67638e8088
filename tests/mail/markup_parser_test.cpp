// The markup parser's callbacks for literal input, in its lenient HTML mode
// and its strict XML mode, and the same callbacks whichever way the input
// is split between Feed calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/markup_parser.h"
#include "tests/mail/markup_recorder.h"

namespace {

using markup_test::Outcome;
using markup_test::parse;
using markup_test::Recorder;
using markup_test::Switches;

struct Case {
  const char* input;
  Switches switches;
  std::vector<std::string> events;
  int feed = 0;
  int finish = 0;
};

const Switches kHtml{};
const Switches kHtmlWhole{.lineWise = false};
const Switches kXml{.xml = true};
const Switches kXmlDom{.xml = true, .dom = true};
const Switches kHtmlDom{.dom = true};

const std::string kElementWarning = "w:202:Unknown element prefix (can't find namespace).";
const std::string kAttributeWarning = "w:203:Unknown attribute prefix (can't find namespace).";

const std::vector<Case>& lenientCases() {
  static const std::vector<Case> cases = {
      // "<" and a blank is text; "<" and a name character opens a tag, even
      // mid-sentence or with a digit.
      {"a < b", kHtml, {"C:a", "W: ", "C:< b"}},
      {"Hi<b>there</b>!", kHtml, {"C:Hi", "S:b", "C:there", "E:b", "C:!"}},
      {"1<2", kHtml, {"C:1"}, 0, 205},
      {"<br/>", kHtml, {"S:br/", "E:br/"}},
      {"<br />", kHtml, {"S:br/", "E:br/"}},
      // An unquoted value directly before "/>" loses the "/".
      {"<img src=a.gif/>", kHtml, {"S:img/ src=a.gif", "E:img/"}},
      {"<td a=1 b='c d' e=\"f\" g>", kHtml, {"S:td a=1 b=c d e=f g="}},
      {"<td a = 1 b c=>", kHtml, {"S:td a=1 b= c="}},
      {"<p>\n  x</p >", kHtml, {"S:p", "W:\n  ", "C:x", "E:p"}},
      // References: the replacement starts as the reference as written.
      {"x &lt; y", kHtml, {"C:x ", "&:lt=&lt;", "C:&lt; y"}},
      {"a &lt b", kHtml, {"C:a ", "&:lt=&lt", "C:&lt b"}},
      {"R & D", kHtml, {"C:R ", "&:=&", "C:& D"}},
      {"&#65;", kHtml, {"&:#65=&#65;", "C:&#65;"}},
      {"<a href=\"x?a=1&amp;b=2\" t='&lt;' u=&gt;>",
       kHtml,
       {"&:amp=&amp;", "&:lt=&lt;", "&:gt=&gt;", "S:a href=x?a=1&amp;b=2 t=&lt; u=&gt;"}},
      // A reference cut off by the end of the input stays text.
      {"AT&T", kHtml, {"C:AT", "&:T=&T", "C:&T"}, 0, 205},
      {"<!-- a -- b -->", kHtml, {"!: a -- b "}},
      {"<!---->x<!-->", kHtml, {"!:", "C:x", "!:"}},
      {"<!DOCTYPE x \"a>b\" [<!ENTITY y>]>", kHtml, {"D:DOCTYPE x \"a>b\" [<!ENTITY y>]"}},
      {"<![CDATA[a<b&c]]>d", kHtml, {"M:CDATA|a<b&c", "C:d"}},
      {"<?xml v?>", kHtml, {"?:xml v"}},
      {"</a >x", kHtml, {"E:a", "C:x"}},
      // Line-wise delivery: a line goes out at its line feed without its
      // trailing blanks, which stay pending with the line feed.
      {"ab  \ncd", kHtml, {"C:ab", "C:  \ncd"}},
      {"ab  \ncd", kHtmlWhole, {"C:ab  \ncd"}},
      {"  \n x <b>", kHtml, {"C:  \n x", "W: ", "S:b"}},
      {"<b>  </b>", kHtml, {"S:b", "W:  ", "E:b"}},
      // Input that ends inside markup: pending text first, then 205.
      {"x<a b", kHtml, {"C:x"}, 0, 205},
      {"x<!-- y", kHtml, {"C:x"}, 0, 205},
      {"<![CDATA[y", kHtml, {"C:y"}, 0, 205},
      {"x<", kHtml, {"C:x"}, 0, 205},
  };
  return cases;
}

const std::vector<Case>& strictCases() {
  static const std::vector<Case> cases = {
      // Every "<" opens markup.
      {"a < b", kXml, {"C:a", "W: "}, 0, 205},
      {"<a b=\"1\"/>", kXml, {"S:a/ b=1", "E:a/"}},
      {"<a b=c/>", kXml, {"S:a/ b=c", "E:a/"}},
      {"<a b>", kXml, {}, 204},
      {"<a b/>", kXml, {}, 204},
      {"<a b =\"c\">", kXml, {}, 204},
      {"<a b= \"c\">", kXml, {}, 204},
      {"<a b=>", kXml, {}, 204},
      {"<a></a >", kXml, {"S:a", "E:a"}, 204},
      {"<a></b>", kXml, {"S:a", "E:b"}, 201},
      {"</a>", kXml, {"E:a"}, 201},
      {"<a>x", kXml, {"S:a", "C:x"}, 0, 206},
      {"<a><b>", kXml, {"S:a", "S:b"}, 0, 206},
      // An end tag with no name at depth 0 matches the empty stack.
      {"</>", kXml, {"E:"}},
      {"<x:a xmlns:x=\"u\"/>", kXml, {"P:x=u", "S:{u}a(x:a)/", "E:{u}a(x:a)/", "p:x"}},
      {"<x:a xmlns:x=\"u\"><x:b xmlns:x=\"v\"/></x:a>",
       kXml,
       {"P:x=u", "S:{u}a(x:a)", "P:x=v", "S:{v}b(x:b)/", "E:{v}b(x:b)/", "p:x", "E:{u}a(x:a)",
        "p:x"}},
      // A default namespace covers unprefixed element names in its scope,
      // never attributes.
      {"<r><a xmlns=\"u\" b=\"1\"><c/></a><d/></r>",
       kXml,
       {"S:r", "P:=u", "S:{u}a b=1", "S:{u}c/", "E:{u}c/", "E:{u}a", "p:", "S:d/", "E:d/", "E:r"}},
      {"<x:a/>", kXml, {}, 202},
      {"<x:a/>",
       Switches{.xml = true, .flags = 2},
       {kElementWarning, "S:a(x:a)/", kElementWarning, "E:a(x:a)/"}},
      // No prefix is predeclared, not even xml; attribute prefixes are
      // resolved only while building the tree.
      {"<a xml:lang=\"en\"/>", kXmlDom, {"S:a/ xml:lang=en"}, 203},
      {"<a xml:lang=\"en\"/>", kXml, {"S:a/ xml:lang=en", "E:a/"}},
      {"<a xml:lang=\"en\"/>",
       Switches{.xml = true, .dom = true, .flags = 1},
       {"S:a/ xml:lang=en", kAttributeWarning, "E:a/"}},
      {"<r><![CDATA[a<b]]></r>", kXml, {"S:r", "M:CDATA|a<b", "E:r"}},
      // With the tree on, the predefined references come resolved.
      {"<r>&amp;&lt;&gt;&apos;&quot;&AMP;</r>",
       kXmlDom,
       {"S:r", "&:amp=&", "C:&", "&:lt=<", "C:<", "&:gt=>", "C:>", "&:apos='", "C:'", "&:quot=\"",
        "C:\"", "&:AMP=&AMP;", "C:&AMP;", "E:r"}},
      {"<r a=\"&lt;\"/>", kXmlDom, {"&:lt=<", "S:r/ a=<", "E:r/"}},
      // Character data outside every element has no record to go to.
      {"<r/>x", kXmlDom, {"S:r/", "E:r/", "C:x"}, 0, 200},
      {"<r/> \n", kXmlDom, {"S:r/", "E:r/", "W: \n"}},
      {"<r/><![CDATA[x]]>", kXmlDom, {"S:r/", "E:r/", "M:CDATA|x"}, 200},
      {"<a><b>x</b></a>", kHtmlDom, {"S:a", "S:b", "C:x"}, 200},
  };
  return cases;
}

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A parse that stopped answers its code again at the finish.
    const Outcome expected{c.events, c.feed, c.feed ? c.feed : c.finish};
    EXPECT_EQ(parse(c.input, c.switches), expected);
  }
}

TEST(MarkupParserTest, LenientModeCallbacks) {
  expectCases(lenientCases());
}

TEST(MarkupParserTest, StrictXmlModeCallbacks) {
  expectCases(strictCases());
}

TEST(MarkupParserTest, SplittingTheInputAnywhereChangesNothing) {
  mail::MarkupParser parser;
  Recorder recorder(parser);
  for (const auto* cases : {&lenientCases(), &strictCases()}) {
    for (const Case& c : *cases) {
      const std::string input = c.input;
      const Outcome whole = parse(parser, recorder, input, c.switches, input.size());
      for (size_t split = 0; split < input.size(); ++split) {
        SCOPED_TRACE(input + " split at " + std::to_string(split));
        ASSERT_EQ(parse(parser, recorder, input, c.switches, split), whole);
      }
    }
  }
}

TEST(MarkupParserTest, HandlerAnswersReplaceReferencesAndErrorsStopTheParse) {
  mail::MarkupParser parser;
  Recorder recorder(parser);
  recorder.entities = {{"lt", "<"}, {"amp", "&"}};
  EXPECT_EQ(parse(parser, recorder, "x&lt;&amp;y &zz;", kHtml, 99).events,
            (std::vector<std::string>{"C:x", "&:lt=&lt;", "C:<", "&:amp=&amp;", "C:&y ",
                                      "&:zz=&zz;", "C:&zz;"}));

  // A handler's error stops the feed, and the parse stays stopped: later
  // feeds and the finish answer the same code without a callback.
  recorder.entities.clear();
  recorder.failIn = "S";
  recorder.failWith = 42;
  const Outcome stopped = parse(parser, recorder, "a<b>c</b>", kHtml, 99);
  EXPECT_EQ(stopped, (Outcome{{"C:a", "S:b"}, 42, 42}));
  EXPECT_EQ(parser.Feed("<i>more</i>"), 42);
  EXPECT_EQ(recorder.events.size(), 2u);
  parser.Reset();
  EXPECT_EQ(parser.Feed("x"), 0);
}

TEST(MarkupParserTest, ATagMayCarry128AttributesNotMore) {
  auto tag = [](int n) {
    std::string s = "<t";
    for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=" + std::to_string(i);
    return s + ">";
  };
  for (const bool xml : {false, true}) {
    mail::MarkupParser parser;
    Recorder recorder(parser);
    parse(parser, recorder, tag(128), Switches{.xml = xml}, 0);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_TRUE(recorder.events[0].ends_with(" a127=127"));
    EXPECT_EQ(parse(parser, recorder, tag(129), Switches{.xml = xml}, 0).feed, 200);
  }
}

TEST(MarkupParserTest, StrictModeLimitsNestingAndDeclarationsTo128) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  EXPECT_EQ(parse(nested(128), kXmlDom).finish, 0);
  EXPECT_EQ(parse(nested(129), kXml).feed, 200);

  auto declarations = [](int n) {
    std::string s = "<r";
    for (int i = 0; i < n; ++i) s += " xmlns:p" + std::to_string(i) + "=\"u\"";
    return s + "/>";
  };
  EXPECT_EQ(parse(declarations(128), kXmlDom).events.size(), 128u * 2 + 2);
  EXPECT_EQ(parse(declarations(129), kXml).feed, 200);
}

TEST(MarkupParserTest, FeedStopsAtAZeroByteAndCountsCharacters) {
  mail::MarkupParser parser;
  Recorder recorder(parser);
  parser.SetXmlMode(false);
  parser.Reset();
  EXPECT_EQ(parser.Feed(std::string_view("ab\0<c>", 6)), 0);
  EXPECT_EQ(parser.CharacterCount(), 2u);
  EXPECT_EQ(parser.Finish(), 0);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"C:ab"});
}

TEST(MarkupParserTest, ErrorTexts) {
  const std::pair<int, const char*> texts[] = {
      {200, "Out of memory."},
      {201, "Unbalanced element tag."},
      {202, "Unknown element prefix (can't find namespace)."},
      {203, "Unknown attribute prefix (can't find namespace)."},
      {204, "Invalid XML markup."},
      {205, "Invalid end state for parser."},
      {206, "Document contains unbalanced elements."},
      {207, "Invalid XPath."},
      {208, "No such child."},
      {209, "Top element does not match start of path."},
      {210, "DOM tree unavailable (set BuildDOM to true and reparse)."},
      {0, "xmlpimpl: unknown error"},
      {211, "xmlpimpl: unknown error"},
  };
  for (const auto& [code, text] : texts)
    EXPECT_EQ(mail::MarkupParser::ErrorText(code), text) << code;
}

TEST(MarkupParserTest, NewParserDefaults) {
  mail::MarkupParser parser;
  EXPECT_TRUE(parser.XmlMode());
  EXPECT_FALSE(parser.BuildDOM());
  EXPECT_EQ(parser.Flags(), 0u);
  EXPECT_TRUE(parser.LineWiseDelivery());
  EXPECT_EQ(parser.Tree().Length(), 11u);  // the initial namespace record
  EXPECT_EQ(parser.Tree().Root(), 0u);
}

}  // namespace
