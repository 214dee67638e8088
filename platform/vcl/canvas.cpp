// A canvas's state: its surface, pen, brush and font, single pixels and
// clipping. Figures live in canvas_figures.cpp, copies in canvas_copy.cpp
// and text in canvas_text.cpp.

#include "platform/vcl/canvas.h"

#include "platform/vcl/canvas_impl.h"
#include "platform/vcl/win_control.h"

namespace vcl {

using canvas_detail::colorOf;
using canvas_detail::inImage;
using canvas_detail::PixelSink;
using canvas_detail::rgbOf;
using canvas_detail::toQRect;

namespace {

// Reaches every point a canvas may be asked about, without overflowing
// when regions are combined.
const QRect kEverywhere(QPoint(-0x3FFFFFFF, -0x3FFFFFFF), QPoint(0x3FFFFFFF, 0x3FFFFFFF));

}  // namespace

// ---- state -------------------------------------------------------------------

QImage& TCanvas::Impl::target() {
  if (!surface) throw EInvalidOperation("Canvas does not allow drawing");
  QImage::Format f = surface->format();
  // Pixel code works on 32-bit scan lines. The converted image is stored through the pointer, so
  // the image the caller supplied changes format too. A null image is left alone, and drawable()
  // is empty for it.
  if (!surface->isNull() && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
      f != QImage::Format_ARGB32_Premultiplied)
    *surface = surface->convertToFormat(QImage::Format_RGB32);
  return *surface;
}

QRegion TCanvas::Impl::drawable() const {
  if (!surface || surface->isNull()) return QRegion();
  QRegion all(surface->rect());
  // A clip may reach past the image: on a 10-pixel-wide surface, a clip over x 5 to 20 leaves 5 to
  // 9.
  return clipped ? clip.intersected(all) : all;
}

const TClassInfo& TCanvas::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCanvas>("TCanvas", &TPersistent::StaticClass()).Build();
  return info;
}

TCanvas::TCanvas()
    : impl_(std::make_unique<Impl>()),
      pen_(std::make_unique<TPen>()),
      brush_(std::make_unique<TBrush>()),
      font_(std::make_unique<TFont>()) {
  // A font change selects the canvas's own font again, which ends a
  // rotation.
  font_->OnChange = [this](TObject*) { impl_->escapement = 0; };
}

TCanvas::TCanvas(QImage* surface) : TCanvas() {
  impl_->surface = surface;
}

TCanvas::~TCanvas() = default;

QImage* TCanvas::Surface() const {
  return impl_->surface;
}

void TCanvas::SetSurface(QImage* surface) {
  // The old clip was meant for the previous image, so it is dropped. Pen, brush, font and text
  // rotation stay.
  impl_->surface = surface;
  impl_->clipped = false;
  impl_->clip = QRegion();
}

int TCanvas::TextEscapement() const {
  return impl_->escapement;
}

void TCanvas::SetTextEscapement(int tenthsOfDegree) {
  impl_->escapement = tenthsOfDegree;
}

void TCanvas::changed() {
  if (OnChange) OnChange(this);
}
TColor TCanvas::Pixels(int x, int y) const {
  const QImage* image = impl_->surface;
  // Reading does not go through target(), so a canvas without a surface gives -1 instead of
  // raising, and the image keeps its format.
  if (!image || !inImage(*image, x, y)) return -1;
  if (impl_->clipped && !impl_->clip.contains(QPoint(x, y))) return -1;
  return colorOf(image->pixel(x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  QImage& image = impl_->target();
  if (!inImage(image, x, y)) return;
  // The sink is limited to the drawable region, so a clipped pixel stays as it was, though
  // OnChange is still raised. The pen mode plays no part.
  PixelSink sink(image, impl_->drawable());
  sink.put(x, y, rgbOf(color), TPenMode::pmCopy);
  changed();
}
// ---- clipping ----------------------------------------------------------------------

TRect TCanvas::ClipRect() const {
  QRect r = impl_->drawable().boundingRect();
  if (r.isEmpty()) return TRect{};
  // QRect's right and bottom are the last pixels inside, while TRect's lie outside: pixels 0 to 9
  // give a Right of 10.
  return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

void TCanvas::IntersectClipRect(const TRect& rect) {
  // An unclipped canvas has no region to cut from, so the first clip starts from the whole plane.
  // The surface's bounds are applied later, in drawable().
  QRegion base = impl_->clipped ? impl_->clip : QRegion(kEverywhere);
  impl_->clip = base.intersected(toQRect(rect));
  impl_->clipped = true;
}

void TCanvas::ExcludeClipRect(const TRect& rect) {
  QRegion base = impl_->clipped ? impl_->clip : QRegion(kEverywhere);
  impl_->clip = base.subtracted(toQRect(rect));
  impl_->clipped = true;
}

void TCanvas::SelectClipRect(const TRect& rect) {
  impl_->clip = QRegion(toQRect(rect));
  impl_->clipped = true;
}

void TCanvas::ResetClip() {
  impl_->clip = QRegion();
  // The flag, not the region, tells that there is no clipping: an empty region with clipped set
  // lets nothing be drawn.
  impl_->clipped = false;
}

}  // namespace vcl
