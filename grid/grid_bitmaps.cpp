// The grid's small pictures, drawn by this program, and the helpers that
// draw them and the checker's error mark.

#include "grid/grid_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vcl/application.h"

namespace grid {

namespace {

using vcl::TBitmap;
using vcl::TCanvas;
using vcl::TColor;
using vcl::TRect;

// The key colour of every picture's background (its top-left pixel).
constexpr TColor kKey = vcl::clFuchsia;
constexpr TColor kXPFrame = 0x80511C;
constexpr TColor kXPTick = 0x21A121;
constexpr TColor kXPDisabledFrame = 0xBAC7C9;
constexpr TColor kDisabled = 0xA0A0A0;

std::unique_ptr<TBitmap> blank(int size) {
  auto b = std::make_unique<TBitmap>(size, size);
  TCanvas* c = b->Canvas();
  c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  c->Brush()->SetColor(kKey);
  c->FillRect(TRect{0, 0, size, size});
  c->Pen()->SetWidth(1);
  return b;
}

// A tick three pixels thick in the box.
void tick(TCanvas* c, TRect box, TColor color) {
  const int m = box.Top + box.Height() / 2;
  c->Pen()->SetColor(color);
  for (int k = 0; k < 3; ++k) {
    c->MoveTo(box.Left + 3, m - 1 + k);
    c->LineTo(box.Left + 5, m + 1 + k);
    c->LineTo(box.Right - 2, box.Top + 2 + k);
  }
}

// Check boxes: a 13-pixel box, sunken in grey and white (classic) or
// framed in blue (the newer look), ticked or not, grey when disabled.
std::unique_ptr<TBitmap> check(int size, bool newLook, bool checked, bool enabled) {
  auto b = blank(size);
  TCanvas* c = b->Canvas();
  const int o = newLook ? 1 : 3;
  const TRect box{o, o, o + 13, o + 13};
  c->Brush()->SetColor(enabled ? vcl::clWhite : 0xE0E0E0);
  if (newLook) {
    c->Pen()->SetColor(enabled ? kXPFrame : kXPDisabledFrame);
    c->Rectangle(box);
  } else {
    c->Pen()->SetColor(enabled ? vcl::clWhite : 0xE0E0E0);
    c->Rectangle(box);
    c->Pen()->SetColor(0x808080);
    c->MoveTo(box.Left, box.Bottom - 1);
    c->LineTo(box.Left, box.Top);
    c->LineTo(box.Right, box.Top);
    c->Pen()->SetColor(vcl::clBlack);
    c->MoveTo(box.Left + 1, box.Bottom - 2);
    c->LineTo(box.Left + 1, box.Top + 1);
    c->LineTo(box.Right - 1, box.Top + 1);
  }
  if (checked) tick(c, box, !enabled ? kDisabled : newLook ? kXPTick : vcl::clBlack);
  return b;
}

// Radio buttons: a 12-pixel circle with a dot when selected.
std::unique_ptr<TBitmap> radio(bool newLook, bool selected, bool enabled) {
  auto b = blank(16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(enabled ? vcl::clWhite : 0xE0E0E0);
  c->Pen()->SetColor(!newLook ? 0x808080 : enabled ? kXPFrame : kXPDisabledFrame);
  c->Ellipse(2, 2, 14, 14);
  if (selected) {
    const TColor dot = !enabled ? kDisabled : newLook ? kXPTick : vcl::clBlack;
    c->Brush()->SetColor(dot);
    c->Pen()->SetColor(dot);
    c->Ellipse(5, 5, 11, 11);
  }
  return b;
}

// The tree's leaf marks: a box with a minus (open) or a plus (closed).
std::unique_ptr<TBitmap> leaf(bool open) {
  auto b = blank(16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clWhite);
  c->Pen()->SetColor(0x808080);
  c->Rectangle(3, 3, 12, 12);
  c->Pen()->SetColor(vcl::clBlack);
  c->MoveTo(5, 7);
  c->LineTo(10, 7);
  if (!open) {
    c->MoveTo(7, 5);
    c->LineTo(7, 10);
  }
  return b;
}

// The filter mark: a funnel.
std::unique_ptr<TBitmap> funnel() {
  auto b = blank(16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clBlack);
  c->Pen()->SetColor(vcl::clBlack);
  c->Polygon({{2, 3}, {13, 3}, {9, 8}, {9, 13}, {6, 11}, {6, 8}});
  return b;
}

// Black triangles of the panning marks and cursors, by the direction they
// point to, around a centre.
void triangle(TCanvas* c, int cx, int cy, int dx, int dy, int reach, int size) {
  const int tipX = cx + dx * reach, tipY = cy + dy * reach;
  const int baseX = cx + dx * (reach - size), baseY = cy + dy * (reach - size);
  // The base runs across the direction (for diagonals, both ways).
  const int ax = -dy, ay = dx;
  c->Polygon({{tipX, tipY}, {baseX + ax * size, baseY + ay * size},
              {baseX - ax * size, baseY - ay * size}});
}

// The panning origin: a white disc with a dot and the arrows of the ways
// the view can pan.
std::unique_ptr<TBitmap> panMark(bool vertical, bool horizontal) {
  auto b = blank(32);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(vcl::clBlack);
  c->Brush()->SetColor(vcl::clWhite);
  c->Ellipse(3, 3, 29, 29);
  c->Brush()->SetColor(vcl::clBlack);
  c->Ellipse(14, 14, 18, 18);
  if (vertical) {
    triangle(c, 16, 16, 0, -1, 10, 4);
    triangle(c, 16, 16, 0, 1, 10, 4);
  }
  if (horizontal) {
    triangle(c, 16, 16, -1, 0, 10, 4);
    triangle(c, 16, 16, 1, 0, 10, 4);
  }
  return b;
}

using BitmapTable = std::map<std::string, std::unique_ptr<TBitmap>, std::less<>>;

BitmapTable makeTable() {
  BitmapTable t;
  // 01/05 checked, 02/06 unchecked, 03/07 checked and disabled, 04/08
  // unchecked and disabled.
  for (int i = 0; i < 4; ++i) {
    const bool checked = i % 2 == 0, enabled = i < 2;
    t["SGCHK0" + std::to_string(i + 1)] = check(20, false, checked, enabled);
    t["SGCHK0" + std::to_string(i + 5)] = check(16, true, checked, enabled);
    t["SGRAD0" + std::to_string(i + 1)] = radio(false, checked, enabled);
    t["SGRAD0" + std::to_string(i + 5)] = radio(true, checked, enabled);
  }
  t["SGLEAFOPEN"] = leaf(true);
  t["SGLEAFCLOSE"] = leaf(false);
  t["SGFILT"] = funnel();
  t["INTLI1"] = panMark(true, true);
  t["INTLI2"] = panMark(false, true);
  t["INTLI3"] = panMark(true, false);
  return t;
}

// A panning cursor: a small disc with a dot, and an arrow toward (dx, dy)
// or, with none, toward all four sides.
std::unique_ptr<TBitmap> panCursor(int dx, int dy) {
  auto b = blank(32);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(vcl::clBlack);
  c->Brush()->SetColor(vcl::clWhite);
  c->Ellipse(10, 10, 23, 23);
  c->Brush()->SetColor(vcl::clBlack);
  c->Ellipse(15, 15, 18, 18);
  if (dx == 0 && dy == 0) {
    for (auto [x, y] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) triangle(c, 16, 16, x, y, 14, 3);
  } else {
    triangle(c, 16, 16, dx, dy, 14, 4);
  }
  return b;
}

// A thick arrow pointing toward (dx, dy), white with a black edge, its tip
// 3 pixels inside the picture.
std::unique_ptr<TBitmap> selectArrow(int dx, int dy) {
  auto b = blank(32);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(vcl::clBlack);
  c->Brush()->SetColor(vcl::clWhite);
  // Drawn pointing right, then turned by the direction.
  const vcl::TPoint shape[] = {{-12, -3}, {2, -3}, {2, -8}, {12, 0}, {2, 8}, {2, 3}, {-12, 3}};
  std::vector<vcl::TPoint> turned;
  for (vcl::TPoint p : shape) {
    const double len = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    const double cx = dx / len, cy = dy / len;
    turned.push_back({16 + static_cast<int>(std::lround(p.X * cx - p.Y * cy)),
                      16 + static_cast<int>(std::lround(p.X * cy + p.Y * cx))});
  }
  c->Polygon(turned);
  return b;
}

}  // namespace

void RegisterGridCursors() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!vcl::Screen) return;
    struct Own {
      vcl::TCursor id;
      std::unique_ptr<TBitmap> picture;
      vcl::TPoint hot;
    };
    Own own[] = {
        {cursors::PanNone, panCursor(0, 0), {16, 16}},
        {cursors::PanDown, panCursor(0, 1), {16, 16}},
        {cursors::PanLeft, panCursor(-1, 0), {16, 16}},
        {cursors::PanRight, panCursor(1, 0), {16, 16}},
        {cursors::PanUp, panCursor(0, -1), {16, 16}},
        {cursors::PanUpRight, panCursor(1, -1), {16, 16}},
        {cursors::PanUpLeft, panCursor(-1, -1), {16, 16}},
        {cursors::PanDownRight, panCursor(1, 1), {16, 16}},
        {cursors::PanDownLeft, panCursor(-1, 1), {16, 16}},
        {cursors::SelectRow, selectArrow(1, 0), {28, 16}},
        {cursors::SelectColumn, selectArrow(0, 1), {16, 28}},
        {cursors::SelectAll, selectArrow(1, 1), {24, 24}},
    };
    for (Own& o : own) vcl::Screen->SetCursorImage(o.id, *o.picture, o.hot);
  });
}

