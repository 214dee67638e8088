/*
 * Places a bar's controls in a row, or in several when it wraps, and shows its buttons through
 * QToolButton widgets. The bar holds what its buttons share, such as the image list, captions and
 * flat look; a button reads that from its parent in UpdateView. A change to the look therefore
 * goes through buttonsChanged, which tells the buttons and then lays out, while a change of size
 * goes straight to ArrangeControls. Order comes from the controls' current Left, not from a list
 * of its own.
 */
#include "platform/vcl/tool_bar.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// The bar's top edge: a groove two pixels high, as the bar always had.
constexpr int kTopEdge = 2;

bool isSpacer(TToolButtonStyle style) {
  return style == TToolButtonStyle::tbsSeparator || style == TToolButtonStyle::tbsDivider;
}

}  // namespace

// ---- TToolBar ---------------------------------------------------------------

const TClassInfo& TToolBar::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TToolBar>("TToolBar", &TCustomControl::StaticClass())
          .Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
          .Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
          .Property("Images", &TToolBar::Images, &TToolBar::SetImages)
          .Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions)
          .Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat)
          .Property("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable)
          .Property("Indent", &TToolBar::Indent, &TToolBar::SetIndent)
          .Build();
  return info;
}

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 150, 29);
  SetAlign(TAlign::alTop);
  SetColor(clBtnFace);
  imagesLink_.OnChange = [this](TObject*) { buttonsChanged(); };
}

TToolBar::~TToolBar() {
  ReleaseImages(this, Images(), imagesLink_);
}

int TToolBar::ButtonWidth() const {
  return Get(buttonWidth_);
}
void TToolBar::SetButtonWidth(int width) {
  if (Put(buttonWidth_, std::max(width, 0))) ArrangeControls();
}
int TToolBar::ButtonHeight() const {
  return Get(buttonHeight_);
}
void TToolBar::SetButtonHeight(int height) {
  if (Put(buttonHeight_, std::max(height, 0))) ArrangeControls();
}
bool TToolBar::ShowCaptions() const {
  return Get(showCaptions_);
}
void TToolBar::SetShowCaptions(bool show) {
  if (Put(showCaptions_, show)) buttonsChanged();
}
bool TToolBar::Flat() const {
  return Get(flat_);
}
void TToolBar::SetFlat(bool flat) {
  if (Put(flat_, flat)) buttonsChanged();
}
bool TToolBar::Wrapable() const {
  return Get(wrapable_);
}
void TToolBar::SetWrapable(bool wrapable) {
  if (Put(wrapable_, wrapable)) ArrangeControls();
}
int TToolBar::Indent() const {
  return Get(indent_);
}
void TToolBar::SetIndent(int indent) {
  if (Put(indent_, std::max(indent, 0))) ArrangeControls();
}

TCustomImageList* TToolBar::Images() const {
  return Get(images_);
}

void TToolBar::SetImages(TCustomImageList* images) {
  TCustomImageList* old = Images();
  if (old == images) return;
  ReplaceImages(this, old, images, imagesLink_, [&] { Put(images_, images); });
  buttonsChanged();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  // The pointer is cleared before the refresh, because the buttons read Images again and must not
  // find a list that is going away.
  if (operation == TOperation::opRemove && component && component == Images()) {
    Put(images_, nullptr);
    buttonsChanged();
  }
}

int TToolBar::ButtonCount() const {
  int count = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++count;
  return count;
}

