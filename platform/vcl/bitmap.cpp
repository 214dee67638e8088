/*
 * Wraps a QImage as a graphic that can be drawn on, resized, loaded, saved and copied. The QImage
 * object and the canvas pointing at it are made once; new pixels are moved into that same object,
 * so the canvas's pointer stays valid. Code that replaces the pixels resets the clipping and then
 * calls Changed, as drawing on the canvas does through OnChange.
 */
#include "platform/vcl/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/vcl/canvas_impl.h"

namespace vcl {

const TClassInfo& TBitmap::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TBitmap>("TBitmap", &TGraphic::StaticClass())
          .Property("Height", &TBitmap::Height, &TBitmap::SetHeight)
          .Property("TransparentColor", &TBitmap::TransparentColor, &TBitmap::SetTransparentColor)
          .Property("TransparentMode", &TBitmap::TransparentMode, &TBitmap::SetTransparentMode)
          .Property("Width", &TBitmap::Width, &TBitmap::SetWidth)
          .Build();
  return info;
}

TBitmap::TBitmap()
    : image_(std::make_unique<QImage>()), canvas_(std::make_unique<TCanvas>(image_.get())) {
  canvas_->OnChange = [this](TObject*) { Changed(); };
}

TBitmap::TBitmap(int width, int height) : TBitmap() {
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const {
  return image_->isNull();
}

int TBitmap::Width() const {
  return image_->width();
}

int TBitmap::Height() const {
  return image_->height();
}

void TBitmap::SetWidth(int width) {
  SetSize(width, Height());
}

void TBitmap::SetHeight(int height) {
  SetSize(Width(), height);
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == Width() && height == Height()) return;
  QImage next;
  // Pixels exist only when both sides are above zero; otherwise the image becomes null and both
  // sides read as 0.
  if (width > 0 && height > 0) {
    next = QImage(width, height, QImage::Format_RGB32);
    if (next.isNull()) throw EInvalidGraphic("Out of memory for a bitmap of that size");
    next.fill(Qt::white);
    // The old picture stays at the top left, cut off or surrounded by white. Source mode copies
    // its pixels instead of blending them.
    if (!image_->isNull()) {
      QPainter p(&next);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, *image_);
    }
  }
  *image_ = std::move(next);
  // A new device: the clipping of the old one is gone.
  canvas_->ResetClip();
  Changed();
}

TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == TTransparentMode::tmFixed) return transparentColor_;
  if (Empty()) return clDefault;
  // The automatic colour is that of the bottom-left pixel, (0, 15) in a 16 x 16 bitmap. It is read
  // afresh on each call, so drawing there changes it.
  return canvas_detail::colorOf(image_->pixel(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  TTransparentMode mode = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  if (color == transparentColor_ && mode == transparentMode_) return;
  transparentColor_ = color;
  transparentMode_ = mode;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  // Going from automatic to fixed freezes the colour that the bottom-left pixel has now.
  SetTransparentColor(mode == TTransparentMode::tmAuto ? clDefault : TransparentColor());
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty()) return;
  TRect all = Rect(0, 0, Width(), Height());
  if (Transparent())
    canvas.CopyImageTransparent(rect, *image_, all, TransparentColor());
  else
    canvas.CopyImage(rect, *image_, all, canvas.CopyMode());
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(*this);
  return copy;
}

void TBitmap::LoadFromData(std::string_view data) {
  // Decoded into a local image, so data that is refused leaves the present picture untouched. The
  // conversion below gives the format that SetSize also uses.
  QImage loaded;
  if (data.size() < 2 || data.substr(0, 2) != "BM" ||
      !loaded.loadFromData(reinterpret_cast<const uchar*>(data.data()),
                           static_cast<int>(std::min<size_t>(data.size(), INT32_MAX)), "BMP"))
    throw EInvalidGraphic("Bitmap image is not valid");
  *image_ = loaded.convertToFormat(QImage::Format_RGB32);
  canvas_->ResetClip();
  Changed();
}

void TBitmap::SaveToFile(const std::string& fileName) const {
  // Encoded in memory first, so a failure to encode is raised before the file is touched.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (Empty() || !image_->save(&buffer, "BMP")) throw EInvalidGraphic("Bitmap image is not valid");
  WriteGraphicFile(fileName,
                   std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void TBitmap::Assign(const TPersistent& source) {
  if (auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    if (bitmap == this) return;
    *image_ = bitmap->Image().copy();
    // Set directly, because SetTransparentColor would call Changed while the copy is half done.
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    canvas_->ResetClip();
    SetTransparent(bitmap->Transparent());
    Changed();
    return;
  }
  // Any other graphic is drawn onto a fresh white bitmap of its size. The image is emptied first
  // because SetSize keeps old pixels, and returns at once when the size is the same.
  if (auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
    *image_ = QImage();
    SetSize(graphic->Width(), graphic->Height());
    if (!Empty()) graphic->Draw(*canvas_, Rect(0, 0, Width(), Height()));
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

}  // namespace vcl
