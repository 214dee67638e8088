/*
 * Holds the key stroke being handled in one function-local static, which scopes swap in and out,
 * and builds strokes from Qt key events. SendCharacter types a character into a control: with a
 * widget it sends Qt press and release events, without one it opens a scope itself and runs the
 * control's own key routing.
 */
#include "platform/vcl/key_stroke.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace vcl {
namespace {

// Strokes are handled on the main thread only.
TKeyStroke& current() {
  static TKeyStroke stroke;
  return stroke;
}

}  // namespace

const TKeyStroke& CurrentKeyStroke() { return current(); }

KeyStrokeScope::KeyStrokeScope(TKeyStroke stroke) : outer_(std::exchange(current(), std::move(stroke))) {}

KeyStrokeScope::~KeyStrokeScope() { current() = std::move(outer_); }

TKeyStroke KeyStrokeOf(const QKeyEvent& event) {
  TKeyStroke stroke;
  stroke.Keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  const char ch = CharFromKeyEvent(event);
  if (!ch) return stroke;
  if (static_cast<unsigned char>(ch) < 0x80) {
    stroke.Text = std::string(1, ch);
    return stroke;
  }
  // A character beyond 16 bits takes two UTF-16 units, so a leading high surrogate brings its
  // partner along. "É" is one unit here and two bytes in Text.
  const QString text = event.text();
  const int length = text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1;
  stroke.Text = text.left(length).toUtf8().toStdString();
  return stroke;
}

void SendCharacter(TWinControl& control, uint16_t key, TShiftState shift, std::string_view text,
                   bool keypad) {
  if (!IsMainThread()) {
    RunOnMainThread([&] { SendCharacter(control, key, shift, text, keypad); });
    return;
  }
  if (!control.Is<TCustomForm>() && !control.CanFocus()) return;
  const char ch = text.empty() ? 0 : text[0];
  if (QWidget* v = control.View()) {
    // Through the widget, exactly as a key typed by the user.
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const int qtKey = QtKeyFromVirtualKey(key);
    Qt::KeyboardModifiers mods = QtModifiersFromShift(shift);
    if (keypad) mods |= Qt::KeypadModifier;
    QKeyEvent press(QEvent::KeyPress, qtKey ? qtKey : Qt::Key_unknown, mods, qtext);
    QKeyEvent release(QEvent::KeyRelease, qtKey ? qtKey : Qt::Key_unknown, mods, qtext);
    // Handling the press can free the control or its widget, so the release checks the token first
    // and then asks for the view again.
    std::weak_ptr<char> alive = control.LifeToken();
    QCoreApplication::sendEvent(v, &press);
    if (!alive.expired() && control.View()) QCoreApplication::sendEvent(control.View(), &release);
    return;
  }
  KeyStrokeScope scope(TKeyStroke{std::string(text), keypad});
  TWinControl::KeyRoute route = control.RouteKey(key, shift, ch);
  if (!route.handled) {
    if (route.keyDefault) control.DefaultKeyDown(key, shift);
    // The character passed on is the one the routing returned, not ch; a zero there stops the
    // default handling.
    if (route.ch && route.charDefault) control.DefaultKeyPress(route.ch);
  }
  control.RouteKeyUp(key, shift);
}

}  // namespace vcl
