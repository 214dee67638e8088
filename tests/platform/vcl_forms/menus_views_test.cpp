// Menus, tool bars, list views and tree views without any widget: the
// state, events, shortcuts and drag and drop the console's forms rely on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/core/prop_access.h"
#include "platform/vcl/drag.h"
#include "tests/platform/vcl_forms/menus_views_form.h"

namespace {

using namespace vcl;
using menus_views::TConsoleForm;

// Holds a form created with a null owner, so no other component frees it; the destructor does,
// even when a failed ASSERT leaves the test early. Do not copy it, because both copies would free
// the same form. Setting form to null tells the destructor there is nothing left to free.
struct ConsoleFormPtr {
  TConsoleForm* form = new TConsoleForm(nullptr);
  ~ConsoleFormPtr() {
    if (form) form->Free();
  }
  TConsoleForm* operator->() const { return form; }
};

// Reads the captions by index, so comparing the result with a list checks the order of the items
// as well as their text.
std::vector<std::string> captions(TListView* view) {
  std::vector<std::string> list;
  for (int i = 0; i < view->Items()->Count(); ++i)
    list.push_back(view->Items()->Item(i)->Caption());
  return list;
}

// Works in whole pixels: a row from Left 0 to Right 280 gives X 140. The tests aim their hit tests
// and drags here to stay clear of a row's edges.
TPoint centreOf(const TRect& r) {
  return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Takes each shortcut round in both directions: key and shift to a TShortCut, that to text, the
// text back to the same value, and the value apart again. The last case fixes the order of the
// modifiers in the text as Shift, Ctrl, Alt, whatever order a set lists them in.
TEST(MenusViews, ShortCutsReadAndWriteAsMenusShowThem) {
  struct Case {
    uint16_t key;
    TShiftState shift;
    const char* text;
  };
  using enum TShiftStateItem;
  for (const Case& c : {Case{VK_F5, {}, "F5"}, Case{'H', {ssCtrl}, "Ctrl+H"},
                        Case{VK_DELETE, {ssShift}, "Shift+Del"},
                        Case{'X', {ssShift, ssCtrl, ssAlt}, "Shift+Ctrl+Alt+X"}}) {
    TShortCut s = ShortCut(c.key, c.shift);
    EXPECT_EQ(ShortCutToText(s), c.text);
    EXPECT_EQ(TextToShortCut(c.text), s) << c.text;
    uint16_t key;
    TShiftState shift;
    ShortCutToKey(s, key, shift);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(shift, c.shift);
  }
  // Reading ignores case. Text with a modifier but no key, or with an unknown modifier, gives
  // scNone instead of an error, and scNone in turn is written as empty text.
  EXPECT_EQ(TextToShortCut("ctrl+h"), TextToShortCut("Ctrl+H"));
  EXPECT_EQ(TextToShortCut("Ctrl+"), scNone);
  EXPECT_EQ(TextToShortCut("Hyper+Q"), scNone);
  EXPECT_EQ(ShortCutToText(scNone), "");
}

// F5 reaches its item through the form's key handling with no widget: the
// focused view's pop-up menu first, the form's menu when no pop-up has it;
// a disabled item still takes its key, so OnKeyDown never sees it.
TEST(MenusViews, ShortCutsReachTheirItemsBeforeOnKeyDown) {
  ConsoleFormPtr f;
  std::vector<std::string> clicks;
  // One handler serves all five items and tells them apart by the sender, so clicks records both
  // which items fired and in what order.
  for (TMenuItem* item :
       {f->Refresh1, f->Refresh2, f->AlertHistory1, f->DeleteGenericDevise1, f->View1})
    item->OnClick = [&clicks](TObject* sender) {
      clicks.push_back(static_cast<TMenuItem*>(sender)->Name());
    };
  std::vector<uint16_t> keyDowns;
  f->serverview->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { keyDowns.push_back(key); };

  // The key goes to the form itself here, not to serverview, so Refresh2 of the main menu answers
  // and not Refresh1 of the pop-up.
  f.form->SendKey(VK_F5);
  EXPECT_EQ(clicks, (std::vector<std::string>{"View1", "Refresh2"}));  // the parent opens first

  clicks.clear();
  f->serverview->SetFocus();
  f->serverview->SendKey(VK_F5);
  f->serverview->SendKey('H', {TShiftStateItem::ssCtrl});
  f->serverview->SendKey(VK_F9);
  // Three keys give these three clicks: F5 clicks Refresh1, Ctrl+H clicks View1 and then
  // AlertHistory1, and F9 clicks nothing. F9 is missing from keyDowns too, so it was taken without
  // any effect.
  EXPECT_EQ(clicks, (std::vector<std::string>{"Refresh1", "View1", "AlertHistory1"}));
  EXPECT_TRUE(keyDowns.empty());

  // F2 belongs to no item and so arrives at the handler. This also proves that keyDowns was empty
  // above because the menus took the keys, not because the handler was never called.
  f->serverview->SendKey(VK_F2);
  EXPECT_EQ(keyDowns, std::vector<uint16_t>{VK_F2});
}

TEST(MenusViews, CheckedNeverClicksAndDisabledItemsDoNotClick) {
  ConsoleFormPtr f;
  int clicks = 0;
  f->oolbar1->OnClick = [&](TObject*) { ++clicks; };
  // Setting false and then true forces at least one real change whatever state the item starts in,
  // so a click raised by a change could not go unnoticed.
  f->oolbar1->SetChecked(false);
  f->oolbar1->SetChecked(true);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(GetEnumProp(f->oolbar1, "Checked"), "True");
  // The same property is written here through the component found by its name, and given as text.
  // The setter reports success, and the item's own Checked() must agree without a click being
  // raised.
  EXPECT_TRUE(SetEnumProp(f.form->FindComponent("oolbar1"), "Checked", "False"));
  EXPECT_FALSE(f->oolbar1->Checked());
  EXPECT_EQ(clicks, 0);

  f->oolbar1->Click();
  EXPECT_EQ(clicks, 1);
  // Disabling the item blocks even a Click() made from code, so the count stays at 1.
  f->oolbar1->SetEnabled(false);
  f->oolbar1->Click();
  EXPECT_EQ(clicks, 1);
}

TEST(MenusViews, ItemsFormATreeFreedWithTheirParent) {
  ConsoleFormPtr f;
  TMenuItem* view = f->View1;
  // Stops the test if the count is wrong, since the index reads below rely on four items. Valid
  // indexes are 0 to 3, and Items(4) throws instead of returning null.
  ASSERT_EQ(view->Count(), 4);
  EXPECT_TRUE(view->Items(1)->IsLine());
  EXPECT_EQ(view->Find("refresh"), f->Refresh2);
  EXPECT_EQ(f->AlertHistory1->MenuIndex(), 3);
  EXPECT_EQ(f->AlertHistory1->GetParentMenu(), f->MainMenu1);
  EXPECT_THROW(view->Items(4), EComponentError);
  EXPECT_THROW(f->File1->Add(f->Refresh2), EComponentError);  // it has a parent

  // Remove detaches the item but does not free it: its parent becomes null and the same object can
  // go back in, this time at the front.
  view->Remove(f->oolbar1);
  EXPECT_EQ(view->Count(), 3);
  EXPECT_EQ(f->oolbar1->Parent(), nullptr);
  view->Insert(0, f->oolbar1);
  EXPECT_EQ(view->Items(0), f->oolbar1);

  // Counted after oolbar1 is back under View1, so Clear frees four items and the form owns four
  // components fewer. The form's pointers to those items must not be used afterwards.
  int before = f.form->ComponentCount();
  view->Clear();
  EXPECT_EQ(view->Count(), 0);
  EXPECT_EQ(f.form->ComponentCount(), before - 4);
  EXPECT_EQ(f.form->FindComponent("Refresh2"), nullptr);
  // Its shortcut went with it: F5 now finds no item of the main menu.
  EXPECT_FALSE(f->MainMenu1->IsShortCut(VK_F5, {}));
}

// The pop-up opens on a right click for the control clicked; its handler
// sets the items up first; the tray icon clicks its default item.
TEST(MenusViews, PopupMenuRaisesOnPopupForTheControlClicked) {
  ConsoleFormPtr f;
  std::vector<TComponent*> openedFor;
  f->PopupMenu1->OnPopup = [&](TObject*) {
    // PopupComponent is read inside the handler, so it must already name the clicked control when
    // OnPopup runs.
    openedFor.push_back(f->PopupMenu1->PopupComponent());
    f->DeleteGenericDevise1->SetEnabled(true);
  };
  EXPECT_TRUE(f->serverview->ViewContextPopup(20, 30));
  EXPECT_EQ(openedFor, std::vector<TComponent*>{f->serverview});
  EXPECT_TRUE(f->DeleteGenericDevise1->Enabled());

  // With AutoPopup off a right click no longer raises OnPopup, so the count stays at 1.
  f->PopupMenu1->SetAutoPopup(false);
  f->serverview->ViewContextPopup(20, 30);
  EXPECT_EQ(openedFor.size(), 1u);
  f->PopupMenu1->Popup(5, 5);  // code opens it all the same
  EXPECT_EQ(openedFor.size(), 2u);

  int defaultClicks = 0;
  f->Details1->OnClick = [&](TObject*) { ++defaultClicks; };
  // With no default item set the call clicks nothing and returns false; after SetDefault the same
  // call clicks Details1 once.
  EXPECT_FALSE(f->PopupMenu1->ClickDefaultItem());
  f->Details1->SetDefault(true);
  EXPECT_TRUE(f->PopupMenu1->ClickDefaultItem());
  EXPECT_EQ(defaultClicks, 1);

  // Freed, the menu leaves no dangling reference behind.
  f->PopupMenu1->Free();
  // The form's field and the view's PopupMenu property are separate references. The test resets
  // the field by hand so that nothing uses the freed menu through it, while the view must have
  // dropped its own.
  f.form->PopupMenu1 = nullptr;
  EXPECT_EQ(f->serverview->PopupMenu(), nullptr);
  EXPECT_FALSE(f->serverview->ViewContextPopup(20, 30));
}

// The menu bar takes its height from the window, not from the client area.
TEST(MenusViews, MenuBarKeepsTheClientArea) {
  ConsoleFormPtr f;
  EXPECT_EQ(f.form->ClientHeight(), 360);
  EXPECT_EQ(f.form->MenuBarHeight(), TMainMenu::kBarHeight);
  // Taken with the menu bar in place. Removing the menu shortens the window by kBarHeight and
  // setting it again restores this height, while the client height stays 360.
  int height = f.form->Height();
  f.form->SetMenu(nullptr);
  EXPECT_EQ(f.form->ClientHeight(), 360);
  EXPECT_EQ(f.form->Height(), height - TMainMenu::kBarHeight);
  EXPECT_EQ(GetObjectProp(f.form, "Menu"), nullptr);
  // Setting the menu as a named property must have the same effect as SetMenu, including the
  // change of the window's height.
  SetObjectProp(f.form, "Menu", f->MainMenu1);
  EXPECT_EQ(f.form->Menu(), f->MainMenu1);
  EXPECT_EQ(f.form->Height(), height);
}

TEST(MenusViews, ToolBarLinesButtonsUpAndCheckButtonsToggle) {
  ConsoleFormPtr f;
  TToolBar* bar = f->ToolBar1;
  ASSERT_EQ(bar->ButtonCount(), 4);
  EXPECT_EQ(bar->Buttons(2), f->ToolButton5);
  EXPECT_EQ(f->ToolButton5->Index(), 2);
  std::vector<int> lefts;
  for (int i = 0; i < bar->ButtonCount(); ++i) lefts.push_back(bar->Buttons(i)->Left());
  // Each button starts where the one before it ends: 0, then 0 + 23 = 23, then 23 + 8 = 31 after
  // the separator, then 31 + 23 = 54.
  EXPECT_EQ(lefts, (std::vector<int>{0, 23, 31, 54}));  // a separator is 8 wide
  EXPECT_EQ(f->ToolButton7->Height(), 22);

  bar->SetButtonWidth(38);
  bar->SetButtonHeight(38);
  // The new width applies to buttons but not to the separator, which stays 8 wide: 38 + 8 + 38 =
  // 84 for the fourth button.
  EXPECT_EQ(f->ToolButton7->BoundsRect(), Bounds(84, 2, 38, 38));
  // A hidden button gives up its room, so the separator that followed it moves to the left edge.
  f->ToolButton2->SetVisible(false);
  EXPECT_EQ(f->ToolButton1->Left(), 0);

  int clicks = 0;
  f->ToolButton5->OnClick = [&](TObject*) { ++clicks; };
  f->ToolButton5->SetDown(true);  // code: no click
  EXPECT_EQ(clicks, 0);
  // The button was set down from code, so this click brings it up again and raises OnClick once.
  f->ToolButton5->ViewClicked();  // the user: toggles, then clicks
  EXPECT_FALSE(f->ToolButton5->Down());
  EXPECT_EQ(clicks, 1);
  // ToolButton7 does not hold its state: a click leaves it up, unlike ToolButton5, which toggles.
  f->ToolButton7->ViewClicked();
  EXPECT_FALSE(f->ToolButton7->Down());
  EXPECT_EQ(GetEnumProp(f->ToolButton1, "Style"), "tbsSeparator");
}

// Fixes the sort rule pair by pair, then shows a sorted view applying it by itself and an unsorted
// one only on request.
TEST(MenusViews, CaptionsSortInThePlatformsTextOrder) {
  struct Case {
    const char* a;
    const char* b;
  };
  // a sorts before b.
  for (const Case& c : {Case{"\\\\ZULU", "ALPHA"}, Case{"10", "A"}, Case{"alpha", "BETA"},
                        Case{"abc", "ABC"}, Case{"Ab", "abc"}, Case{"", "a"}}) {
    // The pairs show the rule: a backslash comes before letters, digits before letters, and
    // letters compare without case first. Case only breaks a tie, lower before upper, so "abc"
    // precedes "ABC", yet "Ab" precedes "abc" because it is shorter. Empty text comes first.
    EXPECT_LT(CompareCaptions(c.a, c.b), 0) << c.a << " < " << c.b;
    // The swapped pair must give the opposite sign, since a sort needs both directions to agree.
    EXPECT_GT(CompareCaptions(c.b, c.a), 0) << c.b << " > " << c.a;
  }
  EXPECT_EQ(CompareCaptions("Same", "Same"), 0);

  ConsoleFormPtr f;
  EXPECT_EQ(captions(f->serverview),
            (std::vector<std::string>{"\\\\ALPHA", "\\\\MAILHOST", "WORKGROUP"}));
  TListItem* workgroup = f->serverview->Items()->Item(2);
  // The new caption falls between \\ALPHA and \\MAILHOST, so the item moves from index 2 to 1. The
  // pointer still refers to the same item, and its two sub-items move with it.
  workgroup->SetCaption("\\\\BETA");  // sorted again at once
  EXPECT_EQ(workgroup->Index(), 1);
  EXPECT_EQ(workgroup->SubItems()->Count(), 2);

  f->ListView1->Items()->Add()->SetCaption("Alert pages");  // not sorted
  EXPECT_EQ(captions(f->ListView1).back(), "Alert pages");
  f->ListView1->AlphaSort();
  EXPECT_EQ(captions(f->ListView1),
            (std::vector<std::string>{"Alert pages", "Mail relays", "Web servers"}));
}

// Filling a sorted view inside an update sorts it once, at the end; every
// item a Delete or Clear removes is announced before it goes.
TEST(MenusViews, UpdatesSortOnceAndDeletionsAreAnnounced) {
  ConsoleFormPtr f;
  TListView* view = f->serverview;
  std::vector<std::string> gone;
  view->OnDeletion = [&](TObject* sender, TListItem* item) {
    EXPECT_EQ(sender, view);
    // The handler runs when the item has left the list but still exists, so its caption can be
    // read while its index is already -1.
    EXPECT_EQ(item->Index(), -1);  // out of the list already
    gone.push_back(item->Caption());
  };
  view->Items()->BeginUpdate();
  view->Items()->Add()->SetCaption("\\\\ZULU");
  view->Items()->Add()->SetCaption("\\\\BRAVO");
  // While the update is open the sort waits, so \\BRAVO is still last here; after EndUpdate it
  // stands at index 1.
  EXPECT_EQ(captions(view).back(), "\\\\BRAVO");  // in the order of adding
  view->Items()->EndUpdate();
  EXPECT_EQ(captions(view), (std::vector<std::string>{"\\\\ALPHA", "\\\\BRAVO", "\\\\MAILHOST",
                                                      "\\\\ZULU", "WORKGROUP"}));

  // Index 1 is \\BRAVO only because EndUpdate has sorted the view.
  view->Items()->Item(1)->Delete();
  EXPECT_EQ(gone, std::vector<std::string>{"\\\\BRAVO"});
  view->Items()->Clear();
  // The list still holds the entry from the single Delete; Clear adds the four remaining items in
  // their list order, making five.
  EXPECT_EQ(gone, (std::vector<std::string>{"\\\\BRAVO", "\\\\ALPHA", "\\\\MAILHOST",
                                            "\\\\ZULU", "WORKGROUP"}));
  EXPECT_EQ(view->Items()->Count(), 0);
}

TEST(MenusViews, SelectionAndFocusRaiseTheirEventsOncePerChange) {
  ConsoleFormPtr f;
  TListView* view = f->serverview;
  std::vector<std::string> events;
  // Both handlers write to one list, so the test also checks their order: for each item
  // OnSelectItem comes before OnChange.
  view->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
    events.push_back((selected ? "+" : "-") + item->Caption());
  };
  view->OnChange = [&](TObject*, TListItem* item, TItemChange change) {
    events.push_back(EnumInfoOf<TItemChange>().NameOf(static_cast<int>(change)) + " " +
                     item->Caption());
  };
  TListItem* alpha = view->Items()->Item(0);
  TListItem* mail = view->Items()->Item(1);

  view->SetSelected(alpha);
  mail->SetSelected(true);  // a single selection moves
  mail->SetFocused(true);
  // Seven events: two for selecting \\ALPHA, two for its loss of the selection, two for selecting
  // \\MAILHOST and one for the focus. Focus raises only OnChange, and the old item is deselected
  // before the new one is selected.
  EXPECT_EQ(events, (std::vector<std::string>{"+\\\\ALPHA", "ctState \\\\ALPHA", "-\\\\ALPHA",
                                              "ctState \\\\ALPHA", "+\\\\MAILHOST",
                                              "ctState \\\\MAILHOST", "ctState \\\\MAILHOST"}));
  EXPECT_EQ(view->Selected(), mail);
  EXPECT_EQ(view->ItemFocused(), mail);
  EXPECT_EQ(view->SelCount(), 1);

  events.clear();
  mail->SetImageIndex(0);
  // Reading a sub-item raises nothing, so the three calls give two events: ctImage from the image
  // index and ctText from the Put.
  mail->SubItems()->Strings(0);
  mail->SubItems()->Put(1, "BDC");
  EXPECT_EQ(events, (std::vector<std::string>{"ctImage \\\\MAILHOST", "ctText \\\\MAILHOST"}));

  view->SetMultiSelect(true);
  // With multiple selection on, selecting \\ALPHA leaves \\MAILHOST selected, so the count becomes
  // 2.
  alpha->SetSelected(true);
  EXPECT_EQ(view->SelCount(), 2);
  view->ClearSelection();
  EXPECT_EQ(view->SelCount(), 0);
  EXPECT_EQ(view->Selected(), nullptr);

  // The focused and the selected entry need not be the same.
  view->Items()->Item(2)->SetSelected(true);
  // The focus stayed on \\MAILHOST while the selection was cleared and then set on another item.
  EXPECT_EQ(view->ItemFocused(), mail);
  // Deleting the focused item clears the focus instead of passing it to a neighbour. The mail
  // pointer must not be used after this line.
  mail->Delete();
  EXPECT_EQ(view->ItemFocused(), nullptr);
  EXPECT_EQ(view->Items()->Count(), 2);
}

TEST(MenusViews, ReportColumnsAndTheSavedViewStyle) {
  ConsoleFormPtr f;
  TListView* view = f->serverview;
  ASSERT_EQ(view->Columns()->Count(), 3);
  EXPECT_EQ(view->Columns()->Items(1)->Caption(), "Domain");
  EXPECT_EQ(view->Columns()->Items(2)->Width(), 80);
  // Text() puts a line break after every sub-item, the last one included.
  EXPECT_EQ(view->Items()->Item(0)->SubItems()->Text(), "OFFICE\r\nPDC\r\n");

  // The property saver stores and restores the style by its member name.
  EXPECT_EQ(GetEnumProp(view, "ViewStyle"), "vsReport");
  EXPECT_TRUE(SetEnumProp(f.form->FindComponent("serverview"), "ViewStyle", "vsSmallIcon"));
  EXPECT_EQ(view->ViewStyle(), TViewStyle::vsSmallIcon);
  // An unknown member name is reported by returning false, not by throwing.
  EXPECT_FALSE(SetEnumProp(view, "ViewStyle", "vsHuge"));
  // Puts the report style back, because the row positions checked below exist only in that style.
  view->SetViewStyle(TViewStyle::vsReport);

  // Rows lie below the column headers; nothing is beside or below them.
  for (int i = 0; i < view->Items()->Count(); ++i) {
    TRect r = view->Items()->Item(i)->DisplayRect();
    EXPECT_EQ(r.Width(), 280);
    EXPECT_EQ(view->GetItemAt(r.Left + 5, centreOf(r).Y), view->Items()->Item(i));
  }
  // Y 3 lies in the column headers, above the first row. In the next check X 400 is beyond the
  // rows' width of 280.
  EXPECT_EQ(view->GetItemAt(5, 3), nullptr);
  EXPECT_EQ(view->GetItemAt(400, centreOf(view->Items()->Item(0)->DisplayRect()).Y), nullptr);

  // The arguments after the text are partial, inclusive and wrap. A full match ignores case, and
  // "\\MAIL" finds \\MAILHOST only when partial is true. A search from index 1 misses \\ALPHA at
  // index 0 unless it may wrap round to the start.
  EXPECT_EQ(view->FindCaption(0, "\\\\mailhost", false, true, false), view->Items()->Item(1));
  EXPECT_EQ(view->FindCaption(0, "\\\\MAIL", false, true, false), nullptr);
  EXPECT_EQ(view->FindCaption(0, "\\\\MAIL", true, true, false), view->Items()->Item(1));
  EXPECT_EQ(view->FindCaption(1, "\\\\alpha", false, false, false), nullptr);
  EXPECT_EQ(view->FindCaption(1, "\\\\alpha", false, false, true), view->Items()->Item(0));
}

// The console's template drop: the drag over a domain is refused, over a
// system accepted, and the drop moves the template across.
TEST(MenusViews, DragBetweenListViewsRefusedThenAcceptedAndDropped) {
  ConsoleFormPtr f;
  TListView* from = f->ListView1;
  TListView* to = f->serverview;
  std::vector<std::string> journal;
  from->OnStartDrag = [&](TObject*, TDragObject*&) { journal.push_back("start"); };
  from->OnEndDrag = [&](TObject*, TObject* target, int, int) {
    // Any target other than serverview is noted as "end on nothing", which is how a refused drop
    // shows up in the journal.
    journal.push_back(target == to ? "end on serverview" : "end on nothing");
  };
  from->Items()->Item(0)->SetSelected(true);  // "Mail relays" (sorted first)
  // Keeps a copy of the caption, because the drop takes the item out of the source view and
  // from->Selected() can no longer supply it.
  std::string dragged = from->Selected()->Caption();

  from->BeginDrag(true);
  ASSERT_TRUE(from->Dragging());
  EXPECT_EQ(DragSourceObject(), from);
  // The rows are looked up by caption, so the test does not depend on where the sort has placed
  // them.
  TListItem* workgroup = to->FindCaption(0, "WORKGROUP", false, true, false);
  TListItem* alpha = to->FindCaption(0, "\\\\ALPHA", false, true, false);
  TPoint overDomain = centreOf(workgroup->DisplayRect());
  TPoint overSystem = centreOf(alpha->DisplayRect());

  // A refusal still marks the row under the pointer as the drop target; only the return value says
  // that a drop is not accepted there.
  EXPECT_FALSE(DragMoveTo(to, overDomain.X, overDomain.Y));
  EXPECT_EQ(to->DropTarget(), workgroup);
  EXPECT_TRUE(workgroup->DropTarget());
  EXPECT_TRUE(DragMoveTo(to, overSystem.X, overSystem.Y));
  EXPECT_EQ(to->DropTarget(), alpha);
  // The last move was accepted, so ending the drag with true drops. The drop target mark is
  // cleared as part of it.
  from->EndDrag(true);

  EXPECT_FALSE(from->Dragging());
  EXPECT_EQ(to->DropTarget(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"start", "end on serverview"}));
  // The first move over the view counts as entering and the second as moving. A completed drop
  // adds no dsDragLeave, in contrast to the refused one below.
  EXPECT_EQ(f->states, (std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragMove}));
  EXPECT_EQ(from->Items()->Count(), 1);
  EXPECT_NE(to->FindCaption(0, dragged, false, true, false), nullptr);

  // Refused at the end: no drop, the target hears the drag leave.
  journal.clear();
  f->states.clear();
  from->Items()->Item(0)->SetSelected(true);
  // DragAndDrop runs a whole drag in one call, from start to end. The point was measured before
  // the first drop added an item, so it stands for a place in the view and not for a certain row.
  EXPECT_FALSE(DragAndDrop(*from, *to, overDomain.X, overDomain.Y));
  EXPECT_EQ(journal, (std::vector<std::string>{"start", "end on nothing"}));
  EXPECT_EQ(f->states, (std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragLeave}));
  EXPECT_EQ(from->Items()->Count(), 1);

  // A control without OnDragOver takes nothing.
  EXPECT_FALSE(DragAndDrop(*from, *f->TreeView1, 5, 5));
  EXPECT_FALSE(DragMoveTo(to, 1, 1));  // no drag runs
}

