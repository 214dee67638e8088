#include "grid/rich_text_document.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>

namespace grid::rtf {

void FillTextDocument(QTextDocument& document, const TRichDocument& rich, const QFont& base) {
  document.clear();
  document.setDefaultFont(base);
  document.setDocumentMargin(0);
  QTextCursor cursor(&document);
  for (size_t p = 0; p < rich.Paragraphs.size(); ++p) {
    if (p > 0) cursor.insertBlock();
    for (const TRichRun& run : rich.Paragraphs[p].Runs) {
      QTextCharFormat format;
      format.setFontFamilies({run.Font.empty() ? base.family() : QString::fromStdString(run.Font)});
      format.setFontPointSize(run.Size);
      format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.Italic);
      format.setFontUnderline(run.Underline);
      format.setFontStrikeOut(run.StrikeOut);
      if (run.HasColor)
        format.setForeground(QColor(static_cast<int>(run.Color & 0xFF),
                                    static_cast<int>((run.Color >> 8) & 0xFF),
                                    static_cast<int>((run.Color >> 16) & 0xFF)));
      // Line breaks inside a paragraph stay line breaks.
      QString text = QString::fromStdString(run.Text);
      text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
      cursor.insertText(text, format);
    }
  }
}

}  // namespace grid::rtf
