#pragma once
// The Qt side of the controls, for control implementations only (include it
// from .cpp files, never from a control's header).
//
// A control's view is a TView<W>: the Qt widget W that reports keys, focus,
// mouse input and its own destruction to the control it shows. Key strokes
// go through TWinControl::RouteKey, so OnKeyDown/OnKeyPress run and may
// swallow or change the key before the widget edits anything.

#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/vcl/control.h"
#include "platform/vcl/win_control.h"

class QColor;
class QCursor;
class QFont;
class QMouseEvent;
class QContextMenuEvent;
class QWheelEvent;

namespace vcl {

// Widgets can be made: a QApplication exists, this is the main thread and
// the application is not headless.
bool ViewsAvailable();

QColor ToQColor(TColor color);
QFont ToQFont(const TFont::Data& font);
QString ToQString(std::string_view text);
// The UTF-16 units ToQString makes of utf8 (UTF-8), counted without making
// them; crLfAsOne: the CR of a CR LF is not counted (the text widgets keep
// LF breaks).
qsizetype Utf16Length(std::string_view utf8, bool crLfAsOne = false);
std::string FromQString(const QString& text);
// A tool tip that shows text as its characters: Qt would take a tip that
// looks like markup ("<b>", "<img src=...>") as rich text.
QString PlainToolTip(std::string_view text);
// "&File" as plain text ("File"), "&&" as "&".
std::string StripAccelChars(std::string_view caption);

Qt::CursorShape QtCursorShape(TCursor cursor);
// The desktop's cursor of that number, or the program's own drawing
// registered with Screen->SetCursorImage.
QCursor ToQCursor(TCursor cursor);

uint16_t VirtualKeyFromQt(int qtKey);
int QtKeyFromVirtualKey(uint16_t key);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});
// The button of a press, release or double click.
TMouseButton MouseButtonOf(const QMouseEvent* e);
Qt::KeyboardModifiers QtModifiersFromShift(TShiftState shift);
// The one-byte character a key event types (the first byte of its UTF-8
// text), 0 for none.
char CharFromKeyEvent(const QKeyEvent& event);

// The size of text in a font, in pixels (several lines when it holds line
// breaks). Without a GUI application it is estimated from the font size.
TPoint TextExtent(const TFont::Data& font, std::string_view text);
// The height needed for text wrapped at width.
int WrappedTextHeight(const TFont::Data& font, std::string_view text, int width);

// The non-template part of every view.
class ViewLink {
 public:
  explicit ViewLink(TControl* owner) : owner_(owner) {}
  virtual ~ViewLink() = default;
  ViewLink(const ViewLink&) = delete;
  ViewLink& operator=(const ViewLink&) = delete;

  TControl* Owner() const { return owner_; }
  // The control is going; the widget reports nothing more.
  void Detach() { owner_ = nullptr; }

 protected:
  // widgetDefault lets the widget handle the stroke itself.
  void keyPress(QKeyEvent* e, const std::function<void()>& widgetDefault);
  void keyRelease(QKeyEvent* e);
  void focusIn();
  void mousePress(QMouseEvent* e);
  void mouseRelease(QWidget* self, QMouseEvent* e);
  void mouseDouble(QMouseEvent* e);
  void mouseMove(QMouseEvent* e);
  void mouseEnter();
  void mouseLeave();
  // True when the control used the turn.
  bool wheel(QWheelEvent* e);
  bool contextMenu(QContextMenuEvent* e);
  void viewGone();

 private:
  TControl* owner_;
};

template <class W>
class TView : public W, public ViewLink {
 public:
  template <class... A>
  explicit TView(TControl* owner, A&&... args) : W(std::forward<A>(args)...), ViewLink(owner) {
    // OnMouseMove comes with or without a button held, as it always did.
    this->setMouseTracking(true);
  }
  ~TView() override { viewGone(); }

 protected:
  // Tab is a key like any other here: the control's key handling moves the
  // focus, so Qt's own focus chain stays out of it.
  bool focusNextPrevChild(bool) override { return false; }
  void keyPressEvent(QKeyEvent* e) override {
    keyPress(e, [this, e] { W::keyPressEvent(e); });
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    W::keyReleaseEvent(e);
    keyRelease(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    W::focusInEvent(e);
    focusIn();
  }
  void mousePressEvent(QMouseEvent* e) override {
    W::mousePressEvent(e);
    mousePress(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    W::mouseReleaseEvent(e);
    mouseRelease(this, e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    W::mouseDoubleClickEvent(e);
    mouseDouble(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    W::mouseMoveEvent(e);
    mouseMove(e);
  }
  void enterEvent(QEnterEvent* e) override {
    W::enterEvent(e);
    mouseEnter();
  }
  void leaveEvent(QEvent* e) override {
    W::leaveEvent(e);
    mouseLeave();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!wheel(e)) W::wheelEvent(e);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!contextMenu(e)) W::contextMenuEvent(e);
  }
};

}  // namespace vcl
