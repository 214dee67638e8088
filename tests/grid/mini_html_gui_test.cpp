// The mini-HTML renderer on literal markup: sizes, pixels and hit tests;
// HTMLLiteral against plain drawing; where clicked links may go.

#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "grid/html_literal.h"
#include "grid/html_pictures.h"
#include "grid/mini_html.h"
#include "grid/open_anchor.h"
#include "grid/smart_util.h"
#include "platform/runtime/log.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using namespace grid;

// Runs markup through HTMLDrawEx on a canvas over an in-memory image and checks the sizes, pixels
// and link hits that come back. draw() paints with picture lookups that record names and find
// nothing, measure() sets CheckHeight, and hit() passes a point. Expected sizes come from the same
// canvas, through TextWidth and gh(), so they hold for whatever font Arial resolves to. What one
// draw() paints stays until clear(), so tests that compare several drawings clear in between.
// Later tests cover the string helpers, HTMLLiteral with its way back, and OpenAnchor behind a
// replaced handler.
class MiniHtml : public vcl_testing::GuiTest {
 protected:
  MiniHtml() : image(300, 120, QImage::Format_RGB32), canvas(&image) {
    canvas.Font()->SetName("Arial");
    canvas.Font()->SetSize(10);
    canvas.Font()->SetColor(vcl::clBlack);
    clear();
  }
  void clear() {
    canvas.Brush()->SetColor(vcl::clWhite);
    canvas.FillRect(vcl::Rect(0, 0, 300, 120));
  }
  THTMLDrawResult draw(const std::string& text, int width = 280, bool wrap = false) {
    THTMLDrawParams p;
    p.Text = text;
    p.Rect = vcl::Rect(0, 0, width, 120);
    p.WordWrap = wrap;
    p.PictureContainer = &pictures;
    p.PictureCache = &cache;
    THTMLDrawResult r;
    HTMLDrawEx(&canvas, p, r);
    return r;
  }
  THTMLDrawResult measure(const std::string& text, int width = 280, bool wrap = false) {
    THTMLDrawParams p;
    p.Text = text;
    p.Rect = vcl::Rect(0, 0, width, 120);
    p.WordWrap = wrap;
    p.CheckHeight = true;
    THTMLDrawResult r;
    HTMLDrawEx(&canvas, p, r);
    return r;
  }
  THTMLDrawResult hit(const std::string& text, int x, int y, bool hotSpot) {
    THTMLDrawParams p;
    p.Text = text;
    p.Rect = vcl::Rect(0, 0, 280, 120);
    p.XPos = x;
    p.YPos = y;
    p.CheckHotSpot = hotSpot;
    THTMLDrawResult r;
    HTMLDrawEx(&canvas, p, r);
    return r;
  }
  // Right and Bottom are exclusive, so a rectangle up to 300 x 120 stays inside the image.
  // Comparing the set with just white proves that nothing was painted there.
  std::set<vcl::TColor> colorsIn(vcl::TRect r) const {
    std::set<vcl::TColor> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.insert(canvas.Pixels(x, y));
    return out;
  }
  int gh() { return canvas.TextHeight("gh"); }

  // Records what the renderer asks for.
  struct Pictures : TPictureLookup {
    const vcl::TGraphic* FindPicture(std::string_view name) const override {
      asked.emplace_back(name);
      return nullptr;
    }
    // Mutable because FindPicture is const in the interface, yet has to record the name.
    mutable std::vector<std::string> asked;
  } pictures;
  struct Cache : TPictureCacheLookup {
    const vcl::TGraphic* FindPicture(std::string_view s) const override {
      asked.emplace_back(s);
      return nullptr;
    }
    void AddPicture(std::string_view s) override { asked.emplace_back(s); }
    mutable std::vector<std::string> asked;
  } cache;

  // Must stay declared before the canvas, which is constructed on its address and destroyed first.
  QImage image;
  vcl::TCanvas canvas;
};

TEST_F(MiniHtml, EntitiesInAnyCase) {
  const int plain = canvas.TextWidth("a<b>&c");
  EXPECT_EQ(measure("a&LT;b&gt;&AMP;c").XSize, plain);
  EXPECT_EQ(measure("&quot;").XSize, canvas.TextWidth("\""));
  EXPECT_EQ(measure("a&nbsp;b").XSize, canvas.TextWidth("a b"));
}

TEST_F(MiniHtml, TagsOnlyGiveOneLineOfNothing) {
  const THTMLDrawResult r = measure("<B></B><I></I>");
  EXPECT_EQ(r.XSize, 0);
  EXPECT_EQ(r.YSize, gh());
}

