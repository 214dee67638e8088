#pragma once
// TPageControl and its pages (TTabSheet): one page shown at a time, chosen
// by its tab or by ActivePage.
//
// A page joins a control with SetPageControl (or SetParent); the first one
// becomes the active page. A page with TabVisible off has no tab (wizards
// hide them all and step with ActivePage); hiding the tab of the active
// page activates the tab now at its place (or the last one, or none). A
// page raises OnShow when it comes into sight (it becomes the active page
// of a visible control, or its form is shown while it is active) and
// OnHide when it leaves it.
//
// Setting ActivePage in code raises nothing of the control's own; a tab
// chosen by the user asks OnChanging (which may refuse), then changes the
// page and raises OnChange.

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/win_control.h"

namespace vcl {

class TPageControl;

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TTabSheet : public TWinControl {
  VCL_CLASS(TTabSheet)
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* pageControl);
  // The position among the control's pages.
  int PageIndex() const;
  void SetPageIndex(int index);
  // The position among the visible tabs, -1 when the tab is hidden.
  int TabIndex() const;
  bool TabVisible() const;
  void SetTabVisible(bool visible);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void ParentChanged() override;
  void TextChanged() override;
  void ShowingChanged() override;
  QWidget* CreateView(QWidget* parent) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  bool shown_ = false;  // OnShow raised, OnHide not yet
};

class TPageControl : public TWinControl {
  VCL_CLASS(TPageControl)
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  // While every tab is hidden: nothing would show the focus.
  bool PassedByTab() const override;

  int PageCount() const;
  // EInvalidOperation outside the list.
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  // A page of another control is refused (nothing changes); nullptr shows
  // no page.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The active page's position among the visible tabs (-1: none shown).
  int TabIndex() const;
  void SetTabIndex(int index);
  // Tabs in several rows when they do not fit (stored; one scrolling row
  // is shown).
  bool MultiLine() const;
  void SetMultiLine(bool multiLine);
  // The next or previous page with a visible tab, wrapping around, as the
  // user would choose it (OnChanging, OnChange).
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  // The area the pages fill, in client coordinates.
  TRect DisplayRect() const;

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

  // The user chose the tab at tabIndex.
  void ViewTabSelected(int tabIndex);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void AdjustClientRect(TRect& rect) const override;
  // The tab row follows the font: the pages are placed again.
  void FontChanged() override;
  virtual bool CanChange();
  virtual void Change();

 private:
  friend class TTabSheet;
  void insertPage(TTabSheet* page);
  void removePage(TTabSheet* page);
  void changeActivePage(TTabSheet* page);
  void tabVisibilityChanged(TTabSheet* page);
  std::vector<TTabSheet*> pages() const;
  std::vector<TTabSheet*> visibleTabs() const;
  int tabHeight() const;
  // A user's change: OnChanging, the page, OnChange.
  void userChange(TTabSheet* page);

  std::vector<TTabSheet*> pages_;  // guarded by the state lock
  TTabSheet* activePage_ = nullptr;
  bool multiLine_ = false;
};

}  // namespace vcl
