/*
 * Holds the state of pens, brushes and pictures and moves picture files between disk and memory. A
 * setter compares first, stores the new value and only then raises OnChange, so a handler reads
 * the new state and hears nothing when the same value is set again. Assign copies the whole state
 * and raises OnChange once. A picture loads in two steps: the file is read complete into a string,
 * then LoadFromData of the concrete class decodes it. Writing goes through a temporary file, so a
 * failure raises and leaves an existing file as it was.
 */
#include "platform/vcl/graphics_objects.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vcl {

// ---- TPen ------------------------------------------------------------------

const TClassInfo& TPen::StaticClass() {
  // Built on the first call and shared afterwards. The properties are registered with their
  // setters, so a value set through them gets the same checks and the same OnChange.
  static const TClassInfo info = TClassBuilder<TPen>("TPen", &TPersistent::StaticClass())
                                     .Property("Color", &TPen::Color, &TPen::SetColor)
                                     .Property("Mode", &TPen::Mode, &TPen::SetMode)
                                     .Property("Style", &TPen::Style, &TPen::SetStyle)
                                     .Property("Width", &TPen::Width, &TPen::SetWidth)
                                     .Build();
  return info;
}

void TPen::changed() {
  if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  changed();
}

void TPen::SetWidth(int width) {
  // A negative width is dropped without an error and the old one stays; 0 is accepted.
  if (width < 0 || width_ == width) return;
  width_ = width;
  changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style_ == style) return;
  style_ = style;
  changed();
}

void TPen::SetMode(TPenMode mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  changed();
}

void TPen::Assign(const TPersistent& source) {
  if (auto* pen = dynamic_cast<const TPen*>(&source)) {
    // Assigning a pen to itself stays silent; another pen raises OnChange even when its values are
    // equal.
    if (pen == this) return;
    color_ = pen->color_;
    width_ = pen->width_;
    style_ = pen->style_;
    mode_ = pen->mode_;
    changed();
    return;
  }
  TPersistent::Assign(source);
}

// ---- TBrush ----------------------------------------------------------------

const TClassInfo& TBrush::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBrush>("TBrush", &TPersistent::StaticClass())
                                     .Property("Color", &TBrush::Color, &TBrush::SetColor)
                                     .Property("Style", &TBrush::Style, &TBrush::SetStyle)
                                     .Build();
  return info;
}

void TBrush::changed() {
  if (OnChange) OnChange(this);
}

void TBrush::SetColor(TColor color) {
  // A colour makes a clear brush solid again, as it always has.
  bool styleChanged = style_ == TBrushStyle::bsClear;
  // Setting white on a clear white brush still goes on: the style becomes solid, and OnChange
  // comes once, after both fields are set.
  if (color_ == color && !styleChanged) return;
  color_ = color;
  if (styleChanged) style_ = TBrushStyle::bsSolid;
  changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style_ == style) return;
  style_ = style;
  changed();
}

void TBrush::Assign(const TPersistent& source) {
  if (auto* brush = dynamic_cast<const TBrush*>(&source)) {
    if (brush == this) return;
    color_ = brush->color_;
    style_ = brush->style_;
    changed();
    return;
  }
  TPersistent::Assign(source);
}

// ---- TGraphic --------------------------------------------------------------

const TClassInfo& TGraphic::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TGraphic>("TGraphic", &TPersistent::StaticClass())
          .Property("Transparent", &TGraphic::Transparent, &TGraphic::SetTransparent)
          .Build();
  return info;
}

void TGraphic::SetTransparent(bool transparent) {
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  Changed();
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  LoadFromData(ReadGraphicFile(fileName));
}

std::string ReadGraphicFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    // Saved at once, because building the message may overwrite errno.
    int err = errno;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
  }
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) throw EFOpenError("Cannot read file \"" + fileName + "\".");
  return std::move(data).str();
}

void WriteGraphicFile(const std::string& fileName, std::string_view data) {
  QSaveFile file(QString::fromStdString(fileName));
  // The steps stop at the first failure: after a short write commit() is not reached, and
  // QSaveFile discards the temporary file when it is destroyed.
  bool ok = file.open(QIODevice::WriteOnly) &&
            file.write(data.data(), static_cast<qint64>(data.size())) ==
                static_cast<qint64>(data.size()) &&
            file.commit();
  if (!ok)
    throw EFCreateError("Cannot create file \"" + fileName + "\". " +
                        file.errorString().toStdString());
}

}  // namespace vcl
