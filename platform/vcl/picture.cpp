/*
 * Loads, holds, copies and saves pictures. TPicture owns one graphic or none and swaps it through
 * take, which also routes the graphic's OnChange to the picture's own. TDecodedImage keeps both
 * the decoded pixels, for drawing, and the source bytes, for saving, and the two have to change
 * together. Loads work on local objects first and touch the members only after success.
 */
#include "platform/vcl/picture.h"
#include "platform/runtime/strings.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <cstdint>

namespace vcl {

// ---- TDecodedImage ----------------------------------------------------------------

const TClassInfo& TDecodedImage::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDecodedImage>("TDecodedImage", &TGraphic::StaticClass()).Build();
  return info;
}

// format serves only for error texts until a load replaces it with the detected kind. image_ is
// set here and never reset, so the other methods use it without a null check; "no picture" is a
// null QImage inside it.
TDecodedImage::TDecodedImage(std::string format)
    : format_(std::move(format)), image_(std::make_unique<QImage>()) {
  // Decoded pictures carry their own transparency (GIF, PNG and icon masks).
  SetTransparent(true);
}

// Defined here because the header only forward declares QImage, and unique_ptr needs the full type
// to delete it.
TDecodedImage::~TDecodedImage() = default;

bool TDecodedImage::Empty() const {
  return image_->isNull();
}

int TDecodedImage::Width() const {
  return image_->width();
}

int TDecodedImage::Height() const {
  return image_->height();
}

void TDecodedImage::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty()) return;
  TRect all = Rect(0, 0, Width(), Height());
  // The copy mode of the canvas counts only for a picture that is not transparent.
  if (Transparent())
    canvas.BlendImage(rect, *image_, all);
  else
    canvas.CopyImage(rect, *image_, all, canvas.CopyMode());
}

std::unique_ptr<TGraphic> TDecodedImage::Clone() const {
  auto copy = std::make_unique<TDecodedImage>(format_);
  copy->Assign(*this);
  return copy;
}

void TDecodedImage::LoadFromData(std::string_view data) {
  QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
  // QBuffer reads from bytes without copying it, so bytes must outlive the reader.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // No format is given, so Qt detects it from the contents: PNG data in an object made for "GIF"
  // loads, and Format() then says "PNG".
  QImageReader reader(&buffer);
  QImage decoded = reader.read();
  // Nothing has been stored yet, so the throw leaves the earlier picture whole. An expected "GIF"
  // gives "GIF image is not valid", no format "Picture is not valid".
  if (decoded.isNull()) {
    std::string kind = format_.empty() ? "Picture" : format_ + " image";
    throw EInvalidGraphic(kind + " is not valid");
  }
  std::string format = reader.format().toUpper().toStdString();
  if (format == "JPG") format = "JPEG";
  format_ = format;
  // Kept so that SaveToFile can write the same bytes without encoding them again.
  data_ = std::string(data);
  *image_ = decoded.convertToFormat(QImage::Format_ARGB32);
  Changed();
}

void TDecodedImage::SaveToFile(const std::string& fileName) const {
  if (data_.empty()) throw EInvalidGraphic("The picture is empty");
  WriteGraphicFile(fileName, data_);
}

void TDecodedImage::Assign(const TPersistent& source) {
  if (auto* other = dynamic_cast<const TDecodedImage*>(&source)) {
    // Assigning a picture to itself changes nothing and so raises no notification.
    if (other == this) return;
    format_ = other->format_;
    data_ = other->data_;
    *image_ = *other->image_;
    SetTransparent(other->Transparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

// ---- TPicture ---------------------------------------------------------------------

const TClassInfo& TPicture::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPicture>("TPicture", &TPersistent::StaticClass()).Build();
  return info;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::changed() {
  if (OnChange) OnChange(this);
}

// The one place where graphic_ is replaced. The old graphic is destroyed, so pointers got earlier
// from Graphic() or Bitmap() become invalid. The hook captures this, which holds because a
// TPicture can be neither copied nor moved.
void TPicture::take(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  if (graphic_) graphic_->OnChange = [this](TObject*) { changed(); };
  changed();
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  // Covers the picture's own graphic, and nullptr on a picture that is already empty: no copy and
  // no OnChange.
  if (graphic == graphic_.get()) return;
  take(graphic ? graphic->Clone() : nullptr);
}

TBitmap* TPicture::Bitmap() {
  // A bitmap already held comes back without a notification; otherwise take raises OnChange even
  // if the caller only meant to look. The picture keeps ownership of the result.
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return bitmap;
  take(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(graphic_.get());
}

int TPicture::Width() const {
  return graphic_ ? graphic_->Width() : 0;
}

int TPicture::Height() const {
  return graphic_ ? graphic_->Height() : 0;
}

namespace {

std::string extensionOf(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.b/file" has no extension, while
  // "photo.JPG" gives "jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return rtl::LowerCase(fileName.substr(dot + 1));
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName) {
  std::string ext = extensionOf(fileName);
  std::unique_ptr<TGraphic> graphic;
  if (ext == "bmp")
    graphic = std::make_unique<TBitmap>();
  else if (ext == "gif")
    graphic = std::make_unique<TDecodedImage>("GIF");
  else if (ext == "jpg" || ext == "jpeg" || ext == "jpe")
    graphic = std::make_unique<TDecodedImage>("JPEG");
  else if (ext == "png")
    graphic = std::make_unique<TDecodedImage>("PNG");
  else if (ext == "ico")
    graphic = std::make_unique<TDecodedImage>("ICO");
  else
    throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  // Loaded while still a local object: if this throws, graphic_ has not been touched.
  graphic->LoadFromFile(fileName);
  take(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (!graphic_) throw EInvalidGraphic("The picture is empty");
  graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const TPersistent& source) {
  if (auto* picture = dynamic_cast<const TPicture*>(&source)) {
    // An empty source has a null Graphic(), which empties this picture too.
    if (picture != this) SetGraphic(picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(source);
}

}  // namespace vcl
