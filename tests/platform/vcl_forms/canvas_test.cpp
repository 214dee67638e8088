// The canvas's pixel rules, raster operations, clipping, bitmaps and
// pictures, probed on images (no GUI application: no text here).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/picture.h"
#include "platform/vcl/win_control.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vcl;

// The default is opaque white; the colour includes the alpha byte, so black has to be passed as
// 0xFF000000.
QImage blank(int w, int h, QRgb color = 0xFFFFFFFF) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The image as rows of characters: '.' white, 'P' black (pen), 'B' blue
// (brush), '?' anything else.
std::vector<std::string> rows(const QImage& image) {
  std::vector<std::string> out;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) {
      // The mask takes off the alpha byte and leaves red, green and blue.
      switch (image.pixel(x, y) & 0xFFFFFF) {
        case 0xFFFFFF:
          row += '.';
          break;
        case 0x000000:
          row += 'P';
          break;
        case 0x0000FF:
          row += 'B';
          break;
        default:
          row += '?';
      }
    }
    out.push_back(row);
  }
  return out;
}

// Pixels of a noisy picture, so that a raster operation that loses bits shows.
QImage noise(int w, int h) {
  QImage image = blank(w, h);
  // A fixed start gives the same picture on each call. The XOR test depends on it, since its stamp
  // is made anew for each of the two draws.
  uint32_t v = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps on overflow, which is well defined and part of how the sequence
      // is made.
      v = v * 1103515245u + 12345u;
      // The shift leaves 24 bits of colour, and the alpha byte is set to opaque.
      image.setPixel(x, y, 0xFF000000u | (v >> 8));
    }
  return image;
}