// Counts buttons by rising Left, hidden ones included and other controls left out; equal Lefts
// keep the child order. Buttons at Left 46, 0 and 23 have the indexes 2, 0 and 1. An index outside
// the range, negative too, throws.
TToolButton* TToolBar::Buttons(int index) const {
  std::vector<TControl*> order;
  for (int i = 0; i < ControlCount(); ++i) order.push_back(Controls(i));
  std::stable_sort(order.begin(), order.end(),
                   [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
  int n = 0;
  for (TControl* c : order)
    if (auto* button = dynamic_cast<TToolButton*>(c))
      if (n++ == index) return button;
  throw EComponentError("Tool button index out of bounds (" + std::to_string(index) + ")");
}

void TToolBar::buttonsChanged() {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(Controls(i))) button->barChanged();
  ArrangeControls();
}

void TToolBar::ArrangeControls() {
  // SetBounds below comes back here on the same thread through ChildLayoutChanged, so the mutex
  // has to allow a second lock by its owner; arranging_ then ends the inner call.
  std::lock_guard lock(arrangeMutex_);
  // Placing a control tells this bar again; that is no new change.
  if (arranging_ || IsLoading() || IsDestroying()) return;
  arranging_ = true;
  try {
    std::vector<TControl*> order;
    for (int i = 0; i < ControlCount(); ++i) order.push_back(Controls(i));
    std::stable_sort(order.begin(), order.end(),
                     [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    int bw = ButtonWidth(), bh = ButtonHeight();
    int indent = Indent(), right = ClientWidth();
    int x = indent, y = kTopEdge;
    for (TControl* c : order) {
      if (!c->Visible() || c->Align() != TAlign::alNone) continue;
      auto* button = dynamic_cast<TToolButton*>(c);
      // Real buttons share one width, while spacers and other controls keep their own; a spacer
      // still takes the height of a button.
      int w = button && !isSpacer(button->Style()) ? bw : c->Width();
      int h = button ? bh : c->Height();
      // With indent 0, buttons of 23 by 22 and a client width of 60, two fit at x 0 and 23; the
      // third would end at 69, so it goes to x 0, y 24. The test x > indent keeps a control wider
      // than the bar from leaving an empty row above it.
      if (Wrapable() && x > indent && x + w > right) {
        x = indent;
        y += bh;
      }
      c->SetBounds(x, y, w, h);
      x += w;
    }
  } catch (...) {
    // Left set, the flag would make every later layout return at once.
    arranging_ = false;
    throw;
  }
  arranging_ = false;
}

void TToolBar::ChildLayoutChanged(TControl* child) {
  TCustomControl::ChildLayoutChanged(child);
  ArrangeControls();
}

void TToolBar::SizeChanged(int oldWidth, int oldHeight) {
  TCustomControl::SizeChanged(oldWidth, oldHeight);
  // Wrapping depends on the width alone, so a change of height needs no layout.
  if (Width() != oldWidth) ArrangeControls();
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  // Layout was skipped while the bar was loading, so it is made up for here.
  ArrangeControls();
}

void TToolBar::PaintView(QPainter& painter) {
  TCustomControl::PaintView(painter);
  // Shadow over highlight makes the groove look sunken; kTopEdge keeps the controls clear of these
  // two lines.
  painter.setPen(ToQColor(clBtnShadow));
  painter.drawLine(0, 0, Width() - 1, 0);
  painter.setPen(ToQColor(clBtnHighlight));
  painter.drawLine(0, 1, Width() - 1, 1);
}

// ---- TToolButton ------------------------------------------------------------

const TClassInfo& TToolButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TToolButton>("TToolButton", &TGraphicControl::StaticClass())
          .Property("Caption", &TToolButton::Caption, &TToolButton::SetCaption)
          .Property("Style", &TToolButton::Style, &TToolButton::SetStyle)
          .Property("Down", &TToolButton::Down, &TToolButton::SetDown)
          .Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex)
          .Build();
  return info;
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
}

TToolButtonStyle TToolButton::Style() const {
  return Get(style_);
}

void TToolButton::SetStyle(TToolButtonStyle style) {
  TToolButtonStyle old = Style();
  // Stored before the width changes, because the bar's layout asks for Style and would give a new
  // separator the button width instead of 8.
  if (!Put(style_, style)) return;
  // A separator keeps its own width, 8 unless told otherwise.
  if (isSpacer(style) && !isSpacer(old)) SetWidth(8);
  Changed(aspect::State);
  if (TToolBar* bar = ToolBar()) bar->ArrangeControls();
}

bool TToolButton::Down() const {
  return Get(down_);
}
void TToolButton::SetDown(bool down) {
  if (Put(down_, down)) Changed(aspect::State);
}
int TToolButton::ImageIndex() const {
  return Get(imageIndex_);
}
void TToolButton::SetImageIndex(int index) {
  if (Put(imageIndex_, index)) Changed(aspect::State);
}

TToolBar* TToolButton::ToolBar() const {
  return dynamic_cast<TToolBar*>(Parent());
}

int TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  for (int i = 0; i < bar->ButtonCount(); ++i)
    if (bar->Buttons(i) == this) return i;
  return -1;
}

void TToolButton::ParentChanged() {
  TGraphicControl::ParentChanged();
  // Captions, images and the flat look come from the bar, so a new parent means a new look.
  Changed(aspect::State);
}

void TToolButton::ViewClicked() {
  if (!Enabled() || isSpacer(Style())) return;
  // SetDown may set off code that destroys this button; the token shows that before a member is
  // touched again. Click comes last, as its handler may do the same.
  std::weak_ptr<char> alive = LifeToken();
  if (Style() == TToolButtonStyle::tbsCheck) SetDown(!Down());
  if (alive.expired()) return;
  // The widget pressed or released itself; the state decides how it shows.
  Changed(aspect::State);
  Click();
}

QWidget* TToolButton::CreateView(QWidget* parent) {
  auto* button = new TView<QToolButton>(this, parent);
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QToolButton::clicked, button, [button] {
    if (auto* self = dynamic_cast<TToolButton*>(button->Owner()))
      msg::guarded("tool button click", [self] { self->ViewClicked(); });
  });
  return button;
}

void TToolButton::UpdateView(uint32_t aspects) {
  TGraphicControl::UpdateView(aspects);
  if (!(aspects & (aspect::State | aspect::Text | aspect::Bounds))) return;
  auto* button = static_cast<QToolButton*>(View());
  TToolBar* bar = ToolBar();
  bool spacer = isSpacer(Style());
  bool captions = bar && bar->ShowCaptions();
  button->setText(spacer || !captions ? QString() : ToQString(Caption()));
  QIcon icon;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  // A negative index, a missing bar or list, or a null image leaves the icon empty, and a button
  // with captions then shows text only.
  if (images && !spacer && ImageIndex() >= 0) {
    QImage image = images->GetImage(ImageIndex());
    if (!image.isNull()) {
      icon = QIcon(QPixmap::fromImage(image));
      button->setIconSize(image.size());
    }
  }
  button->setIcon(icon);
  button->setToolButtonStyle(
      captions ? (icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon)
               : Qt::ToolButtonIconOnly);
  button->setAutoRaise(spacer || (bar && bar->Flat()));
  // setCheckable has to come first, as Qt ignores setChecked on a button that is not checkable.
  // setChecked does not emit clicked, so this does not run ViewClicked. Other styles show Down as
  // a held press instead.
  button->setCheckable(Style() == TToolButtonStyle::tbsCheck);
  button->setChecked(Down());
  button->setDown(Down() && Style() != TToolButtonStyle::tbsCheck);
  // A separator is only space.
  button->setAttribute(Qt::WA_TransparentForMouseEvents, spacer);
  if (spacer) button->setEnabled(false);
}

}  // namespace vcl
