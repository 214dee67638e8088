// Menus, tool bars, list views, tree views and the page preview with their
// widgets, on the offscreen platform.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextBrowser>
#include <QTreeView>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/drag.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/web/web_browser.h"
#include "tests/platform/vcl_forms/menus_views_form.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vcl;
using menus_views::TConsoleForm;

// A web server of a few lines on a free loopback port: "/" is a page that
// links to "/next.html"; anything else is not found.
class TinyHttpServer {
 public:
  // When the constructor returns, the socket is already listening, so a client may connect before
  // the thread reaches its first accept; the connection waits in the backlog.
  TinyHttpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // Zeroing the address leaves the port at 0, which asks the system to pick a free one.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // The calls run in this order and stop at the first that fails. getsockname comes last because
    // the port is known only after bind; it overwrites addr with the real one.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      ADD_FAILURE() << "no loopback port";
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is ready and every member is constructed, since serve() uses
    // them at once.
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyHttpServer() {
    ::shutdown(fd_, SHUT_RDWR);  // ends the accept
    // The descriptor is closed only after the thread has ended. Closed earlier, its number could
    // be reused while serve() still calls accept on it.
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  // The path must bring its own leading slash, as in Url("/next.html").
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, so the caller can read it while the server thread goes on
  // adding lines.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  // Connections are answered one at a time, one request each. The loop ends when accept fails,
  // which is how the destructor stops it.
  void serve() {
    for (;;) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[4096];
      // A request may arrive in several pieces, so reading goes on until the blank line that ends
      // the headers. A client that closes early ends the loop with whatever has arrived.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      // With no line end in the request, find gives npos and the whole text is taken as the line.
      std::string line = request.substr(0, request.find("\r\n"));
      {
        // The lock covers only the push, so Requests() never waits for the network.
        std::lock_guard lock(mu_);
        requests_.push_back(line);
      }
      std::string status = "200 OK", body;
      // rfind with position 0 tests for a prefix. The space after the path makes the match exact:
      // "GET /missing HTTP/1.1" does not start with "GET / " and falls through to the 404.
      if (line.rfind("GET / ", 0) == 0)
        body =
            "<html><body><h1>Monitored Systems</h1><p>All <b>3</b> systems answer.</p>"
            "<a href=\"next.html\">next</a></body></html>";
      else if (line.rfind("GET /next.html ", 0) == 0)
        body = "<html><body><p>Second page</p></body></html>";
      else
        status = "404 Not Found", body = "<html><body>missing</body></html>";
      // Content-Length counts the bytes of the body, and "Connection: close" announces that the
      // socket is closed after this one answer.
      std::string response = "HTTP/1.1 " + status +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ::send(c, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Guards requests_, which the server thread writes and the test thread reads.
  std::mutex mu_;
  std::vector<std::string> requests_;
};

// Holds the form under test and the helpers that act on its widgets. A test shows the console,
// finds the item widget of a list view, turns an item into a viewport point and sends mouse events
// there, so the input passes through the widget's own handling.
class MenusViewsGui : public vcl_testing::GuiTest {
 protected:
  // The form goes before the base class tears down. It is null when a test ended before making
  // one.
  void TearDown() override {
    if (form) form->Free();
    GuiTest::TearDown();
  }
  // The message loop runs once after Show, so tests start with widgets that have handled their
  // pending events.
  TConsoleForm* showConsole() {
    form = new TConsoleForm(Application);
    form->Show();
    ProcessMessages();
    return form;
  }
  // The item widget in front inside a list view.
  static QAbstractItemView* itemsWidget(TListView* view) {
    for (auto* w : view->View()->findChildren<QAbstractItemView*>())
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Gives the centre of the item in viewport coordinates. DisplayRect is relative to the list
  // view, so the point is mapped from the item widget's parent: a rectangle from (0, 20) to (100,
  // 40) gives (50, 30) before the mapping.
  static QPoint viewportPoint(QAbstractItemView* w, TListItem* item) {
    TRect r = item->DisplayRect();
    QPoint inControl((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return w->viewport()->mapFrom(w->parentWidget(), inControl);
  }
  // A release reports no button as held any more, while a press or a move reports the given one.
  // sendEvent delivers at once, so the effects on the target can be checked right after the call.
  static void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
  TConsoleForm* form = nullptr;
};

// The console's frame: menu bar, tool bar, report view, tree, with text
// readable (look at test-output/vcl/menus_views.png).
TEST_F(MenusViewsGui, ConsoleFrameRendersWithMenuToolBarReportAndTree) {
  showConsole();
  QMenuBar* bar = form->MainMenu1->BarView();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), "&View");
  // The menu bar adds to the form's height instead of taking from the client area, which keeps the
  // size the form asked for.
  EXPECT_EQ(form->View()->height(), form->ClientHeight() + TMainMenu::kBarHeight);
  // The client area starts below the bar: the tool bar's top is the bar's bottom.
  EXPECT_EQ(form->ToolBar1->View()->geometry().top(), TMainMenu::kBarHeight);

  QAction* refresh = form->Refresh2->ViewAction();
  ASSERT_NE(refresh, nullptr);
  // A tab separates the caption from the shortcut text, which Qt shows in its own column of the
  // menu.
  EXPECT_EQ(refresh->text(), "&Refresh\tF5");
  EXPECT_TRUE(form->oolbar1->ViewAction()->isChecked());

  QAbstractItemView* rows = itemsWidget(form->serverview);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->model()->rowCount(), 3);
  EXPECT_EQ(rows->model()->columnCount(), 3);
  // Row 0 is ALPHA although it was added last, because the view sorts by caption. Column 2 is the
  // second sub-item, the role.
  EXPECT_EQ(rows->model()->index(0, 2).data().toString(), "PDC");

  // Expanding from code also runs the form's handler: the one placeholder is gone and the two
  // counters checked below have taken its place.
  form->TreeView1->Items()->GetFirstNode()->Expand(false);
  form->serverview->Items()->Item(1)->SetSelected(true);
  form->ToolButton5->SetDown(true);
  ProcessMessages();
  auto* tree = static_cast<QTreeView*>(form->TreeView1->View());
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 2);
  RenderToPng(*form, "menus_views");
}

TEST_F(MenusViewsGui, MenuActionsClickTheirItemsAndFollowTheirState) {
  showConsole();
  int refreshes = 0, toolbarClicks = 0;
  form->Refresh2->OnClick = [&](TObject*) { ++refreshes; };
  form->oolbar1->OnClick = [&](TObject*) { ++toolbarClicks; };
  form->Refresh2->ViewAction()->trigger();
  EXPECT_EQ(refreshes, 1);

  // The widget ticks its box by itself; the item's own state wins.
  QAction* toolbar = form->oolbar1->ViewAction();
  // The item starts out checked, and the handler only counts. A checkable action flips itself on
  // trigger, so without a correction from the item it would now be unchecked.
  toolbar->trigger();
  EXPECT_EQ(toolbarClicks, 1);
  EXPECT_TRUE(toolbar->isChecked());
  form->oolbar1->SetChecked(false);
  EXPECT_FALSE(toolbar->isChecked());
  form->Refresh2->SetEnabled(false);
  EXPECT_FALSE(form->Refresh2->ViewAction()->isEnabled());

  // Items added to a shown menu appear once the loop runs.
  auto* about = new TMenuItem(form);
  about->SetCaption("&About...");
  form->View1->Add(about);
  // The action for the new item is made while messages are processed, so ViewAction() is asked for
  // only afterwards.
  ProcessMessages();
  ASSERT_NE(about->ViewAction(), nullptr);
  EXPECT_EQ(about->ViewAction()->text(), "&About...");
}

// F5 typed in the view goes through the widget's key handling to the
// view's pop-up menu.
TEST_F(MenusViewsGui, KeyTypedInTheViewReachesThePopupShortCut) {
  showConsole();
  int refreshes = 0, mainRefreshes = 0;
  form->Refresh1->OnClick = [&](TObject*) { ++refreshes; };
  form->Refresh2->OnClick = [&](TObject*) { ++mainRefreshes; };
  form->serverview->SetFocus();
  // Refresh1 and Refresh2 both carry F5. Counting the clicks of each shows that one key press
  // fires the pop-up's item once and does not also reach the main menu.
  PressKey(*form->serverview, VK_F5);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(mainRefreshes, 0);
}

// A right click selects the row under the mouse, then opens the pop-up
// for the view; choosing an item clicks it.
TEST_F(MenusViewsGui, RightClickOpensThePopupForTheRowUnderTheMouse) {
  showConsole();
  std::vector<std::string> opened;
  // Records the selection at the moment the pop-up opens. That proves the row was selected first,
  // and a single entry proves the pop-up opened once.
  form->PopupMenu1->OnPopup = [&](TObject*) {
    TListItem* selected = form->serverview->Selected();
    opened.push_back(selected ? selected->Caption() : "-");
  };
  int refreshes = 0;
  form->Refresh1->OnClick = [&](TObject*) { ++refreshes; };

  QAbstractItemView* rows = itemsWidget(form->serverview);
  // Item 2 is WORKGROUP, the last in sort order. No row was selected before, so the selection can
  // come only from this click.
  QPoint at = viewportPoint(rows, form->serverview->Items()->Item(2));
  mouse(rows->viewport(), QEvent::MouseButtonPress, at, Qt::RightButton);
  mouse(rows->viewport(), QEvent::MouseButtonRelease, at, Qt::RightButton);
  // Mouse events sent straight to a widget do not produce a context menu event as real input does,
  // so it is sent separately, after the click.
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
  QApplication::sendEvent(rows->viewport(), &menuEvent);

  EXPECT_EQ(opened, std::vector<std::string>{"WORKGROUP"});
  EXPECT_EQ(form->PopupMenu1->PopupComponent(), form->serverview);
  QMenu* menu = form->PopupMenu1->PopupView();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), "Refresh\tF5");
  EXPECT_FALSE(menu->actions()[0]->icon().isNull());
  // Triggering stands for choosing the item. The menu is then closed, and after the loop has run
  // the pop-up must have let go of its view.
  menu->actions()[0]->trigger();
  menu->close();
  ProcessMessages();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(form->PopupMenu1->PopupView(), nullptr);
}

