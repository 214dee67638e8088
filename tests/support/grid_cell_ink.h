#pragma once
// What a grid shows in a cell, read from its window: the picture the grid's
// widget paints, and the width of the ink in one cell beside the width the
// expected characters take in the grid's font. A text drawn as markup, rich
// text or a picture, or cut at a control character, inks a width of its
// own; the same characters drawn as plain text ink their advance.

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "grid/smart_grid.h"
#include "platform/vcl/view.h"

namespace testing_support {

struct CellInk {
  int inked = 0;     // from the leftmost to the rightmost pixel drawn
  int expected = 0;  // the advance of the expected characters
};

inline CellInk cellInk(grid::TSmartGrid& g, int col, int row, const std::string& shown) {
  g.HandleNeeded();
  CellInk ink;
  QWidget* view = g.View();
  if (!view) return ink;
  const QImage picture = view->grab().toImage();
  vcl::TRect r = g.CellRect(col, row);
  r.Right = std::min(r.Right, picture.width());
  r.Bottom = std::min(r.Bottom, picture.height());
  // The cell's background is its most frequent colour; grid lines stay out.
  std::map<QRgb, int> counts;
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (int x = r.Left + 1; x < r.Right - 1; ++x) ++counts[picture.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (const auto& [colour, n] : counts)
    if (n > most) background = colour, most = n;
  int left = r.Right, right = r.Left - 1;
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (int x = r.Left + 1; x < r.Right - 1; ++x) {
      const QRgb p = picture.pixel(x, y);
      const int d = std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                    std::abs(qBlue(p) - qBlue(background));
      if (d < 120) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  ink.inked = right >= left ? right - left + 1 : 0;
  const QFontMetrics metrics(vcl::ToQFont(g.Font()->Snapshot()));
  ink.expected = metrics.horizontalAdvance(vcl::ToQString(shown));
  return ink;
}

}  // namespace testing_support
