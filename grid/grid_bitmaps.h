#pragma once
// The grid's own small pictures, looked up by name: check boxes
// ("SGCHK01".."SGCHK08"), radio buttons ("SGRAD01".."SGRAD08"), the tree's
// leaf marks ("SGLEAFOPEN", "SGLEAFCLOSE"), the filter mark ("SGFILT") and
// the panning origin marks ("INTLI1" both ways, "INTLI2" horizontal,
// "INTLI3" vertical); and the grid's own cursors.
//
// Each picture's top-left pixel carries its background colour, so drawing
// it "transparently" keys that colour out. The pictures are drawn once, on
// first use, and live for the rest of the run; they are only read
// afterwards, from any thread.

#include <string>
#include <string_view>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/control.h"

namespace grid {

// The grid's cursors: panning without a direction and in each of the
// eight, and the selection of a row, a column and everything from the
// fixed cells.
namespace cursors {
constexpr vcl::TCursor PanNone = 8000, PanDown = 8001, PanLeft = 8002, PanRight = 8003,
                       PanUp = 8004, PanUpRight = 8005, PanUpLeft = 8006, PanDownRight = 8007,
                       PanDownLeft = 8008, SelectRow = 8010, SelectColumn = 8011,
                       SelectAll = 8012;
}
// Registers the cursors' drawings with the screen, once per run.
void RegisterGridCursors();

// The picture of that name (case counts), or nullptr for an unknown name.
const vcl::TBitmap* GridResourceBitmap(std::string_view name);

// Draws bitmap in its own size at rect's top-left corner, its top-left
// pixel's colour shown as bkColor.
void DrawBitmapTransp(vcl::TCanvas* canvas, const vcl::TBitmap& bitmap, vcl::TColor bkColor,
                      vcl::TRect rect);
// The named picture drawn the same way; an unknown name draws nothing.
void DrawBitmapResourceTransp(vcl::TCanvas* canvas, vcl::TColor bkColor, vcl::TRect rect,
                              std::string_view name);

// The checker's zigzag mark under characters start .. start + len - 1 of
// text written on one line from rect's top-left in the canvas font: red,
// two pixels wide, its low points yOffset + 3 below the characters' top.
void DrawErrorLines(vcl::TCanvas* canvas, const std::string& text, int len, int start,
                    int yOffset, vcl::TRect rect);

}  // namespace grid