// Drag and drop with the widgets' own item positions: by the machinery's
// entry points, and by the mouse from one view to the other.
TEST_F(MenusViewsGui, TemplateDraggedOntoASystemMovesAcross) {
  showConsole();
  TListView* from = form->ListView1;
  TListView* to = form->serverview;
  from->Items()->Item(0)->SetSelected(true);
  // The three flags mean: match the whole caption, include the start index in the search, do not
  // wrap around.
  TListItem* workgroup = to->FindCaption(0, "WORKGROUP", false, true, false);
  TRect r = workgroup->DisplayRect();
  EXPECT_EQ(to->GetItemAt(r.Left + 4, r.Top + 2), workgroup);
  // "WORKGROUP" has no double backslash, so serverviewDragOver refuses it and the template stays
  // where it is, still selected for the next attempt.
  EXPECT_FALSE(DragAndDrop(*from, *to, r.Left + 4, r.Top + 2));

  TListItem* alpha = to->FindCaption(0, "\\\\ALPHA", false, true, false);
  r = alpha->DisplayRect();
  // This time the drop is accepted and the selected template moves: the systems grow from 3 to 4
  // and the templates shrink from 2 to 1.
  EXPECT_TRUE(DragAndDrop(*from, *to, r.Left + 4, r.Top + 2));
  ProcessMessages();
  EXPECT_EQ(itemsWidget(to)->model()->rowCount(), 4);
  EXPECT_EQ(itemsWidget(from)->model()->rowCount(), 1);

  // The mouse: press on the template, move past the threshold onto a
  // system, release there.
  QAbstractItemView* source = itemsWidget(from);
  QAbstractItemView* target = itemsWidget(to);
  // The first template was deleted by the drop, so item 0 is now the one that was second. It must
  // be selected, because the drop handler moves the selected item.
  from->Items()->Item(0)->SetSelected(true);
  QPoint press = viewportPoint(source, from->Items()->Item(0));
  mouse(source->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton);
  QPoint over = viewportPoint(target, to->FindCaption(0, "\\\\MAILHOST", false, true, false));
  // During a drag the widget that was pressed keeps receiving the mouse, so the point over the
  // target is expressed in the source's coordinates by way of the screen.
  QPoint overInSource = source->viewport()->mapFromGlobal(target->viewport()->mapToGlobal(over));
  // Eight pixels are enough to pass the threshold: from here on the press counts as a drag.
  mouse(source->viewport(), QEvent::MouseMove, press + QPoint(0, 8), Qt::LeftButton);
  EXPECT_TRUE(from->Dragging());
  mouse(source->viewport(), QEvent::MouseMove, overInSource, Qt::LeftButton);
  EXPECT_EQ(DragTargetControl(), to);
  mouse(source->viewport(), QEvent::MouseButtonRelease, overInSource, Qt::LeftButton);
  EXPECT_FALSE(from->Dragging());
  // The last template has left its list, and the systems have gone from 4 to 5.
  EXPECT_EQ(from->Items()->Count(), 0);
  EXPECT_EQ(to->Items()->Count(), 5);
}

