#pragma once
// TImageList: a numbered set of pictures of one size (Width x Height), as
// the tool bar, the system views, the tray icon and the extended combo box
// use them: only the index of a picture carries meaning.
//
// Pictures come from images (Add, AddMasked: a strip as wide as several
// pictures adds them all) or from files (AddFromFile, also ":/" resource
// paths). They are kept as images, so the list works the same without a
// GUI, from any thread (one lock per list). Who shows pictures of the list
// registers a TChangeLink, or sets OnChange, to learn of every change;
// components that keep a reference to a list ask for its free notification.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vcl/colors.h"
#include "platform/vcl/core/component.h"

class QImage;
class QPainter;

namespace vcl {

class TCustomImageList;

// Tells one client of an image list about its changes.
class TChangeLink {
 public:
  TChangeLink() = default;
  ~TChangeLink();
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;

  TCustomImageList* Sender() const { return sender_; }
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
  VCL_CLASS(TCustomImageList)
 public:
  explicit TCustomImageList(TComponent* owner);
  ~TCustomImageList() override;

  // The size of every picture; changing it empties the list.
  int Width() const;
  void SetWidth(int width);
  int Height() const;
  void SetHeight(int height);
  int Count() const;

  // Adds image (the index of its first picture): a strip whose width is a
  // multiple of Width adds one picture per Width columns, any other image
  // becomes one picture scaled to the list's size. mask, when given, makes
  // its black pixels opaque and the others transparent. A null image raises
  // EInvalidOperation.
  int Add(const QImage& image, const QImage* mask = nullptr);
  // Adds image with every pixel of maskColor transparent (clDefault: the
  // colour of the bottom-left pixel).
  int AddMasked(const QImage& image, TColor maskColor);
  // Adds the pictures of an image file (PNG, BMP, ICO...) or resource; a
  // file that cannot be read raises EInvalidOperation naming it.
  int AddFromFile(const std::string& fileName, TColor maskColor = clNone);
  void Replace(int index, const QImage& image);
  void Delete(int index);
  void Clear();

  // Picture index as an image of Width x Height; a null image for an index
  // outside the list.
  QImage GetImage(int index) const;
  // Draws picture index with its left-top at (x, y); a disabled picture is
  // drawn grayed. An index outside the list draws nothing.
  void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;
  void Draw(QImage& target, int x, int y, int index, bool enabled = true) const;

  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);
  // Raised on every change, after the change links (on the thread that
  // made it).
  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  int appendLocked(const QImage& image);
  struct Data;
  std::unique_ptr<Data> d_;
  mutable std::mutex mu_;
  std::vector<TChangeLink*> links_;  // guarded by mu_
};

class TImageList : public TCustomImageList {
  VCL_CLASS(TImageList)
 public:
  using TCustomImageList::TCustomImageList;
};

// A component's hold on an image list: link hears of the list's changes,
// holder of its freeing. Both do nothing for nullptr.
void HoldImages(TComponent* holder, TCustomImageList* images, TChangeLink& link);
void ReleaseImages(TComponent* holder, TCustomImageList* images, TChangeLink& link);

// Moves the hold from old to images; store, run in between, keeps images
// where the holder keeps it.
template <class Store>
void ReplaceImages(TComponent* holder, TCustomImageList* old, TCustomImageList* images,
                   TChangeLink& link, Store&& store) {
  ReleaseImages(holder, old, link);
  store();
  HoldImages(holder, images, link);
}

}  // namespace vcl