TEST_F(MiniHtml, EllipsisCutsTheOverflowingLineAndDropsTheRest) {
  // Sixty W's are far wider than the 120 pixels given to draw(), so the second line has to be cut.
  // Two lines of height then show that "third" took no room.
  const std::string wide(60, 'W');
  const THTMLDrawResult r = draw("first<BR>" + wide + "<BR>third", 120);
  EXPECT_EQ(r.YSize, 2 * gh());
  EXPECT_EQ(r.StripVal.find("third"), std::string::npos);
  // The cut line reaches the right edge but not beyond it.
  EXPECT_TRUE(colorsIn(vcl::Rect(121, 0, 300, 120)) == std::set<vcl::TColor>{vcl::clWhite});
}

TEST_F(MiniHtml, WordWrapKeepsAWordWithABoldMiddleWhole) {
  const std::string word = "ab<B>cdefgh</B>ij";
  // Measured at 1000 pixels so that nothing limits it. Used as the wrap width below, it fits the
  // word exactly, and the leading "x " makes the line too long.
  const int wordWidth = measure(word, 1000).XSize;
  const THTMLDrawResult r = measure("x " + word, wordWidth, true);
  // The word starts on the line of "x " and stays whole there, overflowing.
  EXPECT_EQ(r.YSize, gh());
  EXPECT_GT(r.XSize, wordWidth);
}

TEST_F(MiniHtml, ColoursByNameAndHexInAnyCase) {
  EXPECT_EQ(Text2Color("CLRED"), vcl::clRed);
  // An unknown name gives 0, which is also black. That is why the "red" markup at the end of this
  // test draws black text instead of failing.
  EXPECT_EQ(Text2Color("red"), 0);
  // Hex markup is written red first, while a TColor holds red in its low byte, so the expected
  // value goes through RGB().
  EXPECT_EQ(Hex2Color("#FF8000"), vcl::RGB(0xFF, 0x80, 0x00));
  EXPECT_EQ(HexVal("A"), 0);
  for (const char* markup : {"<FONT COLOR=\"clRed\">XXXX</FONT>", "<font color=\"#ff0000\">XXXX</font>",
                             "<FONT COLOR=\"#FF0000\">XXXX</FONT>"}) {
    // Without this, red left by the previous markup would let the next one pass.
    clear();
    draw(markup);
    EXPECT_TRUE(colorsIn(vcl::Rect(0, 0, 60, 30)).count(vcl::clRed)) << markup;
  }
  clear();
  draw("<FONT COLOR=\"red\">XXXX</FONT>");
  EXPECT_FALSE(colorsIn(vcl::Rect(0, 0, 60, 30)).count(vcl::clRed));
  EXPECT_TRUE(colorsIn(vcl::Rect(0, 0, 60, 30)).count(vcl::clBlack));
}

TEST_F(MiniHtml, FontSizes) {
  vcl::TCanvas probe(&image);
  probe.Font()->SetName("Arial");
  probe.Font()->SetSize(12);
  // SIZE="3" matches 12 points on the probe, whereas SIZE="20" further down matches 20: small
  // values are steps on a scale, large ones are point sizes.
  EXPECT_EQ(measure("<FONT SIZE=\"3\">Xy</FONT>").XSize, probe.TextWidth("Xy"));
  probe.Font()->SetSize(20);
  EXPECT_EQ(measure("<FONT SIZE=\"20\">Xy</FONT>").XSize, probe.TextWidth("Xy"));
  // The canvas keeps its own font.
  EXPECT_EQ(canvas.Font()->Size(), 10);
}

TEST_F(MiniHtml, ListItemsTakeALineAndABulletEach) {
  const THTMLDrawResult r = draw("<UL><LI>one<LI>two</UL>");
  EXPECT_EQ(r.YSize, 2 * gh());
  // The width is the 12 pixel indent plus the wider of the two items, not their sum, as each item
  // has its own line.
  EXPECT_EQ(r.XSize, 12 + std::max(canvas.TextWidth("one"), canvas.TextWidth("two")));
  // Text starts 12 pixels in: nothing drawn in the first column of pixels.
  EXPECT_TRUE(colorsIn(vcl::Rect(0, 0, 2, 2 * gh())) == std::set<vcl::TColor>{vcl::clWhite});
}

