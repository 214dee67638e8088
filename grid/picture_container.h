#pragma once
// Pictures of the mini-HTML renderer and of picture cells: THTMLPicture
// (the file's bytes, shown through Qt's image readers, with the frame of an
// animated GIF chosen by Frame), the grid's cache of pictures loaded from
// "RES://" and "FILE://" sources, the container of named pictures a form
// fills from its layout, and the file picture of a picture cell.

#include <memory>
#include <string>
#include <vector>

#include "grid/gif_frames.h"
#include "grid/html_pictures.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/graphics_objects.h"

class QImage;

namespace grid {

// Files a "FILE://" source may name are read only when regular and at most
// this size: a cell's text may come from the network.
inline constexpr size_t kMaxPictureFileSize = 32u << 20;
// Pictures that announce more pixels than this (512 x 512) are refused
// before they are decoded: a few bytes may announce one that takes seconds
// and hundreds of megabytes to make. The program's own pictures are icons
// and 32 x 32 device pictures; a cell or a hint shows far less than this.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{512} * 512;

// The pictures built into the program, by name (compared upper-cased):
// what "RES://name" shows. Registered at start-up by whoever owns them.
void RegisterPictureResource(const std::string& name, std::string bytes);
const std::string* FindPictureResource(std::string_view name);

// The picture a file's bytes show, through Qt's image readers: for a GIF,
// frame `frame` (counted from 1; its descriptor and the logical screen go to
// info), else the data as it is. Raises EInvalidGraphic "Could not load
// image. Invalid format" for bytes no reader takes, and "... Picture too
// large" for a picture announcing more than kMaxPicturePixels.
QImage DecodePicture(std::string_view data, int frame, TGifFrameInfo& info);

class THTMLPicture : public vcl::TGraphic {
  VCL_CLASS(THTMLPicture)
 public:
  THTMLPicture();
  ~THTMLPicture() override;

  bool Empty() const override { return isEmpty_; }
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  // Scaled into rect with Stretch, else at its own size at rect's corner.
  void Draw(vcl::TCanvas& canvas, const vcl::TRect& rect) const override;
  std::unique_ptr<vcl::TGraphic> Clone() const override;
  void SaveToFile(const std::string& fileName) const override;
  // Raises EInvalidGraphic for bytes no image reader takes.
  void LoadFromData(std::string_view data) override;
  // Never raises: a file that cannot be read or shown leaves the picture empty.
  void LoadFromFile(const std::string& fileName) override;
  void Assign(const vcl::TPersistent& source) override;
  // A picture built into the program;
  // none of that name changes nothing.
  void LoadFromResourceName(const std::string& name);
  // "RES://name" and "FILE://path" (upper-cased; the path mapping finds
  // the file whatever its case). Other addresses load nothing.
  void LoadFromURL(const std::string& url);
  // Copies the picture to the forms' clipboard: its file's bytes under the
  // file's image type (an animated GIF keeps its frames) and the frame shown
  // as "image/png". An empty picture copies nothing.
  void SaveToClipboardFormat() const;
  // Takes the first picture the clipboard holds (GIF, PNG, JPEG, BMP, in
  // that order of preference); false, and the picture unchanged, when it
  // holds none. Raises EInvalidGraphic for bytes no image reader takes.
  bool LoadFromClipboardFormat();
  static const std::vector<std::string>& ClipboardImageTypes();

  const std::string& Data() const { return data_; }
  const std::string& ID() const { return id_; }
  const std::string& URL() const { return url_; }
  bool IsGIFFile() const { return IsGIFData(data_); }
  // -1 when not a GIF.
  int FrameCount();
  int Frame() const { return frame_; }
  void SetFrame(int frame);
  const TGifFrameInfo& FrameInfo() const { return info_; }
  int MaxWidth() const;
  int MaxHeight() const;
  bool Stretch = false;
  vcl::TNotifyEvent OnFrameChange;

 private:
  void loadPicture();
  std::string data_;
  std::unique_ptr<QImage> image_;
  bool isEmpty_ = true;
  std::string id_, url_;
  int frame_ = 1;
  int frameCount_ = -1;
  TGifFrameInfo info_;
};

class THTMLPictureCache : public TPictureCacheLookup {
 public:
  // Pictures by identity (the upper-cased source), case counting.
  THTMLPicture* Find(std::string_view id) const;
  const vcl::TGraphic* FindPicture(std::string_view source) const override { return Find(source); }
  void AddPicture(std::string_view source) override;
  int Count() const { return static_cast<int>(items_.size()); }
  THTMLPicture* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }

 private:
  std::vector<std::unique_ptr<THTMLPicture>> items_;
};

class TPictureItem : public vcl::TPersistent {
  VCL_CLASS(TPictureItem)
 public:
  std::string Name;
  int Tag = 0;
  THTMLPicture Picture;
  void Assign(const vcl::TPersistent& source) override;
};

// The container's pictures, in order: what a form's layout fills.
class TPictureItems : public vcl::TPersistent {
  VCL_CLASS(TPictureItems)
 public:
  TPictureItem* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TPictureItem* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
  void Clear() { items_.clear(); }
  // Copies another container's pictures.
  void Assign(const vcl::TPersistent& source) override;

 private:
  std::vector<std::unique_ptr<TPictureItem>> items_;
};

class TPictureContainer : public vcl::TComponent, public TPictureLookup {
  VCL_CLASS(TPictureContainer)
 public:
  explicit TPictureContainer(vcl::TComponent* owner);
  ~TPictureContainer() override;
  TPictureItem* Add() { return items_.Add(); }
  int Count() const { return items_.Count(); }
  TPictureItem* Items(int i) const { return items_.Items(i); }
  TPictureItems* Items() const { return &items_; }
  // name is upper-cased by the renderer; item names are compared upper-cased.
  const vcl::TGraphic* FindPicture(std::string_view name) const override;

 private:
  mutable TPictureItems items_;
};

// A picture cell's file, read again on every draw.
class TFilePicture : public TCellFilePicture {
 public:
  std::string Filename;
  int FWidth = 0, FHeight = 0;
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void DrawPicture(vcl::TCanvas* canvas, vcl::TRect rect) override;
};

}  // namespace grid
