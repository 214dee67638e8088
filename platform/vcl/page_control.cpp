/*
 * Keeps an ordered list of pages with at most one active, and mirrors it in a tab bar. A sheet's
 * parent decides its membership: ParentChanged takes it out of the old control and puts it into
 * the new one. Changes made by code and by the user meet in changeActivePage, which moves the
 * focus and swaps the pages' visibility; the user's way there is userChange, which wraps it in
 * OnChanging and OnChange. The list is guarded by the state lock, and longer work runs on copies
 * of it. Changed asks for a refresh, and UpdateView then brings the tab bar in line.
 */
#include "platform/vcl/page_control.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <cmath>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// The margin around the pages. It leaves room for the frame, which paintEvent draws up to two
// pixels outside DisplayRect.
constexpr int kPageBorder = 4;

// The widget of a page control: a tab bar over a raised frame; the pages'
// widgets lie inside the frame.
class PageControlView : public TView<QWidget> {
 public:
  PageControlView(TPageControl* owner, QWidget* parent) : TView<QWidget>(owner, parent) {
    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    // Qt reports index -1 when the bar has no current tab, which is not a choice and is dropped.
    QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
      auto* self = dynamic_cast<TPageControl*>(Owner());
      if (self && index >= 0)
        msg::guarded("page control tab", [&] { self->ViewTabSelected(index); });
    });
  }
  QTabBar* tabs() const { return tabs_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto* self = dynamic_cast<TPageControl*>(Owner());
    if (!self) return;
    QPainter p(this);
    p.fillRect(rect(), ToQColor(self->Color()));
    TRect d = self->DisplayRect();
    // QRect::right() is left + width - 1: a display area from x 4 to 285 gives a frame from 2 to
    // 286. The two dark columns, 285 and 286, then lie just outside the pages.
    QRect frame(d.Left - 2, d.Top - 2, d.Width() + 4, d.Height() + 4);
    int l = frame.left(), t = frame.top(), r = frame.right(), b = frame.bottom();
    p.setPen(ToQColor(clBtnHighlight));
    p.drawLine(l, t, r - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(ToQColor(cl3DDkShadow));
    p.drawLine(l, b, r, b);
    p.drawLine(r, t, r, b);
    p.setPen(ToQColor(clBtnShadow));
    p.drawLine(l + 1, b - 1, r - 1, b - 1);
    p.drawLine(r - 1, t + 1, r - 1, b - 1);
  }

 private:
  QTabBar* tabs_;
};

}  // namespace

// ---- TTabSheet ------------------------------------------------------------------

const TClassInfo& TTabSheet::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTabSheet>("TTabSheet", &TWinControl::StaticClass())
          .Property("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption)
          .Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
          .Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
          .Build();
  return info;
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  // Pages fill the control's display area; only the active one is visible.
  SetAlign(TAlign::alClient);
  // A new sheet stays hidden until changeActivePage picks it, so it does not cover the page
  // already showing.
  SetVisible(false);
}

// If the control was destroyed first, its destructor has cleared pageControl_ and nothing is
// called here.
TTabSheet::~TTabSheet() {
  if (TPageControl* control = PageControl()) control->removePage(this);
}

TPageControl* TTabSheet::PageControl() const {
  return Get(pageControl_);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  SetParent(pageControl);
}

// pageControl_ still names the previous control at this point, so comparing it with the new parent
// shows whether the sheet moved. A parent that is not a page control counts as none. The new
// control is stored before insertPage, so whatever runs from there already sees it.
void TTabSheet::ParentChanged() {
  TWinControl::ParentChanged();
  auto* control = dynamic_cast<TPageControl*>(Parent());
  TPageControl* old = PageControl();
  if (control == old) return;
  if (old) old->removePage(this);
  Put(pageControl_, control);
  if (control) control->insertPage(this);
}

int TTabSheet::PageIndex() const {
  TPageControl* control = PageControl();
  if (!control) return -1;
  std::vector<TTabSheet*> pages = control->pages();
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetPageIndex(int index) {
  TPageControl* control = PageControl();
  if (!control) return;
  {
    std::lock_guard lock(control->StateMutex());
    auto& pages = control->pages_;
    auto it = std::find(pages.begin(), pages.end(), this);
    if (it == pages.end()) return;
    pages.erase(it);
    // The index is the final position, so it is clamped after the erase. With A, B, C, moving A to
    // 5 leaves two pages, clamps to 2 and gives B, C, A. The active page is held by pointer and is
    // not affected.
    index = std::clamp(index, 0, static_cast<int>(pages.size()));
    pages.insert(pages.begin() + index, this);
  }
  control->Changed(aspect::State);
}

// Hidden tabs are not counted: with A, a hidden B and C, page C has PageIndex 2 but TabIndex 1.
int TTabSheet::TabIndex() const {
  TPageControl* control = PageControl();
  if (!control) return -1;
  std::vector<TTabSheet*> tabs = control->visibleTabs();
  auto it = std::find(tabs.begin(), tabs.end(), this);
  return it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin());
}

