#include "platform/vcl/menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <mutex>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// Menus are small and change rarely: one lock guards every item's state
// and every item list.
std::recursive_mutex& menuMutex() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

using Lock = std::lock_guard<std::recursive_mutex>;
using enum TShiftStateItem;

// Menu handlers on the main thread's stack now. A handler may open a box
// or a modal window, whose loop runs posted work and timers; Qt's menu
// code that called the handler goes on once it returns. So no menu widget
// is freed, and no bar rebuilt, while any handler runs.
int menuHandlersRunning = 0;  // main thread

class HandlerScope {
 public:
  HandlerScope() { ++menuHandlersRunning; }
  ~HandlerScope() { --menuHandlersRunning; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};

// Runs work from the message loop once no menu handler is on the stack.
void whenNoMenuHandlerRuns(std::function<void()> work) {
  QTimer::singleShot(menuHandlersRunning > 0 ? 50 : 0, QCoreApplication::instance(),
                     [work = std::move(work)]() mutable {
                       if (menuHandlersRunning > 0)
                         whenNoMenuHandlerRuns(std::move(work));
                       else
                         work();
                     });
}

// A closed menu widget (or a bar taken off its form) goes once nothing of
// it can still be running.
void freeMenuWidget(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  if (!QCoreApplication::instance()) {
    delete widget;
    return;
  }
  QPointer<QWidget> held(widget);
  whenNoMenuHandlerRuns([held] { delete held.data(); });
}

struct KeyName {
  uint16_t key;
  const char* name;
};

// The names menus have always shown for keys that are not a letter or digit.
constexpr std::array<KeyName, 22> kKeyNames{{
    {VK_BACK, "BkSp"},      {VK_TAB, "Tab"},        {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"},     {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},      {VK_LEFT, "Left"},      {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},      {VK_INSERT, "Ins"},     {VK_DELETE, "Del"},   {VK_ADD, "Num +"},
    {VK_SUBTRACT, "Num -"}, {VK_MULTIPLY, "Num *"}, {VK_DIVIDE, "Num /"}, {VK_OEM_PLUS, "="},
    {VK_OEM_MINUS, "-"},    {VK_OEM_COMMA, ","},
}};

std::string keyName(uint16_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    return std::string(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  return {};
}

uint16_t keyOfName(std::string_view name) {
  if (name.size() == 1) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<uint16_t>(c);
  }
  for (uint16_t key = VK_F1; key <= VK_F12; ++key)
    if (rtl::SameText(name, keyName(key))) return key;
  for (const KeyName& k : kKeyNames)
    if (rtl::SameText(name, k.name)) return k.key;
  return 0;
}

QIcon iconOf(TCustomImageList* images, int index) {
  if (!images || index < 0) return {};
  QImage image = images->GetImage(index);
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// ---- shortcuts --------------------------------------------------------------

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  if (key == 0 || key > 0xFF) return scNone;
  TShortCut s = key;
  if (shift.Contains(ssShift)) s |= scShift;
  if (shift.Contains(ssCtrl)) s |= scCtrl;
  if (shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = {};
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut shortCut) {
  std::string name = keyName(shortCut & 0xFF);
  if (name.empty()) return {};
  std::string text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TShortCut TextToShortCut(std::string_view text) {
  TShortCut modifiers = 0;
  for (;;) {
    auto take = [&](std::string_view prefix, TShortCut bit) {
      if (text.size() <= prefix.size() || !rtl::SameText(text.substr(0, prefix.size()), prefix))
        return false;
      modifiers |= bit;
      text.remove_prefix(prefix.size());
      return true;
    };
    if (!take("Shift+", scShift) && !take("Ctrl+", scCtrl) && !take("Alt+", scAlt)) break;
  }
  uint16_t key = keyOfName(text);
  return key ? static_cast<TShortCut>(key | modifiers) : scNone;
}

// ---- TMenuItem --------------------------------------------------------------

const TClassInfo& TMenuItem::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TMenuItem>("TMenuItem", &TComponent::StaticClass())
          .Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
          .Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
          .Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
          .Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
          .Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault)
          .Property("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex)
          .Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut)
          .Build();
  return info;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), life_(std::make_shared<char>(0)) {}

TMenuItem::~TMenuItem() {
  life_.reset();
  for (;;) {
    TMenuItem* child;
    {
      Lock lock(menuMutex());
      if (items_.empty()) break;
      child = items_.back();
    }
    // The child takes itself out of this item (and out of its owner).
    child->Destroying();
    child->BeforeDestruction();
    delete child;
  }
  if (TMenuItem* parent = Parent()) parent->Remove(this);
}

std::string TMenuItem::Caption() const {
  Lock lock(menuMutex());
  return caption_;
}

void TMenuItem::SetCaption(const std::string& caption) {
  bool lineChanged;
  {
    Lock lock(menuMutex());
    if (caption_ == caption) return;
    lineChanged = (caption_ == "-") != (caption == "-");
    caption_ = caption;
  }
  // A separator is another kind of widget entry.
  if (lineChanged)
    structureChanged();
  else
    stateChanged();
}

bool TMenuItem::IsLine() const {
  return Caption() == "-";
}

#define VCL_MENU_FIELD(Type, Getter, Setter, field) \
  Type TMenuItem::Getter() const {                  \
    Lock lock(menuMutex());                         \
    return field;                                   \
  }                                                 \
  void TMenuItem::Setter(Type value) {              \
    {                                               \
      Lock lock(menuMutex());                       \
      if (field == value) return;                   \
      field = value;                                \
    }                                               \
    stateChanged();                                 \
  }

VCL_MENU_FIELD(bool, Checked, SetChecked, checked_)
VCL_MENU_FIELD(bool, Enabled, SetEnabled, enabled_)
VCL_MENU_FIELD(bool, Visible, SetVisible, visible_)
VCL_MENU_FIELD(bool, Default, SetDefault, default_)
VCL_MENU_FIELD(int, ImageIndex, SetImageIndex, imageIndex_)
VCL_MENU_FIELD(TShortCut, ShortCut, SetShortCut, shortCut_)
#undef VCL_MENU_FIELD

int TMenuItem::Count() const {
  Lock lock(menuMutex());
  return static_cast<int>(items_.size());
}

TMenuItem* TMenuItem::Items(int index) const {
  Lock lock(menuMutex());
  if (index < 0 || index >= static_cast<int>(items_.size()))
    throw EComponentError("Menu index out of range (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  Lock lock(menuMutex());
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) {
  Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  {
    Lock lock(menuMutex());
    if (item->parent_) throw EComponentError("Menu inserted twice");
    for (const TMenuItem* p = this; p; p = p->parent_)
      if (p == item) throw EComponentError("A menu item cannot hold itself");
    if (index < 0 || index > static_cast<int>(items_.size()))
      throw EComponentError("Menu index out of range (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
  }
  structureChanged();
}

void TMenuItem::Delete(int index) {
  {
    Lock lock(menuMutex());
    if (index < 0 || index >= static_cast<int>(items_.size()))
      throw EComponentError("Menu index out of range (" + std::to_string(index) + ")");
    TMenuItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
  }
  structureChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
}

void TMenuItem::Clear() {
  for (;;) {
    TMenuItem* child;
    {
      Lock lock(menuMutex());
      if (items_.empty()) return;
      child = items_.back();
    }
    child->Free();
  }
}

TMenuItem* TMenuItem::Find(std::string_view caption) const {
  Lock lock(menuMutex());
  for (TMenuItem* item : items_)
    if (rtl::SameText(StripAccelChars(item->caption_), StripAccelChars(caption))) return item;
  return nullptr;
}

TMenuItem* TMenuItem::Parent() const {
  Lock lock(menuMutex());
  return parent_;
}

int TMenuItem::MenuIndex() const {
  TMenuItem* parent = Parent();
  return parent ? parent->IndexOf(this) : -1;
}

TMenu* TMenuItem::GetParentMenu() const {
  Lock lock(menuMutex());
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

void TMenuItem::setOwnerMenu(TMenu* menu) {
  Lock lock(menuMutex());
  menu_ = menu;
}

void TMenuItem::Click() {
  if (!IsMainThread()) {
    std::weak_ptr<char> alive = life_;
    RunOrPostToMainThread([this, alive] {
      if (!alive.expired()) Click();
    });
    return;
  }
  if (!Enabled() || !OnClick) return;
  TNotifyEvent handler = OnClick;
  handler(this);
}

void TMenuItem::SetViewAction(QAction* action) {
  action_ = action;
  if (!action) return;
  std::weak_ptr<char> alive = life_;
  QObject::connect(action, &QObject::destroyed, [this, alive, action] {
    if (!alive.expired() && action_ == action) action_ = nullptr;
  });
}

void TMenuItem::stateChanged() {
  std::weak_ptr<char> alive = life_;
  RunOrPostToMainThread([this, alive] {
    if (alive.expired() || !action_) return;
    if (TMenu* menu = GetParentMenu()) menu->UpdateAction(this);
  });
}

void TMenuItem::structureChanged() {
  if (TMenu* menu = GetParentMenu()) menu->viewChanged();
}

// ---- TMenu ------------------------------------------------------------------

const TClassInfo& TMenu::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMenu>("TMenu", &TComponent::StaticClass())
                                     .Property("Images", &TMenu::Images, &TMenu::SetImages)
                                     .Build();
  return info;
}

TMenu::TMenu(TComponent* owner)
    : TComponent(owner), items_(new TMenuItem(this)), life_(std::make_shared<char>(0)) {
  items_->setOwnerMenu(this);
}

TMenu::~TMenu() {
  life_.reset();
  // The items go while the menu is whole; they tell it as they leave.
  TMenuItem* root = items_;
  root->setOwnerMenu(nullptr);
  root->Destroying();
  delete root;
}

TCustomImageList* TMenu::Images() const {
  Lock lock(menuMutex());
  return images_;
}

void TMenu::SetImages(TCustomImageList* images) {
  TCustomImageList* old = Images();
  if (old == images) return;
  if (old) old->RemoveFreeNotification(this);
  {
    Lock lock(menuMutex());
    images_ = images;
  }
  if (images) images->FreeNotification(this);
  viewChanged();
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component && component == Images()) {
    Lock lock(menuMutex());
    images_ = nullptr;
  }
}

TMenuItem* TMenu::FindItem(TShortCut shortCut) const {
  if (shortCut == scNone) return nullptr;
  Lock lock(menuMutex());
  // Depth first, in menu order.
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* parent) -> TMenuItem* {
    for (TMenuItem* item : parent->items_) {
      if (item->shortCut_ == shortCut) return item;
      if (TMenuItem* found = find(item)) return found;
    }
    return nullptr;
  };
  return find(items_);
}

bool TMenu::IsShortCut(uint16_t key, TShiftState shift) {
  TShortCut shortCut = ShortCut(key, shift);
  if (shortCut == scNone) return false;
  TMenuItem* item = FindItem(shortCut);
  if (!item) return false;
  // A handler may give its shortcut to another item on the way (the
  // parents are clicked first, as when their menus open): look again then.
  for (int tries = 0; item && tries < 8; ++tries) {
    std::vector<TMenuItem*> chain;
    for (TMenuItem* p = item; p && p != items_; p = p->Parent()) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    std::weak_ptr<char> alive = life_;
    bool moved = false;
    for (TMenuItem* level : chain) {
      if (!level->Enabled()) break;
      try {
        level->Click();
      } catch (...) {
        Application->HandleCurrentException(level, "menu shortcut");
      }
      if (alive.expired()) return true;
      if (FindItem(shortCut) != item) {
        moved = true;
        break;
      }
    }
    if (!moved) break;
    item = FindItem(shortCut);
  }
  return true;
}

void TMenu::viewChanged() {
  if (!ViewShown() || rebuildPending_.exchange(true)) return;
  std::weak_ptr<char> alive = life_;
  // Many items change together (a form builds its menu, a handler fills
  // one): the widgets follow once, from the message loop.
  PostToMainLoop([this, alive] {
    whenNoMenuHandlerRuns([this, alive] {
      if (alive.expired()) return;
      rebuildPending_.store(false);
      RebuildView();
    });
  });
}

void TMenu::UpdateAction(TMenuItem* item) {
  QAction* action = item->ViewAction();
  if (!action) return;
  std::string text = item->Caption();
  TShortCut shortCut = item->ShortCut();
  // The bar shows no shortcuts; a menu shows them in a column of their own.
  bool onBar = Is<TMainMenu>() && item->Parent() == items_;
  if (shortCut != scNone && !onBar) text += "\t" + ShortCutToText(shortCut);
  if (!item->IsLine()) action->setText(ToQString(text));
  action->setEnabled(item->Enabled());
  action->setVisible(item->Visible());
  action->setCheckable(item->Checked());
  action->setChecked(item->Checked());
  QFont font = action->font();
  font.setBold(item->Default());
  action->setFont(font);
  action->setIcon(iconOf(Images(), item->ImageIndex()));
}

void TMenu::FillMenu(QWidget* menuOrBar, TMenuItem* parent) {
  auto* menu = qobject_cast<QMenu*>(menuOrBar);
  auto* bar = qobject_cast<QMenuBar*>(menuOrBar);
  std::weak_ptr<char> alive = life_;
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    std::weak_ptr<char> itemAlive = item->life_;
    QAction* action;
    if (item->Count() > 0) {
      QMenu* sub = menu ? menu->addMenu(QString()) : bar->addMenu(QString());
      // As a menu opens, its item is clicked: handlers bring the items
      // below it up to date there.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [item, itemAlive] {
        const HandlerScope running;
        if (!itemAlive.expired()) msg::guarded("menu click", [item] { item->Click(); });
      });
      FillMenu(sub, item);
      action = sub->menuAction();
    } else if (item->IsLine()) {
      action = menu ? menu->addSeparator() : bar->addSeparator();
    } else {
      action = menu ? menu->addAction(QString()) : bar->addAction(QString());
      QObject::connect(action, &QAction::triggered, action, [this, alive, item, itemAlive] {
        if (itemAlive.expired()) return;
        const HandlerScope running;
        msg::guarded("menu click", [item] { item->Click(); });
        // The widget ticked or cleared its check box; the item decides.
        if (!alive.expired() && !itemAlive.expired()) UpdateAction(item);
      });
    }
    item->SetViewAction(action);
    UpdateAction(item);
  }
}

