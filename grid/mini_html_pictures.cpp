// The renderer's platform pictures: desktop theme icons for "SSYS:" and
// "LSYS:" sources, rotated text and the stretched copy of a bitmap.

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <sys/stat.h>

#include "grid/mini_html.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/core/object.h"

namespace grid {

namespace {

// The theme's icon for a name: a number picks from a short list of
// generic icons, an existing file or folder its own kind, any other name
// the kind its extension stands for.
QIcon themeIcon(std::string_view source) {
  const QString name = QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size()));
  bool isNumber = false;
  const int number = name.toInt(&isNumber);
  if (isNumber) {
    static const char* const kGeneric[] = {"text-x-generic", "folder", "application-x-executable",
                                           "drive-harddisk", "computer", "network-server"};
    const int n = static_cast<int>(std::size(kGeneric));
    return QIcon::fromTheme(QString::fromLatin1(kGeneric[((number % n) + n) % n]));
  }
  QMimeDatabase db;
  const QFileInfo info(name);
  const QMimeType type = info.exists() ? db.mimeTypeForFile(info) : db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  return icon;
}

}  // namespace

void SysImage(vcl::TCanvas* canvas, int x, int y, vcl::TSize& size, double resFactor, bool print,
              bool draw, bool large, std::string_view source) {
  const int side = large ? 32 : 16;
  const double factor = print ? resFactor : 1.0;
  size.cx = static_cast<int>(side * factor);
  size.cy = static_cast<int>(side * factor);
  if (!draw || !canvas || !canvas->HandleAllocated()) return;
  const QIcon icon = themeIcon(source);
  if (icon.isNull()) return;
  const QImage image = icon.pixmap(side, side).toImage();
  if (image.isNull()) return;
  canvas->BlendImage(vcl::Bounds(x, y, size.cx, size.cy), image,
                     vcl::Rect(0, 0, image.width(), image.height()));
}

void StartRotated(vcl::TCanvas* canvas, int angle) {
  canvas->SetTextEscapement(angle * 10);
}

void EndRotated(vcl::TCanvas* canvas) {
  canvas->SetTextEscapement(0);
}

void PrintBitmap(vcl::TCanvas* canvas, const vcl::TRect& rect, const vcl::TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  canvas->CopyImage(rect, bitmap.Image(), vcl::Rect(0, 0, bitmap.Width(), bitmap.Height()),
                    vcl::cmSrcCopy);
}

bool DirExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace grid
