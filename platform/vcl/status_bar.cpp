/*
 * Stores a status bar's panels and paints them. The bar owns the panels in items_, while
 * TStatusPanels is a front that edits that list and TStatusPanel holds the values of one entry.
 * Panel fields and the list are guarded by the bar's StateMutex(): a setter writes under the lock,
 * releases it and then calls Changed(). PaintView() copies the panels under the same lock and
 * draws from the copy, so no lock on them is held while drawing.
 */
#include "platform/vcl/status_bar.h"

#include <QPainter>
#include <algorithm>

#include "platform/vcl/view.h"

namespace vcl {
namespace {

// A panel's frame: lowered (shadow on top and left) or raised.
void drawPanelFrame(QPainter& p, const QRect& r, TStatusPanelBevel bevel) {
  if (bevel == TStatusPanelBevel::pbNone) return;
  QColor topLeft = ToQColor(clBtnShadow), bottomRight = ToQColor(clBtnHighlight);
  if (bevel == TStatusPanelBevel::pbRaised) std::swap(topLeft, bottomRight);
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  // Drawn second, so this colour takes the shared corners at the bottom left and top right.
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void drawPanelText(QPainter& p, const QRect& r, const std::string& text, TAlignment alignment) {
  if (text.empty()) return;
  Qt::Alignment h = Qt::AlignLeft;
  if (alignment == TAlignment::taCenter) h = Qt::AlignHCenter;
  if (alignment == TAlignment::taRightJustify) h = Qt::AlignRight;
  // The text keeps clear of the frame: a panel rectangle 50 wide leaves 44 for text.
  QRect inner = r.adjusted(3, 1, -3, -1);
  // The saved state takes the clip off again; otherwise the next panel would be drawn inside this
  // one's rectangle.
  p.save();
  p.setClipRect(inner);
  p.drawText(inner, static_cast<int>(h | Qt::AlignVCenter), ToQString(text));
  p.restore();
}

}  // namespace

// ---- TStatusPanel -------------------------------------------------------------

const TClassInfo& TStatusPanel::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TStatusPanel>("TStatusPanel", &TPersistent::StaticClass())
          .Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
          .Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth)
          .Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment)
          .Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel)
          .Build();
  return info;
}

// The position is searched for by identity on each call, since inserting or deleting other panels
// shifts it. Gives -1 when the panel is not in the list.
int TStatusPanel::Index() const {
  std::lock_guard lock(bar_->StateMutex());
  for (size_t i = 0; i < bar_->items_.size(); ++i)
    if (bar_->items_[i].get() == this) return static_cast<int>(i);
  return -1;
}

std::string TStatusPanel::Text() const {
  std::lock_guard lock(bar_->StateMutex());
  return text_;
}

// Writing the text already held returns early and asks for no repaint. The inner block ends the
// lock before Changed(), so nothing that call does runs with the lock held; the other setters
// follow the same pattern.
void TStatusPanel::SetText(const std::string& text) {
  {
    std::lock_guard lock(bar_->StateMutex());
    if (text_ == text) return;
    text_ = text;
  }
  bar_->Changed(aspect::State);
}

int TStatusPanel::Width() const {
  std::lock_guard lock(bar_->StateMutex());
  return width_;
}

void TStatusPanel::SetWidth(int width) {
  {
    std::lock_guard lock(bar_->StateMutex());
    // Clamped before the comparison, so writing -5 to a panel of width 0 counts as no change.
    width = std::max(width, 0);
    if (width_ == width) return;
    width_ = width;
  }
  bar_->Changed(aspect::State);
}

TAlignment TStatusPanel::Alignment() const {
  std::lock_guard lock(bar_->StateMutex());
  return alignment_;
}

void TStatusPanel::SetAlignment(TAlignment alignment) {
  {
    std::lock_guard lock(bar_->StateMutex());
    if (alignment_ == alignment) return;
    alignment_ = alignment;
  }
  bar_->Changed(aspect::State);
}

TStatusPanelBevel TStatusPanel::Bevel() const {
  std::lock_guard lock(bar_->StateMutex());
  return bevel_;
}

