#pragma once
// TFont: the font of a control, in points at 96 dots per inch. It may be
// read and changed from any thread (a worker recolours an alert caption);
// every change raises OnChange on the thread that made it.

#include <mutex>
#include <string>
#include <string_view>

#include "platform/vcl/colors.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/object.h"
#include "platform/vcl/core/sets.h"

namespace vcl {

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
VCL_ENUM(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
using TFontStyles = TSet<TFontStyle>;

// The screen resolution every size is computed at.
constexpr int kScreenDpi = 96;

class TFont : public TPersistent {
  VCL_CLASS(TFont)
 public:
  // The values of a font, taken together under one lock.
  struct Data {
    std::string Name = "MS Sans Serif";
    int Size = 8;
    TColor Color = clWindowText;
    TFontStyles Style;
    friend bool operator==(const Data&, const Data&) = default;
  };

  TFont() = default;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  std::string Name() const;
  void SetName(const std::string& name);
  // Points.
  int Size() const;
  void SetSize(int size);
  // Negative: the character height in pixels (-11 for 8 points).
  int Height() const;
  void SetHeight(int height);
  TColor Color() const;
  void SetColor(TColor color);
  TFontStyles Style() const;
  void SetStyle(TFontStyles style);

  Data Snapshot() const;
  void SetData(const Data& data);
  void Assign(const TPersistent& source) override;

  TNotifyEvent OnChange;

 private:
  template <class F>
  void change(F&& apply);

  mutable std::mutex mu_;
  Data data_;
};

// Character height in pixels of a point size (8 points give 11).
int PixelsOfPoints(int points);

// The installed face that stands in for a face name forms ask for (Tahoma,
// Arial, MS Sans Serif...), so text metrics are the same everywhere.
std::string InstalledFace(std::string_view faceName);

}  // namespace vcl
