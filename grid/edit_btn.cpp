/*
 * Draws and lays out an edit with a button at its right edge, optionally with a unit text beside
 * it. A left press on the speed button goes to its holder, which raises OnClick, and the edit has
 * tied that to its virtual BtnClick; F4 ends there too. Layout runs through the virtual
 * placeParts, which puts the button in place and then, in the unit edit, the label. The text
 * margins follow in UpdateView from the same button width and unitSize_, so text, unit and button
 * stay apart.
 */
#include "grid/edit_btn.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "platform/vcl/canvas.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/view.h"

namespace grid {

namespace {

constexpr int kOwnButtonWidth = 18;

QColor color(vcl::TColor c) { return vcl::ToQColor(c); }

// The soft edge of a flat button: inner-raised up, outer-sunken down.
void softEdge(QPainter& p, const QRect& r, bool sunken) {
  const QColor topLeft = color(sunken ? vcl::clBtnShadow : vcl::clBtnHighlight);
  const QColor bottomRight = color(sunken ? vcl::clBtnHighlight : vcl::clBtnShadow);
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  // Drawn second, so the top right and bottom left corners take this colour.
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// The push-button frame: two pixels raised, or one shadow line pushed.
void pushFrame(QPainter& p, QRect& r, bool pushed) {
  // r comes back as the area inside the frame, one pixel smaller on each side when pushed and two
  // when raised.
  if (pushed) {
    p.setPen(color(vcl::clBtnShadow));
    // A one-pixel pen makes drawRect cover one pixel more than the given size, so an 18 pixel wide
    // button is passed as 17.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    return;
  }
  // The highlight stops one pixel short, leaving the right column and bottom row to the dark
  // shadow.
  p.setPen(color(vcl::clBtnHighlight));
  p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
  p.setPen(color(vcl::cl3DDkShadow));
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.setPen(color(vcl::clBtnShadow));
  p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
  p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  r.adjust(2, 2, -2, -2);
}

}  // namespace

// ---- TSmartSpeedButton ----

const vcl::TClassInfo& TSmartSpeedButton::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSmartSpeedButton>("TSmartSpeedButton", &vcl::TSpeedButton::StaticClass()).Build();
  return info;
}

TSmartSpeedButton::TSmartSpeedButton(vcl::TComponent* owner) : vcl::TSpeedButton(owner) {}

void TSmartSpeedButton::MouseEnter() {
  vcl::TSpeedButton::MouseEnter();
  hot_ = true;
  Invalidate();
}

void TSmartSpeedButton::MouseLeave() {
  vcl::TSpeedButton::MouseLeave();
  hot_ = false;
  Invalidate();
}

void TSmartSpeedButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TSpeedButton::MouseDown(button, shift, x, y);
  if (button != vcl::TMouseButton::mbLeft) return;
  // With a parent of another type, the press has only the base class's effect.
  if (auto* holder = dynamic_cast<TSgEditButton*>(Parent())) holder->BtnMouseDown();
}

void TSmartSpeedButton::PaintView(QPainter& p) {
  const bool down = Pressed() || Down();
  QRect r(0, 0, Width(), Height());
  p.fillRect(r, color(vcl::clBtnFace));
  if (Flat()) {
    softEdge(p, r, down);
    r.adjust(1, 1, -1, -1);
  } else {
    pushFrame(p, r, down);
  }
  const QImage glyph = Glyph();
  if (!glyph.isNull()) {
    // The glyph image may hold several pictures side by side, and only the first is drawn: 32
    // pixels with NumGlyphs 2 gives gw 16, placed at x 1 in a button 18 wide and at 2 while down.
    // The max keeps a count of 0 from dividing by zero.
    const int gw = glyph.width() / std::max(1, NumGlyphs()), gh = glyph.height();
    const int x = gw < Width() ? (Width() - gw) / 2 : 0;
    const int y = gh < Height() ? (Height() - gh) / 2 : 0;
    p.drawImage(QPoint(x + (down ? 1 : 0), y + (down ? 1 : 0)), glyph, QRect(0, 0, gw, gh));
  }
  const std::string caption = Caption();
  if (!caption.empty()) {
    p.setPen(color(Font()->Color()));
    p.setFont(vcl::ToQFont(Font()->Snapshot()));
    const int at = down ? 3 : 2;
    p.drawText(QRect(at, at, Width() - at, Height() - at), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(caption));
  }
}

// ---- TSgEditButton ----

const vcl::TClassInfo& TSgEditButton::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSgEditButton>("TSgEditButton", &vcl::TWinControl::StaticClass())
          .Property("Flat", &TSgEditButton::Flat, &TSgEditButton::SetFlat)
          .Build();
  return info;
}

TSgEditButton::TSgEditButton(vcl::TComponent* owner) : vcl::TWinControl(owner) {
  button_ = new TSmartSpeedButton(this);
  button_->SetParent(this);
  SetBounds(0, 0, 20, 25);
}

void TSgEditButton::SetFlat(bool flat) {
  flat_ = flat;
  button_->SetFlat(flat);
}

