/*
 * Gives the program one clipboard interface with two stores behind it: Qt's clipboard, or a list
 * of MIME types and bytes in memory. Clipboard() chooses between them on each call, so content put
 * in memory before the GUI application exists is not carried over to Qt's. The text and rich-text
 * helpers use only HasFormat, GetData and SetFormats and so work with either store. SetFormats
 * replaces everything held, so types meant to be offered together must go into one call.
 */
#include "platform/vcl/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <memory>

namespace vcl {
namespace {

QString qstr(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Qt's clipboard: the desktop's under X11, the process's with the
// offscreen platform.
class DesktopClipboard : public TClipboard {
 public:
  std::vector<std::string> FormatList() const override {
    std::vector<std::string> out;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
      for (const QString& f : data->formats()) out.push_back(f.toStdString());
    return out;
  }
  bool HasFormat(std::string_view mime) const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    // Plain text is left to Qt's own text functions, here and in GetData, which return it decoded;
    // toStdString then gives UTF-8.
    if (mime == "text/plain") return data->hasText();
    return data->hasFormat(qstr(mime));
  }
  std::string GetData(std::string_view mime) const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (mime == "text/plain") return data->hasText() ? data->text().toStdString() : std::string();
    const QByteArray bytes = data->data(qstr(mime));
    // The size is passed along, so zero bytes inside the data are kept.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  void SetFormats(const Formats& formats) override {
    auto* data = new QMimeData;
    for (const auto& [mime, bytes] : formats) {
      if (mime == "text/plain")
        data->setText(qstr(bytes));
      else
        data->setData(qstr(mime), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
  }
};

class MemoryClipboard : public TClipboard {
 public:
  std::vector<std::string> FormatList() const override {
    std::vector<std::string> out;
    for (const auto& f : formats_) out.push_back(f.first);
    return out;
  }
  bool HasFormat(std::string_view mime) const override { return find(mime) != nullptr; }
  std::string GetData(std::string_view mime) const override {
    const std::string* bytes = find(mime);
    return bytes ? *bytes : std::string();
  }
  void SetFormats(const Formats& formats) override { formats_ = formats; }

 private:
  // The first entry wins if a type occurs twice. The pointer returned is good only until the next
  // SetFormats.
  const std::string* find(std::string_view mime) const {
    for (const auto& f : formats_)
      if (f.first == mime) return &f.second;
    return nullptr;
  }
  Formats formats_;
};

}  // namespace

const std::vector<std::string>& RichTextTypes() {
  static const std::vector<std::string> types{"text/rtf", "text/richtext", "application/rtf"};
  return types;
}

bool TClipboard::HasText() const { return HasFormat("text/plain"); }

std::string TClipboard::AsText() const { return GetData("text/plain"); }

void TClipboard::SetAsText(const std::string& text) { SetFormats({{"text/plain", text}}); }

bool TClipboard::HasRichText() const {
  return std::any_of(RichTextTypes().begin(), RichTextTypes().end(),
                     [this](const std::string& t) { return HasFormat(t); });
}

std::string TClipboard::AsRichText() const {
  // The list's order is the preference: with "application/rtf" and "text/rtf" both held, the
  // latter is returned.
  for (const std::string& t : RichTextTypes())
    if (HasFormat(t)) return GetData(t);
  return {};
}

TClipboard* Clipboard() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    static DesktopClipboard desktop;
    return &desktop;
  }
  static MemoryClipboard memory;
  return &memory;
}

bool OffersNothing(const QMimeData* data) {
  return !data || data->formats().isEmpty();
}

}  // namespace vcl
