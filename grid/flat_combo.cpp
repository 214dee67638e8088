/*
 * Gives a platform combo box a flat look by laying a mouse-transparent child widget over it and
 * painting the frame and drop-down button there. CreateView makes the overlay, and UpdateView
 * keeps it on top and visible only while the combo is flat. Setters and mouse or focus changes
 * alter the state and call repaintFrame; the overlay's paint event then calls back into PaintFlat,
 * which reads that state afresh. Hover and focus together decide between the raised and the plain
 * button. The overlay pointer clears itself when Qt destroys the widget, so it is tested before
 * use.
 */
#include "grid/flat_combo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace grid {

namespace {

// The system's vertical scroll bar width, as the classic look has it.
constexpr int kScrollBarWidth = 17;

QColor qtColor(vcl::TColor c) {
  return vcl::ToQColor(c);
}

// Draws a one-pixel frame just inside r and shrinks r by that pixel, so repeated calls nest their
// frames. QPainter's drawRect reaches one pixel past the given size, hence the -1.
void frameRect(QPainter& p, QRect& r, const QColor& c) {
  p.setPen(c);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  r.adjust(1, 1, -1, -1);
}

// A raised, etched or flat edge on all four sides.
void edge(QPainter& p, const QRect& r, bool etched, bool flat) {
  const QColor light = qtColor(vcl::clBtnHighlight), shadow = qtColor(vcl::clBtnShadow);
  if (flat) {
    p.setPen(shadow);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return;
  }
  if (etched) {
    // Two outlines one pixel apart make the groove; the light one comes second and wins where they
    // cross.
    p.setPen(shadow);
    p.drawRect(r.adjusted(0, 0, -2, -2));
    p.setPen(light);
    p.drawRect(r.adjusted(1, 1, -1, -1));
    return;
  }
  p.setPen(light);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  // The shadow comes last so that it owns the two corners it shares with the light lines.
  p.setPen(shadow);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// Drawn over the combo's own painting: the flat frame and button.
class FlatFrame : public QWidget {
 public:
  FlatFrame(QWidget* combo, TSGCustomCombo* owner) : QWidget(combo), owner_(owner) {
    // Clicks and hover must reach the combo below, not this widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(combo->rect());
    combo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Keeps the overlay as large as the combo. The filter returns false, so the combo still
    // handles its own resize.
    if (e->type() == QEvent::Resize) setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    msg::guarded("flat combo", [&] { owner_->PaintFlat(painter); });
  }

 private:
  // Not owned, and dereferenced on each paint: the combo object must outlive this widget.
  TSGCustomCombo* owner_;
};

}  // namespace

// Built once, on first use. AutoFocus is registered as a plain field; the others go through their
// setters, so a property write repaints or is range-checked just like a direct call.
const vcl::TClassInfo& TSGCustomCombo::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSGCustomCombo>("TSGCustomCombo", &vcl::TCustomComboBox::StaticClass())
          .Property("AutoFocus", &TSGCustomCombo::AutoFocus)
          .Property("Flat", &TSGCustomCombo::Flat, &TSGCustomCombo::SetFlat)
          .Property("Etched", &TSGCustomCombo::Etched, &TSGCustomCombo::SetEtched)
          .Property("FocusBorder", &TSGCustomCombo::FocusBorder, &TSGCustomCombo::SetFocusBorder)
          .Property("ButtonWidth", &TSGCustomCombo::ButtonWidth, &TSGCustomCombo::SetButtonWidth)
          .Property("DropWidth", &TSGCustomCombo::DropWidth, &TSGCustomCombo::SetDropWidth)
          .Build();
  return info;
}

const vcl::TClassInfo& TSGComboBox::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSGComboBox>("TSGComboBox", &TSGCustomCombo::StaticClass()).Build();
  return info;
}

TSGCustomCombo::TSGCustomCombo(vcl::TComponent* owner)
    : vcl::TCustomComboBox(owner), buttonWidth_(kScrollBarWidth + 2) {
  // Starting values for EnabledChanged, which may restore them before it has ever saved any.
  oldColor_ = Color();
  oldParentColor_ = ParentColor();
}

TSGCustomCombo::~TSGCustomCombo() = default;

bool TSGCustomCombo::Is3DBorderButton() const {
  return mouseInControl_ || Focused();
}

bool TSGCustomCombo::Is3DBorderControl() const {
  return focusBorder_ && Is3DBorderButton();
}

void TSGCustomCombo::SetFlat(bool flat) {
  flat_ = flat;
  repaintFrame();
}

void TSGCustomCombo::SetEtched(bool etched) {
  etched_ = etched;
  repaintFrame();
}

void TSGCustomCombo::SetFocusBorder(bool value) {
  focusBorder_ = value;
  repaintFrame();
}

void TSGCustomCombo::SetButtonWidth(int width) {
  if (width < 14 || width > 32) return;
  buttonWidth_ = width;
  repaintFrame();
}

void TSGCustomCombo::SetDropWidth(int width) {
  dropWidth_ = width;
  // This is a minimum for the popup list, so the list can still be wider. Zero or a negative width
  // is stored but leaves the list alone.
  if (auto* combo = dynamic_cast<QComboBox*>(View()); combo && width > 0)
    combo->view()->setMinimumWidth(width);
}