// The user expands a node in the widget: OnExpanding decides; refused, the
// widget closes it again.
TEST_F(MenusViewsGui, TreeExpandedByTheUserAsksOnExpanding) {
  showConsole();
  auto* tree = static_cast<QTreeView*>(form->TreeView1->View());
  TTreeNode* memory = form->TreeView1->Items()->GetFirstNode()->getNextSibling();
  QModelIndex index = tree->model()->index(1, 0);
  ASSERT_EQ(index.data().toString(), "Memory");

  form->refuseExpanding = true;
  tree->expand(index);
  // The widget closes the node again only as the loop runs, hence the wait. The index is asked for
  // afresh each time, since a QModelIndex must not be kept across changes of the model.
  ASSERT_TRUE(PumpUntil([&] { return !tree->isExpanded(tree->model()->index(1, 0)); }));
  EXPECT_FALSE(memory->Expanded());

  // The refusal left the placeholder in place, so this expansion fills the node as if it were the
  // first.
  form->refuseExpanding = false;
  tree->expand(tree->model()->index(1, 0));
  ASSERT_TRUE(PumpUntil([&] { return memory->Expanded(); }));
  ProcessMessages();
  // Taken after the children were replaced; the checks below look up the counters under this
  // index.
  QModelIndex now = tree->model()->index(1, 0);
  EXPECT_TRUE(tree->isExpanded(now));
  EXPECT_EQ(tree->model()->index(1, 0, now).data().toString(), "Interrupts/sec");

  // A click on a row selects its node.
  std::vector<std::string> changes;
  form->TreeView1->OnChange = [&](TObject*, TTreeNode* node) { changes.push_back(node->Text()); };
  // Making a row current is what a click does to the view; the node's selection and OnChange must
  // follow, once.
  tree->setCurrentIndex(tree->model()->index(0, 0, now));
  EXPECT_EQ(changes, std::vector<std::string>{"% Total Time"});
  EXPECT_EQ(form->TreeView1->Selected(), memory->Item(0));
}

