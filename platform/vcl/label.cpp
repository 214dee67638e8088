/*
 * Implements a text label whose size can follow its caption. Setters store a value and, if it
 * changed, mark the aspects to refresh, ask for a new size, or both; UpdateView then carries the
 * state into the QLabel. Changes of text and font and the end of loading also lead to AdjustSize,
 * which does its measuring on the main thread.
 */
#include "platform/vcl/label.h"

#include <QLabel>

#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace vcl {

// Built on the first call; the parent's class info is fetched during the build, so it exists
// before this one.
const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TLabel>("TLabel", &TGraphicControl::StaticClass())
          .Property("Caption", &TLabel::Caption, &TLabel::SetCaption)
          .Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment)
          .Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize)
          .Property("Layout", &TLabel::Layout, &TLabel::SetLayout)
          .Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap)
          .Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent)
          .Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar)
          .Property("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
          .Build();
  return info;
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 13);
}

TAlignment TLabel::Alignment() const {
  return Get(alignment_);
}
void TLabel::SetAlignment(TAlignment alignment) {
  if (Put(alignment_, alignment)) Changed(aspect::State);
}
bool TLabel::AutoSize() const {
  return Get(autoSize_);
}
void TLabel::SetAutoSize(bool autoSize) {
  // Switching AutoSize off keeps the last size, because AdjustSize then returns without measuring.
  if (Put(autoSize_, autoSize)) AdjustSize();
}
TTextLayout TLabel::Layout() const {
  return Get(layout_);
}
void TLabel::SetLayout(TTextLayout layout) {
  if (Put(layout_, layout)) Changed(aspect::State);
}
bool TLabel::WordWrap() const {
  return Get(wordWrap_);
}
void TLabel::SetWordWrap(bool wordWrap) {
  if (Put(wordWrap_, wordWrap)) {
    Changed(aspect::State);
    AdjustSize();
  }
}
bool TLabel::Transparent() const {
  return Get(transparent_);
}
void TLabel::SetTransparent(bool transparent) {
  if (Put(transparent_, transparent)) Changed(aspect::Color | aspect::State);
}
bool TLabel::ShowAccelChar() const {
  return Get(showAccelChar_);
}
void TLabel::SetShowAccelChar(bool show) {
  if (Put(showAccelChar_, show)) {
    Changed(aspect::Text);
    AdjustSize();
  }
}
TWinControl* TLabel::FocusControl() const {
  return Get(focusControl_);
}
// The free notification moves along with the reference: the old control's is withdrawn, the new
// one's requested. Setting the same control again returns early and leaves the existing one in
// place.
void TLabel::SetFocusControl(TWinControl* control) {
  TWinControl* old = FocusControl();
  if (old == control) return;
  if (old) old->RemoveFreeNotification(this);
  Put(focusControl_, control);
  if (control) control->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // The field is cleared directly, since SetFocusControl would call back into the control that is
  // being removed.
  if (operation == TOperation::opRemove && component && component == FocusControl())
    Put(focusControl_, static_cast<TWinControl*>(nullptr));
}

void TLabel::TextChanged() {
  TGraphicControl::TextChanged();
  AdjustSize();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  // AdjustSize does nothing while the label is loading, so the size is brought up to date here,
  // once the properties are in.
  AdjustSize();
}

void TLabel::AdjustSize() {
  // Text metrics come from the main thread's font machinery, and the
  // component's state is changed there (its form may be being freed while
  // a worker writes the caption): both are looked at on that thread.
  InvokeOnMainThread([this] {
    if (IsLoading() || !AutoSize()) return;
    std::string text = GetText();
    if (ShowAccelChar()) text = StripAccelChars(text);
    TFont::Data font = Font()->Snapshot();
    TRect r = BoundsRect();
    int width, height;
    if (WordWrap()) {
      // Wrapped text keeps the present width and only the height follows the text; unwrapped text
      // sets both.
      width = r.Width();
      height = WrappedTextHeight(font, text, width);
    } else {
      TPoint size = TextExtent(font, text);
      width = size.X;
      height = size.Y;
    }
    // With Left 10, Right 75 and a text 40 wide, right alignment gives a left of 75 - 40 = 35, so
    // the right edge stays at 75. Other alignments keep the left edge.
    int left = r.Left;
    // A right-aligned label grows to the left.
    if (Alignment() == TAlignment::taRightJustify) left = r.Right - width;
    SetBounds(left, r.Top, width, height);
  });
}

QWidget* TLabel::CreateView(QWidget* parent) {
  auto* label = new TView<QLabel>(this, parent);
  // QLabel would otherwise detect rich text by itself and render a caption containing tags as
  // markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

void TLabel::UpdateView(uint32_t aspects) {
  TGraphicControl::UpdateView(aspects);
  auto* label = static_cast<QLabel*>(View());
  if (aspects & aspect::Text) {
    // This must be the same string that AdjustSize measures, or the label's size would not fit
    // what it shows.
    std::string text = GetText();
    label->setText(ToQString(ShowAccelChar() ? StripAccelChars(text) : text));
  }
  if (aspects & (aspect::State | aspect::Color)) {
    Qt::Alignment h = Qt::AlignLeft;
    if (Alignment() == TAlignment::taRightJustify) h = Qt::AlignRight;
    if (Alignment() == TAlignment::taCenter) h = Qt::AlignHCenter;
    Qt::Alignment v = Qt::AlignTop;
    if (Layout() == TTextLayout::tlCenter) v = Qt::AlignVCenter;
    if (Layout() == TTextLayout::tlBottom) v = Qt::AlignBottom;
    label->setAlignment(h | v);
    label->setWordWrap(WordWrap());
    label->setAutoFillBackground(!Transparent());
  }
}

}  // namespace vcl
