/*
 * Loads pictures from bytes, files, built-in resources or the clipboard and decodes them with Qt
 * for drawing. A picture keeps its original bytes beside the decoded image: loading goes through
 * LoadFromData, which stores the bytes and has DecodePicture make the image of the current frame,
 * and a frame change or a copy starts from the bytes again. The cache finds pictures by the ID
 * that LoadFromURL sets, the container by item name. The resource table is shared by the whole
 * program and guarded by a mutex.
 */
#include "grid/picture_container.h"

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/clipboard.h"

namespace grid {
namespace {

std::mutex resourcesLock;
// Created at first use, so a registration during static initialisation finds a table.
std::map<std::string, std::string>& resources() {
  static std::map<std::string, std::string> table;
  return table;
}

}  // namespace

void RegisterPictureResource(const std::string& name, std::string bytes) {
  std::lock_guard lock(resourcesLock);
  resources()[rtl::UpperCase(name)] = std::move(bytes);
}

const std::string* FindPictureResource(std::string_view name) {
  std::lock_guard lock(resourcesLock);
  auto it = resources().find(rtl::UpperCase(name));
  return it == resources().end() ? nullptr : &it->second;
}

// ---- THTMLPicture -------------------------------------------------------------------

const vcl::TClassInfo& THTMLPicture::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<THTMLPicture>("THTMLPicture", &vcl::TGraphic::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TPictureContainer::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPictureContainer>("TPictureContainer", &vcl::TComponent::StaticClass())
          .Property("Items", [](const TPictureContainer& c) { return c.Items(); },
                    [](TPictureContainer& c, TPictureItems* items) {
                      if (items) c.Items()->Assign(*items);
                    })
          .Build();
  return info;
}

const vcl::TClassInfo& TPictureItems::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPictureItems>("TPictureItems", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TPictureItem::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPictureItem>("TPictureItem", &vcl::TPersistent::StaticClass())
          .Property("Name", &TPictureItem::Name)
          .Property("Tag", &TPictureItem::Tag)
          .Property("Picture", [](const TPictureItem& i) { return const_cast<THTMLPicture*>(&i.Picture); },
                    [](TPictureItem& i, THTMLPicture* p) {
                      if (p) i.Picture.Assign(*p);
                    })
          .Build();
  return info;
}

THTMLPicture::THTMLPicture() = default;
THTMLPicture::~THTMLPicture() = default;

int THTMLPicture::Width() const { return image_ ? image_->width() : 0; }
int THTMLPicture::Height() const { return image_ ? image_->height() : 0; }
int THTMLPicture::MaxWidth() const { return !image_ ? 0 : info_.MaxX ? info_.MaxX : Width(); }
int THTMLPicture::MaxHeight() const { return !image_ ? 0 : info_.MaxY ? info_.MaxY : Height(); }

void THTMLPicture::Draw(vcl::TCanvas& canvas, const vcl::TRect& rect) const {
  // Both are tested because a failed decode in LoadFromData leaves isEmpty_ false with no image.
  if (isEmpty_ || !image_) return;
  const vcl::TRect all{0, 0, image_->width(), image_->height()};
  vcl::TRect dest = rect;
  if (!Stretch) dest = vcl::TRect{rect.Left, rect.Top, rect.Left + all.Right, rect.Top + all.Bottom};
  canvas.BlendImage(dest, *image_, all);
}

std::unique_ptr<vcl::TGraphic> THTMLPicture::Clone() const {
  // The copy decodes the bytes anew at frame 1 and does not take over ID or URL; bytes that do not
  // decode raise here too.
  auto copy = std::make_unique<THTMLPicture>();
  copy->Assign(*this);
  return copy;
}

void THTMLPicture::SaveToFile(const std::string& fileName) const {
  vcl::WriteGraphicFile(fileName, data_);
}

QImage DecodePicture(std::string_view data, int frame, TGifFrameInfo& info) {
  info = TGifFrameInfo{};
  const bool gif = IsGIFData(data);
  const std::string shown = gif ? SelectGifFrame(data, frame, info) : std::string(data);
  QByteArray bytes(shown.data(), static_cast<qsizetype>(shown.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Room for the largest picture taken, as 32-bit pixels (in whole MB).
  reader.setAllocationLimit(static_cast<int>(((kMaxPicturePixels * 4) >> 20) + 1));
  // An unknown size counts as 0 by 0 and passes the pixel check; the allocation limit set above
  // still applies to the decoding.
  const QSize size = reader.size();
  uint64_t width = size.isValid() ? static_cast<uint64_t>(size.width()) : 0;
  uint64_t height = size.isValid() ? static_cast<uint64_t>(size.height()) : 0;
  // The extent announced by the whole GIF counts too, so a small selected frame does not let a
  // larger GIF past the limit.
  if (gif) {
    const TGifExtent extent = GifAnnouncedExtent(data);
    width = std::max<uint64_t>(width, extent.Width);
    height = std::max<uint64_t>(height, extent.Height);
  }
  // 512 x 512 = 262144 pixels still pass, 513 x 512 = 262656 do not. The factors are 64-bit so
  // that large announced sizes do not wrap around.
  if (width * height > kMaxPicturePixels)
    throw vcl::EInvalidGraphic("Could not load image. Picture too large");
  QImage image;
  if (!reader.read(&image) || image.isNull())
    throw vcl::EInvalidGraphic("Could not load image. Invalid format");
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void THTMLPicture::loadPicture() {
  // Dropped first because DecodePicture may raise: the old image must not stay behind with the new
  // bytes.
  image_.reset();
  image_ = std::make_unique<QImage>(DecodePicture(data_, frame_, info_));
}

void THTMLPicture::LoadFromData(std::string_view data) {
  // Stored before loadPicture, which decodes from data_. If that raises, the new bytes stay and
  // Changed is not called.
  data_.assign(data);
  frameCount_ = -1;
  isEmpty_ = false;
  loadPicture();
  Changed();
}

void THTMLPicture::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  try {
    if (!ReadRegularFile(fileName, kMaxPictureFileSize, bytes)) throw vcl::EInvalidGraphic("");
    LoadFromData(bytes);
  } catch (const rtl::Exception&) {
    data_.clear();
    image_.reset();
    isEmpty_ = true;
  }
}

void THTMLPicture::Assign(const vcl::TPersistent& source) {
  isEmpty_ = true;
  image_.reset();
  frameCount_ = -1;
  frame_ = 1;
  if (const auto* other = dynamic_cast<const THTMLPicture*>(&source)) {
    if (other->data_.empty()) {
      data_.clear();
      return;
    }
    Stretch = other->Stretch;
    LoadFromData(other->data_);
  }
}

void THTMLPicture::LoadFromResourceName(const std::string& name) {
  if (const std::string* bytes = FindPictureResource(name)) LoadFromData(*bytes);
}

void THTMLPicture::LoadFromURL(const std::string& address) {
  const std::string url = rtl::UpperCase(address);
  if (url.rfind("RES://", 0) == 0) {
    // Set before loading, so that a source that fails to load can still be found by its ID.
    id_ = url;
    if (url.size() > 6) LoadFromResourceName(url.substr(6));
  } else if (url.rfind("FILE://", 0) == 0) {
    id_ = url;
    if (url.size() > 7) LoadFromFile(rtl::mapWindowsPath(address.substr(7)));
  } else {
    // Pictures are never fetched from the network.
    url_ = url;
    id_ = url;
  }
}

int THTMLPicture::FrameCount() {
  // -1 means not counted yet, and LoadFromData sets it again for new bytes. The answer for a
  // non-GIF is not stored, so the data is tested at each call.
  if (frameCount_ >= 0) return frameCount_;
  if (!IsGIFData(data_)) return -1;
  frameCount_ = CountGifFrames(data_);
  return frameCount_;
}

void THTMLPicture::SetFrame(int frame) {
  // Kept even without data, so a later LoadFromData decodes this frame. The event comes only after
  // a successful decode.
  frame_ = frame;
  if (data_.empty()) return;
  loadPicture();
  if (OnFrameChange) OnFrameChange(this);
}

// ---- clipboard ----------------------------------------------------------------------

const std::vector<std::string>& THTMLPicture::ClipboardImageTypes() {
  static const std::vector<std::string> types = {"image/gif", "image/png", "image/jpeg",
                                                 "image/bmp", "image/x-bmp"};
  return types;
}

void THTMLPicture::SaveToClipboardFormat() const {
  if (isEmpty_ || !image_) return;
  vcl::TClipboard::Formats formats;
  QByteArray original(data_.data(), static_cast<qsizetype>(data_.size()));
  QBuffer source(&original);
  source.open(QIODevice::ReadOnly);
  const QByteArray kind = QImageReader::imageFormat(&source);
  // PNG is left out because the PNG written below fills that format: a GIF gives two entries, a
  // PNG one.
  if (kind == "gif" || kind == "jpeg" || kind == "bmp")
    formats.emplace_back("image/" + kind.toStdString(), data_);
  QByteArray png;
  QBuffer target(&png);
  target.open(QIODevice::WriteOnly);
  image_->save(&target, "PNG");
  formats.emplace_back("image/png", std::string(png.constData(), static_cast<size_t>(png.size())));
  vcl::Clipboard()->SetFormats(formats);
}

bool THTMLPicture::LoadFromClipboardFormat() {
  vcl::TClipboard* clipboard = vcl::Clipboard();
  for (const std::string& type : ClipboardImageTypes()) {
    if (!clipboard->HasFormat(type)) continue;
    std::string bytes = clipboard->GetData(type);
    if (bytes.empty()) continue;
    // The first type with bytes decides: if they do not decode, the exception leaves and no other
    // type is tried. ID and URL are cleared only after success, since the picture no longer comes
    // from that source.
    LoadFromData(bytes);
    id_.clear();
    url_.clear();
    return true;
  }
  return false;
}

// ---- cache and container ------------------------------------------------------------

THTMLPicture* THTMLPictureCache::Find(std::string_view id) const {
  // Of two pictures with the same ID the first wins; AddPicture does not look for duplicates.
  for (const auto& p : items_)
    if (p->ID() == id) return p.get();
  return nullptr;
}

void THTMLPictureCache::AddPicture(std::string_view source) {
  auto picture = std::make_unique<THTMLPicture>();
  try {
    picture->LoadFromURL(std::string(source));
  } catch (const rtl::Exception&) {
    // A resource that is no picture stays empty; the renderer skips it.
  }
  // Added even when loading failed, so Find then gives a picture without an image for this source
  // instead of null.
  items_.push_back(std::move(picture));
}

TPictureContainer::TPictureContainer(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TPictureContainer::~TPictureContainer() = default;

void TPictureItem::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TPictureItem*>(&source);
  if (!other) {
    vcl::TPersistent::Assign(source);
    return;
  }
  Name = other->Name;
  Tag = other->Tag;
  Picture.Assign(other->Picture);
}

// The list owns the item. The pointer survives later additions, since only the unique_ptr moves,
// but not Clear or Assign.
TPictureItem* TPictureItems::Add() { return items_.emplace_back(std::make_unique<TPictureItem>()).get(); }

void TPictureItems::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TPictureItems*>(&source);
  if (!other) {
    vcl::TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  // The copies are made first because copying a picture may raise, and the old items are then
  // still in place. After the swap the old items are destroyed along with copies.
  std::vector<std::unique_ptr<TPictureItem>> copies;
  for (const auto& item : other->items_) {
    copies.push_back(std::make_unique<TPictureItem>());
    copies.back()->Assign(*item);
  }
  items_.swap(copies);
}

const vcl::TGraphic* TPictureContainer::FindPicture(std::string_view name) const {
  // Only the item's name is upper-cased here, so an argument with lower-case letters finds
  // nothing. The first of several equal names wins.
  for (int i = 0; i < items_.Count(); ++i)
    if (rtl::UpperCase(items_.Items(i)->Name) == name) return &items_.Items(i)->Picture;
  return nullptr;
}

void TFilePicture::DrawPicture(vcl::TCanvas* canvas, vcl::TRect rect) {
  if (Filename.empty()) return;
  THTMLPicture picture;
  picture.LoadFromFile(Filename);
  // Makes Draw fill the whole rectangle. After a failed load the picture is empty and Draw does
  // nothing.
  picture.Stretch = true;
  picture.Draw(*canvas, rect);
}

}  // namespace grid