void TSgEditButton::SetBounds(int left, int top, int width, int height) {
  // The button never gets narrower than 15, so code laying it out must read back Width() instead
  // of relying on the width it asked for.
  width = std::max(width, 15);
  vcl::TWinControl::SetBounds(left, top, width, height);
  if (button_) button_->SetBounds(0, 0, width, height);
}

void TSgEditButton::BtnMouseDown() {
  // The handler runs before the focus moves. When a FocusControl is set but cannot take the focus,
  // or has it already, the holder does not take it instead.
  if (OnClick) OnClick(this);
  if (FocusControl && FocusControl->TabStop() && FocusControl->CanFocus() && !FocusControl->Focused())
    FocusControl->SetFocus();
  else if (!FocusControl && TabStop() && CanFocus())
    SetFocus();
}

// ---- TSgEditBtn ----

const vcl::TClassInfo& TSgEditBtn::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSgEditBtn>("TSgEditBtn", &vcl::TEdit::StaticClass())
          .Property("EditorEnabled", &TSgEditBtn::EditorEnabled)
          .Property("RightAlign", &TSgEditBtn::RightAlign, &TSgEditBtn::SetRightAlign)
          .Property("ButtonWidth", &TSgEditBtn::ButtonWidth, &TSgEditBtn::SetButtonWidth)
          .Property("ButtonCaption", &TSgEditBtn::ButtonCaption, &TSgEditBtn::SetButtonCaption)
          .Build();
  return info;
}

TSgEditBtn::TSgEditBtn(vcl::TComponent* owner) : vcl::TEdit(owner) {
  button_ = new TSgEditButton(this);
  button_->SetBounds(0, 0, kOwnButtonWidth, kOwnButtonWidth);
  button_->SetParent(this);
  button_->FocusControl = this;
  // Calls the virtual BtnClick, so a derived edit's override answers the press. FocusControl is
  // this edit, which therefore gets the focus after the click.
  button_->OnClick = [this](vcl::TObject*) { BtnClick(); };
  SetText("0");
}

void TSgEditBtn::BtnClick() {
  if (OnClickBtn) OnClickBtn(this);
}

void TSgEditBtn::SetRightAlign(bool value) {
  rightAlign_ = value;
  Changed(vcl::aspect::State);
}

void TSgEditBtn::SetButtonWidth(int width) {
  buttonWidth_ = width;
  // Changing the width keeps the left edge, so placeParts has to follow to bring the button back
  // to the right edge.
  button_->SetBounds(button_->Left(), button_->Top(), width, button_->Height());
  placeParts();
}

std::string TSgEditBtn::ButtonCaption() const { return button_->Button()->Caption(); }
void TSgEditBtn::SetButtonCaption(const std::string& caption) { button_->Button()->SetCaption(caption); }

void TSgEditBtn::SetIsWinXP(bool value) {
  isWinXP_ = value;
  button_->Button()->IsWinXP = value;
}

void TSgEditBtn::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  vcl::TEdit::KeyDown(key, shift);
  // key is passed by reference, so if the base call sets it to 0 the button does not act.
  if (key == vcl::VK_F4) BtnClick();
}

void TSgEditBtn::KeyPress(char& key) {
  if (!EditorEnabled) {
    // A zero key drops the character, and the base class does not see it. F4 still works, as it is
    // handled in KeyDown.
    key = 0;
    return;
  }
  vcl::TEdit::KeyPress(key);
}

int TSgEditBtn::MinHeight() const {
  // Font heights can be negative in the VCL, hence the abs. A height of 13 gives 13 + 3 = 16; from
  // 16 up the extra stays at 4, so 20 gives 24.
  const int m = std::abs(Font()->Height());
  return m + std::min(m, 16) / 4;
}

void TSgEditBtn::SetBounds(int left, int top, int width, int height) {
  vcl::TEdit::SetBounds(left, top, width, std::max(height, MinHeight()));
  placeParts();
}

void PlaceEditButton(vcl::TControl& button, int editWidth, int editHeight, bool bordered) {
  // Uses the button's actual width. In an edit of 100 by 25 with an 18 wide button, the bordered
  // case gives left 79, top 2, height 20; the other gives left 81, top 0, height 24.
  const int bw = button.Width();
  if (bordered)
    button.SetBounds(editWidth - bw - 3, 2, bw, editHeight - 5);
  else
    button.SetBounds(editWidth - bw - 1, 0, bw, editHeight - 1);
}

void TSgEditBtn::placeParts() {
  if (!button_) return;
  PlaceEditButton(*button_, Width(), Height(), BorderStyle() == vcl::TBorderStyle::bsSingle);
  // The text margins depend on the button's width and unitSize_, so a layout change is reported
  // for UpdateView to set them again.
  Changed(vcl::aspect::State);
}

QWidget* TSgEditBtn::CreateView(QWidget* parent) {
  QWidget* view = vcl::TEdit::CreateView(parent);
  placeParts();
  return view;
}