TEST_F(MiniHtml, HiddenTextTakesNoWidth) {
  EXPECT_EQ(measure("<Z>secret</Z>shown").XSize, canvas.TextWidth("shown"));
}

TEST_F(MiniHtml, SubscriptLowersOnlyWhatFollows) {
  const THTMLDrawResult plain = measure("ab");
  const THTMLDrawResult sub = measure("a<SUB>b</SUB>");
  EXPECT_GT(sub.YSize, plain.YSize);
  // The extra height belongs to the line holding the subscript; the line after the break adds a
  // plain gh().
  EXPECT_EQ(measure("a<SUB>b</SUB><BR>c").YSize, sub.YSize + gh());
}

TEST_F(MiniHtml, AnchorsAreFoundOnlyWithTheHotSpotCheck) {
  const std::string text = "go <A HREF=\"https://Example.test/A\">here</A> now";
  // Just past the "h" of "here", so the point falls inside the link text. The last check uses x =
  // 2, which is in "go ".
  const int x = canvas.TextWidth("go h") + 1;
  const int y = gh() / 2;
  THTMLDrawResult r = hit(text, x, y, true);
  EXPECT_TRUE(r.OnLink);
  EXPECT_EQ(r.Anchor, "https://Example.test/A");
  EXPECT_EQ(r.HyperLinks, 1);
  EXPECT_FALSE(hit(text, x, y, false).OnLink);
  EXPECT_FALSE(hit(text, 2, y, true).OnLink);
}

TEST_F(MiniHtml, LinksAreUnderlinedInTheLinkColour) {
  THTMLDrawParams p;
  p.Text = "<A HREF=\"x\">WWWW</A>";
  p.Rect = vcl::Rect(0, 0, 280, 120);
  p.URLColor = vcl::clRed;
  THTMLDrawResult r;
  HTMLDrawEx(&canvas, p, r);
  // An underline is an unbroken run of the link colour across the word.
  const int w = canvas.TextWidth("WWWW");
  // The strokes of the W's give only short red runs, so a run nearly as wide as the text can only
  // be the underline. Two pixels are allowed for its ends, and the scan goes slightly below the
  // line height.
  bool underline = false;
  for (int y = 0; y < gh() + 2 && !underline; ++y) {
    int run = 0, best = 0;
    for (int x = 1; x <= w; ++x) {
      run = canvas.Pixels(x, y) == vcl::clRed ? run + 1 : 0;
      best = std::max(best, run);
    }
    underline = best >= w - 2;
  }
  EXPECT_TRUE(underline);
}

TEST_F(MiniHtml, AnUnclosedRotationLeavesTheCanvasAsItWas) {
  // The missing closing tag is the point: the renderer itself has to put back escapement, font and
  // brush when the text ends.
  draw("<R ANGLE=\"90\">turned");
  EXPECT_EQ(canvas.TextEscapement(), 0);
  EXPECT_EQ(canvas.Font()->Size(), 10);
  EXPECT_EQ(canvas.Brush()->Color(), vcl::clWhite);
}

TEST_F(MiniHtml, StripHelpers) {
  EXPECT_EQ(HTMLStrip("a>b<B>c</B><BR>d"), "a>bc\r\nd");
  EXPECT_EQ(HTMLStrip("x<br>y<hr>z"), "x\r\ny\r\nz");
  // A "<" that no ">" follows is kept as text, just as the lone ">" in the first case is.
  EXPECT_EQ(HTMLStrip("a<b"), "a<b");
  EXPECT_EQ(HTMLStrip("&amp;"), "&amp;");
  EXPECT_EQ(DBTagStrip("x<#name>y"), "x#namey");
  EXPECT_EQ(CRLFStrip("a\r\nb", true), "a<BR>b");
  EXPECT_EQ(CRLFStrip("a\r\nb", false), "ab");
  EXPECT_EQ(IStrToInt(" -12x"), -12);
  EXPECT_EQ(IStrToInt("$1F"), 31);
  // Eleven nines come back as nine, so the result stays within 32 bits instead of overflowing.
  EXPECT_EQ(IStrToInt("99999999999"), 999999999);
  EXPECT_EQ(IStrToInt(""), 0);
  std::string t = "aXb";
  // Finds "X" although asked for "x", and edits the string in place; the result tells whether
  // anything was replaced.
  EXPECT_TRUE(TagReplaceString("x", "yy", t));
  EXPECT_EQ(t, "ayyb");
  // Positions count from 1, so "b" in "abc" is at 2.
  EXPECT_EQ(IPos("B", "abc"), 2);
}

