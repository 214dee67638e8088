// Text on a canvas (which needs the font database of a GUI application),
// the face mapping, and controls that paint through their canvas.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/vcl/canvas.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/vcl.h"
#include "platform/vcl/view.h"

namespace {

using namespace vcl;

// Adds nothing to the base; it only gives these tests a name of their own within the GUI
// application they need.
class CanvasGui : public vcl_testing::GuiTest {};

QImage blank(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The bounds of the pixels that are not white (empty when none).
TRect inked(const QImage& image) {
  // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are one past
  // the last pixel: a single dot at (3, 4) gives 3, 4, 4, 5.
  TRect r{image.width(), image.height(), 0, 0};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  // With no ink the right side is still 0 and not beyond the left, and an empty rectangle is
  // returned.
  return r.Right > r.Left ? r : TRect{};
}

TEST_F(CanvasGui, FormFacesMapToInstalledFamilies) {
  const QStringList installed = QFontDatabase::families();
  for (const char* face : {"Tahoma", "MS Sans Serif", "Arial", "Courier New"}) {
    SCOPED_TRACE(face);
    TFont::Data data;
    data.Name = face;
    data.Size = 8;
    // QFontInfo reports the font Qt really uses, which can differ from the one asked for, so a
    // missing family would show here.
    QFontInfo info(ToQFont(data));
    EXPECT_EQ(info.family().toStdString(), InstalledFace(face));
    EXPECT_TRUE(installed.contains(info.family()));
    // 8 * 96 / 72 is 10.67, which rounds to 11.
    EXPECT_EQ(info.pixelSize(), 11);  // 8 points at 96 dpi
  }
}

TEST_F(CanvasGui, DrawTextPlacesTheLineByTheAlignmentFlags) {
  QImage image = blank(200, 100);
  TCanvas canvas(&image);
  canvas.Font()->SetName("Tahoma");
  canvas.Brush()->SetColor(clYellow);  // the text's cell is filled: its bounds show
  // Expected positions are worked out from measured sizes, so the test does not depend on the
  // exact font installed.
  const int w = canvas.TextWidth("Hig"), h = canvas.TextHeight("Hig");
  const TRect box = Rect(20, 10, 180, 70);
  struct Case {
    uint32_t flags;
    int x, y;
  };
  // The centre of the box is taken from the sum of its edges: 20 + 180 = 200 across and 10 + 70 =
  // 80 down. The text starts at half of what is left after its own size is taken off.
  const std::vector<Case> cases = {
      {DT_LEFT | DT_TOP, 20, 10},
      {DT_CENTER | DT_TOP, (200 - w) / 2, 10},
      {DT_RIGHT | DT_TOP, 180 - w, 10},
      {DT_LEFT | DT_VCENTER, 20, (80 - h) / 2},
      {DT_CENTER | DT_VCENTER, (200 - w) / 2, (80 - h) / 2},
      {DT_RIGHT | DT_VCENTER, 180 - w, (80 - h) / 2},
      {DT_LEFT | DT_BOTTOM, 20, 70 - h},
      {DT_CENTER | DT_BOTTOM, (200 - w) / 2, 70 - h},
      {DT_RIGHT | DT_BOTTOM, 180 - w, 70 - h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    image.fill(Qt::white);
    TRect r = box;
    int height = canvas.DrawText("Hig", r, c.flags | DT_SINGLELINE);
    EXPECT_EQ(inked(image), Bounds(c.x, c.y, w, h));
    // The result counts from the top of the box to the bottom of the text, not just the text's
    // height. At the bottom it is (70 - h) - 10 + h = 60, at the top simply h.
    EXPECT_EQ(height, c.y - box.Top + h);
    // The rectangle is changed only when DT_CALCRECT is given.
    EXPECT_EQ(r, box);
  }
  // Several lines are laid out from the top whatever the vertical flag.
  image.fill(Qt::white);
  TRect r = box;
  // Without DT_SINGLELINE the line break counts, so two lines are measured and DT_VCENTER has no
  // effect.
  EXPECT_EQ(canvas.DrawText("Hig\nHig", r, DT_LEFT | DT_VCENTER), 2 * h);
  EXPECT_EQ(inked(image), Bounds(20, 10, w, 2 * h));
}

TEST_F(CanvasGui, CalcRectMeasuresTheLinesTextBreaksInto) {
  TCanvas canvas;  // measuring needs no surface
  canvas.Font()->SetName("Tahoma");
  auto width = [&](const char* s) { return canvas.TextWidth(s); };
  const int h = canvas.TextHeight("X");
  // The limit is the width offered; lines and right are the number of lines and the width of the
  // widest one that should come back.
  struct Case {
    const char* text;
    int limit;
    uint32_t flags;
    int lines;
    int right;
  };
  // Spaces at a break are not counted in the width. Without DT_WORDBREAK the limit of 5 is ignored
  // and only line breaks split the text; a break at the very end adds no line. DT_SINGLELINE drops
  // the breaks, giving "onetwo". A single "&" takes no room unless DT_NOPREFIX is set, and "&&"
  // counts as one.
  const std::vector<Case> cases = {
      {"aaa bbb ccc", width("aaa bbb") + 2, DT_WORDBREAK, 2, width("aaa bbb")},
      {"aaa   aaa", width("aaa"), DT_WORDBREAK, 2, width("aaa")},
      // A word wider than the line stays whole, unless cut like an edit box.
      {"aaaaaaaaaa bb", width("aaaaa"), DT_WORDBREAK, 2, width("aaaaaaaaaa")},
      {"aaaaaaaaaa bb", width("aaaaa"), DT_WORDBREAK | DT_EDITCONTROL, 3, width("aaaaa")},
      {"one\r\ntwo\nthree\r\n", 5, 0, 3, width("three")},
      {"one\r\ntwo", 5, DT_SINGLELINE, 1, width("onetwo")},
      {"&File", 5, DT_SINGLELINE, 1, width("File")},
      {"&File", 5, DT_SINGLELINE | DT_NOPREFIX, 1, width("&File")},
      {"a && b", 5, DT_SINGLELINE, 1, width("a & b")},
      {"", 5, DT_WORDBREAK, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The rectangle starts with no height, so the bottom edge that comes back is the function's
    // own result.
    TRect r = Rect(10, 20, 10 + c.limit, 20);
    EXPECT_EQ(canvas.DrawText(c.text, r, c.flags | DT_CALCRECT), c.lines * h);
    EXPECT_EQ(r, Rect(10, 20, 10 + c.right, 20 + c.lines * h));
  }
}

TEST_F(CanvasGui, EndEllipsisShortensTextThatDoesNotFit) {
  QImage image = blank(200, 30);
  TCanvas canvas(&image);
  canvas.Brush()->SetColor(clYellow);
  const std::string text = "Monitoring servers";
  // Leaves room for just the first word, so the full text cannot fit.
  const int limit = canvas.TextWidth("Monitoring");
  std::string shown;
  // Tries the longest beginning first, so the first one that fits together with the dots is the
  // one to expect. The test comes before the decrement, so k runs from one below the length down
  // to 0 without wrapping.
  for (size_t k = text.size(); k-- > 0;)
    if (canvas.TextWidth(text.substr(0, k) + "...") <= limit) {
      shown = text.substr(0, k) + "...";
      break;
    }
  ASSERT_FALSE(shown.empty());

  TRect r = Rect(5, 5, 5 + limit, 25);
  canvas.DrawText(text, r, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(inked(image), Bounds(5, 5, canvas.TextWidth(shown), canvas.TextHeight(shown)));

  // Without it the text is cut at the rectangle's edge.
  image.fill(Qt::white);
  // The same rectangle as before, since drawing did not change it.
  canvas.DrawText(text, r, DT_SINGLELINE);
  EXPECT_EQ(inked(image), Bounds(5, 5, limit, canvas.TextHeight(text)));
}

TEST_F(CanvasGui, TextIsDrawnInWholePixelsAndMovesThePen) {
  QImage image = blank(120, 120);
  TCanvas canvas(&image);
  canvas.Font()->SetName("Arial");
  canvas.Font()->SetSize(12);
  // Leaves the background of the text unpainted, so only the letters themselves put ink on the
  // image.
  canvas.Brush()->SetStyle(TBrushStyle::bsClear);
  canvas.TextOut(10, 10, "Wave&");
  // Only the horizontal position moves on, by the width of the text; "&" counts as an ordinary
  // character here.
  EXPECT_EQ(canvas.PenPos(), Point(10 + canvas.TextWidth("Wave&"), 10));
  TRect ink = inked(image);
  EXPECT_GT(ink.Width(), 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb px = image.pixel(x, y) & 0xFFFFFF;
      // Pure black or white only: a grey or coloured pixel would mean smoothed edges.
      ASSERT_TRUE(px == 0 || px == 0xFFFFFF) << x << "," << y;
    }

  // A prefixed character is underlined: the difference lies under "F".
  QImage plain = blank(120, 30), prefixed = blank(120, 30);
  // The same word is drawn twice, once with prefixes switched off, so every pixel that differs
  // belongs to the underline.
  TCanvas a(&plain), b(&prefixed);
  TRect r = Rect(0, 0, 120, 30);
  a.DrawText("File", r, DT_SINGLELINE | DT_NOPREFIX);
  b.DrawText("&File", r, DT_SINGLELINE);
  TRect changed{120, 30, 0, 0};
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (plain.pixel(x, y) != prefixed.pixel(x, y)) {
        changed.Left = std::min(changed.Left, x);
        changed.Right = std::max(changed.Right, x + 1);
        changed.Top = std::min(changed.Top, y);
        changed.Bottom = std::max(changed.Bottom, y + 1);
      }
  EXPECT_EQ(changed.Left, 0);
  // The underline is one pixel high and exactly as wide as the letter.
  EXPECT_EQ(changed.Right, a.TextWidth("F"));
  EXPECT_EQ(changed.Height(), 1);

  // Rotated a quarter turn, the text runs upwards from its corner, until
  // the font changes.
  image.fill(Qt::white);
  // The angle is given in tenths of a degree, so 900 is 90 degrees.
  canvas.SetTextEscapement(900);
  canvas.TextOut(20, 100, "Rotated");
  ink = inked(image);
  EXPECT_GT(ink.Height(), ink.Width());
  // The text starts at y = 100 and goes up. Since the bottom edge is exclusive, 101 is the lowest
  // it may reach.
  EXPECT_LE(ink.Bottom, 101);
  EXPECT_GE(ink.Left, 20);
  canvas.Font()->SetColor(clRed);
  EXPECT_EQ(canvas.TextEscapement(), 0);
}

// A control that paints itself blue through its canvas.
class TSwatch : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Counts the calls to Paint, which tells a real repaint from drawing that was merely kept.
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clBlue);
    // Covers the whole control, so anything drawn directly before disappears with each paint.
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
};

TEST_F(CanvasGui, DrawingOutsidePaintShowsUntilTheControlIsInvalidated) {
  auto* form = new TForm(Application);
  TSwatch* swatch;
  {
    // The block ends the loader's life before the form is shown.
    TFormLoader loading(*form);
    form->SetClientWidth(100);
    form->SetClientHeight(80);
    swatch = new TSwatch(form);
    swatch->SetParent(form);
    swatch->SetBounds(10, 10, 40, 30);
    loading.Finish();
  }
  form->Show();
  // Goes through a PNG file and back, so the checks see the control as it was rendered.
  auto render = [&](const char* name) {
    return QImage(QString::fromStdString(RenderToPng(*swatch, name).string()));
  };
  auto color = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };

  QImage shot = render("swatch-painted");
  EXPECT_EQ(color(shot, 20, 20), 0x0000FFu);
  // Showing and rendering may paint more than once, so later checks compare with this number and
  // not with 1.
  int paints = swatch->paints;
  EXPECT_GE(paints, 1);

  // A bar moved by a new value: drawn straight on the canvas.
  swatch->Canvas()->Brush()->SetColor(clRed);
  swatch->Canvas()->FillRect(Rect(0, 0, 10, 10));
  shot = render("swatch-drawn");
  EXPECT_EQ(color(shot, 5, 5), 0xFF0000u);
  EXPECT_EQ(color(shot, 20, 20), 0x0000FFu);
  // No new paint took place, so the red square came from pixels that were kept.
  EXPECT_EQ(swatch->paints, paints);

  swatch->Invalidate();
  shot = render("swatch-invalidated");
  EXPECT_EQ(color(shot, 5, 5), 0x0000FFu);
  EXPECT_GT(swatch->paints, paints);

  // A new size paints the whole control again.
  swatch->SetBounds(10, 10, 60, 50);
  shot = render("swatch-resized");
  EXPECT_EQ(shot.width(), 60);
  // This point lies outside the former 40 x 30 area, so it is blue only if the new part was
  // painted as well.
  EXPECT_EQ(color(shot, 55, 45), 0x0000FFu);
  form->Free();
}

}  // namespace
