/*
 * Carries rich-text runs into a QTextDocument and back. Paragraphs correspond to blocks and runs
 * to fragments; a CR LF inside a run becomes Qt's line separator on the way in and CR LF again on
 * the way out.
 */
#include "grid/rich_text_document.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <cmath>

namespace grid::rtf {

void FillTextDocument(QTextDocument& document, const TRichDocument& rich, const QFont& base) {
  document.clear();
  document.setDefaultFont(base);
  document.setDocumentMargin(0);
  QTextCursor cursor(&document);
  for (size_t p = 0; p < rich.Paragraphs.size(); ++p) {
    // A cleared document still has one empty block, which takes the first paragraph; another
    // insertBlock() there would leave a blank line on top.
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
      // insertText() would turn a line feed into a new block and so split the paragraph.
      text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
      cursor.insertText(text, format);
    }
  }
}

TRichDocument ReadTextDocument(const QTextDocument& document) {
  TRichDocument rich;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    TRichParagraph& paragraph = rich.Paragraphs.emplace_back();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      const QFont font = format.font();
      TRichRun run;
      QString text = fragment.text();
      text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
      text.replace(QChar::Nbsp, QLatin1Char(' '));
      run.Text = text.toStdString();
      run.Font = font.family().toStdString();
      const double points = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
      // Runs hold whole points, so 10.5 becomes 11. A font sized in pixels reports no positive
      // point size and gets 12.
      run.Size = points > 0 ? static_cast<int>(std::lround(points)) : 12;
      // Weights from DemiBold up count as bold, as a run knows only on and off.
      run.Bold = font.weight() >= QFont::DemiBold;
      run.Italic = font.italic();
      run.Underline = font.underline();
      run.StrikeOut = font.strikeOut();
      // Only a foreground set explicitly counts, so text that FillTextDocument left uncoloured
      // comes back without a colour.
      if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor c = format.foreground().color();
        run.HasColor = true;
        run.Color = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                    (static_cast<uint32_t>(c.blue()) << 16);
      }
      paragraph.Runs.push_back(std::move(run));
    }
  }
  // An empty document is no paragraph at all.
  if (rich.Paragraphs.size() == 1 && rich.Paragraphs[0].Runs.empty()) rich.Paragraphs.clear();
  return rich;
}

}  // namespace grid::rtf