// ---- TMainMenu --------------------------------------------------------------

namespace {

// The bar spans the top of the form's view, and takes the keyboard as the
// desktop's menu bars do: a press and release of Alt, or F10, highlights
// the first menu (again: leaves); Left and Right walk the menus, Down or
// Return opens one, the arrows walk its items, Return chooses, Escape
// gives the keyboard back to the control that had it. Qt's bar does all
// of it but F10, from the form view's events it watches here.
class MenuBarView : public QMenuBar {
 public:
  explicit MenuBarView(QWidget* formView) : QMenuBar(formView) {
    setGeometry(0, 0, formView->width(), TMainMenu::kBarHeight);
    formView->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent()) {
      if (event->type() == QEvent::Resize)
        setGeometry(0, 0, static_cast<QWidget*>(watched)->width(), TMainMenu::kBarHeight);
      if (isF10(event) && isVisible() && isEnabled()) {
        // Offered to the window before any control sees the key: the
        // focus moves to the bar, so the key press itself comes back to
        // the form from the bar, and goes no further.
        if (event->type() == QEvent::ShortcutOverride) toggleKeyboardMode();
        event->accept();
        return true;
      }
    }
    return QMenuBar::eventFilter(watched, event);
  }

  // The style marks a menu of the bar only once it is open: the one the
  // keys are on is drawn as an open one, so the user sees where they are.
  void paintEvent(QPaintEvent* event) override {
    QMenuBar::paintEvent(event);
    QAction* current = activeAction();
    if (!current || !hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionMenuItem option;
    initStyleOption(&option, current);
    option.rect = actionGeometry(current);
    option.state |= QStyle::State_Selected | QStyle::State_Sunken;
    painter.drawControl(QStyle::CE_MenuBarItem, option);
  }

 private:
  static bool isF10(const QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
      return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  }

  // F10 does what a press and release of Alt does. Qt's bar takes Alt from
  // the shortcut offer of its press (the window watched) and acts on its
  // release; it keeps the mode, and the control to give the keyboard back
  // to, to itself. The offer must say Alt is held, which a key event of
  // Alt itself says with or without Alt among the modifiers given to it,
  // depending on Qt's version.
  void toggleKeyboardMode() {
    QWidget* window = parentWidget();
    const Qt::KeyboardModifiers given =
        QKeyEvent(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier).modifiers() ==
                Qt::AltModifier
            ? Qt::NoModifier
            : Qt::AltModifier;
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, given);
    QMenuBar::eventFilter(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QMenuBar::eventFilter(window, &release);
  }
};

}  // namespace

