#pragma once
// TBitmap: a 32-bit RGB picture with a canvas of its own, read from and
// written to BMP files. Transparent bitmaps leave out the pixels of their
// transparent colour when drawn: by default (tmAuto) the colour of the
// bottom-left pixel; setting TransparentColor fixes it (tmFixed).

#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics_objects.h"

class QImage;

namespace vcl {

enum class TTransparentMode { tmAuto, tmFixed };
VCL_ENUM(TTransparentMode, "tmAuto", "tmFixed")

class TBitmap : public TGraphic {
  VCL_CLASS(TBitmap)
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // Keeps the pixels that remain; new ones are white. Negative sizes count
  // as 0.
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  void SetSize(int width, int height);

  // Draws on the bitmap (drawing raises OnChange).
  TCanvas* Canvas() const { return canvas_.get(); }

  TColor TransparentColor() const;
  // clDefault goes back to tmAuto.
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);

  void Draw(TCanvas& canvas, const TRect& rect) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  // BMP files only ("Bitmap image is not valid" otherwise).
  void LoadFromData(std::string_view data) override;
  void SaveToFile(const std::string& fileName) const override;
  // A bitmap copies another; any other picture is drawn on a white bitmap
  // of its size.
  void Assign(const TPersistent& source) override;

  // The pixels, for drawing code that works on the image itself.
  QImage& Image() { return *image_; }
  const QImage& Image() const { return *image_; }

 private:
  std::unique_ptr<QImage> image_;
  std::unique_ptr<TCanvas> canvas_;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
};

}  // namespace vcl
