#pragma once
// Rich text on Qt's text layout: a QTextDocument of the RTF reader's runs,
// drawn into grid cells (RTFPaint) and measured (RichTextSize).

#include <QFont>
#include <QTextDocument>
#include <string_view>

#include "grid/rich_text.h"

namespace grid::rtf {

// The runs as formatted blocks; runs without a font take base's family.
void FillTextDocument(QTextDocument& document, const TRichDocument& rich, const QFont& base);

}  // namespace grid::rtf
