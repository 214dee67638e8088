// The HTML alert body as the mailer rewrites it: the HTML to send, the
// plain-text alternative and the images to embed.
#include "mail/html_body_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using mail::HtmlBodyRewriter;
using Images = std::vector<std::pair<std::string, std::string>>;

Images imagesOf(const HtmlBodyRewriter& r) {
  Images images;
  for (int i = 0; i < r.ImageCount(); ++i) images.emplace_back(r.ImageAt(i).path, r.ImageAt(i).id);
  return images;
}

TEST(HtmlBodyRewriterTest, RewritesHtmlTextAndImages) {
  struct Case {
    const char* input;
    const char* html;
    const char* text;
    Images images;
  };
  const Case cases[] = {
      {"<p>Hello   big\n world</p>", "<p>Hello   big\n world</p>", "\r\n\r\nHello big world", {}},
      // One entry per path, compared byte for byte.
      {"<IMG SRC=\"a.gif\"><img src='a.gif'><img src=A.gif>",
       "<IMG SRC=\"cid:a46gif\"><img src=\"cid:a46gif\"><img src=\"cid:A46gif\">",
       "",
       {{"a.gif", "a46gif"}, {"A.gif", "A46gif"}}},
      {"<img src=\"C:\\alerts\\red dot.png\">",
       "<img src=\"cid:C5892alerts92red32dot46png\">",
       "",
       {{"C:\\alerts\\red dot.png", "C5892alerts92red32dot46png"}}},
      // Remote images stay; an empty value is written as the bare name.
      {"<img src=\"http://x/y.gif\" alt=\"\"><img src=''>",
       "<img src=\"http://x/y.gif\" alt><img src>",
       "",
       {}},
      // References stay as written in the HTML; the plain text spells out
      // lt, gt, amp, nbsp and quot in any case, nbsp being one more blank.
      {"&lt;b&gt; &amp; &NBSP;&nbsp; x &Quot;&copy;&#65;",
       "&lt;b&gt; &amp; &NBSP;&nbsp; x &Quot;&copy;&#65;",
       "<b> & x \"&copy;&#65;",
       {}},
      {"<a title=\"&quot;x&quot; &lt;b&gt;\">y</a>",
       "<a title=\"&quot;x&quot; &lt;b&gt;\">y</a>",
       "y",
       {}},
      // A double quote inside a value would end it early.
      {"<a title='say \"hi\"' t=x\"y>", "<a title=\"say &quot;hi&quot;\" t=\"x&quot;y\">", "", {}},
      // An image path is looked up and named with its references replaced.
      {"<img src=\"a&amp;b.gif\"><img src='a&b.gif'>",
       "<img src=\"cid:a38b46gif\"><img src=\"cid:a38b46gif\">",
       "",
       {{"a&b.gif", "a38b46gif"}}},
      // Empty-element tags stay one tag: "</br>" would be a second break.
      {"a<br/>b<BR>c<img src=x.gif />",
       "a<br/>b<BR>c<img src=\"cid:x46gif\"/>",
       "a\r\nb\r\nc",
       {{"x.gif", "x46gif"}}},
      {"<?xml version=\"1.0\"?><!DOCTYPE html><!-- note -->x",
       "<?xml version=\"1.0\"><!DOCTYPE html><!-- note -->x",
       "x",
       {}},
      {"<![CDATA[a<b]]>", "<![ CDATA [a<b]]>", "", {}},
      {"<p xml:lang=\"en\" v:shape=x>", "<p lang=\"en\" shape=\"x\">", "\r\n\r\n", {}},
      // Line breaks for paragraphs, list items and two-letter H tags only.
      {"<html><head></head><h1>T</h1><hr><ul><li>a<li>b</ul><dl><dt>c<dd>d</dl></html>",
       "<html><head></head><h1>T</h1><hr><ul><li>a<li>b</ul><dl><dt>c<dd>d</dl></html>",
       "\r\nT\r\n\r\n\r\na\r\nb\r\nc\r\nd",
       {}},
      {"<td>a</td> \n <td>b</td>", "<td>a</td> \n <td>b</td>", "a b", {}},
      {" x\ty ", " x\ty ", " x y ", {}},
      {"<b> </b>", "<b> </b>", "", {}},
      // Input that ends inside a tag loses the tag; a reference cut off by
      // the end stays text.
      {"x<b", "x", "x", {}},
      {"AT&T", "AT&T", "AT&T", {}},
  };
  HtmlBodyRewriter r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(r.SetMessageHTML(c.input), 0);
    EXPECT_EQ(r.MessageHTML(), c.html);
    EXPECT_EQ(r.MessageText(), c.text);
    EXPECT_EQ(imagesOf(r), c.images);
  }
}

TEST(HtmlBodyRewriterTest, ABodyTheParserCannotTakeWholeIsSentAsGiven) {
  std::string tag = "<td";
  for (int i = 0; i < 129; ++i) tag += " a" + std::to_string(i) + "=1";
  const std::string body = "<p>Disk <img src=\"red.gif\"> full</p>" + tag + "><p>more</p>";
  HtmlBodyRewriter r;
  EXPECT_EQ(r.SetMessageHTML(body), 0);
  EXPECT_EQ(r.MessageHTML(), body);
  EXPECT_EQ(r.MessageText(), "");
  EXPECT_EQ(r.ImageCount(), 0);
  EXPECT_EQ(r.ImageAt(0).path, "");

  // And the next body is rewritten afresh.
  EXPECT_EQ(r.SetMessageHTML("<p>ok"), 0);
  EXPECT_EQ(r.MessageHTML(), "<p>ok");
  EXPECT_EQ(r.MessageText(), "\r\n\r\nok");
}

TEST(HtmlBodyRewriterTest, WithoutParsingTheBodyIsStoredUnchanged) {
  HtmlBodyRewriter r;
  r.SetMessageHTML("<img src=a.gif>x");
  r.SetParseHTML(false);
  EXPECT_EQ(r.SetMessageHTML("<img src=b.gif>&lt;"), 0);
  EXPECT_EQ(r.MessageHTML(), "<img src=b.gif>&lt;");
  EXPECT_EQ(r.MessageText(), "");
  EXPECT_EQ(r.ImageCount(), 0);
}

TEST(HtmlBodyRewriterTest, TheTableHolds128ImagesAndTheRestStillReferToTheirIds) {
  std::string body;
  for (int i = 0; i < 130; ++i) body += "<img src=i" + std::to_string(i) + ".gif>";
  HtmlBodyRewriter r;
  r.SetMessageHTML(body);
  ASSERT_EQ(r.ImageCount(), 128);
  EXPECT_EQ(r.ImageAt(127).path, "i127.gif");
  EXPECT_NE(r.MessageHTML().find("<img src=\"cid:i12946gif\">"), std::string::npos);
  // A path already in the table is still found when the table is full.
  r.SetMessageHTML(body + "<img src=i5.gif>");
  EXPECT_TRUE(r.MessageHTML().ends_with("<img src=\"cid:i546gif\">"));
}

TEST(HtmlBodyRewriterTest, ContentIds) {
  EXPECT_EQ(HtmlBodyRewriter::ContentId("abc123.gif"), "abc12346gif");
  EXPECT_EQ(HtmlBodyRewriter::ContentId("c:\\a b"), "c5892a32b");
  EXPECT_EQ(HtmlBodyRewriter::ContentId("\xc3\xa9"), "195169");
}

}  // namespace
