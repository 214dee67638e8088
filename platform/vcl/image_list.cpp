/*
 * Stores equally sized ARGB pictures and tells its users when they change. Every way of adding
 * ends in appendLocked, which cuts or scales the source to the list's size. The picture data and
 * the registered links are guarded by one mutex, and the mutating methods release it before they
 * call Change. A link and its list point at each other, so whichever is destroyed first detaches
 * itself from the other.
 */
#include "platform/vcl/image_list.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace vcl {

struct TCustomImageList::Data {
  int width = 16;
  int height = 16;
  std::vector<QImage> images;
};

namespace {

QImage argb(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The pixels of colour key become transparent.
QImage keyed(QImage image, QRgb key) {
  // Fixes the layout at 32 bits per pixel, so that a scan line can be read and written as QRgb
  // values.
  image = argb(image);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Only the colour bits are compared, so a pixel matches the key whatever its alpha; writing 0
    // clears the alpha as well.
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) line[x] = 0;
  }
  return image;
}

}  // namespace

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

const TClassInfo& TCustomImageList::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomImageList>("TCustomImageList", &TComponent::StaticClass())
          .Property("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth)
          .Property("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight)
          .Build();
  return info;
}

const TClassInfo& TImageList::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TImageList>("TImageList", &TCustomImageList::StaticClass()).Build();
  return info;
}

TCustomImageList::TCustomImageList(TComponent* owner)
    : TComponent(owner), d_(std::make_unique<Data>()) {}

TCustomImageList::~TCustomImageList() {
  std::lock_guard lock(mu_);
  // A link may outlive the list; with its sender cleared, its destructor will not call into a
  // destroyed list.
  for (TChangeLink* link : links_) link->sender_ = nullptr;
  links_.clear();
}

int TCustomImageList::Width() const {
  std::lock_guard lock(mu_);
  return d_->width;
}

int TCustomImageList::Height() const {
  std::lock_guard lock(mu_);
  return d_->height;
}

void TCustomImageList::SetWidth(int width) {
  {
    std::lock_guard lock(mu_);
    width = std::max(width, 1);
    if (d_->width == width) return;
    d_->width = width;
    // The stored pictures were made for the old width, so they are dropped, not rescaled. Setting
    // the width it already has returns earlier and keeps them.
    d_->images.clear();
  }
  // Called after the lock's block has closed, because Change takes the mutex itself and its
  // handlers may read the list.
  Change();
}

void TCustomImageList::SetHeight(int height) {
  {
    std::lock_guard lock(mu_);
    height = std::max(height, 1);
    if (d_->height == height) return;
    d_->height = height;
    d_->images.clear();
  }
  Change();
}

int TCustomImageList::Count() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(d_->images.size());
}

