/*
 * Keeps a picture as the raw bytes of its file and, beside them, the image decoded from those
 * bytes at the chosen frame. Loading stores the bytes first and then runs loadPicture, which
 * replaces the decoded image and the GIF measurements together. Drawing uses the decoded image,
 * while saving writes the stored bytes, so nothing is encoded again. A decoding error reaches the
 * caller except in LoadFromFile, which turns it into an empty picture.
 */
#include "kits/thumbnail_picture.h"

#include <QImage>
#include <istream>
#include <iterator>
#include <ostream>

#include "grid/gif_frames.h"
#include "grid/picture_container.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/core/class_builder.h"

namespace kits {

const vcl::TClassInfo& TIPicture::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TIPicture>("TIPicture", &vcl::TGraphic::StaticClass())
          .Property(
              "Data", [](const TIPicture& p) { return p.Data(); },
              [](TIPicture& p, const std::string& data) { p.ReadData(data); })
          .Property("Frame", &TIPicture::Frame,
                    [](TIPicture& p, int frame) {
                      // Stored before Data: kept for the decoding that follows.
                      if (p.data_.empty())
                        p.frame_ = frame;
                      else
                        p.SetFrame(frame);
                    })
          .Property("Stretch", &TIPicture::Stretch, &TIPicture::SetStretch)
          .Build();
  return info;
}

TIPicture::TIPicture() = default;
TIPicture::~TIPicture() = default;

int TIPicture::Width() const {
  return picture_ ? picture_->width() : 0;
}
int TIPicture::Height() const {
  return picture_ ? picture_->height() : 0;
}
int TIPicture::GetMaxWidth() const {
  // A screen width of 0 counts as none: a picture 40 pixels wide with animMaxX_ 0 gives 40.
  return !picture_ ? 0 : animMaxX_ ? animMaxX_ : Width();
}
int TIPicture::GetMaxHeight() const {
  return !picture_ ? 0 : animMaxY_ ? animMaxY_ : Height();
}

void TIPicture::Draw(vcl::TCanvas& canvas, const vcl::TRect& rect) const {
  // Both tests matter: loading clears isEmpty_ before it decodes, so a failed decode leaves
  // isEmpty_ false with no picture_.
  if (isEmpty_ || !picture_) return;
  canvas.BlendImage(rect, *picture_, vcl::TRect{0, 0, picture_->width(), picture_->height()});
}

std::unique_ptr<vcl::TGraphic> TIPicture::Clone() const {
  auto copy = std::make_unique<TIPicture>();
  copy->Assign(*this);
  copy->frame_ = frame_;
  return copy;
}

// The frame's descriptor and the logical screen come from the one cut the
// decoder sees: no second walk over the bytes.
void TIPicture::loadPicture() {
  // Dropped before decoding, so that if DecodePicture throws, no image or measurement of the
  // former picture or frame is left behind.
  frameXPos_ = frameYPos_ = frameXSize_ = frameYSize_ = 0;
  animMaxX_ = animMaxY_ = 0;
  picture_.reset();
  grid::TGifFrameInfo info;
  QImage image = grid::DecodePicture(data_, frame_, info);
  frameXPos_ = info.XPos;
  frameYPos_ = info.YPos;
  frameXSize_ = info.XSize;
  frameYSize_ = info.YSize;
  animMaxX_ = info.MaxX;
  animMaxY_ = info.MaxY;
  picture_ = std::make_unique<QImage>(std::move(image));
}

void TIPicture::LoadFromData(std::string_view data) {
  data_.assign(data);
  isEmpty_ = false;
  // Must come before loadPicture, which hands frame_ to the decoder. Changed is reached only when
  // the decoding succeeds.
  frame_ = 1;
  loadPicture();
  Changed();
}

void TIPicture::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  try {
    if (!grid::ReadRegularFile(fileName, grid::kMaxPictureFileSize, bytes))
      throw vcl::EInvalidGraphic("Could not read " + fileName);
    LoadFromData(bytes);
  } catch (const rtl::Exception&) {
    // Serves the failed read above as well as a decoding error, by which time LoadFromData has
    // already stored the bytes.
    Clear();
  }
}

void TIPicture::LoadFromStream(std::istream* stream) {
  if (!stream) return;
  std::string bytes{std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()};
  LoadFromData(bytes);
}

void TIPicture::SaveToStream(std::ostream& stream) const {
  stream.write(data_.data(), static_cast<std::streamsize>(data_.size()));
}

void TIPicture::SaveToFile(const std::string& fileName) const {
  vcl::WriteGraphicFile(fileName, data_);
}

// Leaves frame_ alone, unlike LoadFromData, so a frame set before the bytes arrive is the one
// decoded here.
void TIPicture::ReadData(std::string_view data) {
  data_.assign(data);
  isEmpty_ = false;
  loadPicture();
}

void TIPicture::Clear() {
  data_.clear();
  picture_.reset();
  isEmpty_ = true;
  frameXPos_ = frameYPos_ = frameXSize_ = frameYSize_ = 0;
  animMaxX_ = animMaxY_ = 0;
}

void TIPicture::Assign(const vcl::TPersistent& source) {
  isEmpty_ = true;
  picture_.reset();
  if (const auto* other = dynamic_cast<const TIPicture*>(&source)) {
    if (other->data_.empty()) {
      Clear();
      Changed();
      return;
    }
    data_ = other->data_;
    isEmpty_ = false;
    loadPicture();
    Changed();
  }
}

void TIPicture::SetFrame(int frame) {
  // Kept even without data, for a later ReadData to use. With data, OnFrameChange follows only a
  // successful decode.
  frame_ = frame;
  if (data_.empty()) return;
  loadPicture();
  if (OnFrameChange) OnFrameChange(this);
}

}  // namespace kits
