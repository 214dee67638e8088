/*
 * A user's click starts at the Qt widget's clicked signal and runs through msg::guarded into the
 * control, which decides the new state and writes it back to the widget in UpdateView. The control
 * holds the state and the widget only displays it. The setters store a value with Put and go on
 * only if it changed. They then report an aspect with Changed and, for check boxes and radio
 * buttons, raise Click last. Push buttons also keep their parent form informed of their default
 * and cancel roles. Radio buttons find their group through their parent and share one mutex while
 * the group's checks change.
 */
#include "platform/vcl/buttons.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <mutex>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// Checking a radio button and clearing its group is one step for all threads.
std::recursive_mutex& radioMutex() {
  // Allocated once and not deleted, so a thread still checking a button at program exit finds a
  // live mutex. It must be recursive: SetChecked(true) holds it while calling SetChecked(false) on
  // the rest of the group.
  static auto* m = new std::recursive_mutex;
  return *m;
}

// Qt places the box at the leading edge of the layout, so right-to-left puts the box on the right
// and the caption on its left. Every value other than taLeftJustify gives left-to-right.
void applyButtonSide(QAbstractButton* b, TAlignment alignment) {
  // taLeftJustify puts the caption on the left of the box.
  b->setLayoutDirection(alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

bool isArrow(uint16_t key) {
  return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

// The group is the control's, not Qt's (the buttons are not auto-exclusive
// there), so the arrows go to the control.
class RadioButtonView : public TView<QRadioButton> {
 public:
  RadioButtonView(TRadioButton* owner, QWidget* parent) : TView<QRadioButton>(owner, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    keyPress(e, [this, e] {
      auto* self = dynamic_cast<TRadioButton*>(Owner());
      const uint16_t key = VirtualKeyFromQt(e->key());
      // An arrow handled by the control must not reach QRadioButton as well, or Qt would apply its
      // own arrow navigation. Other keys, and arrows without a TRadioButton owner, take Qt's
      // normal path.
      if (self && isArrow(key))
        self->DefaultKeyDown(key, ShiftFromQt(e->modifiers()));
      else
        QRadioButton::keyPressEvent(e);
    });
  }
};

}  // namespace

// ---- TButtonControl ---------------------------------------------------------

const TClassInfo& TButtonControl::StaticClass() {
  // Built on the first call and kept from then on; C++ makes this initialisation safe across
  // threads. Asking for the parent's StaticClass here builds the ancestors first, whatever the
  // order of the calls.
  static const TClassInfo info =
      TClassBuilder<TButtonControl>("TButtonControl", &TWinControl::StaticClass()).Build();
  return info;
}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
  // Descendants start as tab stops; TRadioButton takes this back in its own constructor.
  SetTabStop(true);
}

// ---- TButton ------------------------------------------------------------------

const TClassInfo& TButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TButton>("TButton", &TButtonControl::StaticClass())
          .Property("Caption", &TButton::Caption, &TButton::SetCaption)
          .Property("Default", &TButton::Default, &TButton::SetDefault)
          .Property("Cancel", &TButton::Cancel, &TButton::SetCancel)
          .Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
          .Build();
  return info;
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 75, 25);
}

TButton::~TButton() = default;

void TButton::Click() {
  if (!IsMainThread()) {
    InvokeOnMainThread([this] { Click(); });
    return;
  }
  // The result is set before OnClick is raised, so a handler can still replace it. It is passed on
  // even when it is mrNone, and a button outside a form skips the step.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult());
  TButtonControl::Click();
}

bool TButton::Default() const {
  return Get(default_);
}
void TButton::SetDefault(bool isDefault) {
  // An unchanged value stops here, so neither the form nor the widget is told again.
  if (!Put(default_, isDefault)) return;
  registerWithForm();
  Changed(aspect::State);
}
bool TButton::Cancel() const {
  return Get(cancel_);
}
void TButton::SetCancel(bool isCancel) {
  // No Changed here, because UpdateView shows nothing of the cancel role; only the form needs to
  // know.
  if (Put(cancel_, isCancel)) registerWithForm();
}
TModalResult TButton::ModalResult() const {
  return Get(modalResult_);
}
void TButton::SetModalResult(TModalResult result) {
  Put(modalResult_, result);
}

// A new parent may belong to another form, so the form is looked up again after the base class has
// dealt with the change.
void TButton::ParentChanged() {
  TButtonControl::ParentChanged();
  registerWithForm();
}

void TButton::registerWithForm() {
  TCustomForm* form = GetParentForm(this);
  // registeredForm_ is a plain pointer that may outlive its form, so Screen is asked whether the
  // form still exists before it is used. A live former form is told false for both roles, so that
  // it stops treating this button as its default or cancel button.
  if (registeredForm_ && registeredForm_ != form && Screen->HasForm(registeredForm_))
    registeredForm_->registerButton(this, false, false);
  registeredForm_ = form;
  // Both flags are sent each time, even when the form is the same, so a role that was switched off
  // is withdrawn by the same call.
  if (form) form->registerButton(this, Default(), Cancel());
}

