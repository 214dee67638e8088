#pragma once
// Menus: the form's menu bar (TMainMenu), pop-up menus (TPopupMenu) and
// their items (TMenuItem).
//
// Items form a tree under the menu's Items. A caption of "-" is a
// separator; "&" marks the accelerator ("&&" shows "&"). A ShortCut (F5,
// Ctrl+H) reaches its item through the key handling of the form: the
// pop-up menus of the focused control and of its parents first, then the
// form's Menu - before OnKeyDown, with or without a widget. Setting
// Checked never clicks. Item state may be read and written from any
// thread; the menu widgets follow on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/control.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/tray_backend.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vcl {

class TMenu;
class TCustomForm;

// A key with its modifiers in one number: the virtual key in the low byte,
// scShift, scCtrl and scAlt above it.
using TShortCut = uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(uint16_t key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift);
// "Ctrl+H", "Shift+F5", "Del"; "" for scNone.
std::string ShortCutToText(TShortCut shortCut);
// The reverse of ShortCutToText (letter case ignored); scNone when the
// text names no key.
TShortCut TextToShortCut(std::string_view text);

class TMenuItem : public TComponent {
  VCL_CLASS(TMenuItem)
 public:
  explicit TMenuItem(TComponent* owner);
  // Frees the items below it and leaves its parent.
  ~TMenuItem() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // A check mark; setting it raises nothing.
  bool Checked() const;
  void SetChecked(bool checked);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  // The item a double click on a tray icon chooses; shown in bold.
  bool Default() const;
  void SetDefault(bool isDefault);
  // Index into the menu's Images; -1 for none.
  int ImageIndex() const;
  void SetImageIndex(int index);
  TShortCut ShortCut() const;
  void SetShortCut(TShortCut shortCut);
  // The caption is "-".
  bool IsLine() const;

  // The items below this one.
  int Count() const;
  TMenuItem* Items(int index) const;
  TMenuItem* operator[](int index) const { return Items(index); }
  int IndexOf(const TMenuItem* item) const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item at index out of this one, without freeing it.
  void Delete(int index);
  void Remove(TMenuItem* item);
  // Frees every item below this one.
  void Clear();
  // The item below this one whose caption, without accelerators, is caption
  // (letter case ignored); nullptr when none.
  TMenuItem* Find(std::string_view caption) const;
  TMenuItem* Parent() const;
  int MenuIndex() const;
  // The menu the item belongs to, through its parents; nullptr when none.
  TMenu* GetParentMenu() const;

  // Raises OnClick when the item is enabled; on the main thread (posted
  // when called elsewhere).
  virtual void Click();

  TNotifyEvent OnClick;

  // The widget side (main thread): the action that shows this item.
  QAction* ViewAction() const { return action_; }
  void SetViewAction(QAction* action);

 private:
  friend class TMenu;
  // The state changed: the action shows it again (posted from other threads).
  void stateChanged();
  // Items were added or removed below this one.
  void structureChanged();
  void setOwnerMenu(TMenu* menu);

  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  int imageIndex_ = -1;
  TShortCut shortCut_ = scNone;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item only
  std::vector<TMenuItem*> items_;
  QAction* action_ = nullptr;  // main thread
  std::shared_ptr<char> life_;
};

class TMenu : public TComponent {
  VCL_CLASS(TMenu)
 public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;

  // The root of the items; its own caption is never shown.
  TMenuItem* Items() const { return items_; }
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* images);

  // The item with this shortcut, searched depth first; nullptr when none.
  TMenuItem* FindItem(TShortCut shortCut) const;
  // A key stroke: when an item has it as its shortcut, the item is clicked
  // (its parents first, as when their menus open) if it and they are
  // enabled, and the stroke is used up (true) even when it is not.
  bool IsShortCut(uint16_t key, TShiftState shift);

  // The menu's widgets must show the items again (main thread).
  virtual void RebuildView() {}
  // A widget shows the items all the time (a pop-up menu is built anew each
  // time it opens); any thread.
  virtual bool ViewShown() const { return false; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  // Fills a menu or menu bar widget with the items below parent.
  void FillMenu(QWidget* menuOrBar, TMenuItem* parent);
  // Brings an item's action in line with the item (main thread).
  void UpdateAction(TMenuItem* item);
  std::weak_ptr<char> LifeToken() const { return life_; }

 private:
  friend class TMenuItem;
  // Items came or went: the widget is built again, once, from the loop.
  void viewChanged();

  TMenuItem* items_;
  TCustomImageList* images_ = nullptr;
  std::atomic<bool> rebuildPending_{false};
  std::shared_ptr<char> life_;
};

// The menu bar of a form (TCustomForm::SetMenu).
class TMainMenu : public TMenu {
  VCL_CLASS(TMainMenu)
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;

  // The bar's height when shown on a form.
  static constexpr int kBarHeight = 20;

  // Forms call these: the bar widget on a form's view (main thread).
  void AttachToView(QWidget* formView);
  void DetachFromView();
  QMenuBar* BarView() const { return bar_; }
  void RebuildView() override;
  bool ViewShown() const override { return barShown_.load(); }

 private:
  QMenuBar* bar_ = nullptr;  // main thread
  std::atomic<bool> barShown_{false};
};

class TPopupMenu : public TMenu, public TPopupMenuSlot, public TTrayMenuSlot {
  VCL_CLASS(TPopupMenu)
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // A right click on a control opens the menu (else only Popup does).
  void SetAutoPopup(bool autoPopup);
  // The control (or tray icon) the menu was last opened for.
  TComponent* PopupComponent() const;
  void SetPopupComponent(TComponent* component);

  // Raises OnPopup, then shows the menu at a screen position (when there
  // are widgets). Returns at once; a chosen item is clicked later, from the
  // message loop. Main thread (posted when called elsewhere).
  void Popup(int x, int y);
  // The menu widget while it is open, else nullptr (main thread).
  QMenu* PopupView() const { return shown_; }

  void PopupFor(TControl* control, int screenX, int screenY) override;
  void PopupFrom(TComponent* popupComponent, int screenX, int screenY) override;
  bool AutoPopup() const override;
  // Clicks the first item (in menu order, depth first) marked Default.
  bool ClickDefaultItem() override;

  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool autoPopup_ = true;
  TComponent* popupComponent_ = nullptr;
  QMenu* shown_ = nullptr;  // main thread
};

}  // namespace vcl
