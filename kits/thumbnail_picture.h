#pragma once
// TIPicture: the picture of a thumbnail. It keeps the raw bytes of a picture
// file as its stored form ("Data") and decodes them as the grid's pictures
// are decoded (grid::DecodePicture, Qt's image readers); for an animated GIF
// the frames before the chosen one (Frame, counted from 1) are cut out first
// (grid::SelectGifFrame), so the decoder shows the chosen one.
//
// The decoded GIF is its whole logical screen with the frame at its
// descriptor's place, so drawing it already shows the frame where its left
// and top put it; the descriptor's values are kept in FrameXPos and the
// like for whoever asks.
//
// Main thread only, like every picture of a control.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/graphics_objects.h"

class QImage;

namespace kits {

class TIPicture : public vcl::TGraphic {
  VCL_CLASS(TIPicture)
 public:
  TIPicture();
  ~TIPicture() override;
  TIPicture(const TIPicture&) = delete;
  TIPicture& operator=(const TIPicture&) = delete;

  bool Empty() const override { return isEmpty_; }
  // The decoded picture's size in pixels; 0 without one.
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  // The GIF's logical screen when it has one, else Width / Height; 0
  // without a decoded picture.
  int GetMaxWidth() const;
  int GetMaxHeight() const;

  // Stretched into rect; nothing when empty or not decoded.
  void Draw(vcl::TCanvas& canvas, const vcl::TRect& rect) const override;
  std::unique_ptr<vcl::TGraphic> Clone() const override;

  // Never raises: a file that cannot be read or decoded leaves the picture
  // empty. Frame goes back to 1.
  void LoadFromFile(const std::string& fileName) override;
  // As LoadFromFile, but a decoding error is raised (EInvalidGraphic).
  void LoadFromData(std::string_view data) override;
  // Reads the stream to its end and loads that; nothing for no stream.
  void LoadFromStream(std::istream* stream);
  // The raw bytes.
  void SaveToStream(std::ostream& stream) const;
  void SaveToFile(const std::string& fileName) const override;

  // The stored form: the raw bytes. Reading it back keeps Frame.
  const std::string& Data() const { return data_; }
  void ReadData(std::string_view data);

  // A TIPicture's bytes are copied and decoded; no source or another kind
  // of graphic leaves it empty.
  void Assign(const vcl::TPersistent& source) override;
  void Clear();

  int Frame() const { return frame_; }
  // Decodes the frame asked for when there is data (errors are raised),
  // then OnFrameChange.
  void SetFrame(int frame);
  bool Stretch() const { return stretched_; }
  void SetStretch(bool stretch) { stretched_ = stretch; }

  // The chosen frame's image descriptor and the GIF's logical screen (all 0
  // for other pictures).
  uint16_t FrameXPos() const { return frameXPos_; }
  uint16_t FrameYPos() const { return frameYPos_; }
  uint16_t FrameXSize() const { return frameXSize_; }
  uint16_t FrameYSize() const { return frameYSize_; }
  uint16_t AnimMaxX() const { return animMaxX_; }
  uint16_t AnimMaxY() const { return animMaxY_; }

  vcl::TNotifyEvent OnFrameChange;

 private:
  void loadPicture();

  std::unique_ptr<QImage> picture_;
  std::string data_;
  bool isEmpty_ = true;
  bool stretched_ = false;
  int frame_ = 0;
  uint16_t frameXPos_ = 0, frameYPos_ = 0, frameXSize_ = 0, frameYSize_ = 0;
  uint16_t animMaxX_ = 0, animMaxY_ = 0;
};

}  // namespace kits