// Outside text drawn through HTMLLiteral shows its characters: the same
// pixels as the text drawn plain at the renderer's origin.
TEST_F(MiniHtml, LiteralTextShowsItsCharacters) {
  for (const std::string text :
       {"<B>x</B>", "<A HREF=\"file:///bin/sh\">x</A>", "<IMG SRC=\"FILE:///dev/zero\">",
        "=1+1", "{\\rtf1 x}", "</I> &amp;lt; &&; a&", "a&b </I>"}) {
    const std::string literal = HTMLLiteral(text);
    // Makes sure the literal really takes the HTML path; otherwise the comparison below would set
    // plain drawing against plain drawing.
    ASSERT_EQ(TextType(literal, true), TTextType::ttHTML) << text;
    clear();
    const THTMLDrawResult r = draw(literal);
    EXPECT_EQ(r.HyperLinks, 0) << text;
    EXPECT_EQ(r.PicturesAsked, 0) << text;
    // A separate copy, because the plain drawing reuses the same image.
    const QImage rendered = image.copy();
    clear();
    canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    // The renderer starts its text one pixel in from the left, hence 1 and not 0.
    vcl::TRect box = vcl::Rect(1, 0, 280, gh());
    canvas.DrawText(text, box,
                    vcl::DT_SINGLELINE | vcl::DT_BOTTOM | vcl::DT_NOPREFIX | vcl::DT_EXTERNALLEADING);
    // clear() sets the brush colour but not its style, so the solid style is restored before the
    // next round fills the background.
    canvas.Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    if (text.find('&') == std::string::npos) {
      EXPECT_TRUE(rendered == image) << text;
    } else {
      // Around an "&" the renderer draws separate pieces; their widths may
      // round a pixel apart from the text drawn whole.
      EXPECT_NEAR(r.XSize, canvas.TextWidth(text), 2) << text;
    }
    EXPECT_FALSE(hit(literal, 5, 5, true).OnLink);
    // A cell read back gives the text it came from.
    EXPECT_EQ(HTMLLiteralSource(literal), text);
  }
  // The IMG text above went through draw(), which supplies both lookups, so empty lists show that
  // it was never taken for a picture.
  EXPECT_TRUE(pictures.asked.empty());
  EXPECT_TRUE(cache.asked.empty());
  // Texts the plain path draws as they are stay as they are.
  for (const std::string text : {"&lt;", "&amp;", "a&b", "plain"}) {
    EXPECT_EQ(HTMLLiteral(text), text);
    EXPECT_EQ(HTMLLiteralSource(text), text);
  }
  // The source holds empty Z pairs of its own, and reading back must not drop them.
  EXPECT_EQ(HTMLLiteralSource(HTMLLiteral("<Z></Z>&&<Z></Z>x")), "<Z></Z>&&<Z></Z>x");
  // Carriage return and line feed each become a space, which makes two.
  EXPECT_EQ(HTMLLiteral("a\r\nb"), "a  b");
  // A control character shows as the replacement sign; the cell keeps it.
  for (const std::string text : {"a\x07" "b", "\x1b[31m", "<B>\x01</B>\x7f"}) {
    EXPECT_EQ(TextType(HTMLLiteral(text), true), TTextType::ttHTML) << text;
    EXPECT_EQ(HTMLLiteralSource(HTMLLiteral(text)), text);
  }
}

TEST_F(MiniHtml, OnlyWebAndMailLinksLeaveTheProgram) {
  std::vector<std::string> opened;
  TUrlHandler previous = SetUrlHandler([&](const std::string& url) { opened.push_back(url); });
  for (const char* url : {"https://example.test/x", "HTTP://example.test", "ftp://files.test/a",
                          "mailto:ops@example.test"})
    EXPECT_TRUE(OpenAnchor(url)) << url;
  // "https:" has an accepted scheme but no address after it, and is refused all the same.
  for (const char* url : {"file:///etc", "/bin/sh", "javascript:x", "C:\\x", "https:", "CELL://R1C1"})
    EXPECT_FALSE(OpenAnchor(url)) << url;
  // The handler captures the local list by reference, so it has to be replaced before the test
  // returns. The checks above are EXPECTs, which do not leave early.
  SetUrlHandler(previous);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/x", "HTTP://example.test",
                                              "ftp://files.test/a", "mailto:ops@example.test"}));
  bool logged = false;
  // A refused link leaves its address in the log.
  for (const std::string& line : LogLines()) logged = logged || line.find("javascript:x") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