TEST(MenusViews, TreeNodesKnowTheirPlaceAndExpandOnlyWhenAllowed) {
  ConsoleFormPtr f;
  TTreeView* tree = f->TreeView1;
  TTreeNodes* items = tree->Items();
  // The count covers all levels, in order from top to bottom: Processor 0, its placeholder 1,
  // Memory 2, its placeholder 3, the third object 4 and its placeholder 5. Hence Memory has
  // absolute index 2.
  ASSERT_EQ(items->Count(), 6);  // three objects, each with its placeholder
  TTreeNode* processor = items->GetFirstNode();
  TTreeNode* memory = processor->getNextSibling();
  EXPECT_EQ(memory->Text(), "Memory");
  EXPECT_EQ(processor->GetFirstChild()->Text(), "...");
  EXPECT_EQ(processor->GetFirstChild()->Level(), 1);
  EXPECT_EQ(processor->GetFirstChild()->Parent(), processor);
  EXPECT_EQ(memory->AbsoluteIndex(), 2);
  EXPECT_EQ(items->Item(2), memory);
  EXPECT_EQ(memory->getPrevSibling(), processor);
  EXPECT_EQ(items->Item(5)->getNextSibling(), nullptr);

  std::vector<std::string> expanded;
  tree->OnExpanded = [&](TObject*, TTreeNode* node) { expanded.push_back(node->Text()); };
  // With this flag set the form refuses the expansion. The node must stay collapsed and keep its
  // placeholder, so that a later attempt can still fill it.
  f.form->refuseExpanding = true;
  processor->Expand(false);
  EXPECT_FALSE(processor->Expanded());
  EXPECT_EQ(processor->GetFirstChild()->Text(), "...");

  f.form->refuseExpanding = false;
  processor->SetExpanded(true);
  EXPECT_TRUE(processor->Expanded());
  // The allowed expansion has replaced the placeholder with two real children; the ASSERT guards
  // the reads of Item(1).
  ASSERT_EQ(processor->Count(), 2);
  EXPECT_EQ(processor->Item(1)->Text(), "Interrupts/sec");
  EXPECT_EQ(processor->Item(1)->Level(), 1);
  EXPECT_FALSE(processor->Item(1)->HasChildren());
  EXPECT_FALSE(processor->Item(1)->Expanded());
  processor->Item(1)->Expand(false);  // nothing to expand
  EXPECT_FALSE(processor->Item(1)->Expanded());
  // Only the successful expansion is announced; neither the refused attempt nor the one on a node
  // without children adds an entry.
  EXPECT_EQ(expanded, std::vector<std::string>{"Processor"});

  // A deeper level, and a node told it has children before it has any.
  TTreeNode* instance = items->AddChildObject(memory, "_Total", &expanded);
  TTreeNode* counter = items->AddChild(instance, "Available Bytes");
  EXPECT_EQ(counter->Level(), 2);
  EXPECT_EQ(instance->Data(), &expanded);
  // Add places the new node beside Memory, not under it, which is why Memory has only its
  // placeholder left once instance is deleted.
  TTreeNode* later = items->Add(memory, "Paging File");
  EXPECT_FALSE(later->HasChildren());
  // The flag is independent of real children: HasChildren() turns true while Count() stays 0, so a
  // node can be offered for expansion before it is filled.
  later->SetHasChildren(true);
  EXPECT_TRUE(later->HasChildren());
  EXPECT_EQ(later->Count(), 0);

  // Selection follows deletion: a deleted node is no longer selected.
  std::vector<TTreeNode*> changes;
  tree->OnChange = [&](TObject*, TTreeNode* node) { changes.push_back(node); };
  tree->SetSelected(counter);
  EXPECT_TRUE(counter->Selected());
  EXPECT_EQ(changes, std::vector<TTreeNode*>{counter});
  // Deleting instance removes its child counter too, and counter was the selected node. Neither
  // pointer may be used after this.
  instance->Delete();
  EXPECT_EQ(tree->Selected(), nullptr);
  ASSERT_EQ(memory->Count(), 1);  // the placeholder remains
  memory->DeleteChildren();
  EXPECT_FALSE(memory->HasChildren());
  EXPECT_THROW(memory->Item(0), EComponentError);

  items->Clear();
  EXPECT_EQ(items->Count(), 0);
  EXPECT_EQ(items->GetFirstNode(), nullptr);
}

