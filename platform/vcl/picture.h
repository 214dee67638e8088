#pragma once
// TPicture: holds whichever picture a file gives, chosen by the file's
// extension: BMP files become a TBitmap; GIF, JPEG, PNG and ICO files a
// TDecodedImage, drawn with its own transparency.

#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/graphics_objects.h"

class QImage;

namespace vcl {

// A picture decoded from the bytes of a GIF (first frame), JPEG, PNG, ICO
// or BMP file. The bytes are kept, so saving writes the file as it came.
class TDecodedImage : public TGraphic {
  VCL_CLASS(TDecodedImage)
 public:
  // format: the kind the data is expected to be ("GIF", "JPEG", "PNG",
  // "ICO"), named in errors; the data itself decides how it is decoded.
  explicit TDecodedImage(std::string format = {});
  ~TDecodedImage() override;

  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // A decoded picture has the size its file gives: these do nothing.
  void SetWidth(int) override {}
  void SetHeight(int) override {}

  void Draw(TCanvas& canvas, const TRect& rect) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void LoadFromData(std::string_view data) override;
  void SaveToFile(const std::string& fileName) const override;
  void Assign(const TPersistent& source) override;

  // The kind the data was decoded as ("PNG"...), empty before loading.
  const std::string& Format() const { return format_; }
  const QImage& Image() const { return *image_; }

 private:
  std::string format_;
  std::string data_;
  std::unique_ptr<QImage> image_;
};

class TPicture : public TPersistent {
  VCL_CLASS(TPicture)
 public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // nullptr when empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // Holds a copy of graphic (nullptr empties the picture).
  void SetGraphic(const TGraphic* graphic);
  // The picture as a bitmap: a picture of another kind is first replaced
  // by an empty bitmap.
  TBitmap* Bitmap();

  int Width() const;
  int Height() const;

  // Picks the picture class by the file's extension (bmp, gif, jpg, jpeg,
  // jpe, png, ico) and loads it; EInvalidGraphic for another extension or
  // contents that are no such picture, EFOpenError for an unreadable file.
  // A failed load leaves the picture as it was.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // A picture, a graphic, or a bitmap copied in.
  void Assign(const TPersistent& source) override;

  TNotifyEvent OnChange;

 private:
  void take(std::unique_ptr<TGraphic> graphic);
  void changed();

  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace vcl