bool TTabSheet::TabVisible() const {
  return Get(tabVisible_);
}

void TTabSheet::SetTabVisible(bool visible) {
  if (!Put(tabVisible_, visible)) return;
  if (TPageControl* control = PageControl()) control->tabVisibilityChanged(this);
}

void TTabSheet::TextChanged() {
  TWinControl::TextChanged();
  // The caption is the tab's text, so the tab bar has to be refreshed.
  if (TPageControl* control = PageControl()) control->Changed(aspect::State);
}

void TTabSheet::ShowingChanged() {
  TWinControl::ShowingChanged();
  // A sheet being destroyed counts as out of sight. shown_ holds the last state announced, which
  // keeps OnShow and OnHide in alternation when the same state is reported again.
  bool showing = !IsDestroying() && Showing();
  if (Put(shown_, showing)) RaiseEvent(showing ? OnShow : OnHide);
}

QWidget* TTabSheet::CreateView(QWidget* parent) {
  QWidget* view = TWinControl::CreateView(parent);
  // A Qt child widget is otherwise see-through, and the control's own painting would appear behind
  // the page.
  view->setAutoFillBackground(true);
  return view;
}

// ---- TPageControl -----------------------------------------------------------------

const TClassInfo& TPageControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPageControl>("TPageControl", &TWinControl::StaticClass())
          .Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
          .Property("TabIndex", &TPageControl::TabIndex, &TPageControl::SetTabIndex)
          .Property("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine)
          .Build();
  return info;
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

// With every tab hidden (a wizard's pages) nothing of the control itself
// shows the focus or acts on a key. It may still hold the focus, as the
// form's first control (Return then presses the default button, not the
// first button in the tab order) and as a page goes out of sight.
bool TPageControl::PassedByTab() const {
  return visibleTabs().empty();
}

TPageControl::~TPageControl() {
  // The pages (children) are freed after this part of the control is gone.
  std::lock_guard lock(StateMutex());
  // Cuts the pages loose so that their destructors, which run later, find no control and do not
  // call removePage on it.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

std::vector<TTabSheet*> TPageControl::pages() const {
  std::lock_guard lock(StateMutex());
  return pages_;
}

// Keeps page order. Positions in this list are also the tab bar's indexes, because UpdateView
// fills the bar from it.
std::vector<TTabSheet*> TPageControl::visibleTabs() const {
  std::vector<TTabSheet*> tabs;
  for (TTabSheet* page : pages())
    if (page->TabVisible()) tabs.push_back(page);
  return tabs;
}

int TPageControl::PageCount() const {
  std::lock_guard lock(StateMutex());
  return static_cast<int>(pages_.size());
}

TTabSheet* TPageControl::Pages(int index) const {
  std::lock_guard lock(StateMutex());
  if (index < 0 || index >= static_cast<int>(pages_.size()))
    throw EInvalidOperation("Page index out of bounds (" + std::to_string(index) + ")");
  return pages_[static_cast<size_t>(index)];
}

TTabSheet* TPageControl::ActivePage() const {
  return Get(activePage_);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->PageControl() != this) return;
  changeActivePage(page);
}

int TPageControl::ActivePageIndex() const {
  std::lock_guard lock(StateMutex());
  // With no active page the search is for nullptr, which is not in the list, so the answer is -1.
  auto it = std::find(pages_.begin(), pages_.end(), activePage_);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// An index outside the list leaves page null and so shows no page, whereas SetTabIndex ignores
// such an index.
void TPageControl::SetActivePageIndex(int index) {
  TTabSheet* page = nullptr;
  {
    std::lock_guard lock(StateMutex());
    if (index >= 0 && index < static_cast<int>(pages_.size()))
      page = pages_[static_cast<size_t>(index)];
  }
  changeActivePage(page);
}

int TPageControl::TabIndex() const {
  TTabSheet* active = ActivePage();
  std::vector<TTabSheet*> tabs = visibleTabs();
  auto it = std::find(tabs.begin(), tabs.end(), active);
  return it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin());
}

void TPageControl::SetTabIndex(int index) {
  std::vector<TTabSheet*> tabs = visibleTabs();
  if (index >= 0 && index < static_cast<int>(tabs.size()))
    changeActivePage(tabs[static_cast<size_t>(index)]);
}

bool TPageControl::MultiLine() const {
  return Get(multiLine_);
}

void TPageControl::SetMultiLine(bool multiLine) {
  if (Put(multiLine_, multiLine)) Changed(aspect::State);
}

int TPageControl::tabHeight() const {
  // Without tabs the row takes no height and the pages move up into its place.
  if (visibleTabs().empty()) return 0;
  // From the font size rather than its metrics: alignment may run on any
  // thread.
  int px = PixelsOfPoints(Font()->Snapshot().Size);
  // A font of 13 pixels gives 15.6, rounded to 16, plus 8: a row of 24.
  return static_cast<int>(std::lround(px * 1.2)) + 8;
}

// At 289 by 193 with a tab row of 24 this is left 4, top 28, right 285, bottom 189. The max calls
// keep the area from turning negative when the control is smaller than its margins.
TRect TPageControl::DisplayRect() const {
  int top = tabHeight() + kPageBorder;
  int w = Width(), h = Height();
  return Rect(kPageBorder, top, std::max(kPageBorder, w - kPageBorder),
              std::max(top, h - kPageBorder));
}

void TPageControl::AdjustClientRect(TRect& rect) const {
  // Pages are aligned alClient, so this is what places them below the tab row and inside the
  // frame.
  rect = DisplayRect();
}

void TPageControl::FontChanged() {
  TWinControl::FontChanged();
  Realign();
}

void TPageControl::insertPage(TTabSheet* page) {
  bool first;
  {
    std::lock_guard lock(StateMutex());
    if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
    pages_.push_back(page);
    // This holds for the very first page, but also for a page that joins after the active page was
    // set to nullptr.
    first = activePage_ == nullptr;
  }
  // Runs after the lock is released, since showing a page can raise events. A page that does not
  // become active is hidden explicitly, as it may have been visible before it joined.
  if (first)
    changeActivePage(page);
  else
    page->SetVisible(false);
  Changed(aspect::State);
  Realign();
}

void TPageControl::removePage(TTabSheet* page) {
  bool wasActive;
  TTabSheet* next = nullptr;
  {
    std::lock_guard lock(StateMutex());
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    size_t at = static_cast<size_t>(it - pages_.begin());
    pages_.erase(it);
    wasActive = activePage_ == page;
    // After the erase, the follower sits at the same index. With A, B, C and B active, at is 1 and
    // C is next; with C active, at is 2, past the end, and B is next.
    if (wasActive) {
      activePage_ = nullptr;
      // The page that followed it, else the one before.
      if (at < pages_.size())
        next = pages_[at];
      else if (!pages_.empty())
        next = pages_.back();
    }
  }
  // activePage_ is already null, so changeActivePage sees no old page and leaves the removed one's
  // visibility alone. No neighbour is activated while the page or the control is being destroyed.
  if (wasActive && !IsDestroying() && !page->IsDestroying()) changeActivePage(next);
  if (!IsDestroying()) {
    Changed(aspect::State);
    Realign();
  }
}

void TPageControl::changeActivePage(TTabSheet* page) {
  TTabSheet* old = ActivePage();
  if (old == page) return;
  // Focus is handled on the main thread only; a call from another thread changes the page without
  // the exit check.
  if (IsMainThread()) {
    // The focus leaves a page that goes out of sight; an exit check that
    // keeps it there keeps the page too.
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    if (old && focused && old->ContainsControl(focused) && form) {
      if (CanFocus())
        form->FocusControl(this);
      else
        form->FocusControl(nullptr);
      // The focus did not leave, so the old page stays active. Changed makes the tab bar return to
      // its tab.
      if (form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
        Changed(aspect::State);
        return;
      }
    }
  }
  // Stored before the visibility changes, so OnShow and OnHide handlers already read the new
  // ActivePage.
  Put(activePage_, page);
  // The new page shows before the old one hides.
  if (page) page->SetVisible(true);
  if (old) old->SetVisible(false);
  Changed(aspect::State);
}

void TPageControl::tabVisibilityChanged(TTabSheet* page) {
  // While the control is loading, hiding or showing a tab does not move the active page.
  if (!IsLoading()) {
    TTabSheet* active = ActivePage();
    if (page == active && !page->TabVisible()) {
      // The tab now at the hidden tab's place, or the last one.
      int place = 0;
      // Counts the visible tabs before the hidden one. With A, B, C and B hidden, place is 1 and C
      // follows; with C hidden, place is 2, limited to 1, and B follows. With no tabs left, no
      // page is shown.
      for (TTabSheet* p : pages()) {
        if (p == page) break;
        if (p->TabVisible()) ++place;
      }
      std::vector<TTabSheet*> tabs = visibleTabs();
      TTabSheet* next =
          tabs.empty() ? nullptr : tabs[static_cast<size_t>(std::min<int>(place, tabs.size() - 1))];
      changeActivePage(next);
    } else if (!active && page->TabVisible()) {
      changeActivePage(page);
    }
  }
  Changed(aspect::State);
  Realign();
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  std::vector<TTabSheet*> list = pages();
  if (list.empty()) return;
  int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), ActivePage());
  // With no active page the start is chosen so that the first step lands on an end of the list:
  // forward from n - 1 to 0, backward from 0 to n - 1.
  int start = it == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  for (int step = 0; step < n; ++step) {
    // Adding n before subtracting keeps the remainder from going negative. The last of the n steps
    // comes back to the start, so a lone visible page finds itself and nothing changes.
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet* page = list[static_cast<size_t>(i)];
    if (checkTabVisible && !page->TabVisible()) continue;
    if (page != ActivePage()) userChange(page);
    return;
  }
}