// The engine's threads refresh the views: items made on a worker appear in
// the widget, and their events run on the main thread.
TEST_F(MenusViewsGui, ItemsChangedFromAWorkerReachTheWidget) {
  showConsole();
  // Atomic because it would be raised on the worker if an event ran there. The plain counter is
  // raised and read on the main thread.
  std::atomic<int> changesOffMain{0};
  int changes = 0;
  form->serverview->OnChange = [&](TObject*, TListItem*, TItemChange) {
    ++changes;
    if (!IsMainThread()) ++changesOffMain;
  };
  std::thread worker([&] {
    form->serverview->Items()->BeginUpdate();
    for (int i = 0; i < 40; ++i) {
      TListItem* item = form->serverview->Items()->Add();
      item->SetCaption("\\\\HOST" + std::to_string(i));
      item->SubItems()->Add("LAB");
      item->SetImageIndex(i % 4);
    }
    form->serverview->Items()->EndUpdate();
  });
  // The main thread is blocked here, so the worker's calls must finish without waiting for it. The
  // widget and the events catch up in the loops below.
  worker.join();
  QAbstractItemView* rows = itemsWidget(form->serverview);
  ASSERT_TRUE(PumpUntil([&] { return rows->model()->rowCount() == 43; }));
  // 120 is three changes for each of the 40 new items. Events from the worker are queued, so the
  // count is reached only by running the loop.
  ASSERT_TRUE(PumpUntil([&] { return changes == 120; }));
  EXPECT_EQ(changesOffMain.load(), 0);
  EXPECT_EQ(rows->model()->index(0, 0).data().toString(), "\\\\ALPHA");
}

