#pragma once
// The key stroke being handled, with its whole character.
//
// A control's KeyPress(char&) sees one byte: an ASCII character, or the
// lead byte of a non-ASCII one. While a stroke runs through the key
// handling (main thread), CurrentKeyStroke() gives the whole character
// typed (UTF-8) and whether the key is on the numeric keypad, so a control
// can take "É" as one character or tell the keypad's "." from the main
// keyboard's.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vcl/keys.h"

class QKeyEvent;

namespace vcl {

class TWinControl;

struct TKeyStroke {
  std::string Text;  // one character, UTF-8; empty for a key that types none
  bool Keypad = false;
};

// The stroke being handled now; an empty one outside a stroke.
const TKeyStroke& CurrentKeyStroke();

// Makes stroke the current one for its lifetime (strokes nest).
class KeyStrokeScope {
 public:
  explicit KeyStrokeScope(TKeyStroke stroke);
  ~KeyStrokeScope();
  KeyStrokeScope(const KeyStrokeScope&) = delete;
  KeyStrokeScope& operator=(const KeyStrokeScope&) = delete;

 private:
  TKeyStroke outer_;
};

// The stroke of a Qt key event: the first whole character of its text.
TKeyStroke KeyStrokeOf(const QKeyEvent& event);

// One key stroke typing text (one character, UTF-8) to control, through
// its widget when it has one, as SendKey does; keypad marks a key of the
// numeric keypad.
void SendCharacter(TWinControl& control, uint16_t key, TShiftState shift, std::string_view text,
                   bool keypad = false);

}  // namespace vcl