bool TPageControl::CanChange() {
  bool allow = true;
  if (OnChanging) {
    // Called through a copy, so the handler can replace OnChanging while it runs.
    TTabChangingEvent handler = OnChanging;
    handler(this, allow);
  }
  return allow;
}

void TPageControl::Change() {
  RaiseEvent(OnChange);
}

void TPageControl::userChange(TTabSheet* page) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, page] { userChange(page); });
    return;
  }
  // An OnChanging handler may free this control; the token tells whether members can still be
  // touched afterwards.
  std::weak_ptr<char> alive = LifeToken();
  if (!CanChange()) {
    if (!alive.expired()) Changed(aspect::State);  // the tab bar goes back
    return;
  }
  if (alive.expired()) return;
  changeActivePage(page);
  // OnChange is raised only if the page took effect, as changeActivePage gives up when the focus
  // stays in the old page.
  if (ActivePage() == page) Change();
}

void TPageControl::ViewTabSelected(int tabIndex) {
  // The index counts visible tabs, not pages. One that is out of range or names the active page
  // only refreshes the bar.
  std::vector<TTabSheet*> tabs = visibleTabs();
  if (tabIndex >= 0 && tabIndex < static_cast<int>(tabs.size()) &&
      tabs[static_cast<size_t>(tabIndex)] != ActivePage())
    userChange(tabs[static_cast<size_t>(tabIndex)]);
  else
    Changed(aspect::State);
}

