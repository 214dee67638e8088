// The floating footer below the grid: the last row kept in view, a preview
// of a cell of the current row, or a template filled from it.

#include <algorithm>
#include <cctype>

#include "grid/mini_html.h"
#include "grid/smart_grid.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/main_thread.h"

namespace grid {

void TSmartGrid::UpdateFloatingFooter() {
  VCL_RUN_ON_MAIN_THREAD(UpdateFloatingFooter());
  TFloatingFooter* f = FloatingFooter();
  // One footer row is reserved while the footer shows, none otherwise.
  SetFixedFooters(f->Visible ? 1 : 0);
  // The last row leaves the scrolling part only when the footer shows it instead; the other styles
  // keep it in its place.
  SetHideLastRow(f->Visible && f->FooterStyle == TFooterStyle::fsFixedLastRow);
  Invalidate();
}

// Replaces each <#n> with the text of column n in the current row. The number goes to GetCellEx as
// it is, without RemapCol.
std::string TSmartGrid::FooterTemplateText() const {
  const std::string& t = FloatingFooter()->CustomTemplate;
  std::string out;
  size_t i = 0;
  while (i < t.size()) {
    if (t.compare(i, 2, "<#") == 0) {
      const size_t end = t.find('>', i);
      if (end != std::string::npos) {
        const std::string tag = t.substr(i + 2, end - i - 2);
        // At most eight digits, so std::stoi stays within int: 99999999 fits. The lambda takes
        // unsigned char because isdigit is undefined for negative values.
        const bool number = !tag.empty() && tag.size() < 9 &&
                            std::all_of(tag.begin(), tag.end(), [](unsigned char c) { return std::isdigit(c); });
        if (number) out += GetCellEx(std::stoi(tag), Row());
        // A closed tag that is not a number is dropped without any text.
        i = end + 1;
        continue;
      }
    }
    // Ordinary text, and also a "<#" that has no ">" after it, is copied character by character.
    out += t[i++];
  }
  return out;
}

void TSmartGrid::PaintFooterPanel(vcl::TCanvas* canvas, int width, int height) {
  VCL_RUN_ON_MAIN_THREAD(PaintFooterPanel(canvas, width, height));
  // The width taken by the columns at the current scroll position. It is below width only when the
  // last column ends before the panel does.
  int w = 0;
  for (int c = 0; c < TStringGrid::FixedCols(); ++c) w += ColWidths(c);
  for (int c = LeftCol(); c < ColCount(); ++c) w += ColWidths(c);
  const TFloatingFooter* f = FloatingFooter();
  const vcl::TGridOptions o = Options();
  if (f->FooterStyle == TFooterStyle::fsFixedLastRow) {
    canvas->Brush()->SetColor(FixedColor());
    canvas->FillRect(vcl::TRect{0, 0, std::min(w, width), height});
    canvas->Brush()->SetColor(Color());
    if (w < width) canvas->FillRect(vcl::TRect{w, 0, width, height});
    const int last = RowCount() - 1 + (HideLastRow() ? 1 : 0);
    int x = 0;
    // Moves x on by one column at each call, so the columns must be drawn from left to right.
    auto drawCol = [&](int c, bool scrolling) {
      const int x2 = x + ColWidths(c);
      if (Look() == TGridLook::glSoft && !Flat()) {
        canvas->Pen()->SetColor(vcl::clWhite);
        if (o.Contains(vcl::TGridOption::goFixedVertLine)) {
          canvas->MoveTo(x, height);
          canvas->LineTo(x, 0);
        }
        if (o.Contains(vcl::TGridOption::goFixedHorzLine)) {
          canvas->MoveTo(x, 0);
          canvas->LineTo(x2 - 1, 0);
        }
        canvas->Pen()->SetColor(0x808080);
        if (o.Contains(vcl::TGridOption::goFixedVertLine)) {
          canvas->MoveTo(x2 - 1, 0);
          canvas->LineTo(x2 - 1, height);
        }
      }
      vcl::TGridDrawState state;
      state.Include(vcl::TGridDrawStateItem::gdFixed);
      // What was added to last is taken off again: with a RowCount() of 10 the row passed is 9,
      // hidden or not. The right edge leaves a pixel for the line at x2 - 1, and scrolling columns
      // also start a pixel later.
      DrawGridCell(canvas, c, last - (HideLastRow() ? 1 : 0),
                   vcl::TRect{scrolling ? x + 1 : x, 0, x2 - 1, height}, state);
      x = x2;
    };
    for (int c = 0; c < TStringGrid::FixedCols(); ++c) drawCol(c, false);
    for (int c = LeftCol(); c < ColCount() && x < width; ++c) drawCol(c, true);
    return;
  }
  const vcl::TRect area{0, 0, std::min(w, width), height};
  canvas->Brush()->SetColor(f->Color);
  canvas->FillRect(area);
  canvas->Pen()->SetColor(vcl::clWhite);
  canvas->MoveTo(0, height - 1);
  canvas->LineTo(0, 0);
  canvas->LineTo(area.Right - 1, 0);
  canvas->Pen()->SetColor(0x808080);
  canvas->MoveTo(0, height - 1);
  canvas->LineTo(area.Right - 1, height - 1);
  // A line's end pixel is not drawn, so it runs to -1 to cover row 0.
  canvas->LineTo(area.Right - 1, -1);
  const vcl::TColor selText = SelectionTextColor();
  // Changed for the drawing below only. Leaving before it is put back would keep the grid's
  // selected text black.
  SetSelectionTextColor(vcl::clBlack);
  if (f->FooterStyle == TFooterStyle::fsColumnPreview) {
    DrawGridCell(canvas, f->Column, Row(), vcl::TRect{0, 0, width, height}, vcl::TGridDrawState{});
  } else {
    THTMLDrawParams p;
    p.Text = FooterTemplateText();
    // Top and bottom both move down by 2, so the text gets a margin without losing height.
    p.Rect = vcl::TRect{0, 2, width, height + 2};
    p.ShadowColor = 0x808080;
    p.URLColor = URLColor();
    THTMLDrawResult res;
    HTMLDrawEx(canvas, p, res);
  }
  SetSelectionTextColor(selText);
  // Must follow the drawing: the cell and the template get the full width, and this fill covers
  // whatever ran past the columns.
  if (w < width) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(vcl::TRect{w, 0, width, height});
  }
}

}  // namespace grid
