/*
 * Runs and paints a button that can latch within a group. SpeedButtonView turns Qt mouse events
 * into ViewPressed, ViewHover and ViewClicked, and its paint event calls PaintView. Latch, group
 * and look are read and written under the state lock, while pressed_ and mouseIn_ are plain fields
 * for the main thread. SetDown moves the latch and updateExclusive then brings the rest of the
 * group in line, locking one sibling at a time.
 */
#include "platform/vcl/speed_button.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <mutex>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace vcl {

// The widget of a speed button: paints through the control and reports a
// press, a release inside it (the click) and the pointer entering and
// leaving (the flat look).
class SpeedButtonView : public TView<QWidget> {
 public:
  SpeedButtonView(TSpeedButton* owner, QWidget* parent) : TView<QWidget>(owner, parent) {}

 protected:
  // Gives null when the owner is no longer a TSpeedButton, so each handler tests the result before
  // using it.
  TSpeedButton* button() const { return dynamic_cast<TSpeedButton*>(Owner()); }

  void paintEvent(QPaintEvent*) override {
    TSpeedButton* b = button();
    if (!b) return;
    QPainter painter(this);
    msg::guarded("paint", [&] { b->PaintView(painter); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    TView<QWidget>::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    if (TSpeedButton* b = button()) msg::guarded("speed button", [b] { b->ViewPressed(true); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TView<QWidget>::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    TSpeedButton* b = button();
    // A release that has no press before it on this button does nothing.
    if (!b || !b->Pressed()) return;
    bool inside = rect().contains(e->position().toPoint());
    msg::guarded("speed button", [&] {
      // The pressed look is cleared before the click, so OnClick handlers find the button
      // released. A release outside clears it without a click. The owner is looked up again in
      // between.
      b->ViewPressed(false);
      if (inside && button()) b->ViewClicked();
    });
  }
  void enterEvent(QEnterEvent* e) override {
    TView<QWidget>::enterEvent(e);
    if (TSpeedButton* b = button()) b->ViewHover(true);
  }
  void leaveEvent(QEvent* e) override {
    TView<QWidget>::leaveEvent(e);
    if (TSpeedButton* b = button()) b->ViewHover(false);
  }
};

namespace {

// A button face edge: light on the top and left, dark on the others, or
// the reverse when sunken.
void drawEdge(QPainter& p, const QRect& r, bool sunken, bool flat) {
  QColor light = ToQColor(clBtnHighlight), shadow = ToQColor(clBtnShadow),
         dark = ToQColor(cl3DDkShadow);
  // QRect's right() and bottom() are the last pixels inside, unlike TRect's Right and Bottom, so
  // lines are drawn on them directly.
  int l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
  if (sunken) {
    p.setPen(shadow);
    p.drawLine(l, t, ri, t);
    p.drawLine(l, t, l, b);
    p.setPen(light);
    p.drawLine(l, b, ri, b);
    p.drawLine(ri, t, ri, b);
    return;
  }
  p.setPen(light);
  p.drawLine(l, t, ri - 1, t);
  p.drawLine(l, t, l, b - 1);
  p.setPen(flat ? shadow : dark);
  p.drawLine(l, b, ri, b);
  p.drawLine(ri, t, ri, b);
  // A plain raised button has a second, softer line inside the dark one; a flat one has a single
  // line in the shadow colour.
  if (!flat) {
    p.setPen(shadow);
    p.drawLine(l + 1, b - 1, ri - 1, b - 1);
    p.drawLine(ri - 1, t + 1, ri - 1, b - 1);
  }
}

QImage grayed(const QImage& source) {
  // In this format each pixel is a QRgb with its colour not multiplied by alpha, which the loop
  // below relies on.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Squeezes brightness into the upper half: black becomes 128 and white 128 + 127 = 255.
      // Alpha is kept, so the glyph's outline stays.
      int g = 128 + qGray(line[x]) / 2;
      line[x] = qRgba(g, g, g, qAlpha(line[x]));
    }
  }
  return image;
}

}  // namespace

const TClassInfo& TSpeedButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TSpeedButton>("TSpeedButton", &TGraphicControl::StaticClass())
          .Property("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption)
          .Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat)
          .Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown)
          .Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex)
          .Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp)
          .Property("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout)
          .Property("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing)
          .Property("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs)
          .Build();
  return info;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

bool TSpeedButton::Flat() const {
  return Get(flat_);
}
void TSpeedButton::SetFlat(bool flat) {
  if (Put(flat_, flat)) Changed(aspect::State);
}
int TSpeedButton::GroupIndex() const {
  return Get(groupIndex_);
}
void TSpeedButton::SetGroupIndex(int index) {
  // A button that is down when it joins a group puts the others of that group up.
  if (Put(groupIndex_, index)) updateExclusive();
}
bool TSpeedButton::AllowAllUp() const {
  return Get(allowAllUp_);
}
void TSpeedButton::SetAllowAllUp(bool allow) {
  if (Put(allowAllUp_, allow)) updateExclusive();
}
TButtonLayout TSpeedButton::Layout() const {
  return Get(layout_);
}
void TSpeedButton::SetLayout(TButtonLayout layout) {
  if (Put(layout_, layout)) Changed(aspect::State);
}
int TSpeedButton::Spacing() const {
  return Get(spacing_);
}
void TSpeedButton::SetSpacing(int spacing) {
  if (Put(spacing_, spacing)) Changed(aspect::State);
}
int TSpeedButton::NumGlyphs() const {
  return Get(numGlyphs_);
}
void TSpeedButton::SetNumGlyphs(int count) {
  // PaintView divides the glyph's width by this count, so it must not be 0, and it knows four
  // states at most.
  if (Put(numGlyphs_, std::clamp(count, 1, 4))) Changed(aspect::State);
}

QImage TSpeedButton::Glyph() const {
  std::lock_guard lock(StateMutex());
  return glyph_ ? *glyph_ : QImage();
}

void TSpeedButton::SetGlyph(const QImage& glyph) {
  {
    std::lock_guard lock(StateMutex());
    // A null image is stored as no glyph at all, so a set glyph_ always holds a real picture.
    if (glyph.isNull())
      glyph_.reset();
    else
      glyph_ = std::make_unique<QImage>(glyph);
  }
  Changed(aspect::State);
}

bool TSpeedButton::Down() const {
  return Get(down_);
}

void TSpeedButton::SetDown(bool down) {
  {
    std::lock_guard lock(StateMutex());
    // Only a button of a group latches, and a latched one comes up only
    // when the group allows every button up.
    if (groupIndex_ == 0) down = false;
    if (down == down_) return;
    // A plain SetDown(false) on the latched button ends here unless AllowAllUp is set; the button
    // comes up when another of its group goes down.
    if (down_ && !allowAllUp_) return;
    down_ = down;
  }
  Changed(aspect::State);
  // Called after the lock is released, because updateExclusive locks the siblings in turn.
  if (down) updateExclusive();
}

void TSpeedButton::updateExclusive() {
  int group = GroupIndex();
  TWinControl* parent = Parent();
  // Without a group or a parent there are no siblings to bring in line.
  if (group == 0 || !parent) return;
  bool down = Down(), allowAllUp = AllowAllUp();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
    if (!other || other == this || other->GroupIndex() != group) continue;
    bool changed = false;
    {
      std::lock_guard lock(other->StateMutex());
      if (down && other->down_) {
        // Written directly, since SetDown(false) would refuse to raise a latched button while
        // AllowAllUp is off. With A down in a group of A, B and C, setting B down raises A, and C
        // gets only the AllowAllUp value.
        other->down_ = false;
        changed = true;
      }
      // Copied whether or not this button is down, so the whole group follows one rule.
      other->allowAllUp_ = allowAllUp;
    }
    if (changed) other->Changed(aspect::State);
  }
}

void TSpeedButton::ViewClicked() {
  if (!Enabled()) return;
  // The latch moves before Click, so handlers read the new Down. A down button without AllowAllUp
  // stays down, yet the click still goes through.
  if (GroupIndex() != 0) SetDown(!Down());
  Click();
}

void TSpeedButton::ViewPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  Invalidate();
}

void TSpeedButton::ViewHover(bool inside) {
  if (mouseIn_ == inside) return;
  // Tracked for a plain button too, so that one turned flat under the pointer is drawn correctly;
  // only a flat one needs repainting now.
  mouseIn_ = inside;
  if (Flat()) Invalidate();
}

QWidget* TSpeedButton::CreateView(QWidget* parent) {
  auto* view = new SpeedButtonView(this, parent);
  // Drawn on the parent: the button takes no focus.
  view->setFocusPolicy(Qt::NoFocus);
  return view;
}

void TSpeedButton::UpdateView(uint32_t aspects) {
  TGraphicControl::UpdateView(aspects);
  // Any change repaints the whole button, since all of it is drawn by PaintView.
  View()->update();
}

void TSpeedButton::PaintView(QPainter& p) {
  int w = Width(), h = Height();
  p.fillRect(0, 0, w, h, ToQColor(Color()));
  bool enabled = Enabled();
  bool latched = Down();
  bool sunken = latched || pressed_;
  QRect frame(0, 0, w, h);
  if (latched && !pressed_) {
    // A latched button shows a lighter face, as it always has.
    QColor face = ToQColor(Color()), light = ToQColor(clBtnHighlight);
    // Inset by one pixel to leave the edge alone. Each channel is the mean of face and highlight:
    // 192 and 255 give 223.
    p.fillRect(frame.adjusted(1, 1, -1, -1),
               QColor((face.red() + light.red()) / 2, (face.green() + light.green()) / 2,
                      (face.blue() + light.blue()) / 2));
  }
  // A flat button at rest has no edge; it gets one while sunken, or under the pointer if enabled.
  if (!Flat() || sunken || (mouseIn_ && enabled)) drawEdge(p, frame, sunken, Flat());

  // Glyph and caption as one block, centred; one pixel down-right when sunken.
  QImage glyph;
  {
    // Only the copy is made under the lock; QImage shares its pixels, so this is cheap and
    // painting runs unlocked.
    std::lock_guard lock(StateMutex());
    if (glyph_) glyph = *glyph_;
  }
  int count = NumGlyphs();
  if (!glyph.isNull()) {
    int gw = std::max(1, glyph.width() / count);
    // Picture 0 stands in for any state the strip lacks. Disabled comes before pressed, and
    // pressed before latched. A strip 64 wide with 4 pictures has gw = 16, so a pressed button
    // shows the columns from 32 to 47.
    int pick = 0;
    if (!enabled && count > 1)
      pick = 1;
    else if (pressed_ && count > 2)
      pick = 2;
    else if (latched && count > 3)
      pick = 3;
    glyph = glyph.copy(pick * gw, 0, gw, glyph.height());
    // A strip of one has no disabled picture, so one is made from it.
    if (!enabled && count == 1) glyph = grayed(glyph);
  }
  std::string caption = StripAccelChars(Caption());
  TFont::Data font = Font()->Snapshot();
  TPoint text = caption.empty() ? TPoint{} : TextExtent(font, caption);
  int gw = glyph.isNull() ? 0 : glyph.width(), gh = glyph.isNull() ? 0 : glyph.height();
  // The gap counts only when both glyph and caption are there; a lone one is centred by itself.
  int gap = gw > 0 && text.X > 0 ? Spacing() : 0;
  TButtonLayout layout = Layout();
  bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  int blockW = horizontal ? gw + gap + text.X : std::max(gw, text.X);
  int blockH = horizontal ? std::max(gh, text.Y) : gh + gap + text.Y;
  // In an 80 by 22 button, a 16 by 16 glyph left of a 30 by 13 caption with gap 4 makes a block of
  // 50 by 16 at (15,3). The glyph goes there and the text to (35,4). When sunken, both move by one
  // pixel.
  int x = (w - blockW) / 2 + (sunken ? 1 : 0);
  int y = (h - blockH) / 2 + (sunken ? 1 : 0);
  int gx = x, gy = y, tx = x, ty = y;
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      gy = y + (blockH - gh) / 2, tx = x + gw + gap, ty = y + (blockH - text.Y) / 2;
      break;
    case TButtonLayout::blGlyphRight:
      tx = x, ty = y + (blockH - text.Y) / 2, gx = x + text.X + gap, gy = y + (blockH - gh) / 2;
      break;
    case TButtonLayout::blGlyphTop:
      gx = x + (blockW - gw) / 2, tx = x + (blockW - text.X) / 2, ty = y + gh + gap;
      break;
    case TButtonLayout::blGlyphBottom:
      tx = x + (blockW - text.X) / 2, ty = y, gx = x + (blockW - gw) / 2, gy = y + text.Y + gap;
      break;
  }
  if (!glyph.isNull()) p.drawImage(gx, gy, glyph);
  if (!caption.empty()) {
    p.setFont(ToQFont(font));
    p.setPen(ToQColor(enabled ? font.Color : clGrayText));
    p.drawText(QRect(tx, ty, text.X + 1, text.Y), Qt::AlignLeft | Qt::AlignTop, ToQString(caption));
  }
}

}  // namespace vcl