TEST(MenusViews, TreeRowsAndKeysWithoutAWidget) {
  ConsoleFormPtr f;
  TTreeView* tree = f->TreeView1;
  TTreeNode* processor = tree->Items()->GetFirstNode();
  TTreeNode* memory = processor->getNextSibling();
  // Measured while every node is collapsed, when Memory is the second row. The last check of the
  // test uses this position again.
  TRect second = memory->DisplayRect();
  EXPECT_EQ(tree->GetNodeAt(10, centreOf(second).Y), memory);
  EXPECT_TRUE(processor->GetFirstChild()->DisplayRect().Width() == 0);  // hidden

  tree->SetSelected(processor);
  tree->SetFocus();
  tree->SendKey(VK_RIGHT);  // expands, filling the node
  EXPECT_TRUE(processor->Expanded());
  // Down goes to the next visible row, which is now the first child of the expanded node.
  tree->SendKey(VK_DOWN);
  EXPECT_EQ(tree->Selected(), processor->Item(0));
  tree->SendKey(VK_LEFT);  // to the parent
  tree->SendKey(VK_LEFT);  // collapses it
  EXPECT_EQ(tree->Selected(), processor);
  EXPECT_FALSE(processor->Expanded());
  // Collapsing takes the child rows away, so Memory is back at the position measured at the start.
  EXPECT_EQ(tree->GetNodeAt(10, centreOf(second).Y), memory);
}

}  // namespace
