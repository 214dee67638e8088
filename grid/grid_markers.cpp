// The arrow windows and the caption button of a column or row drag.

#include "grid/grid_markers.h"

#include <QPolygon>
#include <QRegion>
#include <QWidget>

#include "grid/grid_check.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics_objects.h"

namespace grid {

namespace {

// Top-level windows above the others that never take the focus.
void makeFloating(QWidget* w) {
  // The four flags go in together before the window is first shown. Tool and frameless keep it a
  // bare window without a title bar, and the last one asks the window system to give it no focus
  // when clicked.
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::WindowDoesNotAcceptFocus);
  // Showing a window normally activates it, which would take the focus from the grid in the middle
  // of a drag.
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

// The names tell the side of the header the arrow stands on, not where it points: arrLeft has its
// tip at (8, 5) and points right, arrRight has its tip at (0, 5) and points left. placeArrows
// relies on these tip positions in its offsets, so change both together.
std::array<vcl::TPoint, 7> TArrowWindow::Outline(TArrowDirection dir) {
  switch (dir) {
    case TArrowDirection::arrUp:
      return {{{5, 0}, {10, 5}, {7, 5}, {7, 9}, {3, 9}, {3, 5}, {0, 5}}};
    case TArrowDirection::arrDown:
      return {{{3, 0}, {7, 0}, {7, 4}, {9, 4}, {5, 8}, {1, 4}, {3, 4}}};
    case TArrowDirection::arrLeft:
      return {{{0, 3}, {0, 7}, {4, 7}, {4, 10}, {8, 5}, {4, 0}, {4, 3}}};
    case TArrowDirection::arrRight:
      return {{{0, 5}, {4, 10}, {4, 7}, {8, 7}, {8, 3}, {4, 3}, {4, 0}}};
  }
  // Reached only by a value outside the enumeration; it yields seven points at (0, 0).
  return {};
}

vcl::TSize TArrowWindow::OutlineSize(TArrowDirection dir) {
  vcl::TSize size{0, 0};
  for (const vcl::TPoint& p : Outline(dir)) {
    // Coordinates count from 0, so the size is the largest one plus 1: arrUp reaches X 10 and Y 9
    // and needs 11 by 10.
    size.cx = std::max(size.cx, p.X + 1);
    size.cy = std::max(size.cy, p.Y + 1);
  }
  return size;
}

TArrowWindow::TArrowWindow(vcl::TWinControl* grid, TArrowDirection dir)
    : vcl::TPanel(grid), dir_(dir), arrow_(Outline(dir)) {
  SetVisible(false);
  SetBevelOuter(vcl::TBevelCut::bvNone);
  SetBevelInner(vcl::TBevelCut::bvNone);
  SetColor(vcl::clLime);
  const vcl::TSize size = OutlineSize(dir);
  // Only the size matters here. placeArrows later sets the corner and passes the same width and
  // height back.
  SetBounds(0, 0, size.cx, size.cy);
  SetParent(grid);
}

QWidget* TArrowWindow::CreateView(QWidget* parent) {
  QWidget* w = vcl::TPanel::CreateView(parent);
  makeFloating(w);
  QPolygon outline;
  for (const vcl::TPoint& p : arrow_) outline << QPoint(p.X, p.Y);
  // The window is only its arrow: the rest of its square is not there,
  // for the eye as for the mouse.
  w->setMask(QRegion(outline, Qt::WindingFill));
  return w;
}

TPopupButton::TPopupButton(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
  SetVisible(false);
  SetEnabled(false);
  SetColor(vcl::clBtnFace);
  SetBounds(0, 0, 64, 21);
}

void TPopupButton::SetFlat(bool value) {
  // Repaints only when Put reports true for the new value.
  if (Put(flat_, value)) Invalidate();
}

void TPopupButton::TextChanged() {
  vcl::TCustomControl::TextChanged();
  Invalidate();
}

QWidget* TPopupButton::CreateView(QWidget* parent) {
  QWidget* w = vcl::TCustomControl::CreateView(parent);
  makeFloating(w);
  // The button rides under the mouse that drags: the grid keeps the input.
  SetTranspWindow(w);
  return w;
}

// Fills the face, draws the frame over it and the caption last, so each step covers the one
// before.
void TPopupButton::Paint() {
  vcl::TCanvas* canvas = Canvas();
  const int w = Width(), h = Height();
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(vcl::Rect(0, 0, w, h));
  if (!Flat()) {
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
    canvas->Pen()->SetColor(vcl::clWhite);
    canvas->MoveTo(0, h - 1);
    canvas->LineTo(0, 0);
    canvas->LineTo(w - 1, 0);
    canvas->Pen()->SetColor(0x808080);
    canvas->LineTo(w - 1, h - 1);
    // Aiming one pixel past the left edge carries the darker bottom line through column 0, over
    // the start of the white line.
    canvas->LineTo(-1, h - 1);
  }
  canvas->SetFont(*Font());
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  // The text stays clear of the frame: a 64 by 21 button leaves it 2 to 62 across and 1 to 20
  // down.
  vcl::TRect r = vcl::Rect(2, 1, w - 2, h - 1);
  canvas->DrawText(Caption(), r,
                   vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_END_ELLIPSIS |
                       vcl::DT_NOPREFIX);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

const vcl::TClassInfo& TArrowWindow::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TArrowWindow>("TArrowWindow", &vcl::TPanel::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TPopupButton::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPopupButton>("TPopupButton", &vcl::TCustomControl::StaticClass())
          .Property("Caption", &TPopupButton::Caption, &TPopupButton::SetCaption)
          .Property("Flat", &TPopupButton::Flat, &TPopupButton::SetFlat)
          .Build();
  return info;
}

}  // namespace grid