QWidget* TPageControl::CreateView(QWidget* parent) {
  return new PageControlView(this, parent);
}

void TPageControl::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  auto* view = static_cast<PageControlView*>(View());
  QTabBar* bar = view->tabs();
  // What we set is no choice of the user.
  QSignalBlocker block(bar);
  if (aspects & aspect::Font) bar->setFont(ToQFont(Font()->Snapshot()));
  if (aspects & (aspect::State | aspect::Bounds | aspect::Font)) {
    std::vector<TTabSheet*> tabs = visibleTabs();
    // The tabs are rebuilt only when their number or a text differs, so a resize leaves them in
    // place.
    bool same = bar->count() == static_cast<int>(tabs.size());
    for (int i = 0; same && i < bar->count(); ++i)
      same = bar->tabText(i) == ToQString(StripAccelChars(tabs[static_cast<size_t>(i)]->Caption()));
    if (!same) {
      while (bar->count() > 0) bar->removeTab(bar->count() - 1);
      for (TTabSheet* page : tabs) bar->addTab(ToQString(StripAccelChars(page->Caption())));
    }
    int height = tabHeight();
    bar->setVisible(height > 0);
    // The bar reaches two pixels into the frame: with a height of 24 it covers y 2 to 27, the
    // frame's top line is at 26 and the pages start at 28.
    bar->setGeometry(2, 2, std::max(Width() - 4, 0), height + 2);
    int index = TabIndex();
    if (bar->currentIndex() != index) bar->setCurrentIndex(index);
    // The frame's place depends on the tab height and the control's size, so it is painted again.
    view->update();
  }
}

}  // namespace vcl