// A change to a few items of a large view is announced for those rows
// alone (an icon view measures every row it is told of), and shows.
TEST_F(MenusViewsGui, AChangedItemIsAnnouncedAloneAndShows) {
  showConsole();
  TListItems& items = *form->serverview->Items();
  items.BeginUpdate();
  for (int i = 0; i < 500; ++i) {
    TListItem* item = items.Add();
    // Starting at 1000 gives every number four digits, so sorting by text keeps the order of
    // counting.
    item->SetCaption("\\\\HOST" + std::to_string(1000 + i));
    item->SubItems()->Add("LAB");
    item->SetImageIndex(0);
  }
  items.EndUpdate();
  QAbstractItemView* rows = itemsWidget(form->serverview);
  ASSERT_TRUE(PumpUntil([&] { return rows->model()->rowCount() == 503; }));
  std::vector<std::pair<int, int>> announced;
  std::vector<QList<int>> roles;
  // Connected after the view has been filled, so the lists hold only what the update below
  // announces.
  QObject::connect(rows->model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& changed) {
                     announced.emplace_back(from.row(), to.row());
                     roles.push_back(changed);
                   });
  // ALPHA is row 0 and HOST1000 row 1, so these are HOST1099 and HOST1299. No caption changes
  // below, so the rows stay put and can be compared by number.
  TListItem* picture = items.Item(100);
  TListItem* detail = items.Item(300);
  items.BeginUpdate();
  picture->SetImageIndex(2);
  detail->SubItems()->Put(0, "OFFICE");
  items.Item(200)->SetImageIndex(3);
  items.Item(200)->SetImageIndex(0);  // back as it was: nothing to show
  items.EndUpdate();
  ASSERT_TRUE(PumpUntil([&] { return announced.size() >= 2; }));
  // The wait above ends at two announcements. Running the loop once more lets a surplus one, such
  // as for row 200, show up and fail the comparison.
  ProcessMessages();
  EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{100, 100}, {300, 300}}));
  // Another picture keeps the row's size: it is told as a picture alone
  // (not measured again); a detail is told as a change of everything.
  EXPECT_EQ(roles, (std::vector<QList<int>>{{Qt::DecorationRole}, {}}));
  QAbstractItemModel& model = *rows->model();
  const QImage shown = model.index(100, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
  ASSERT_FALSE(shown.isNull());
  // Pixel (8, 8) lies inside the dark frame of the 16 x 16 swatch, and image 2 is the blue one.
  EXPECT_EQ(shown.pixel(8, 8), qRgb(40, 80, 220));
  EXPECT_EQ(model.index(300, 1).data().toString(), "OFFICE");
  EXPECT_EQ(model.index(300, 0).data().toString().toStdString(), detail->Caption());
}