// A 0, 0, 4, 4 rectangle covers pixels 0 to 3. Each case compares the whole image, so a stray
// pixel outside the figure fails as well.
TEST(Canvas, RectangleCoversItsRightAndBottomEdgeExclusively) {
  struct Case {
    const char* name;
    TPenStyle pen;
    TBrushStyle brush;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"outline and interior",
       TPenStyle::psSolid,
       TBrushStyle::bsSolid,
       {"PPPP..", "PBBP..", "PBBP..", "PPPP..", "......", "......"}},
      {"outline only",
       TPenStyle::psSolid,
       TBrushStyle::bsClear,
       {"PPPP..", "P..P..", "P..P..", "PPPP..", "......", "......"}},
      // Without a pen the interior is the whole figure, one pixel smaller.
      {"interior only",
       TPenStyle::psClear,
       TBrushStyle::bsSolid,
       {"BBB...", "BBB...", "BBB...", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = blank(6, 6);
    TCanvas canvas(&image);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetStyle(c.pen);
    canvas.Brush()->SetColor(clBlue);
    canvas.Brush()->SetStyle(c.brush);
    canvas.Rectangle(0, 0, 4, 4);
    EXPECT_EQ(rows(image), c.expected);
  }

  // FillRect and FrameRect use the brush alone, over the same pixels.
  QImage image = blank(6, 6);
  TCanvas canvas(&image);
  canvas.Brush()->SetColor(clBlue);
  // Covers x 1 to 2 and y 1 to 4, four rows of two pixels.
  canvas.FillRect(Rect(1, 1, 3, 5));
  canvas.Brush()->SetColor(clBlack);
  // A frame one pixel thick over x 3 to 5 and y 0 to 2; its only inner pixel, (4, 1), stays white.
  canvas.FrameRect(Rect(3, 0, 6, 3));
  EXPECT_EQ(rows(image),
            (std::vector<std::string>{"...PPP", ".BBP.P", ".BBPPP", ".BB...", ".BB...", "......"}));
}

TEST(Canvas, LinesLeaveOutTheirEndPixel) {
  struct Case {
    const char* name;
    TPoint from, to;
    std::vector<TPoint> pixels;
  };
  // Sloped lines take the nearest pixel in each step along the longer side. For "shallow", y rises
  // 0.4 per pixel: 0, 0.4, 0.8, 1.2 and 1.6 round to 0, 0, 1, 1 and 2. A line to its own start
  // draws nothing.
  const std::vector<Case> cases = {
      {"right", {1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"left", {5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
      {"down", {2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
      {"diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"shallow", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"steep up", {1, 5}, {2, 0}, {{1, 5}, {1, 4}, {1, 3}, {2, 2}, {2, 1}}},
      {"a point", {3, 3}, {3, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = blank(7, 7);
    TCanvas canvas(&image);
    canvas.MoveTo(c.from.X, c.from.Y);
    canvas.LineTo(c.to.X, c.to.Y);
    // The pen moves to the end point even though that pixel is not drawn, so the next line starts
    // there and fills it.
    EXPECT_EQ(canvas.PenPos(), c.to);
    std::vector<TPoint> drawn;
    // The pen is never set here, so its default black is relied on.
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (canvas.Pixels(x, y) == clBlack) drawn.push_back(Point(x, y));
    std::vector<TPoint> expected = c.pixels;
    // The scan above finds pixels row by row, whereas the cases list them in drawing order;
    // sorting makes the two comparable.
    std::sort(expected.begin(), expected.end(),
              [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
    EXPECT_EQ(drawn, expected);
  }

  // Joined segments touch their common pixel once, so a XOR path keeps its
  // corners; a far-away end costs no more than the surface.
  QImage image = blank(7, 7);
  TCanvas canvas(&image);
  canvas.Pen()->SetColor(clWhite);
  canvas.Pen()->SetMode(TPenMode::pmXor);
  // White XOR white is black. The first segment leaves out (5, 1) and the second draws it once, so
  // it turns black; drawn twice it would be white again. The end of the path, (5, 5), is left out
  // and stays white.
  canvas.Polyline({Point(1, 1), Point(5, 1), Point(5, 5)});
  EXPECT_EQ(canvas.Pixels(5, 1), clBlack);
  EXPECT_EQ(canvas.Pixels(5, 5), clWhite);
  canvas.Pen()->SetMode(TPenMode::pmCopy);
  canvas.Pen()->SetColor(clBlack);
  canvas.MoveTo(0, 6);
  // The line is clipped to the 7-pixel surface, so its last column is still reached although the
  // end lies two billion pixels away.
  canvas.LineTo(2000000000, 6);
  EXPECT_EQ(canvas.Pixels(6, 6), clBlack);
}

// Combining the same value twice with XOR gives back the original, provided both draws touch the
// same pixels equally often and no bits are lost.
TEST(Canvas, XorDrawnTwiceRestoresThePicture) {
  const QImage original = noise(40, 30);
  using Draw = std::function<void(TCanvas&)>;
  // The copied picture takes its operation from the copy mode, as the pen's mode does not apply to
  // it. The focus rectangle is drawn by its own call and must undo itself in the same way.
  const std::vector<std::pair<const char*, Draw>> cases = {
      {"rectangle", [](TCanvas& c) { c.Rectangle(3, 4, 30, 20); }},
      {"wide line",
       [](TCanvas& c) {
         c.Pen()->SetWidth(3);
         c.MoveTo(2, 2);
         c.LineTo(35, 25);
       }},
      {"ellipse", [](TCanvas& c) { c.Ellipse(5, 5, 30, 25); }},
      {"round rectangle", [](TCanvas& c) { c.RoundRect(1, 1, 39, 29, 8, 8); }},
      {"polygon",
       [](TCanvas& c) {
         c.Polygon({Point(2, 2), Point(30, 5), Point(10, 25)});
       }},
      {"dotted polyline",
       [](TCanvas& c) {
         c.Pen()->SetStyle(TPenStyle::psDot);
         c.Polyline({Point(0, 0), Point(39, 0), Point(39, 29), Point(0, 29)});
       }},
      {"arc", [](TCanvas& c) { c.Arc(4, 4, 36, 26, 36, 4, 4, 4); }},
      {"copied picture",
       [](TCanvas& c) {
         QImage stamp = noise(10, 10);
         TCanvas from(&stamp);
         c.SetCopyMode(cmSrcInvert);
         c.CopyRect(Rect(5, 5, 25, 25), from, Rect(0, 0, 10, 10));
       }},
      {"focus rectangle", [](TCanvas& c) { c.DrawFocusRect(Rect(3, 3, 20, 17)); }},
  };
  for (const auto& [name, draw] : cases) {
    SCOPED_TRACE(name);
    // Each case starts from its own copy, so the original stays untouched for the comparison.
    QImage image = original.copy();
    TCanvas canvas(&image);
    canvas.Pen()->SetMode(TPenMode::pmXor);
    canvas.Pen()->SetColor(RGB(0x5A, 0xA5, 0x3C));
    canvas.Brush()->SetColor(RGB(0x0F, 0xF0, 0x81));
    draw(canvas);
    // Without this check a figure that drew nothing at all would pass.
    EXPECT_NE(image, original);
    draw(canvas);
    EXPECT_EQ(image, original);
  }

  // Each pixel of a figure is combined once: outline and interior of a XOR
  // ellipse do not cancel where they meet.
  QImage image = blank(20, 20, 0xFF000000);
  TCanvas canvas(&image);
  canvas.Pen()->SetMode(TPenMode::pmXor);
  canvas.Pen()->SetColor(clWhite);
  canvas.Brush()->SetColor(clWhite);
  canvas.Ellipse(0, 0, 20, 20);
  // Row 10 crosses the whole ellipse. A pixel covered by both outline and interior would be white
  // XOR white, thus black, and show as a gap.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(canvas.Pixels(x, 10), clWhite) << x;
}

// Each copy mode is a bitwise formula over source, destination and brush. With these colours
// cmSrcInvert gives F0 ^ 3C = CC, 0F ^ 3C = 33 and 55 ^ FF = AA; cmSrcAnd gives 30, 0C and 55.
TEST(Canvas, CopyModesCombineSourceDestinationAndBrush) {
  const TColor src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0x3C, 0x3C, 0xFF),
               brush = RGB(0x12, 0x34, 0x56);
  // Removes the top byte, so that inverting a colour cannot bring in bits that are not part of it.
  auto channels = [](TColor c) { return static_cast<uint32_t>(c) & 0xFFFFFF; };
  // The cmPat modes leave out the source and use the target's brush, while cmBlackness and
  // cmWhiteness use none of the three colours.
  const std::vector<std::pair<TCopyMode, uint32_t>> cases = {
      {cmSrcCopy, channels(src)},
      {cmSrcInvert, channels(src) ^ channels(dst)},
      {cmSrcAnd, channels(src) & channels(dst)},
      {cmSrcPaint, channels(src) | channels(dst)},
      {cmSrcErase, channels(src) & ~channels(dst) & 0xFFFFFF},
      {cmNotSrcCopy, ~channels(src) & 0xFFFFFF},
      {cmMergePaint, (~channels(src) | channels(dst)) & 0xFFFFFF},
      {cmDstInvert, ~channels(dst) & 0xFFFFFF},
      {cmPatCopy, channels(brush)},
      {cmPatInvert, channels(brush) ^ channels(dst)},
      {cmBlackness, 0},
      {cmWhiteness, 0xFFFFFF},
  };
  for (const auto& [mode, expected] : cases) {
    SCOPED_TRACE(mode);
    QImage from = blank(2, 2), to = blank(4, 4);
    TCanvas source(&from), target(&to);
    source.Brush()->SetColor(src);
    source.FillRect(Rect(0, 0, 2, 2));
    target.Brush()->SetColor(dst);
    target.FillRect(Rect(0, 0, 4, 4));
    // Set only after the fill, since FillRect paints with this same brush and the destination
    // colour has to be in place first.
    target.Brush()->SetColor(brush);
    target.SetCopyMode(mode);
    // Stretched from 2 x 2 to 4 x 4 at (0, 0); the rest stays.
    target.CopyRect(Rect(0, 0, 4, 2), source, Rect(0, 0, 2, 1));
    // The last pixel of the stretched 4 x 2 area. The next check looks one row below it, where the
    // old colour must remain.
    EXPECT_EQ(channels(target.Pixels(3, 1)), expected);
    EXPECT_EQ(target.Pixels(3, 2), dst);
  }
}

TEST(Canvas, DrawingStaysInsideTheClipRegion) {
  QImage image = blank(10, 10);
  TCanvas canvas(&image);
  EXPECT_EQ(canvas.ClipRect(), Rect(0, 0, 10, 10));
  canvas.IntersectClipRect(Rect(2, 2, 8, 8));
  // Cuts a hole out of the region. ClipRect reports the surrounding box and so does not change.
  canvas.ExcludeClipRect(Rect(4, 4, 6, 6));
  EXPECT_EQ(canvas.ClipRect(), Rect(2, 2, 8, 8));
  canvas.Brush()->SetColor(clBlue);
  canvas.FillRect(Rect(0, 0, 10, 10));
  canvas.MoveTo(0, 3);
  canvas.LineTo(10, 3);
  // Reading outside the region gives -1 through the canvas whatever the pixel holds, so the image
  // itself is asked whether it stayed white.
  EXPECT_EQ(canvas.Pixels(1, 1), -1);  // outside the clip region
  EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixels(2, 2), clBlue);
  EXPECT_EQ(canvas.Pixels(4, 4), -1);
  EXPECT_EQ(image.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu);
  // The line runs over the blue fill from x = 2 to 7; at x = 8, the exclusive right edge, nothing
  // is drawn.
  EXPECT_EQ(canvas.Pixels(2, 3), clBlack);
  EXPECT_EQ(image.pixel(8, 3) & 0xFFFFFF, 0xFFFFFFu);

  canvas.ResetClip();
  canvas.FillRect(Rect(0, 0, 10, 10));
  // Without the clip region the same fill reaches the corner that was left white before.
  EXPECT_EQ(canvas.Pixels(1, 1), clBlue);
  EXPECT_EQ(canvas.Pixels(10, 0), -1);  // outside the surface

  // A canvas with no surface can be created, but drawing on it raises an exception.
  TCanvas unbound;
  EXPECT_THROW(unbound.Rectangle(0, 0, 2, 2), EInvalidOperation);
}

TEST(Bitmap, TransparentBitmapLeavesItsKeyColourOut) {
  // A 4 x 4 bitmap: fuchsia around a 2 x 2 blue centre, its bottom-left
  // pixel lime.
  TBitmap bitmap(4, 4);
  bitmap.Canvas()->Brush()->SetColor(clFuchsia);
  bitmap.Canvas()->FillRect(Rect(0, 0, 4, 4));
  bitmap.Canvas()->Brush()->SetColor(clBlue);
  bitmap.Canvas()->FillRect(Rect(1, 1, 3, 3));
  // Makes the bottom-left corner differ from the rest of the border, so the automatic key and the
  // one chosen below can be told apart.
  bitmap.Canvas()->SetPixels(0, 3, clLime);

  // By default the key is the bottom-left pixel; keyed here on the top-left.
  EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmAuto);
  EXPECT_EQ(bitmap.TransparentColor(), clLime);
  // Setting a colour also switches the mode from automatic to fixed.
  bitmap.SetTransparentColor(bitmap.Canvas()->Pixels(0, 0));
  EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmFixed);
  bitmap.SetTransparent(true);

  QImage image = blank(10, 10);
  TCanvas canvas(&image);
  canvas.Brush()->SetColor(clRed);
  canvas.FillRect(Rect(0, 0, 10, 10));
  // Shifted by one pixel: the centre's (1, 1) lands on (2, 2), and the lime corner (0, 3) on (1,
  // 4).
  canvas.Draw(1, 1, bitmap);
  EXPECT_EQ(canvas.Pixels(1, 1), clRed);   // fuchsia: left out
  EXPECT_EQ(canvas.Pixels(2, 2), clBlue);  // the centre
  EXPECT_EQ(canvas.Pixels(1, 4), clLime);  // not the key
  EXPECT_EQ(canvas.Pixels(5, 5), clRed);   // beyond the bitmap

  // Stretched to twice its size: the centre covers 4 x 4 pixels.
  canvas.FillRect(Rect(0, 0, 10, 10));
  // Eight pixels for four, so each one doubles. The centre, 1 to 2 in the bitmap, covers 2 + 2 = 4
  // up to 7, and (8, 8) falls on the left-out border again.
  canvas.StretchDraw(Rect(2, 2, 10, 10), bitmap);
  EXPECT_EQ(canvas.Pixels(3, 3), clRed);
  EXPECT_EQ(canvas.Pixels(4, 4), clBlue);
  EXPECT_EQ(canvas.Pixels(7, 7), clBlue);
  EXPECT_EQ(canvas.Pixels(8, 8), clRed);

  // Opaque, it is copied whole; a copy keeps the key.
  bitmap.SetTransparent(false);
  // The key colour is now drawn like any other, so the fuchsia corner appears.
  canvas.Draw(0, 0, bitmap);
  EXPECT_EQ(canvas.Pixels(0, 0), clFuchsia);
  TBitmap copy;
  copy.Assign(bitmap);
  EXPECT_EQ(copy.TransparentColor(), clFuchsia);
  EXPECT_EQ(copy.Canvas()->Pixels(2, 2), clBlue);

  // Growing keeps the pixels and whitens the new ones.
  copy.SetSize(6, 5);
  EXPECT_EQ(copy.Canvas()->Pixels(2, 2), clBlue);
  EXPECT_EQ(copy.Canvas()->Pixels(5, 4), clWhite);
}

// A one-pixel GIF whose pixel is red (Qt cannot write GIF files).
const char kRedGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B";

TEST(Picture, LoadsEachPictureFormatByItsExtension) {
  testing_support::TempDir dir;
  // 3 x 2 pictures: red, with a transparent top-left pixel where the format
  // keeps transparency.
  QImage source(3, 2, QImage::Format_ARGB32);
  source.fill(qRgb(255, 0, 0));
  // The only transparent pixel. The red check below reads the opposite corner and is not affected
  // by it.
  source.setPixel(0, 0, qRgba(0, 0, 0, 0));
  struct Case {
    const char* file;
    const char* writer;  // nullptr: the GIF bytes above
    int width, height;
    bool bitmap;
    bool keepsAlpha;
  };
  // "p.PNG" shows that the case of the extension does not matter. Only the .bmp file is expected
  // to give a TBitmap; the others use some other graphic class.
  const std::vector<Case> cases = {
      {"p.bmp", "BMP", 3, 2, true, false},    {"p.PNG", "PNG", 3, 2, false, true},
      {"p.jpg", "JPEG", 3, 2, false, false},  {"p.ico", "ICO", 3, 2, false, true},
      {"p.gif", nullptr, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = (dir.path() / c.file).string();
    if (c.writer) {
      // Formats tested without transparency are written from a copy that has no alpha channel.
      QImage written = c.keepsAlpha ? source : source.convertToFormat(QImage::Format_RGB32);
      ASSERT_TRUE(written.save(QString::fromStdString(path), c.writer));
    } else {
      // One byte less than the array, which also holds the terminating zero of the string.
      std::ofstream(path, std::ios::binary).write(kRedGif, sizeof kRedGif - 1);
    }
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(path);
    ASSERT_NE(picture.Graphic(), nullptr);
    // Loading reports a single change, not one for each step of it.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    EXPECT_EQ(dynamic_cast<TBitmap*>(picture.Graphic()) != nullptr, c.bitmap);

    // On a blue background a transparent pixel shows as blue, and a drawn one as red.
    QImage image = blank(4, 4, qRgb(0, 0, 255));
    TCanvas canvas(&image);
    canvas.Draw(0, 0, *picture.Graphic());
    // The picture's last pixel, red in every file. JPEG does not keep colours exactly, so limits
    // are checked rather than an exact value.
    TColor px = canvas.Pixels(c.width - 1, c.height - 1);
    EXPECT_GT(GetRValue(px), 200);
    EXPECT_LT(GetBValue(px), 60);
    if (c.keepsAlpha) {
      EXPECT_EQ(canvas.Pixels(0, 0), clBlue);
    }
    // Lies beyond even the largest of the pictures, which ends at (2, 1), so drawing must not
    // stretch over it.
    EXPECT_EQ(canvas.Pixels(3, 3), clBlue);
  }
}

TEST(Picture, RefusesWhatItCannotRead) {
  testing_support::TempDir dir;
  // Returns the full path, so each file can be written right inside the table of cases.
  auto write = [&](const char* name, const std::string& data) {
    std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary) << data;
    return path;
  };
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  blank(2, 2).save(&buffer, "PNG");

  TPicture picture;
  // Gives the picture a known content, whose size is checked after all the failed loads.
  picture.Bitmap()->SetSize(5, 5);
  struct Case {
    std::string path;
    const char* message;
  };
  // The extension alone selects the reader: a valid PNG named .bmp is refused, not recognised by
  // its contents. A name without an extension is reported with a bare dot.
  const std::vector<Case> invalid = {
      {write("x.tiff", "II*"), "Unknown picture file extension (.tiff)"},
      {write("noext", "BM"), "Unknown picture file extension (.)"},
      {write("bad.png", "not a picture"), "PNG image is not valid"},
      {write("png.bmp", png.toStdString()), "Bitmap image is not valid"},
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.path);
    try {
      picture.LoadFromFile(c.path);
      // Reached only if the load did not throw. An exception of some other class is not caught
      // below and fails the test too.
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A file that is not there raises a different class from one that cannot be read as a picture.
  EXPECT_THROW(picture.LoadFromFile((dir.path() / "missing.png").string()), EFOpenError);
  // A failed load leaves the picture as it was.
  EXPECT_EQ(picture.Width(), 5);

  // A bitmap written and read back.
  std::string path = (dir.path() / "round.bmp").string();
  // The last pixel of the 5 x 5 bitmap; finding it again after loading shows that size and
  // contents were both written.
  picture.Bitmap()->Canvas()->SetPixels(4, 4, clNavy);
  picture.SaveToFile(path);
  // A new object, so the pixel can only come from the file.
  TPicture again;
  again.LoadFromFile(path);
  EXPECT_EQ(again.Bitmap()->Canvas()->Pixels(4, 4), clNavy);
}

}  // namespace