const TClassInfo& TMainMenu::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TMainMenu>("TMainMenu", &TMenu::StaticClass()).Build();
  return info;
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() {
  if (IsMainThread()) DetachFromView();
}

void TMainMenu::AttachToView(QWidget* formView) {
  DetachFromView();
  if (!formView) return;
  auto* bar = new MenuBarView(formView);
  bar_ = bar;
  barShown_.store(true);
  std::weak_ptr<char> alive = LifeToken();
  QObject::connect(bar, &QObject::destroyed, [this, alive, bar] {
    if (alive.expired() || bar_ != bar) return;
    bar_ = nullptr;
    barShown_.store(false);
  });
  FillMenu(bar, Items());
  bar->show();
}

void TMainMenu::DetachFromView() {
  QMenuBar* bar = bar_;
  bar_ = nullptr;
  barShown_.store(false);
  if (bar) bar->setParent(nullptr);
  freeMenuWidget(bar);
}

void TMainMenu::RebuildView() {
  if (!bar_) return;
  AttachToView(bar_->parentWidget());
}

// ---- TPopupMenu -------------------------------------------------------------

const TClassInfo& TPopupMenu::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPopupMenu>("TPopupMenu", &TMenu::StaticClass())
          .Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup)
          .Build();
  return info;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() {
  if (IsMainThread()) freeMenuWidget(shown_);
}