void TSgEditBtn::UpdateView(uint32_t aspects) {
  // The right margin set below is 18 + 20 + 3 = 41 for a unit edit with its initial sizes, and 21
  // for a plain edit, whose unitSize_ is 0.
  vcl::TEdit::UpdateView(aspects);
  auto* edit = dynamic_cast<QLineEdit*>(View());
  if (!edit || !button_) return;
  // The text ends where the unit text and the button begin.
  edit->setTextMargins(0, 0, button_->Width() + unitSize_ + 3, 0);
  edit->setAlignment(rightAlign_ ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- TSgUnitEditBtn ----

// The unit text, drawn with the edit's font on the edit's colour.
class TSgUnitEditBtn::UnitLabel : public vcl::TGraphicControl {
 public:
  UnitLabel(TSgUnitEditBtn* edit) : vcl::TGraphicControl(edit), edit_(edit) {}

 protected:
  void Paint() override {
    vcl::TCanvas* c = Canvas();
    // Filling the whole label first wipes the previous unit text, which may have been longer.
    c->Brush()->SetColor(edit_->Color());
    c->FillRect(vcl::TRect{0, 0, Width(), Height()});
    // Copied on each paint, so the label follows the edit's font, and before TextHeight, whose
    // result centres the text. Text taller than the label starts at 0.
    c->Font()->Assign(*edit_->Font());
    // On the line of the edit's text.
    const std::string unit = edit_->UnitID();
    c->TextOut(0, std::max(0, (Height() - c->TextHeight(unit)) / 2), unit);
  }

 private:
  TSgUnitEditBtn* edit_;
};

const vcl::TClassInfo& TSgUnitEditBtn::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSgUnitEditBtn>("TSgUnitEditBtn", &TSgEditBtn::StaticClass())
          .Property("UnitID", &TSgUnitEditBtn::UnitID, &TSgUnitEditBtn::SetUnitID)
          .Property("UnitSpace", &TSgUnitEditBtn::UnitSpace, &TSgUnitEditBtn::SetUnitSpace)
          .Build();
  return info;
}

TSgUnitEditBtn::TSgUnitEditBtn(vcl::TComponent* owner)
    : TSgEditBtn(owner), units_(std::make_unique<vcl::TStringList>()) {
  label_ = new UnitLabel(this);
  label_->SetParent(this);
  // Set before placeParts, which sizes the label from it.
  unitSize_ = 20;
  SetRightAlign(true);
  placeParts();
}

TSgUnitEditBtn::~TSgUnitEditBtn() = default;

void TSgUnitEditBtn::SetUnitID(const std::string& unit) {
  unitID_ = unit;
  // Only the label is repainted: the space reserved is unitSize_, whatever the length of the unit,
  // so no layout is needed.
  if (label_) label_->Invalidate();
}

void TSgUnitEditBtn::SetUnits(vcl::TStrings* units) {
  // The strings are copied into the edit's own list; null leaves that list as it is.
  if (units) units_->Assign(*units);
}

void TSgUnitEditBtn::SetUnitSpace(int width) {
  unitSize_ = width;
  placeParts();
}

vcl::TRect TSgUnitEditBtn::UnitRect() const {
  // The 3 matches the one in the text margin. A client width of 100 with an 18 wide button and
  // unit space 20 gives right 79 and left 59.
  const int right = ClientWidth() - (EditButton()->Width() + 3);
  return vcl::TRect{right - unitSize_, 2, right, ClientHeight()};
}

void TSgUnitEditBtn::placeParts() {
  // The base goes first, as it places the button.
  TSgEditBtn::placeParts();
  if (!label_) return;
  const vcl::TRect r = UnitRect();
  label_->SetBounds(r.Left, r.Top, r.Right - r.Left, std::max(0, r.Bottom - r.Top - 2));
  label_->Invalidate();
}

void TSgUnitEditBtn::BtnClick() {
  // Created on the first press, owned by the edit and reused afterwards. The base BtnClick is not
  // called, so OnClickBtn is not raised here.
  if (!menu_) menu_ = new vcl::TPopupMenu(this);
  // Rebuilt on each press, so changes made to the list since the last one show up.
  menu_->Items()->Clear();
  for (int i = 0; i < units_->Count(); ++i) {
    auto* item = new vcl::TMenuItem(menu_);
    item->SetCaption(units_->Strings(i));
    // The handler holds its own copy of the text, since it runs after this loop has ended and the
    // list may have changed by then.
    const std::string unit = units_->Strings(i);
    item->OnClick = [this, unit](vcl::TObject*) { SetUnitID(unit); };
    menu_->Items()->Add(item);
  }
  // Popup takes screen coordinates, hence the conversion. With a client width of 100 the menu
  // opens at x 85 of the edit, along its lower edge.
  const vcl::TPoint at = ClientToScreen({ClientWidth() - 15, ClientHeight()});
  menu_->SetPopupComponent(this);
  menu_->Popup(at.X, at.Y);
}

}  // namespace grid