// Whatever mix of changes a step makes (pictures, details, captions that
// re-sort the view, items added or deleted, the drop target, a column),
// with or without an update around it, the widget shows every item as it
// now is: a step that changes a few items passes only those to the
// widget, the others must still be right.
TEST_F(MenusViewsGui, TheWidgetShowsTheItemsAsTheyAreAfterEveryKindOfChange) {
  showConsole();
  TListView& view = *form->serverview;
  TListItems& items = *view.Items();
  items.BeginUpdate();
  for (int i = 0; i < 40; ++i) {
    TListItem* item = items.Add();
    item->SetCaption("\\\\HOST" + std::to_string(100 + i));
    item->SubItems()->Add("LAB");
    item->SetImageIndex(0);
  }
  items.EndUpdate();
  ProcessMessages();
  // The same colours in the same order as in the form's image list, so an item's ImageIndex picks
  // the expected one.
  const QRgb colors[] = {qRgb(220, 40, 40), qRgb(40, 160, 40), qRgb(40, 80, 220),
                         qRgb(230, 200, 30)};
  // Looks the item up by caption each time, because sorting, adding and deleting move the rows.
  // The steps use the result directly, so the caption must exist at that point.
  auto item = [&](const std::string& caption) {
    return view.FindCaption(0, caption, false, true, false);
  };
  struct Step {
    const char* what;
    bool inUpdate;
    std::function<void()> change;
  };
  // The steps run in order on one view and build on each other: HOST199, for example, exists only
  // after the step that renames HOST102.
  const Step steps[] = {
      {"a picture", false, [&] { item("\\\\HOST105")->SetImageIndex(2); }},
      {"pictures and a detail", true,
       [&] {
         item("\\\\HOST110")->SetImageIndex(1);
         item("\\\\HOST111")->SubItems()->Put(0, "OFFICE");
         item("\\\\HOST112")->SetImageIndex(3);
       }},
      {"an item deleted among pictures", true,
       [&] {
         // One picture is changed before the deletion and one after it. Deleting HOST101 moves
         // both rows up by one, so a row number noted too early would point at the wrong item.
         item("\\\\HOST113")->SetImageIndex(2);
         item("\\\\HOST101")->Delete();
         item("\\\\HOST114")->SetImageIndex(1);
       }},
      {"a picture after a deletion", false, [&] { item("\\\\HOST130")->SetImageIndex(3); }},
      {"a caption that moves its item", true,
       [&] {
         // HOST102 moves from near the top to behind HOST139, so HOST115 and HOST116 each shift up
         // one row, one changed before the move and one after.
         item("\\\\HOST115")->SetImageIndex(2);
         item("\\\\HOST102")->SetCaption("\\\\HOST199");
         item("\\\\HOST116")->SetImageIndex(1);
       }},
      {"a picture after the move", false, [&] { item("\\\\HOST199")->SetImageIndex(2); }},
      {"an item added and a detail", true,
       [&] {
         TListItem* added = items.Add();
         added->SetCaption("\\\\HOST150");
         added->SubItems()->Add("NEW");
         added->SetImageIndex(3);
         item("\\\\HOST120")->SubItems()->Put(0, "DMZ");
       }},
      {"the drop target", false, [&] { view.SetDropTarget(item("\\\\HOST121")); }},
      {"the drop target moved", false, [&] { view.SetDropTarget(item("\\\\HOST125")); }},
      {"a column's caption and a picture", true,
       [&] {
         view.Columns()->Items(0)->SetCaption("System");
         item("\\\\HOST126")->SetImageIndex(3);
       }},
      {"cleared and filled again", true,
       [&] {
         // The new items have no sub-items, so their detail column must come out empty and not
         // show a text left from the old rows.
         items.Clear();
         for (int i = 0; i < 3; ++i) {
           TListItem* again = items.Add();
           again->SetCaption("\\\\AGAIN" + std::to_string(i));
           again->SetImageIndex(i);
         }
       }},
      {"a picture of the new items", false, [&] { item("\\\\AGAIN1")->SetImageIndex(0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.inUpdate) items.BeginUpdate();
    step.change();
    if (step.inUpdate) items.EndUpdate();
    ProcessMessages();
    // The model is fetched again for every step and compared with the items themselves, so a step
    // needs no expected values of its own.
    QAbstractItemModel& model = *itemsWidget(&view)->model();
    // Fatal on a mismatch, since the loop below reads one model row for every item.
    ASSERT_EQ(model.rowCount(), items.Count());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(),
              view.Columns()->Items(0)->Caption());
    for (int r = 0; r < items.Count(); ++r) {
      TListItem& shown = *items.Item(r);
      EXPECT_EQ(model.index(r, 0).data().toString().toStdString(), shown.Caption()) << r;
      const std::string detail = shown.SubItems()->Count() ? shown.SubItems()->Get(0) : "";
      EXPECT_EQ(model.index(r, 1).data().toString().toStdString(), detail) << r;
      const QImage picture = model.index(r, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
      ASSERT_FALSE(picture.isNull()) << r;
      EXPECT_EQ(picture.pixel(8, 8), colors[shown.ImageIndex()]) << shown.Caption();
      // Only the drop target has a background of its own. When the target moves from HOST121 to
      // HOST125, the first must lose it and the second gain it.
      EXPECT_EQ(model.index(r, 0).data(Qt::BackgroundRole).isValid(), shown.DropTarget())
          << shown.Caption();
    }
  }
}

// An item is measured again when its caption changes, in every style
// that lays items out by their size.
TEST_F(MenusViewsGui, ARenamedItemIsMeasuredAfresh) {
  showConsole();
  TListView* view = form->serverview;
  TListItem* item = view->Items()->Item(0);
  // Renames the item and gives its width and height once the loop has run, so the layout has taken
  // in the new caption.
  const auto measured = [&](const std::string& caption) {
    item->SetCaption(caption);
    ProcessMessages();
    const TRect r = item->DisplayRect();
    return std::pair{r.Right - r.Left, r.Bottom - r.Top};
  };
  for (TViewStyle style : {TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList}) {
    SCOPED_TRACE(static_cast<int>(style));
    view->SetViewStyle(style);
    ProcessMessages();
    const auto narrow = measured("A");
    const auto wide = measured("A CAPTION OF MANY WORDS THAT NEEDS ROOM");
    // Areas are compared, not widths, so a caption that grows downwards by wrapping counts as well
    // as one that grows sideways.
    EXPECT_GT(wide.first * wide.second, narrow.first * narrow.second);
    // The short caption must bring back exactly the first size; a measure kept from the long one
    // would fail here.
    EXPECT_EQ(measured("A"), narrow);
  }
}

TEST_F(MenusViewsGui, PagePreviewShowsAPageFetchedFromAWebServer) {
  TinyHttpServer server;
  // The form is made here and not by showConsole, so that the browser is in place before the form
  // is first shown.
  form = new TConsoleForm(Application);
  auto* browser = new TWebBrowser(form);
  browser->SetName("WebBrowser1");
  browser->SetParent(form->serverview->Parent());
  browser->SetBounds(180, 60, 300, 200);
  form->Show();

  browser->Navigate(server.Url("/"));
  // Navigate returns before the page has arrived. The answer is taken in while the loop runs, so
  // each navigation is followed by a wait for Busy() to end.
  EXPECT_TRUE(browser->Busy());
  ASSERT_TRUE(PumpUntil([&] { return !browser->Busy(); }));
  EXPECT_EQ(browser->LocationURL(), server.Url("/"));
  EXPECT_TRUE(browser->DocumentIsHtml());
  EXPECT_NE(browser->DocumentText().find("<h1>Monitored Systems</h1>"), std::string::npos);
  auto* view = static_cast<QTextBrowser*>(browser->View());
  // The plain text has lost the tags around the 3, which shows that the page was rendered and not
  // just stored.
  EXPECT_TRUE(view->toPlainText().contains("All 3 systems answer."));
  RenderToPng(*form, "page_preview");

  // A link goes on from the page's own address.
  emit view->anchorClicked(QUrl("next.html"));
  ASSERT_TRUE(PumpUntil([&] { return !browser->Busy(); }));
  // The link is relative: "next.html" on the page at "/" becomes "/next.html" on the same server
  // and port.
  EXPECT_EQ(browser->LocationURL(), server.Url("/next.html"));
  EXPECT_TRUE(view->toPlainText().contains("Second page"));
  EXPECT_EQ(server.Requests().back(), "GET /next.html HTTP/1.1");

  struct Case {
    std::string url;
    std::string shown;
  };
  testing_support::TempDir dir;
  // The text contains tags on purpose: a .txt file must be shown as it is, with "<b>" visible and
  // not turned into bold.
  std::string file = dir.write("status.txt", "plain <b>text</b>").string();
  int closedPort;
  {
    // A server is started and stopped just to learn a port number on which nothing listens any
    // longer, so that the connection is refused.
    TinyHttpServer gone;
    closedPort = gone.Port();
  }
  std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  for (const Case& c :
       {Case{server.Url("/missing"),
             "Cannot open " + server.Url("/missing") + ": the server answered 404"},
        Case{refused, "Cannot open " + refused + ": the server does not answer"},
        Case{file, "plain <b>text</b>"}, Case{"file://" + file, "plain <b>text</b>"},
        Case{"ftp://example.org/",
             "Cannot open ftp://example.org/: this kind of address is not supported"},
        Case{"", ""}}) {
    // All cases use the same browser one after another, so each must fully replace what the one
    // before it showed. Error messages count as plain text, like the file.
    browser->Navigate(c.url);
    ASSERT_TRUE(PumpUntil([&] { return !browser->Busy(); })) << c.url;
    EXPECT_EQ(browser->DocumentText(), c.shown) << c.url;
    EXPECT_FALSE(browser->DocumentIsHtml()) << c.url;
    EXPECT_EQ(view->toPlainText().toStdString(), c.shown) << c.url;
  }
}

}  // namespace
