#include "platform/vcl/memo_view.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/edit.h"

namespace vcl {
namespace {

// Where the part of text that starts at from ends: after the last line
// break within length bytes, or after the line that starts there when it
// is longer. A line is never split: the widget would lay it out again with
// each part of it (and no character is split either).
std::size_t partEnd(const std::string& text, std::size_t from, std::size_t length) {
  if (text.size() - from <= length) return text.size();
  std::size_t lineEnd = text.rfind('\n', from + length - 1);
  if (lineEnd == std::string::npos || lineEnd < from) lineEnd = text.find('\n', from + length);
  return lineEnd == std::string::npos ? text.size() : lineEnd + 1;
}

// A part of the control's text as the widget holds it: its CR LF breaks
// as LF (the control has no other CR).
QString widgetText(std::string_view text) {
  QString shown = ToQString(text);
  shown.remove(u'\r');
  return shown;
}

}  // namespace

MemoView::MemoView(TMemo* owner, QWidget* parent) : TView<QPlainTextEdit>(owner, parent) {
  fillTimer_.setSingleShot(true);
  fillTimer_.setInterval(0);
  QObject::connect(&fillTimer_, &QTimer::timeout, this,
                   [this] { msg::guarded("memo text", [this] { appendNextPart(); }); });
}

bool MemoView::Shows(const std::string& text) const {
  if (Filling()) return &text == target_.get() || text == *target_;
  // The lengths first: a long text is read back only when it may be alike.
  return Utf16Length(text, true) == HeldLength() && toPlainText() == widgetText(text);
}

qsizetype MemoView::HeldLength() const {
  // The document always ends with a paragraph separator of its own.
  return document()->characterCount() - 1;
}

void MemoView::ShowText(std::shared_ptr<const std::string> text, std::function<void()> filled) {
  fillTimer_.stop();
  filled_ = nullptr;
  target_.reset();
  filledTo_ = 0;
  const std::size_t first = partEnd(*text, 0, kFirstPart);
  const QSignalBlocker quiet(this);
  if (first == text->size()) {
    document()->setUndoRedoEnabled(true);
    setPlainText(widgetText(*text));
    return;
  }
  // The parts are no edit of the user's: nothing to undo.
  document()->setUndoRedoEnabled(false);
  setReadOnly(true);
  setPlainText(widgetText(std::string_view(*text).substr(0, first)));
  target_ = std::move(text);
  filledTo_ = first;
  part_ = kFirstPart;
  filled_ = std::move(filled);
  fillTimer_.start();
}

void MemoView::appendNextPart() {
  if (!Filling()) return;
  const std::size_t end = partEnd(*target_, filledTo_, part_);
  QElapsedTimer took;
  took.start();
  {
    const QSignalBlocker quiet(this);
    QTextCursor at(document());
    at.movePosition(QTextCursor::End);
    at.insertText(widgetText(std::string_view(*target_).substr(filledTo_, end - filledTo_)));
  }
  const qint64 ms = took.elapsed();
  if (ms > 2 * kPartMs) part_ = std::max(kSmallestPart, part_ / 2);
  if (ms < kPartMs / 2) part_ = std::min(kLargestPart, part_ * 2);
  filledTo_ = end;
  if (Filling()) {
    fillTimer_.start();
    return;
  }
  target_.reset();
  filledTo_ = 0;
  document()->setUndoRedoEnabled(true);
  const std::function<void()> done = std::exchange(filled_, nullptr);
  if (done) done();
}

}  // namespace vcl