void TStatusPanel::SetBevel(TStatusPanelBevel bevel) {
  {
    std::lock_guard lock(bar_->StateMutex());
    if (bevel_ == bevel) return;
    bevel_ = bevel;
  }
  bar_->Changed(aspect::State);
}

// Copies through the getters and setters, which lock one bar at a time. Two bars' locks are
// therefore not held together here, whichever way panels are copied between them.
void TStatusPanel::Assign(const TPersistent& source) {
  if (auto* other = dynamic_cast<const TStatusPanel*>(&source)) {
    if (other == this) return;
    SetText(other->Text());
    SetWidth(other->Width());
    SetAlignment(other->Alignment());
    SetBevel(other->Bevel());
    return;
  }
  TPersistent::Assign(source);
}

// ---- TStatusPanels ------------------------------------------------------------

const TClassInfo& TStatusPanels::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TStatusPanels>("TStatusPanels", &TPersistent::StaticClass()).Build();
  return info;
}

int TStatusPanels::Count() const {
  std::lock_guard lock(bar_.StateMutex());
  return static_cast<int>(bar_.items_.size());
}

// The bar keeps ownership. The pointer survives insertions, because the list moves its unique_ptr
// entries and not the panels, and it ends when the panel is deleted or the list is cleared.
TStatusPanel* TStatusPanels::Items(int index) const {
  std::lock_guard lock(bar_.StateMutex());
  if (index < 0 || index >= static_cast<int>(bar_.items_.size()))
    throw EInvalidOperation("Status panel index out of bounds (" + std::to_string(index) + ")");
  return bar_.items_[static_cast<size_t>(index)].get();
}

TStatusPanel* TStatusPanels::Add() {
  return Insert(Count());
}

// An index equal to the count is allowed and appends, which is what Add() relies on.
TStatusPanel* TStatusPanels::Insert(int index) {
  TStatusPanel* panel;
  {
    std::lock_guard lock(bar_.StateMutex());
    if (index < 0 || index > static_cast<int>(bar_.items_.size()))
      throw EInvalidOperation("Status panel index out of bounds (" + std::to_string(index) + ")");
    auto item = std::make_unique<TStatusPanel>(&bar_);
    // Taken before the move below, which leaves item empty.
    panel = item.get();
    bar_.items_.insert(bar_.items_.begin() + index, std::move(item));
  }
  bar_.Changed(aspect::State);
  return panel;
}

void TStatusPanels::Delete(int index) {
  // Declared outside the locked block so that the panel is destroyed at the end of the method,
  // after the lock is released and Changed() has run.
  std::unique_ptr<TStatusPanel> gone;
  {
    std::lock_guard lock(bar_.StateMutex());
    if (index < 0 || index >= static_cast<int>(bar_.items_.size()))
      throw EInvalidOperation("Status panel index out of bounds (" + std::to_string(index) + ")");
    gone = std::move(bar_.items_[static_cast<size_t>(index)]);
    bar_.items_.erase(bar_.items_.begin() + index);
  }
  bar_.Changed(aspect::State);
}

void TStatusPanels::Clear() {
  std::vector<std::unique_ptr<TStatusPanel>> gone;
  {
    std::lock_guard lock(bar_.StateMutex());
    // The swap empties the list in one step under the lock; the panels themselves are destroyed
    // when the method returns.
    gone.swap(bar_.items_);
  }
  bar_.Changed(aspect::State);
}

void TStatusPanels::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TStatusPanels*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Must come before Clear(), or assigning a list to itself would empty it.
  if (other == this) return;
  Clear();
  for (int i = 0; i < other->Count(); ++i) Add()->Assign(*other->Items(i));
}

// ---- TStatusBar ---------------------------------------------------------------

const TClassInfo& TStatusBar::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TStatusBar>("TStatusBar", &TCustomControl::StaticClass())
          .Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels)
          .Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
          .Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
          .Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip)
          .Build();
  return info;
}