const vcl::TBitmap* GridResourceBitmap(std::string_view name) {
  static const BitmapTable table = makeTable();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second.get();
}

void DrawBitmapTransp(vcl::TCanvas* canvas, const vcl::TBitmap& bitmap, vcl::TColor bkColor,
                      vcl::TRect rect) {
  if (bitmap.Empty()) return;
  const TRect target = vcl::Bounds(rect.Left, rect.Top, bitmap.Width(), bitmap.Height());
  const vcl::TColor savedColor = canvas->Brush()->Color();
  const vcl::TBrushStyle savedStyle = canvas->Brush()->Style();
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(bkColor);
  canvas->FillRect(target);
  canvas->CopyImageTransparent(target, bitmap.Image(),
                               TRect{0, 0, bitmap.Width(), bitmap.Height()},
                               bitmap.Canvas()->Pixels(0, 0));
  canvas->Brush()->SetColor(savedColor);
  canvas->Brush()->SetStyle(savedStyle);
}

void DrawBitmapResourceTransp(vcl::TCanvas* canvas, vcl::TColor bkColor, vcl::TRect rect,
                              std::string_view name) {
  if (const TBitmap* b = GridResourceBitmap(name)) DrawBitmapTransp(canvas, *b, bkColor, rect);
}

void DrawErrorLines(vcl::TCanvas* canvas, const std::string& text, int len, int start,
                    int yOffset, vcl::TRect rect) {
  if (len <= 0 || start < 0) return;
  const int n = static_cast<int>(text.size());
  // The left edge of character i on the line; past the text, the last
  // character's edge 4 pixels further right.
  auto charX = [&](int i) {
    if (n == 0) return rect.Left + 4;
    if (i >= n) return rect.Left + canvas->TextWidth(std::string_view(text).substr(0, n - 1)) + 4;
    return rect.Left + canvas->TextWidth(std::string_view(text).substr(0, static_cast<size_t>(i)));
  };
  const int x0 = charX(start);
  const int last = start + len - 1;
  int x1 = charX(std::min(last, n));
  if (last < n && start + len >= n) x1 += 4;
  const int base = rect.Top + yOffset + 3;
  vcl::TPen saved;
  saved.Assign(*canvas->Pen());
  canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
  canvas->Pen()->SetColor(vcl::clRed);
  canvas->Pen()->SetWidth(2);
  canvas->MoveTo(x0, base);
  bool up = true;
  for (int x = x0 + 3; x <= std::max(x1, x0 + 3); x += 3, up = !up) canvas->LineTo(x, up ? base - 3 : base);
  canvas->SetPen(saved);
}

}  // namespace grid
