#pragma once
// The drawing tools a canvas holds (TPen, TBrush), the raster operations of
// its pen and copy modes, and TGraphic, the base of every picture a canvas
// can draw (bitmaps, decoded picture files, the grid's pictures).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/object.h"
#include "platform/vcl/geometry.h"

namespace vcl {

class TCanvas;

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
VCL_ENUM(TPenStyle, "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
         "psInsideFrame")

// How a pen (and the brush of a filled figure) combines with what is there
// already: the platform's sixteen binary raster operations.
enum class TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
VCL_ENUM(TPenMode, "pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
         "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
         "pmNotMask", "pmXor", "pmNotXor")

enum class TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
VCL_ENUM(TBrushStyle, "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
         "bsBDiagonal", "bsCross", "bsDiagCross")

// Ternary raster operations of CopyRect and Draw: bits 16 to 23 hold the
// result for each combination of pattern (the brush), source and
// destination bits, as the platform defines them.
using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

class TPen : public TPersistent {
  VCL_CLASS(TPen)
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Pixels; 0 draws as 1.
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);

  void Assign(const TPersistent& source) override;

  TNotifyEvent OnChange;

 private:
  void changed();

  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
  TPenMode mode_ = TPenMode::pmCopy;
};

class TBrush : public TPersistent {
  VCL_CLASS(TBrush)
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

  void Assign(const TPersistent& source) override;

  TNotifyEvent OnChange;

 private:
  void changed();

  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

// A picture a canvas draws with Draw and StretchDraw.
class TGraphic : public TPersistent {
  VCL_CLASS(TGraphic)
 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  // Draws the whole picture scaled into rect.
  virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
  // A new picture of the same class holding the same picture.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // A transparent picture leaves the canvas showing where it has no colour
  // of its own (a bitmap: where it has its transparent colour).
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool transparent);

  // Raise EFOpenError when the file cannot be read (EFCreateError when it
  // cannot be written) and EInvalidGraphic when its contents are no
  // picture of the kind.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const = 0;
  // From the bytes of a picture file held in memory.
  virtual void LoadFromData(std::string_view data) = 0;

  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  bool transparent_ = false;
};

// Picture contents that cannot be read or a picture kind that is not known.
class EInvalidGraphic : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};
// A file that cannot be opened for reading.
class EFOpenError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};
// A file that cannot be created or written.
class EFCreateError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The bytes of a whole file; raises EFOpenError naming the file and the
// system's reason.
std::string ReadGraphicFile(const std::string& fileName);
// Replaces a file with data (written beside it, then renamed over it);
// raises EFCreateError.
void WriteGraphicFile(const std::string& fileName, std::string_view data);

}  // namespace vcl
