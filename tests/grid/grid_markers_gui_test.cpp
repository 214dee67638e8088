// The marks of a column drag: arrow windows that are only their arrow (for
// the eye and for the mouse), the floating header's frame and ellipsis;
// the checker base, windows the mouse passes through, file versions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/grid/grid_form_fixture.h"

namespace {

using namespace grid;
using grid_test::GridOnForm;

class GridMarkers : public GridOnForm {
 protected:
  // The window's pixels as shown: outside its shape nothing.
  static QImage shown(QWidget* w) {
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion mask = w->mask();
    if (mask.isEmpty()) return image;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (!mask.contains(QPoint(x, y))) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
  }
  // A small picture saved beside its PNG eight times larger, to be looked at.
  static void saveEnlarged(const QImage& image, const std::filesystem::path& png) {
    std::filesystem::path big = png;
    big.replace_filename(png.stem().string() + "_x8.png");
    image.scaled(image.width() * 8, image.height() * 8).save(QString::fromStdString(big.string()));
  }
  // Columns holding dark pixels, grouped into runs: (first x, last x,
  // top y, bottom y) of each.
  struct Run {
    int x0, x1, y0, y1;
  };
  static std::vector<Run> darkRuns(const QImage& image) {
    std::vector<Run> runs;
    for (int x = 1; x < image.width() - 1; ++x) {
      int top = -1, bottom = -1;
      for (int y = 1; y < image.height() - 1; ++y) {
        const QRgb p = image.pixel(x, y);
        if (qRed(p) + qGreen(p) + qBlue(p) < 384) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
      if (top < 0) continue;
      if (!runs.empty() && runs.back().x1 == x - 1) {
        runs.back().x1 = x;
        runs.back().y0 = std::min(runs.back().y0, top);
        runs.back().y1 = std::max(runs.back().y1, bottom);
      } else {
        runs.push_back({x, x, top, bottom});
      }
    }
    return runs;
  }
};

TEST_F(GridMarkers, AnArrowWindowIsOnlyItsArrow) {
  // Lime exactly where the outline (winding fill) lies, by direction.
  const struct {
    TArrowWindow* arrow;
    std::vector<std::string> picture;
  } cases[] = {
      // A pixel belongs to the shape when its centre lies inside the
      // outline; the right and bottom edges belong to the outside.
      {g->ArwD,
       {"...####...", "...####...", "...####...", "...####...", ".########.", "..######..",
        "...####...", "....##....", ".........."}},
      {g->ArwU,
       {"...........", "....##.....", "...####....", "..######...", ".########..", "...####....",
        "...####....", "...####....", "...####....", "..........."}},
  };
  for (const auto& c : cases) {
    const vcl::TPoint at = g->ClientToScreen(centre(3, 3));
    c.arrow->SetBounds(at.X, at.Y, c.arrow->Width(), c.arrow->Height());
    c.arrow->Show();
    ProcessMessages();
    QWidget* w = c.arrow->View();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());
    const QImage image = shown(w);
    std::vector<std::string> seen;
    for (int y = 0; y < image.height(); ++y) {
      std::string line;
      for (int x = 0; x < image.width(); ++x)
        line += qAlpha(image.pixel(x, y)) == 255 && (image.pixel(x, y) & 0xFFFFFF) == 0x00FF00u
                    ? '#'
                    : '.';
      seen.push_back(line);
    }
    EXPECT_EQ(seen, c.picture);
    // The shape the window has for the desktop, the mouse's too (the
    // display server passes presses outside it on; tests/grid's peer test
    // shows that on a real one).
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
    const auto png =
        RenderToPng(*c.arrow, std::string("grid_arrow_") + (c.arrow == g->ArwD ? "down" : "up"));
    image.save(QString::fromStdString(png.string()));
    saveEnlarged(image, png);
    c.arrow->Hide();
  }
}

TEST_F(GridMarkers, TheFloatingHeadersFrameAndEllipsis) {
  TPopupButton* b = g->MoveButton;
  b->SetFont(g->Font());
  b->SetBounds(0, 0, 70, 21);
  b->SetCaption("Trap");
  QImage image = b->View()->grab().toImage();
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(0, 19) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(69, 20) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(image.pixel(69, 0) & 0xFFFFFF, 0x808080u);
  std::vector<Run> runs = darkRuns(image);
  ASSERT_FALSE(runs.empty());
  const Run last = runs.back();
  EXPECT_GT(last.y1 - last.y0, 3);  // the "p", no dot
  // A caption longer than the button ends in dots on the letters' base
  // line (the first may touch the last letter kept).
  b->SetCaption("Enterpirse OID of the trap's sender");
  image = b->View()->grab().toImage();
  runs = darkRuns(image);
  ASSERT_GE(runs.size(), 3u);
  const size_t n = runs.size();
  for (size_t i = n - 2; i < n; ++i) {
    EXPECT_LE(runs[i].x1 - runs[i].x0, 2);
    EXPECT_LE(runs[i].y1 - runs[i].y0, 2);
    EXPECT_EQ(runs[i].y1, runs[n - 3].y1);
  }
  EXPECT_LT(runs[n - 1].x1, 68);  // inside the frame
  saveEnlarged(image, RenderToPng(*b, "grid_move_button"));
  b->SetFlat(true);
  image = b->View()->grab().toImage();
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, image.pixel(2, 2) & 0xFFFFFF);
}

TEST_F(GridMarkers, CheckerBaseTransparentWindowsAndFileVersions) {
  TSmartGridCheck check(nullptr);
  EXPECT_EQ(check.Correct(1, 2, "12,5"), "12,5");
  EXPECT_EQ(check.MarkError(1, 2, "x"), "x");
  EXPECT_EQ(GetFileVersion("/proc/self/exe"), -1);
  EXPECT_EQ(GetFileVersion("/nonexistent"), -1);
  // The floating header lets the mouse through to the grid it rides on.
  QWidget* w = g->MoveButton->View();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowTransparentForInput));
  // A checker removed from the form leaves the grid without one.
  auto* checker = new TSmartGridCheck(form);
  g->SetCellChecker(checker);
  EXPECT_EQ(g->CellChecker(), checker);
  checker->Free();
  EXPECT_EQ(g->CellChecker(), nullptr);
}

}  // namespace
