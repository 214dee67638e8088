#pragma once
// TCanvas: drawing on a 32-bit RGB image with the platform's pixel rules,
// so that code written for them draws the same pixels here:
// - a rectangle's right and bottom edges lie outside it: Rectangle(0, 0, 4,
//   4) covers pixels 0..3 by 0..3, its outline included;
// - LineTo, Polyline and the outlines of figures leave out the end pixel of
//   every segment, so joined segments touch each pixel once;
// - nothing is anti-aliased, text included;
// - the pen mode combines pen and brush with what is there (pmXor drawn
//   twice restores the picture), CopyMode combines copied pixels (cmSrcInvert
//   is XOR), and a styled one-pixel pen draws its gaps in the brush colour
//   while the brush is solid.
//
// A canvas draws on the thread that uses it and guards nothing: a control's
// canvas belongs to the main thread. Text needs a GUI application (the
// font database); without one, text is measured from the font size and not
// drawn.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"
#include "platform/vcl/geometry.h"
#include "platform/vcl/graphics_objects.h"

class QImage;

namespace vcl {

// Format flags of DrawText, with the platform's values.
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_EXPANDTABS = 0x40;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_EXTERNALLEADING = 0x200;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_EDITCONTROL = 0x2000;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
constexpr uint32_t DT_HIDEPREFIX = 0x100000;

class TCanvas : public TPersistent {
  VCL_CLASS(TCanvas)
 public:
  // A canvas with nothing to draw on: it measures text; drawing raises
  // EInvalidOperation.
  TCanvas();
  // Draws on surface, which must outlive the canvas (or be replaced with
  // SetSurface first). An image of another format is converted to 32-bit
  // RGB when first drawn on.
  explicit TCanvas(QImage* surface);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  QImage* Surface() const;
  void SetSurface(QImage* surface);
  bool HandleAllocated() const { return Surface() != nullptr; }

  TPen* Pen() const { return pen_.get(); }
  void SetPen(const TPen& pen) { pen_->Assign(pen); }
  TBrush* Brush() const { return brush_.get(); }
  void SetBrush(const TBrush& brush) { brush_->Assign(brush); }
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont& font) { font_->Assign(font); }
  // Text rotation in tenths of a degree, counter-clockwise about the text's
  // top-left corner (TextOut only). Like a rotated font selected into the
  // device, it lasts until the canvas font next changes.
  int TextEscapement() const;
  void SetTextEscapement(int tenthsOfDegree);
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint pos) { penPos_ = pos; }

  // ---- lines and figures (pen outlines, brush interiors, pen mode) ----
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);
  // Closed, filled by the alternate (even-odd) rule.
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  // Corners rounded by ellipses of width x3 and height y3.
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  // The part of the ellipse in (x1, y1, x2, y2) from its radial through
  // (x3, y3) counter-clockwise to its radial through (x4, y4).
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

  // ---- brush only (the pen mode does not apply) ----
  void FillRect(const TRect& rect);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& rect);
  // Inverts every other pixel of the rectangle's one-pixel frame; drawing
  // it again takes it away.
  void DrawFocusRect(const TRect& rect);

  // The colour of a pixel; -1 outside the surface or the clip region.
  TColor Pixels(int x, int y) const;
  void SetPixels(int x, int y, TColor color);

  // ---- text, in Font, on the brush colour unless the brush is clear ----
  // Draws text with its top-left corner at (x, y); the pen moves to its
  // end, (x + width, y).
  void TextOut(int x, int y, std::string_view text);
  // Draws text at (x, y), clipped to rect, which is first filled with the
  // brush unless it is clear.
  void TextRect(const TRect& rect, int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  TSize TextExtent(std::string_view text) const;
  // Lays text out in rect by the DT_ flags; returns the height of the text
  // (with DT_VCENTER or DT_BOTTOM, the distance from rect's top to the
  // text's bottom). DT_CALCRECT draws nothing and sets rect's right and
  // bottom edges around the text instead. Lines break at CR, LF and CR LF
  // unless DT_SINGLELINE; DT_VCENTER and DT_BOTTOM apply to a single line
  // only; "&" underlines the next character ("&&" is "&") unless
  // DT_NOPREFIX; a word wider than rect stays whole unless DT_EDITCONTROL.
  int DrawText(std::string_view text, TRect& rect, uint32_t format);

  // ---- pictures and copies ----
  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& rect, const TGraphic& graphic);
  // Copies source's sourceRect into dest (scaled to fit), combined by
  // CopyMode; source may be this canvas.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

  // ---- clipping ----
  // The bounds of the area drawing reaches (the surface when unclipped).
  TRect ClipRect() const;
  void IntersectClipRect(const TRect& rect);
  void ExcludeClipRect(const TRect& rect);
  // Clips to rect alone.
  void SelectClipRect(const TRect& rect);
  // Removes the clipping.
  void ResetClip();

  // For TGraphic implementations: pixels of an image drawn into dest
  // (scaled from sourceRect), combined by a copy mode, keyed on a
  // transparent colour, or blended by the image's alpha.
  void CopyImage(const TRect& dest, const QImage& source, const TRect& sourceRect, TCopyMode mode);
  void CopyImageTransparent(const TRect& dest, const QImage& source, const TRect& sourceRect,
                            TColor transparentColor);
  void BlendImage(const TRect& dest, const QImage& source, const TRect& sourceRect);

  // After every drawing operation.
  TNotifyEvent OnChange;

  // The canvas's own state, known to its implementation files only.
  struct Impl;

 private:
  void changed();

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  std::unique_ptr<TFont> font_;
  TCopyMode copyMode_ = cmSrcCopy;
  TPoint penPos_;
};

// The platform's three-dimensional frame: width one-pixel frames around
// rect, each light at its top and left edges and dark at its bottom and
// right; rect shrinks by one pixel on every side per frame.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

}  // namespace vcl
