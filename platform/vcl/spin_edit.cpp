/*
 * Turns a text field into a number stepper. The number has no field of its own: the text holds it,
 * Value() parses that text on each call, and SetValue() clamps a number and writes it back as
 * text. Arrow clicks and the Up and Down keys meet in UpClick() and DownClick(), which read, step
 * and rewrite the text. CreateView() puts the two arrow buttons inside the line edit, and
 * UpdateView() finds them again by name to place them.
 */
#include "platform/vcl/spin_edit.h"

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/application.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

constexpr int kButtonWidth = 15;

// The two arrows at the right edge of the field.
QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  // Clicking an arrow leaves the keyboard focus where it was, so stepping does not make the field
  // lose it.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRepeat(true);
  // UpdateView() looks the buttons up by these names, so both places have to change together.
  button->setObjectName(arrow == Qt::UpArrow ? "up" : "down");
  return button;
}

}  // namespace

const TClassInfo& TSpinEdit::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TSpinEdit>("TSpinEdit", &TEdit::StaticClass())
          .Property("MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue)
          .Property("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue)
          .Property("Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement)
          .Property("EditorEnabled", &TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled)
          .Property("Value", &TSpinEdit::Value, &TSpinEdit::SetValue)
          .Build();
  return info;
}

TSpinEdit::TSpinEdit(TComponent* owner) : TEdit(owner) {
  SetText("0");
}

int TSpinEdit::MinValue() const {
  return Get(minValue_);
}
void TSpinEdit::SetMinValue(int value) {
  Put(minValue_, value);
}
int TSpinEdit::MaxValue() const {
  return Get(maxValue_);
}
void TSpinEdit::SetMaxValue(int value) {
  Put(maxValue_, value);
}
int TSpinEdit::Increment() const {
  return Get(increment_);
}
void TSpinEdit::SetIncrement(int increment) {
  Put(increment_, increment);
}
bool TSpinEdit::EditorEnabled() const {
  return Get(editorEnabled_);
}
void TSpinEdit::SetEditorEnabled(bool enabled) {
  Put(editorEnabled_, enabled);
}

// Equal limits, such as the initial 0 and 0, switch clamping off, so they are tested before either
// bound is applied.
int TSpinEdit::checkValue(int value) const {
  int low = MinValue(), high = MaxValue();
  if (low == high) return value;
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int TSpinEdit::Value() const {
  int32_t value;
  return rtl::TryStrToInt(Text(), value) ? value : MinValue();
}

void TSpinEdit::SetValue(int value) {
  SetText(rtl::IntToStr(checkValue(value)));
}

void TSpinEdit::UpClick() {
  if (ReadOnly()) {
    Beep();
    return;
  }
  // With limits 0 and 10, Value 9 and Increment 3, the sum 12 is written as 10.
  SetValue(Value() + Increment());
}

void TSpinEdit::DownClick() {
  if (ReadOnly()) {
    Beep();
    return;
  }
  SetValue(Value() - Increment());
}

void TSpinEdit::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == VK_UP)
    UpClick();
  else if (key == VK_DOWN)
    DownClick();
  TEdit::KeyDown(key, shift);
}

void TSpinEdit::KeyPress(char& key) {
  char c = key;
  bool valid = c == rtl::FormatSettings.DecimalSeparator || c == '+' || c == '-' ||
               (c >= '0' && c <= '9') || (static_cast<unsigned char>(c) < 0x20 && c != '\r');
  // With typing off, backspace is refused along with the printable characters because it would
  // edit the text; the other accepted control characters still pass.
  if (valid && !EditorEnabled() && (static_cast<unsigned char>(c) >= 0x20 || c == '\b'))
    valid = false;
  if (!valid) {
    key = 0;
    Beep();
    return;
  }
  TEdit::KeyPress(key);
}

// Text that is not a number reads as MinValue, which already lies within ordered limits, so such
// text stays as typed.
void TSpinEdit::DoExit() {
  TEdit::DoExit();
  int value = Value();
  if (checkValue(value) != value) SetValue(value);
}

QWidget* TSpinEdit::CreateView(QWidget* parent) {
  auto* edit = static_cast<QLineEdit*>(TEdit::CreateView(parent));
  auto* up = arrowButton(edit, Qt::UpArrow);
  auto* down = arrowButton(edit, Qt::DownArrow);
  auto* link = dynamic_cast<ViewLink*>(edit);
  // The owner is looked up at click time, and a click without one does nothing. Passing edit as
  // the context ends the connection when the widget goes.
  QObject::connect(up, &QToolButton::clicked, edit, [link] {
    if (auto* self = dynamic_cast<TSpinEdit*>(link->Owner()))
      msg::guarded("spin edit up", [self] { self->UpClick(); });
  });
  QObject::connect(down, &QToolButton::clicked, edit, [link] {
    if (auto* self = dynamic_cast<TSpinEdit*>(link->Owner()))
      msg::guarded("spin edit down", [self] { self->DownClick(); });
  });
  edit->setTextMargins(0, 0, kButtonWidth, 0);
  return edit;
}

void TSpinEdit::UpdateView(uint32_t aspects) {
  TEdit::UpdateView(aspects);
  if (!(aspects & aspect::Bounds)) return;
  QWidget* edit = View();
  // At 100 by 21, half is 10: the up arrow covers rows 1 to 9, the down arrow rows 10 to 19, and
  // both span columns 84 to 98, leaving a one-pixel border free.
  int w = edit->width(), h = edit->height();
  int half = h / 2;
  if (auto* up = edit->findChild<QToolButton*>("up"))
    up->setGeometry(w - kButtonWidth - 1, 1, kButtonWidth, half - 1);
  if (auto* down = edit->findChild<QToolButton*>("down"))
    down->setGeometry(w - kButtonWidth - 1, half, kButtonWidth, h - half - 1);
}

}  // namespace vcl
