/*
 * Keeps a font's values behind a mutex and converts between points and pixels. The setters,
 * SetData and Assign all end in change(), which alone writes the data and raises OnChange; the
 * getters copy values out under the same lock. Only the size in points is stored, and Height is
 * worked out from it.
 */
#include "platform/vcl/font.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vcl {
namespace {

// Rounds half away from zero, as the platform's MulDiv does.
int mulDiv(int a, int b, int c) {
  // The product is taken as a double, so it cannot overflow an int: 8 * 96 / 72 is 10.67 and gives
  // 11.
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& ch : r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return r;
}

}  // namespace

const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFont>("TFont", &TPersistent::StaticClass())
                                     .Property("Color", &TFont::Color, &TFont::SetColor)
                                     .Property("Height", &TFont::Height, &TFont::SetHeight)
                                     .Property("Name", &TFont::Name, &TFont::SetName)
                                     .Property("Size", &TFont::Size, &TFont::SetSize)
                                     .Property("Style", &TFont::Style, &TFont::SetStyle)
                                     .Build();
  return info;
}

// Compares the values before and after, so setting the same value raises nothing. OnChange runs
// after the lock is released, because a handler that reads this font would otherwise deadlock on
// the mutex, which is not recursive.
template <class F>
void TFont::change(F&& apply) {
  bool changed;
  {
    std::lock_guard lock(mu_);
    Data before = data_;
    apply(data_);
    changed = !(before == data_);
  }
  if (changed && OnChange) OnChange(this);
}

std::string TFont::Name() const {
  std::lock_guard lock(mu_);
  return data_.Name;
}
void TFont::SetName(const std::string& name) {
  change([&](Data& d) { d.Name = name; });
}
int TFont::Size() const {
  std::lock_guard lock(mu_);
  return data_.Size;
}
void TFont::SetSize(int size) {
  change([&](Data& d) { d.Size = size; });
}
int TFont::Height() const {
  return -PixelsOfPoints(Size());
}
void TFont::SetHeight(int height) {
  // A positive height counts the internal leading too; without the face's
  // metrics at hand it is taken as the character height.
  SetSize(mulDiv(std::abs(height), 72, kScreenDpi));
}
TColor TFont::Color() const {
  std::lock_guard lock(mu_);
  return data_.Color;
}
void TFont::SetColor(TColor color) {
  change([&](Data& d) { d.Color = color; });
}
TFontStyles TFont::Style() const {
  std::lock_guard lock(mu_);
  return data_.Style;
}
void TFont::SetStyle(TFontStyles style) {
  change([&](Data& d) { d.Style = style; });
}

TFont::Data TFont::Snapshot() const {
  std::lock_guard lock(mu_);
  return data_;
}

// Replaces all the values in one change, so OnChange is raised once at most, not once for each
// value.
void TFont::SetData(const Data& data) {
  change([&](Data& d) { d = data; });
}

void TFont::Assign(const TPersistent& source) {
  if (auto* font = dynamic_cast<const TFont*>(&source)) {
    // The snapshot releases the source's lock before this font's is taken. Two threads assigning
    // two fonts to each other therefore cannot deadlock.
    if (font != this) SetData(font->Snapshot());
    return;
  }
  TPersistent::Assign(source);
}

int PixelsOfPoints(int points) {
  return mulDiv(points, kScreenDpi, 72);
}

// Names are compared without regard to case. An unlisted name comes back exactly as given, and an
// empty one gives the sans serif face.
std::string InstalledFace(std::string_view faceName) {
  std::string name = lower(faceName);
  if (name == "arial" || name == "helvetica" || name == "ms sans serif" ||
      name == "microsoft sans serif" || name == "ms shell dlg" || name == "ms shell dlg 2")
    return "Liberation Sans";
  if (name == "times new roman" || name == "times" || name == "ms serif") return "Liberation Serif";
  if (name == "courier new" || name == "courier" || name == "fixedsys" || name == "lucida console")
    return "Liberation Mono";
  if (name == "tahoma" || name == "verdana" || name == "segoe ui" || name == "symbol")
    return "DejaVu Sans";
  if (name.empty()) return "Liberation Sans";
  return std::string(faceName);
}

}  // namespace vcl
