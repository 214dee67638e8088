#pragma once
// The widget of a TMemo (for edit.cpp only, which adds its pastes and
// drops): a plain text editor that takes a long text in parts. Laying out
// text costs time in proportion to its length (megabytes of a fetched page
// or a log hold the window for hundreds of milliseconds), so a long text
// shows its first part at once and the rest is appended a part per turn
// of the event loop, with input, painting and every other window served
// between two parts. Until the last part is in, the widget is read-only:
// an edit of a text not yet whole would cut the control's text short.

#include <QPlainTextEdit>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/view.h"

namespace vcl {

class TMemo;

class MemoView : public TView<QPlainTextEdit> {
 public:
  // The parts of a long text, in bytes (whole lines: a line longer than a
  // part is a part of its own): the first one, and the later ones, which
  // grow or shrink from there within the bounds so that each takes about
  // kPartMs (glyphs differ much in what they cost to lay out).
  static constexpr std::size_t kFirstPart = 8 * 1024;
  static constexpr std::size_t kSmallestPart = 1024;
  static constexpr std::size_t kLargestPart = 32 * 1024;
  static constexpr qint64 kPartMs = 10;

  MemoView(TMemo* owner, QWidget* parent);

  // Texts are the control's: UTF-8 with CR LF line breaks (the widget
  // keeps LF). The widget shows text, or is on its way to it.
  bool Shows(const std::string& text) const;
  // Shows text (the control's, shared: never changed) in place of what
  // the widget holds (and of a fill still running): at once when it is
  // short, else in parts; filled runs once the whole of a text shown in
  // parts is in (not for a fill given up for a newer text).
  void ShowText(std::shared_ptr<const std::string> text, std::function<void()> filled);
  // Parts of a text are still to come.
  bool Filling() const { return target_ && filledTo_ < target_->size(); }
  // How many UTF-16 units the widget holds now.
  qsizetype HeldLength() const;

 private:
  void appendNextPart();

  std::shared_ptr<const std::string> target_;  // the text a fill is making; null when none runs
  std::size_t filledTo_ = 0;  // how much of it is in
  std::size_t part_ = kFirstPart;  // the size of the next part
  std::function<void()> filled_;
  QTimer fillTimer_;
};

}  // namespace vcl