void TButton::DefaultKeyPress(char ch) {
  if (ch == ' ') Click();
}

QWidget* TButton::CreateView(QWidget* parent) {
  auto* button = new TView<QPushButton>(this, parent);
  // Qt makes push buttons in a dialog auto-default, which lets the focused one take over the
  // default role. Here Default alone decides that.
  button->setAutoDefault(false);
  // The widget is also the connection's context, so the connection ends with it. The owner is
  // looked up at the time of the click, and a click without a TButton owner is dropped.
  QObject::connect(button, &QPushButton::clicked, button, [button] {
    if (auto* self = dynamic_cast<TButton*>(button->Owner()))
      msg::guarded("button click", [self] { self->Click(); });
  });
  return button;
}

// aspects is a bit mask, and only the parts named in it are copied to the widget. The cast relies
// on CreateView having made a QPushButton.
void TButton::UpdateView(uint32_t aspects) {
  TButtonControl::UpdateView(aspects);
  auto* button = static_cast<QPushButton*>(View());
  if (aspects & aspect::Text) button->setText(ToQString(Caption()));
  if (aspects & aspect::State) button->setDefault(Default());
}

// ---- TCustomCheckBox ------------------------------------------------------------

const TClassInfo& TCustomCheckBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomCheckBox>("TCustomCheckBox", &TButtonControl::StaticClass())
          .Property("Caption", &TCustomCheckBox::Caption, &TCustomCheckBox::SetCaption)
          .Property("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked)
          .Property("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState)
          .Property("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed)
          .Property("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment)
          .Build();
  return info;
}

const TClassInfo& TCheckBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCheckBox>("TCheckBox", &TCustomCheckBox::StaticClass()).Build();
  return info;
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 97, 17);
}

bool TCustomCheckBox::Checked() const {
  return State() == TCheckBoxState::cbChecked;
}

// A grayed box already reads as not checked, yet SetChecked(false) still changes it to cbUnchecked
// and so can raise a click.
void TCustomCheckBox::SetChecked(bool checked) {
  SetState(checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

TCheckBoxState TCustomCheckBox::State() const {
  return Get(state_);
}

void TCustomCheckBox::SetState(TCheckBoxState state) {
  if (!Put(state_, state)) return;
  Changed(aspect::State);
  // Click comes last because a handler may change or destroy the control. A handler that sets the
  // same state again stops at Put, so it does not click in a loop.
  if (!ClicksDisabled()) Click();
}

bool TCustomCheckBox::AllowGrayed() const {
  return Get(allowGrayed_);
}
void TCustomCheckBox::SetAllowGrayed(bool allow) {
  // A box that is grayed when this is switched off stays grayed until its state is next set.
  if (Put(allowGrayed_, allow)) Changed(aspect::State);
}
TAlignment TCustomCheckBox::Alignment() const {
  return Get(alignment_);
}
void TCustomCheckBox::SetAlignment(TAlignment alignment) {
  if (Put(alignment_, alignment)) Changed(aspect::State);
}

void TCustomCheckBox::Toggle() {
  // With AllowGrayed the cycle has three steps; without it, checked goes straight to unchecked. A
  // box grayed by code leaves that state on the next toggle in either case.
  switch (State()) {
    case TCheckBoxState::cbUnchecked:
      SetState(TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked:
      SetState(AllowGrayed() ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
      break;
    case TCheckBoxState::cbGrayed:
      SetState(TCheckBoxState::cbUnchecked);
      break;
  }
}

void TCustomCheckBox::ViewClicked() {
  // Toggle can run an OnClick handler that destroys this control. The token then expires, and the
  // members must not be touched afterwards.
  std::weak_ptr<char> alive = LifeToken();
  Toggle();
  // The widget toggled itself already; it shows the state the control chose.
  if (!alive.expired()) Changed(aspect::State);
}

void TCustomCheckBox::DefaultKeyPress(char ch) {
  if (ch == ' ') Toggle();
}

QWidget* TCustomCheckBox::CreateView(QWidget* parent) {
  auto* box = new TView<QCheckBox>(this, parent);
  // Qt emits clicked for user clicks but not for setCheckState, so the updates made in UpdateView
  // do not come back as clicks.
  QObject::connect(box, &QCheckBox::clicked, box, [box] {
    if (auto* self = dynamic_cast<TCustomCheckBox*>(box->Owner()))
      msg::guarded("check box click", [self] { self->ViewClicked(); });
  });
  return box;
}

void TCustomCheckBox::UpdateView(uint32_t aspects) {
  TButtonControl::UpdateView(aspects);
  auto* box = static_cast<QCheckBox*>(View());
  if (aspects & aspect::Text) box->setText(ToQString(Caption()));
  if (aspects & aspect::State) {
    // Code may set cbGrayed while AllowGrayed is off, so the widget needs its third state then
    // too. Once the box leaves cbGrayed, the next update takes it away again.
    box->setTristate(AllowGrayed() || State() == TCheckBoxState::cbGrayed);
    switch (State()) {
      case TCheckBoxState::cbUnchecked:
        box->setCheckState(Qt::Unchecked);
        break;
      case TCheckBoxState::cbChecked:
        box->setCheckState(Qt::Checked);
        break;
      case TCheckBoxState::cbGrayed:
        box->setCheckState(Qt::PartiallyChecked);
        break;
    }
    applyButtonSide(box, Alignment());
  }
}

// ---- TRadioButton ---------------------------------------------------------------

const TClassInfo& TRadioButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRadioButton>("TRadioButton", &TButtonControl::StaticClass())
          .Property("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption)
          .Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked)
          .Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment)
          .Build();
  return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 113, 17);
  // An unchecked button is no tab stop; SetChecked turns this on when the button becomes checked.
  SetTabStop(false);
}

bool TRadioButton::Checked() const {
  return Get(checked_);
}

void TRadioButton::SetChecked(bool checked) {
  {
    // The lock covers both storing the check and clearing the others, so two threads checking two
    // buttons cannot leave both checked. It is released before this button's own Changed and
    // Click.
    std::lock_guard group(radioMutex());
    // This also ends the recursion. If A is checked and B gets SetChecked(true), B is stored, A is
    // unchecked without a click, an unchecked C returns here, and then B raises its click.
    if (!Put(checked_, checked)) return;
    if (checked) {
      if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
          if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
              other && other != this)
            other->SetChecked(false);
    }
  }
  // Only the checked button of a group is reached by Tab.
  SetTabStop(checked);
  Changed(aspect::State);
  if (checked && !ClicksDisabled()) Click();
}

TAlignment TRadioButton::Alignment() const {
  return Get(alignment_);
}
void TRadioButton::SetAlignment(TAlignment alignment) {
  if (Put(alignment_, alignment)) Changed(aspect::State);
}

void TRadioButton::ViewClicked() {
  // Checking may run a handler that destroys the control, as in the check box. On a button already
  // checked, SetChecked returns early and no OnClick is raised.
  std::weak_ptr<char> alive = LifeToken();
  SetChecked(true);
  // A click on a checked button leaves it checked, whatever the widget did.
  if (!alive.expired()) Changed(aspect::State);
}

void TRadioButton::DefaultKeyPress(char ch) {
  if (ch == ' ') SetChecked(true);
}

// As in a Windows dialog: an arrow takes the focus to the next (Right,
// Down) or previous (Left, Up) button of the group that can take it, round
// the ends, and checks it. A user picks one of a group by the arrows alone.
void TRadioButton::DefaultKeyDown(uint16_t key, TShiftState) {
  if (!isArrow(key)) return;
  TWinControl* parent = Parent();
  if (!parent) return;
  const bool forward = key == VK_RIGHT || key == VK_DOWN;
  // Controls that are not radio buttons are stepped over. The walk ends without effect when it
  // comes back to this button, as it does when the group has no other candidate.
  for (TWinControl* c = parent->FindNextControl(this, forward, false, true); c && c != this;
       c = parent->FindNextControl(c, forward, false, true)) {
    if (auto* next = dynamic_cast<TRadioButton*>(c)) {
      // The focus moves first, so an OnClick handler raised by SetChecked finds it on the new
      // button. The walk stops there, since that handler may have changed the parent's controls.
      next->SetFocus();
      next->SetChecked(true);
      return;
    }
  }
}

QWidget* TRadioButton::CreateView(QWidget* parent) {
  auto* radio = new RadioButtonView(this, parent);
  // The group is kept by the controls, which know their parent.
  radio->setAutoExclusive(false);
  QObject::connect(radio, &QRadioButton::clicked, radio, [radio] {
    if (auto* self = dynamic_cast<TRadioButton*>(radio->Owner()))
      msg::guarded("radio button click", [self] { self->ViewClicked(); });
  });
  return radio;
}

void TRadioButton::UpdateView(uint32_t aspects) {
  TButtonControl::UpdateView(aspects);
  auto* radio = static_cast<QRadioButton*>(View());
  if (aspects & aspect::Text) radio->setText(ToQString(Caption()));
  if (aspects & aspect::State) {
    // Unchecking works because the widget is not auto-exclusive; Qt refuses to uncheck the checked
    // button of an exclusive group.
    radio->setChecked(Checked());
    applyButtonSide(radio, Alignment());
  }
}

}  // namespace vcl