void TSGCustomCombo::repaintFrame() {
  if (frame_) frame_->update();
  Invalidate();
}

void TSGCustomCombo::MouseEnter() {
  vcl::TCustomComboBox::MouseEnter();
  // A repeated enter changes nothing, and a disabled combo does not light up.
  if (mouseInControl_ || !Enabled()) return;
  mouseInControl_ = true;
  repaintFrame();
  if (AutoFocus && CanFocus()) SetFocus();
}

void TSGCustomCombo::MouseLeave() {
  vcl::TCustomComboBox::MouseLeave();
  if (!mouseInControl_ || !Enabled()) return;
  mouseInControl_ = false;
  repaintFrame();
}

// Focused() is half of Is3DBorderButton, so gaining the focus can change the look just as the
// mouse does.
void TSGCustomCombo::DoEnter() {
  vcl::TCustomComboBox::DoEnter();
  repaintFrame();
}

void TSGCustomCombo::DoExit() {
  vcl::TCustomComboBox::DoExit();
  repaintFrame();
}

void TSGCustomCombo::EnabledChanged() {
  vcl::TCustomComboBox::EnabledChanged();
  if (!flat_) return;
  if (Enabled()) {
    // The colour goes back first: in the VCL, assigning Color clears ParentColor, so the flag has
    // to follow it.
    SetColor(oldColor_);
    SetParentColor(oldParentColor_);
  } else {
    // Both must be read before SetParentColor, which makes the combo take its parent's colour.
    oldColor_ = Color();
    oldParentColor_ = ParentColor();
    SetParentColor(true);
  }
}

QWidget* TSGCustomCombo::CreateView(QWidget* parent) {
  QWidget* view = vcl::TCustomComboBox::CreateView(parent);
  // The overlay is a child of the view, so Qt deletes it together with the view.
  frame_ = new FlatFrame(view, this);
  frame_->setVisible(flat_);
  frame_->raise();
  return view;
}

void TSGCustomCombo::UpdateView(uint32_t aspects) {
  vcl::TCustomComboBox::UpdateView(aspects);
  if (!frame_) return;
  frame_->setVisible(flat_);
  frame_->raise();
  frame_->update();
}

void TSGCustomCombo::PaintFlat(QPainter& p) {
  if (!flat_) return;
  const int w = Width(), h = Height();
  // A csSimple combo has no drop-down button, so both button steps are skipped for it.
  const bool simple = Style() == vcl::TComboBoxStyle::csSimple;
  const vcl::TColor parentColor = Parent() ? Parent()->Color() : vcl::clBtnFace;
  // The drop-down button: a flat face with its arrow.
  if (!simple) {
    QRect button(w - buttonWidth_ + 1, 1, buttonWidth_ - 2, h - 2);
    p.fillRect(button, qtColor(vcl::clBtnFace));
    const QPoint c = button.center();
    p.setPen(Qt::black);
    // Four rows of 7, 5, 3 and 1 pixels form a triangle pointing down. With w = 100, h = 21 and a
    // button width of 19, the centre is (90, 10) and the rows run from x 87 to 93 at y 9 down to x
    // 90 at y 12.
    for (int k = 0; k < 4; ++k) p.drawLine(c.x() - 3 + k, c.y() - 1 + k, c.x() + 3 - k, c.y() - 1 + k);
  }
  // The control's border.
  QRect r(0, 0, w, h);
  // The border is three nested one-pixel rings. The outer one is sunken or in the parent's colour,
  // the second has this colour, and the third has the combo's own. Both branches below must shrink
  // r by one pixel for the rings to nest.
  const QColor c = qtColor(Is3DBorderControl() ? vcl::clBtnFace : parentColor);
  if (Is3DBorderControl()) {
    p.setPen(qtColor(vcl::clBtnShadow));
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(qtColor(vcl::clBtnHighlight));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  } else {
    frameRect(p, r, c);
  }
  frameRect(p, r, c);
  frameRect(p, r, qtColor(Color()));
  // The button's border.
  if (simple) return;
  // The arrow inside stays as it is: only the ring around it is drawn.
  p.save();
  QRegion ring(0, 0, w, h);
  // With w = 100, h = 21 and a button width of 19, the hole spans x 85 to 95 and y 4 to 16, which
  // holds the whole arrow.
  ring -= QRegion(QRect(QPoint(w - buttonWidth_ + 4, 4), QPoint(w - 5, h - 5)));
  p.setClipRegion(ring);
  QRect button(w - buttonWidth_ - 2, 0, buttonWidth_ + 2, h);
  // In the same example this gives x 81 to 97 and y 2 to 18, so a raised edge lies over the third
  // border ring. The plain fill below is a pixel smaller at the top, right and bottom and leaves
  // that ring showing.
  button.adjust(2, 2, -2, -2);
  if (Is3DBorderButton())
    edge(p, button, etched_, false);
  else
    p.fillRect(button.adjusted(0, 1, -1, -1), qtColor(vcl::clBtnFace));
  p.restore();
}

}  // namespace grid
