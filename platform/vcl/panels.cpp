/*
 * Paints panels and works out the room that panels and group boxes leave for the controls inside
 * them. The panel setters store through Put and, on a change, call Changed; those that can alter
 * the thickness of the frame call Realign as well. A panel draws itself in PaintView, layer by
 * layer from the outside in, and frameWidth has to count the same layers, or children would
 * overlap the frame. A group box leaves its drawing to a QGroupBox, to which UpdateView passes the
 * caption.
 */
#include "platform/vcl/panels.h"

#include <QGroupBox>
#include <QPainter>

#include "platform/vcl/view.h"

namespace vcl {
namespace {

// One bevel of the given width: light on the top and left edges and dark
// on the others for a raised one, the reverse for a lowered one.
void drawBevel(QPainter& p, TRect& r, TBevelCut cut, int width) {
  if (cut == TBevelCut::bvNone) return;
  QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  if (cut == TBevelCut::bvLowered) std::swap(light, dark);
  // Right and Bottom are exclusive, so the last pixel column is Right - 1. Each pass draws one
  // ring and shrinks r by it, which leaves the caller's rectangle just inside the bevel:
  // (0,0)-(185,41) with width 1 becomes (1,1)-(184,40). The loop stops early when r is too small
  // for another ring. bvSpace shrinks r in the same way but draws nothing.
  for (int i = 0; i < width && r.Width() > 1 && r.Height() > 1; ++i) {
    if (cut != TBevelCut::bvSpace) {
      p.setPen(light);
      // The light lines stop one pixel short, so the top right and bottom left corners belong to
      // the dark lines.
      p.drawLine(r.Left, r.Top, r.Right - 2, r.Top);
      p.drawLine(r.Left, r.Top, r.Left, r.Bottom - 2);
      p.setPen(dark);
      p.drawLine(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
      p.drawLine(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
    }
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
}

}  // namespace

// ---- TCustomPanel -------------------------------------------------------------

const TClassInfo& TCustomPanel::StaticClass() {
  // Built on the first call. Calling the parent's StaticClass() here makes sure that the parent's
  // info exists first, whatever the order in which files are initialised.
  static const TClassInfo info =
      TClassBuilder<TCustomPanel>("TCustomPanel", &TCustomControl::StaticClass())
          .Property("Caption", &TCustomPanel::Caption, &TCustomPanel::SetCaption)
          .Property("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
          .Property("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
          .Property("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
          .Property("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
          .Property("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
          .Property("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle)
          .Build();
  return info;
}

const TClassInfo& TPanel::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPanel>("TPanel", &TCustomPanel::StaticClass()).Build();
  return info;
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

TAlignment TCustomPanel::Alignment() const {
  return Get(alignment_);
}
void TCustomPanel::SetAlignment(TAlignment alignment) {
  // The alignment moves only the caption, not the client area, so no Realign is needed.
  if (Put(alignment_, alignment)) Changed(aspect::State);
}
TBevelCut TCustomPanel::BevelInner() const {
  return Get(bevelInner_);
}
void TCustomPanel::SetBevelInner(TBevelCut bevel) {
  if (!Put(bevelInner_, bevel)) return;
  Changed(aspect::State);
  // Whether a bevel is bvNone decides if frameWidth counts it, so the client area may have
  // changed.
  Realign();
}
TBevelCut TCustomPanel::BevelOuter() const {
  return Get(bevelOuter_);
}
void TCustomPanel::SetBevelOuter(TBevelCut bevel) {
  if (!Put(bevelOuter_, bevel)) return;
  Changed(aspect::State);
  Realign();
}
int TCustomPanel::BevelWidth() const {
  return Get(bevelWidth_);
}
void TCustomPanel::SetBevelWidth(int width) {
  // Zero and negative widths become 1, so a bevel is removed by setting it to bvNone, not through
  // its width.
  if (!Put(bevelWidth_, std::max(width, 1))) return;
  Changed(aspect::State);
  Realign();
}
int TCustomPanel::BorderWidth() const {
  return Get(borderWidth_);
}
void TCustomPanel::SetBorderWidth(int width) {
  if (!Put(borderWidth_, std::max(width, 0))) return;
  Changed(aspect::State);
  Realign();
}
TBorderStyle TCustomPanel::BorderStyle() const {
  return Get(borderStyle_);
}
void TCustomPanel::SetBorderStyle(TBorderStyle style) {
  if (!Put(borderStyle_, style)) return;
  Changed(aspect::State);
  Realign();
}

// The thickness of the frame on each side, the sum of what PaintView draws or skips. With a
// BorderWidth of 3, both bevels on at a BevelWidth of 2 and a single border, it is 3 + 2 + 2 + 2 =
// 9. A layer added to PaintView must be added here too.
int TCustomPanel::frameWidth() const {
  int width = BorderWidth();
  if (BevelOuter() != TBevelCut::bvNone) width += BevelWidth();
  if (BevelInner() != TBevelCut::bvNone) width += BevelWidth();
  if (BorderStyle() == TBorderStyle::bsSingle) width += 2;
  return width;
}

void TCustomPanel::AdjustClientRect(TRect& rect) const {
  int w = frameWidth();
  // On a panel narrower than its frame the right edge stops at the left one: a width of 10 with w
  // = 9 gives 9 to 9, an empty rectangle and not a negative one.
  rect = Rect(rect.Left + w, rect.Top + w, std::max(rect.Left + w, rect.Right - w),
              std::max(rect.Top + w, rect.Bottom - w));
}

void TCustomPanel::PaintView(QPainter& p) {
  TRect r = Rect(0, 0, Width(), Height());
  p.fillRect(0, 0, r.Width(), r.Height(), ToQColor(Color()));
  // The single border takes two pixels, the 2 in frameWidth: one lowered ring from drawBevel,
  // which shrinks r, then a darker line on the top and left only, with r shrunk by hand.
  if (BorderStyle() == TBorderStyle::bsSingle) {
    drawBevel(p, r, TBevelCut::bvLowered, 1);
    p.setPen(ToQColor(cl3DDkShadow));
    p.drawLine(r.Left, r.Top, r.Right - 2, r.Top);
    p.drawLine(r.Left, r.Top, r.Left, r.Bottom - 2);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  drawBevel(p, r, BevelOuter(), BevelWidth());
  r = Rect(r.Left + BorderWidth(), r.Top + BorderWidth(), r.Right - BorderWidth(),
           r.Bottom - BorderWidth());
  drawBevel(p, r, BevelInner(), BevelWidth());

  std::string caption = StripAccelChars(Caption());
  // BorderWidth is taken off without a limit, so r can be empty or inverted here on a small panel.
  if (caption.empty() || r.Width() <= 0 || r.Height() <= 0) return;
  TFont::Data font = Font()->Snapshot();
  p.setFont(ToQFont(font));
  p.setPen(ToQColor(Enabled() ? font.Color : clGrayText));
  Qt::Alignment h = Qt::AlignHCenter;
  if (Alignment() == TAlignment::taLeftJustify) h = Qt::AlignLeft;
  if (Alignment() == TAlignment::taRightJustify) h = Qt::AlignRight;
  p.drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), static_cast<int>(h | Qt::AlignVCenter),
             ToQString(caption));
}

// ---- TCustomGroupBox ------------------------------------------------------------

const TClassInfo& TCustomGroupBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomGroupBox>("TCustomGroupBox", &TCustomControl::StaticClass())
          .Property("Caption", &TCustomGroupBox::Caption, &TCustomGroupBox::SetCaption)
          .Build();
  return info;
}

const TClassInfo& TGroupBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TGroupBox>("TGroupBox", &TCustomGroupBox::StaticClass()).Build();
  return info;
}

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) const {
  // Below the caption, inside the frame.
  int textHeight = TextExtent(Font()->Snapshot(), "0").Y;
  rect = Rect(rect.Left + 2, rect.Top + textHeight + 2, std::max(rect.Left + 2, rect.Right - 2),
              std::max(rect.Top + textHeight + 2, rect.Bottom - 2));
}

QWidget* TCustomGroupBox::CreateView(QWidget* parent) {
  return new TView<QGroupBox>(this, parent);
}

void TCustomGroupBox::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  // The cast relies on CreateView making a QGroupBox; change the two together.
  auto* box = static_cast<QGroupBox*>(View());
  // The caption goes in with its accelerator marks, since QGroupBox reads "&" in a title itself.
  // The panel strips them because it draws plain text.
  if (aspects & aspect::Text) box->setTitle(ToQString(Caption()));
  if (aspects & aspect::Color) box->setAutoFillBackground(true);
}

}  // namespace vcl