// The caller must hold the mutex. Returns the index of the first picture added, also when a strip
// adds several.
int TCustomImageList::appendLocked(const QImage& source) {
  int first = static_cast<int>(d_->images.size());
  QImage image = argb(source);
  int w = d_->width, h = d_->height;
  // A picture of the list's height whose width is a multiple of the list's width is a strip. At
  // 16x16, a 48x16 source gives three pictures, while 40x16 leaves a remainder of 8 and is
  // squeezed into one.
  if (image.height() == h && image.width() >= w && image.width() % w == 0) {
    for (int x = 0; x < image.width(); x += w) d_->images.push_back(image.copy(x, 0, w, h));
  } else {
    d_->images.push_back(image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  return first;
}

int TCustomImageList::Add(const QImage& image, const QImage* mask) {
  if (image.isNull()) throw EInvalidOperation("Invalid image: the picture is empty");
  QImage picture = argb(image);
  if (mask && !mask->isNull()) {
    // The mask is stretched to the whole picture before any cutting, so it covers a strip too.
    // Fast scaling takes existing pixels and blends no new grays at the mask's edges.
    QImage m = mask->convertToFormat(QImage::Format_RGB32)
                   .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < picture.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      const auto* bits = reinterpret_cast<const QRgb*>(m.constScanLine(y));
      // Light mask pixels (gray 128 and up) make the picture transparent, dark ones keep it.
      for (int x = 0; x < picture.width(); ++x)
        if (qGray(bits[x]) >= 128) line[x] = 0;
    }
  }
  int index;
  {
    std::lock_guard lock(mu_);
    index = appendLocked(picture);
  }
  Change();
  return index;
}

int TCustomImageList::AddMasked(const QImage& image, TColor maskColor) {
  if (image.isNull()) throw EInvalidOperation("Invalid image: the picture is empty");
  if (maskColor == clNone) return Add(image);
  // With clDefault the bottom left pixel gives the transparent colour.
  QRgb key =
      maskColor == clDefault ? image.pixel(0, image.height() - 1) : ToQColor(maskColor).rgb();
  return Add(keyed(image, key));
}

int TCustomImageList::AddFromFile(const std::string& fileName, TColor maskColor) {
  QImageReader reader(ToQString(fileName));
  QImage image = reader.read();
  if (image.isNull())
    throw EInvalidOperation("Cannot load the image file \"" + fileName +
                            "\": " + FromQString(reader.errorString()));
  return AddMasked(image, maskColor);
}

void TCustomImageList::Replace(int index, const QImage& image) {
  if (image.isNull()) throw EInvalidOperation("Invalid image: the picture is empty");
  {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= static_cast<int>(d_->images.size()))
      throw EInvalidOperation("Image list index out of bounds (" + std::to_string(index) + ")");
    // Unlike Add, this never cuts a strip: the source is scaled into exactly one picture, so the
    // other indexes stay as they are.
    d_->images[static_cast<size_t>(index)] =
        argb(image).scaled(d_->width, d_->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  Change();
}

void TCustomImageList::Delete(int index) {
  {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= static_cast<int>(d_->images.size()))
      throw EInvalidOperation("Image list index out of bounds (" + std::to_string(index) + ")");
    // The pictures after it move down by one, so indexes kept elsewhere then refer to different
    // pictures.
    d_->images.erase(d_->images.begin() + index);
  }
  Change();
}

void TCustomImageList::Clear() {
  {
    std::lock_guard lock(mu_);
    if (d_->images.empty()) return;
    d_->images.clear();
  }
  Change();
}

QImage TCustomImageList::GetImage(int index) const {
  std::lock_guard lock(mu_);
  // A bad index gives a null image and does not raise as Replace and Delete do; Draw relies on
  // this to paint nothing.
  if (index < 0 || index >= static_cast<int>(d_->images.size())) return QImage();
  return d_->images[static_cast<size_t>(index)];
}

void TCustomImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
  QImage image = GetImage(index);
  if (image.isNull()) return;
  if (!enabled) {
    // Gray and faded, as disabled buttons have always shown their glyphs.
    QImage gray = image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < gray.height(); ++row) {
      auto* line = reinterpret_cast<QRgb*>(gray.scanLine(row));
      for (int col = 0; col < gray.width(); ++col) {
        // Maps gray 0..255 to 128..255: black becomes 128 and white stays 255 (128 + 127). The
        // alpha is kept, so transparent parts stay so.
        int g = 128 + qGray(line[col]) / 2;
        line[col] = qRgba(g, g, g, qAlpha(line[col]));
      }
    }
    image = gray;
  }
  painter.drawImage(x, y, image);
}

void TCustomImageList::Draw(QImage& target, int x, int y, int index, bool enabled) const {
  QPainter painter(&target);
  Draw(painter, x, y, index, enabled);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  if (!link) return;
  // A link belongs to one list at a time. It leaves the old one before this list's mutex is taken,
  // so this call never holds both locks at once.
  if (link->sender_ && link->sender_ != this) link->sender_->UnRegisterChanges(link);
  std::lock_guard lock(mu_);
  // Registering the same link again adds no second entry, so it is notified once per change.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
  link->sender_ = this;
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  if (!link) return;
  std::lock_guard lock(mu_);
  std::erase(links_, link);
  if (link->sender_ == this) link->sender_ = nullptr;
}

void TCustomImageList::Change() {
  std::vector<TChangeLink*> links;
  {
    std::lock_guard lock(mu_);
    // The handlers run on a copy and without the lock, so one that registers or removes a link
    // does not alter the vector being walked.
    links = links_;
  }
  for (TChangeLink* link : links)
    if (link->OnChange) {
      // The handler is copied first, so it may assign a new OnChange without destroying the
      // function that is running.
      TNotifyEvent handler = link->OnChange;
      handler(this);
    }
  if (OnChange) {
    TNotifyEvent handler = OnChange;
    handler(this);
  }
}

// ---- holding a list ------------------------------------------------------------

void HoldImages(TComponent* holder, TCustomImageList* images, TChangeLink& link) {
  if (!images) return;
  // Two ties are made: the link reports changes to the pictures, the free notification reports the
  // end of the list itself. ReleaseImages undoes both, so the two calls must be given the same
  // holder and link.
  images->RegisterChanges(&link);
  images->FreeNotification(holder);
}

void ReleaseImages(TComponent* holder, TCustomImageList* images, TChangeLink& link) {
  if (!images) return;
  images->UnRegisterChanges(&link);
  images->RemoveFreeNotification(holder);
}

}  // namespace vcl
