#pragma once
// The clipboard of the forms: the desktop's (Qt's) when the program runs a
// GUI application, else one in memory for the process (headless runs and
// tests without a display).
//
// Content is kept by MIME type. Text is "text/plain" in UTF-8 with CR LF
// line ends as the grids write it; rich text is "text/rtf" (a paste also
// reads "text/richtext" and "application/rtf"). Main thread only.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QMimeData;

namespace vcl {

class TClipboard {
 public:
  using Formats = std::vector<std::pair<std::string, std::string>>;  // MIME type, bytes

  virtual ~TClipboard() = default;
  // The MIME types held now.
  virtual std::vector<std::string> FormatList() const = 0;
  virtual bool HasFormat(std::string_view mime) const = 0;
  // The bytes of one format; empty when it is not there.
  virtual std::string GetData(std::string_view mime) const = 0;
  // Replaces the whole content with these formats.
  virtual void SetFormats(const Formats& formats) = 0;

  bool HasText() const;
  // The text, UTF-8; empty without text.
  std::string AsText() const;
  void SetAsText(const std::string& text);
  // The rich text, from the first of the rich-text types held.
  bool HasRichText() const;
  std::string AsRichText() const;
  void Clear() { SetFormats({}); }
};

// The program's clipboard.
TClipboard* Clipboard();

// Whether data a text widget is to insert (a paste, a middle-button paste,
// a drop) offers nothing: none at all, or no format, as a clipboard or a
// selection no program holds. Qt's text widgets read the first format of
// what they insert without looking whether there is one.
bool OffersNothing(const QMimeData* data);

// The rich-text types a paste accepts, "text/rtf" first.
const std::vector<std::string>& RichTextTypes();

}  // namespace vcl
