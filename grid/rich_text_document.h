#pragma once
// Rich text on Qt's text layout: a QTextDocument of the RTF reader's runs,
// drawn into grid cells (RTFPaint), measured (RichTextSize) and edited
// (TSmartRichEdit).

#include <QFont>
#include <QTextDocument>
#include <string_view>

#include "grid/rich_text.h"

namespace grid::rtf {

// The runs as formatted blocks; runs without a font take base's family.
void FillTextDocument(QTextDocument& document, const TRichDocument& rich, const QFont& base);
// The reverse: a document's blocks as paragraphs, its fragments as runs.
TRichDocument ReadTextDocument(const QTextDocument& document);

}  // namespace grid::rtf
