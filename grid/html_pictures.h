#pragma once
// What the mini-HTML renderer asks of the pictures its IMG and BODY tags
// name: a container of named pictures and a cache of pictures loaded from
// "://" sources. Both are filled in by the picture work; until then callers
// pass none, and a picture then takes no room.

#include <string_view>

#include "platform/vcl/core/object.h"
#include "platform/vcl/geometry.h"

namespace vcl {
class TCanvas;
class TGraphic;
}

namespace grid {

class TPictureLookup {
 public:
  virtual ~TPictureLookup() = default;
  // The picture of that name, or nullptr.
  virtual const vcl::TGraphic* FindPicture(std::string_view name) const = 0;
};

class TPictureCacheLookup {
 public:
  virtual ~TPictureCacheLookup() = default;
  // The picture loaded from that source, or nullptr.
  virtual const vcl::TGraphic* FindPicture(std::string_view source) const = 0;
  // Adds a picture for the source and loads it before returning.
  virtual void AddPicture(std::string_view source) = 0;
};

// The file picture of a picture cell: it reads its file and draws itself.
class TCellFilePicture : public vcl::TObject {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void DrawPicture(vcl::TCanvas* canvas, vcl::TRect rect) = 0;
};

}  // namespace grid