// The panel front stores just a reference to the bar here, so it can be built before items_, which
// is declared after it.
TStatusBar::TStatusBar(TComponent* owner)
    : TCustomControl(owner), panels_(std::make_unique<TStatusPanels>(*this)) {
  SetBounds(0, 0, 185, 19);
  SetAlign(TAlign::alBottom);
  SetColor(clBtnFace);
}

TStatusBar::~TStatusBar() = default;

// Copies the contents into the bar's own list. The caller keeps its object, and the pointer from
// Panels() stays the same; null is ignored.
void TStatusBar::SetPanels(TStatusPanels* panels) {
  if (panels) panels_->Assign(*panels);
}

bool TStatusBar::SimplePanel() const {
  return Get(simplePanel_);
}
void TStatusBar::SetSimplePanel(bool simple) {
  if (Put(simplePanel_, simple)) Changed(aspect::State);
}
std::string TStatusBar::SimpleText() const {
  return Get(simpleText_);
}
void TStatusBar::SetSimpleText(const std::string& text) {
  if (Put(simpleText_, text)) Changed(aspect::State);
}
bool TStatusBar::SizeGrip() const {
  return Get(sizeGrip_);
}
void TStatusBar::SetSizeGrip(bool grip) {
  if (Put(sizeGrip_, grip)) Changed(aspect::State);
}

// Reads the fields directly because the lock the getters would take is already held. The values
// must follow the order of the PanelSnapshot members.
std::vector<TStatusBar::PanelSnapshot> TStatusBar::snapshot() const {
  std::lock_guard lock(StateMutex());
  std::vector<PanelSnapshot> panels;
  for (const auto& p : items_) panels.push_back({p->text_, p->width_, p->alignment_, p->bevel_});
  return panels;
}

void TStatusBar::PaintView(QPainter& p) {
  int w = Width(), h = Height();
  p.fillRect(0, 0, w, h, ToQColor(Color()));
  // One snapshot supplies both font and colour, so the whole paint uses a matching pair.
  TFont::Data font = Font()->Snapshot();
  p.setFont(ToQFont(font));
  p.setPen(ToQColor(font.Color));
  int top = 2;
  if (SimplePanel()) {
    QRect r(0, top, w - 1, h - top - 1);
    drawPanelFrame(p, r, TStatusPanelBevel::pbLowered);
    p.setPen(ToQColor(font.Color));
    drawPanelText(p, r, SimpleText(), TAlignment::taLeftJustify);
  } else {
    std::vector<PanelSnapshot> panels = snapshot();
    int x = 0;
    // Panels starting at or past the right edge are not drawn. In a bar 185 wide, three panels of
    // width 50 end at 50, 100 and 185.
    for (size_t i = 0; i < panels.size() && x < w; ++i) {
      const PanelSnapshot& panel = panels[i];
      // The last panel reaches the right edge.
      int right = i + 1 == panels.size() ? w : std::min(w, x + panel.width);
      // Leaves a gap of 3 pixels before the next panel, so a panel of width 50 gets a frame 47
      // wide. Panels narrower than 3 stop at a width of 0.
      QRect r(x, top, std::max(right - x - 3, 0), h - top - 1);
      drawPanelFrame(p, r, panel.bevel);
      // drawPanelFrame() may have left a bevel colour in the pen.
      p.setPen(ToQColor(font.Color));
      drawPanelText(p, r, panel.text, panel.alignment);
      x = right;
    }
  }
  if (SizeGrip()) {
    // Three pairs of diagonal lines in the bottom-right corner.
    QColor light = ToQColor(clBtnHighlight), shadow = ToQColor(clBtnShadow);
    for (int i = 0; i < 3; ++i) {
      // The offsets are 4, 8 and 12. In a bar of 185 by 19 the first shadow line runs from (181,
      // 18) to (184, 15). The grip is painted last and so covers the end of the last panel.
      int o = 4 + i * 4;
      p.setPen(shadow);
      p.drawLine(w - o, h - 1, w - 1, h - o);
      p.drawLine(w - o + 1, h - 1, w - 1, h - o + 1);
      p.setPen(light);
      p.drawLine(w - o - 1, h - 1, w - 1, h - o - 1);
    }
  }
}

}  // namespace vcl