bool TPopupMenu::AutoPopup() const {
  Lock lock(menuMutex());
  return autoPopup_;
}

void TPopupMenu::SetAutoPopup(bool autoPopup) {
  Lock lock(menuMutex());
  autoPopup_ = autoPopup;
}

TComponent* TPopupMenu::PopupComponent() const {
  Lock lock(menuMutex());
  return popupComponent_;
}

void TPopupMenu::SetPopupComponent(TComponent* component) {
  TComponent* old = PopupComponent();
  if (old == component) return;
  if (old) old->RemoveFreeNotification(this);
  {
    Lock lock(menuMutex());
    popupComponent_ = component;
  }
  if (component) component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation == TOperation::opRemove && component && component == PopupComponent()) {
    Lock lock(menuMutex());
    popupComponent_ = nullptr;
  }
}

void TPopupMenu::Popup(int x, int y) {
  std::weak_ptr<char> alive = LifeToken();
  if (!IsMainThread()) {
    RunOrPostToMainThread([this, alive, x, y] {
      if (!alive.expired()) Popup(x, y);
    });
    return;
  }
  // The handler enables and checks the items for what the menu opens on.
  if (OnPopup) {
    TNotifyEvent handler = OnPopup;
    handler(this);
    if (alive.expired()) return;
  }
  if (!ViewsAvailable()) return;
  freeMenuWidget(shown_);
  // No parent: a form freed while the menu's handler runs (from a box's
  // loop) would take the menu with it. The menu goes by itself once closed.
  auto* menu = new QMenu();
  menu->setWindowFlag(Qt::Popup);
  shown_ = menu;
  QObject::connect(menu, &QObject::destroyed, [this, alive, menu] {
    if (!alive.expired() && shown_ == menu) shown_ = nullptr;
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [this, alive, menu] {
    if (!alive.expired() && shown_ == menu) shown_ = nullptr;
    // A chosen item's handler runs after this: the widget is freed after it.
    QPointer<QWidget> held(menu);
    whenNoMenuHandlerRuns([held] {
      if (held && !held->isVisible()) delete held.data();
    });
  });
  FillMenu(menu, Items());
  menu->popup(QPoint(x, y));
}

void TPopupMenu::PopupFor(TControl* control, int screenX, int screenY) {
  if (!AutoPopup()) return;
  SetPopupComponent(control);
  QPoint at(screenX, screenY);
  if (QWidget* view = control ? control->View() : nullptr) {
    // The desktop knows where the widget really is.
    TPoint origin = control->ClientToScreen(TPoint{});
    at = view->mapToGlobal(QPoint(screenX - origin.X, screenY - origin.Y));
  }
  Popup(at.x(), at.y());
}

void TPopupMenu::PopupFrom(TComponent* popupComponent, int screenX, int screenY) {
  SetPopupComponent(popupComponent);
  Popup(screenX, screenY);
}

bool TPopupMenu::ClickDefaultItem() {
  TMenuItem* root = Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (item->Default()) {
      item->Click();
      return true;
    }
  }
  return false;
}

}  // namespace vcl
