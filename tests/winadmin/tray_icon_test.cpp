// The tray icon, the simple timer and taskbar hiding without a desktop: the
// icon goes to the recording back end, timers tick through this thread's
// message loop.

#include "winadmin/tray_icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/vcl/application.h"
#include "platform/vcl/core/component_loader.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/menus.h"
#include "winadmin/simple_timer.h"
#include "winadmin/taskbar.h"

namespace {

using winadmin::TBalloonHintIcon;
using winadmin::TBalloonTrayIcon;

// Checks the tray icon, its timers and the hiding of forms through what a recording back end
// received, with solid-coloured images standing for icons so that one pixel tells which is shown.
// Ticks and posted calls arrive only while this thread handles messages, so tests wait by pumping
// here until a condition holds or twenty seconds pass. The condition is tested before each step,
// so one that is already true returns at once. Tests that change application-wide state or create
// application-owned forms undo that at their end.
bool pumpUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    msg::waitStep(10);
  }
  return true;
}

// The position in this array is the image's index in the list from fourImages and also the number
// shownColor returns, so the order links all three.
const QColor kColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

QImage solid(const QColor& color) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// The colour of the icon shown; -1 for none.
int shownColor(const vcl::TRecordingTrayIconBackend& tray) {
  QImage icon = tray.Icon();
  if (icon.isNull()) return -1;
  // One pixel is enough because solid fills the whole image with a single colour.
  QRgb rgb = icon.pixel(0, 0);
  for (int i = 0; i < 4; ++i)
    if (qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)) == kColors[i].rgb()) return i;
  // An icon is shown but has none of the four colours; kept apart from -1 so a failure tells a
  // wrong icon from a missing one.
  return -2;
}

// The list belongs to the owner passed in, so a test frees it itself only when it wants to see the
// icon lose it.
vcl::TImageList* fourImages(vcl::TComponent* owner) {
  auto* list = new vcl::TImageList(owner);
  for (const QColor& c : kColors) list->Add(solid(c));
  return list;
}

// The cast is to a reference, so a back end of another kind throws instead of giving a bad object.
vcl::TRecordingTrayIconBackend& recording(const TBalloonTrayIcon& icon) {
  return dynamic_cast<vcl::TRecordingTrayIconBackend&>(icon.Backend());
}

// Reaches the timers the icon keeps to itself.
class TProbeTrayIcon : public TBalloonTrayIcon {
 public:
  using TBalloonTrayIcon::TBalloonTrayIcon;
  bool WaitingForDoubleClick() const { return ClickTimer->Active(); }
};

class TrayIconTest : public ::testing::Test {
 protected:
  // Marks the test's thread as the main one; the icon posts calls made from other threads to it.
  void SetUp() override { msg::setGuiThread(); }
};

TEST_F(TrayIconTest, CyclingShowsTheNextImageOnEveryTickAndReportsIt) {
  vcl::TComponent owner(nullptr);
  auto* icon = new TBalloonTrayIcon(&owner);
  icon->SetIconList(fourImages(&owner));
  icon->SetCycleInterval(10);
  icon->SetIconIndex(2);
  std::vector<int> reported;
  std::vector<int> shownAtReport;
  icon->OnCycle = [&](vcl::TObject* sender, int next) {
    EXPECT_EQ(sender, icon);
    reported.push_back(next);
    // Records what is on show while the event runs. The event comes before the icon changes: at
    // the first tick it reports 1 while image 0 is still shown.
    shownAtReport.push_back(shownColor(recording(*icon)));
    // Cycling is switched off from inside its own event, and the exact five entries below show
    // that no further tick is reported.
    if (reported.size() == 5) icon->SetCycleIcons(false);
  };
  icon->SetCycleIcons(true);  // starts from image 0
  EXPECT_EQ(icon->IconIndex(), 0);
  ASSERT_TRUE(pumpUntil([&] { return reported.size() == 5; }));
  // Four images wrap round, so index 3 is followed by 0.
  EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 0, 1}));
  // What each tick left on show, seen at the next one.
  EXPECT_EQ(shownAtReport, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_FALSE(icon->CycleIcons());
}

TEST_F(TrayIconTest, IconIndexStaysWithinTheList) {
  struct Case {
    int set;
    int expected;
  };
  vcl::TComponent owner(nullptr);
  TBalloonTrayIcon icon(&owner);
  icon.SetIconIndex(2);
  EXPECT_EQ(icon.IconIndex(), 0) << "without a list";
  icon.SetIconList(fourImages(&owner));
  // The index is clamped to the list's range: with four images 10 becomes 3 and -5 becomes 0.
  for (Case c : {Case{10, 3}, Case{3, 3}, Case{1, 1}, Case{-5, 0}}) {
    icon.SetIconIndex(c.set);
    EXPECT_EQ(icon.IconIndex(), c.expected) << c.set;
    EXPECT_EQ(shownColor(recording(icon)), c.expected) << c.set;
  }
  // The list going away leaves the icon without one.
  icon.IconList()->Free();
  EXPECT_EQ(icon.IconList(), nullptr);
  // With the list gone the index falls back to 0 again, as it did before a list was set.
  icon.SetIconIndex(3);
  EXPECT_EQ(icon.IconIndex(), 0);
}

TEST_F(TrayIconTest, TipIsTheHintCutTo127CharactersWhenHintsShow) {
  vcl::TComponent owner(nullptr);
  TBalloonTrayIcon icon(&owner);
  icon.SetHint(std::string(200, 'h'));
  EXPECT_EQ(icon.Hint(), std::string(127, 'h'));
  EXPECT_EQ(recording(icon).ToolTip(), std::string(127, 'h'));
  // Characters, not bytes: a two-byte letter is never split.
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  icon.SetHint(accents);
  // 127 letters of two bytes each make 254 bytes.
  EXPECT_EQ(icon.Hint(), accents.substr(0, 254));
  icon.SetShowHint(false);
  // Turning hints off empties the tip at the back end.
  EXPECT_EQ(recording(icon).ToolTip(), "");
}

TEST_F(TrayIconTest, BalloonsAreCutAndNeedTheIconInTheTray) {
  vcl::TComponent owner(nullptr);
  TBalloonTrayIcon icon(&owner);
  // Refused while the icon is not in the tray, and nothing reaches the back end.
  EXPECT_FALSE(icon.ShowBalloonHint("Vantorel - Alert", "text", TBalloonHintIcon::bitError, 10));
  EXPECT_TRUE(recording(icon).Balloons().empty());

  icon.SetIconVisible(true);
  EXPECT_TRUE(recording(icon).Visible());
  ASSERT_TRUE(icon.ShowBalloonHint(std::string(100, 't'), std::string(300, 'x'),
                                   TBalloonHintIcon::bitError, 10));
  auto balloons = recording(icon).Balloons();
  ASSERT_EQ(balloons.size(), 1u);
  // The title is cut to 63 characters and the text to 255. The timeout is given in seconds, so 10
  // arrives as 10000 milliseconds.
  EXPECT_EQ(balloons[0].Title, std::string(63, 't'));
  EXPECT_EQ(balloons[0].Text, std::string(255, 'x'));
  EXPECT_EQ(balloons[0].Icon, vcl::TTrayBalloonIcon::Error);
  EXPECT_EQ(balloons[0].TimeoutMs, 10000);

  int clicks = 0;
  icon.OnBalloonHintClick = [&](vcl::TObject* sender) {
    EXPECT_EQ(sender, &icon);
    ++clicks;
  };
  recording(icon).ClickBalloon();
  EXPECT_EQ(clicks, 1);
}

TEST_F(TrayIconTest, CallsFromAWorkerArePostedToTheMainThreadWithoutWaiting) {
  vcl::TComponent owner(nullptr);
  TBalloonTrayIcon icon(&owner);
  vcl::TImageList* alertImages = fourImages(&owner);
  icon.SetIconVisible(true);
  vcl::TRecordingTrayIconBackend& tray = recording(icon);

  // What the alert routine does from the pass thread.
  std::atomic<bool> returned{false};
  // A plain bool is enough: the worker writes it before it ends, and this thread reads it only
  // after the join.
  bool accepted = false;
  std::thread worker([&] {
    icon.SetIconList(alertImages);
    icon.SetIconIndex(2);
    accepted =
        icon.ShowBalloonHint("Vantorel - Alert", "At noon...", TBalloonHintIcon::bitError, 10);
    returned = true;
  });
  // This thread runs no messages meanwhile: a call that waited for it
  // would never return.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!returned && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worker.join();
  ASSERT_TRUE(returned);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(icon.IconList(), alertImages) << "the state changes at once";
  EXPECT_EQ(icon.IconIndex(), 2);
  // Nothing has been pumped since the worker's calls, so the balloon is still waiting as a
  // message.
  EXPECT_TRUE(tray.Balloons().empty()) << "the desktop side waits for the main thread";

  ASSERT_TRUE(pumpUntil([&] { return !tray.Balloons().empty(); }));
  EXPECT_EQ(tray.Balloons()[0].Title, "Vantorel - Alert");
  // Index 2 is blue, so the worker's list and index reached the back end as well as the balloon.
  EXPECT_EQ(shownColor(tray), 2);
  EXPECT_EQ(tray.CallsOffMainThread(), 0);
  // The list set from the worker is watched all the same.
  alertImages->Free();
  // The icon drops its pointer when the list is freed, although another thread had set it.
  EXPECT_EQ(icon.IconList(), nullptr);
}

TEST_F(TrayIconTest, ClickComesAtOnceUnlessADoubleClickIsAwaited) {
  vcl::TComponent owner(nullptr);
  TProbeTrayIcon icon(&owner);
  vcl::TRecordingTrayIconBackend& tray = recording(icon);
  std::vector<std::string> events;
  icon.OnClick = [&](vcl::TObject*) { events.push_back("click"); };
  icon.OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState s, int, int) {
    EXPECT_TRUE(s.Contains(vcl::TShiftStateItem::ssLeft) ||
                s.Contains(vcl::TShiftStateItem::ssRight) ||
                s.Contains(vcl::TShiftStateItem::ssMiddle));
    events.push_back("down " + std::to_string(static_cast<int>(b)));
  };
  icon.OnMouseUp = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
    events.push_back("up " + std::to_string(static_cast<int>(b)));
  };

  tray.Activate(vcl::TTrayActivation::Click);
  // The click comes between the press and the release. The number is the button's value, 0 for
  // left and 2 for middle.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "click", "up 0"}));

  // With a double click handler the click waits for the double-click time.
  events.clear();
  icon.OnDblClick = [&](vcl::TObject*) { events.push_back("dblclick"); };
  tray.Activate(vcl::TTrayActivation::Click);
  // The press and release are reported at once; only the click is held back, and it arrives as the
  // third event below.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "up 0"}));
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events.back(), "click");

  // A double click within it is the double click alone.
  events.clear();
  tray.Activate(vcl::TTrayActivation::Click);
  tray.Activate(vcl::TTrayActivation::DoubleClick);
  // Once that timer is off no held-back click can follow, so the list below is final.
  ASSERT_TRUE(pumpUntil([&] { return !icon.WaitingForDoubleClick(); }));
  // The first activation gives down and up. The double click adds its own event and a second up,
  // but no second down.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "up 0", "dblclick", "up 0"}));

  events.clear();
  tray.Activate(vcl::TTrayActivation::MiddleClick);
  // The middle button presses and releases without a click.
  EXPECT_EQ(events, (std::vector<std::string>{"down 2", "up 2"}));

  events.clear();
  // A disabled icon passes on neither clicks nor the request for the menu.
  icon.SetEnabled(false);
  tray.Activate(vcl::TTrayActivation::Click);
  tray.Activate(vcl::TTrayActivation::Context);
  EXPECT_TRUE(events.empty());
}

TEST_F(TrayIconTest, TheMenuOpensOnRequestAndADoubleClickChoosesItsDefaultItem) {
  vcl::TComponent owner(nullptr);
  TBalloonTrayIcon icon(&owner);
  auto* menu = new vcl::TPopupMenu(&owner);
  auto* manager = new vcl::TMenuItem(&owner);
  auto* exit = new vcl::TMenuItem(&owner);
  // The default item is added second, so the double click is seen to follow the default mark and
  // not the position.
  menu->Items()->Add(exit);
  menu->Items()->Add(manager);
  int popups = 0;
  int managerClicks = 0;
  menu->OnPopup = [&](vcl::TObject*) { ++popups; };
  manager->OnClick = [&](vcl::TObject*) { ++managerClicks; };
  icon.SetPopupMenu(menu);

  recording(icon).Activate(vcl::TTrayActivation::Context);
  EXPECT_EQ(popups, 1);
  // The menu records the icon as the component it was opened for.
  EXPECT_EQ(menu->PopupComponent(), &icon);

  // Without a default item a double click clicks nothing.
  recording(icon).Activate(vcl::TTrayActivation::DoubleClick);
  EXPECT_EQ(managerClicks, 0);
  manager->SetDefault(true);
  recording(icon).Activate(vcl::TTrayActivation::DoubleClick);
  EXPECT_EQ(managerClicks, 1);

  // The left button opens it too with LeftPopup, and a double click then
  // leaves the default item alone.
  icon.SetLeftPopup(true);
  recording(icon).Activate(vcl::TTrayActivation::Click);
  EXPECT_EQ(popups, 2);
  recording(icon).Activate(vcl::TTrayActivation::DoubleClick);
  EXPECT_EQ(managerClicks, 1);

  // With automatic opening off, the same request leaves the count at 2.
  menu->SetAutoPopup(false);
  recording(icon).Activate(vcl::TTrayActivation::Context);
  EXPECT_EQ(popups, 2);

  menu->Free();
  // The icon forgets a freed menu, so the request that follows has no stale pointer to use.
  EXPECT_EQ(icon.PopupMenu(), nullptr);
  recording(icon).Activate(vcl::TTrayActivation::Context);  // no menu, nothing to open
}

// A form that builds its own tray icon, as a designed form would. Everything between the loader's
// construction and Finish counts as loading; the optional function runs in that span, so handlers
// it sets are in place when loading ends. The form owns the icon and frees it.
class TTrayForm : public vcl::TForm {
 public:
  explicit TTrayForm(vcl::TComponent* owner, std::function<void(TBalloonTrayIcon*)> setUp = {})
      : vcl::TForm(owner) {
    vcl::TFormLoader loading(*this);
    SetName("TrayForm");
    Tray = new TBalloonTrayIcon(this);
    Tray->SetName("BalloonTrayIcon1");
    if (setUp) setUp(Tray);
    loading.Finish();
  }
  TBalloonTrayIcon* Tray;
};

TEST_F(TrayIconTest, MinimisingTheApplicationHidesItIntoTheTray) {
  TTrayForm* main = nullptr;
  vcl::Application->CreateForm(main);
  main->Show();
  // The second form stands for a window other than the main one: the minimise is reported for it,
  // yet both forms are hidden.
  auto* console = new vcl::TForm(vcl::Application);
  console->Show();

  vcl::NotifyApplicationMinimized(console);
  EXPECT_TRUE(main->Visible()) << "MinimizeToTray is off";

  main->Tray->SetMinimizeToTray(true);
  vcl::NotifyApplicationMinimized(console);
  EXPECT_FALSE(main->Visible());
  EXPECT_FALSE(console->Visible());
  EXPECT_TRUE(main->Tray->IconVisible());
  EXPECT_TRUE(recording(*main->Tray).Visible());

  // The forms are freed by hand because the application outlives the test; left alone, they could
  // be hidden or shown by a later one.
  console->Free();
  main->Free();
}

// A window hidden into a tray that is not there could never be brought
// back: with no tray on the desktop the minimised window stays minimised.
TEST_F(TrayIconTest, WithNoTrayOnTheDesktopMinimisingHidesNothing) {
  TTrayForm* main = nullptr;
  vcl::Application->CreateForm(main);
  main->Tray->SetMinimizeToTray(true);
  main->Show();
  auto* console = new vcl::TForm(vcl::Application);
  console->Show();
  recording(*main->Tray).SetTrayAvailable(false);

  vcl::NotifyApplicationMinimized(console);
  EXPECT_TRUE(main->Visible());
  EXPECT_TRUE(console->Visible());

  // A tray that starts later takes them again.
  recording(*main->Tray).SetTrayAvailable(true);
  vcl::NotifyApplicationMinimized(console);
  EXPECT_FALSE(console->Visible());
  EXPECT_FALSE(main->Visible());

  console->Free();
  main->Free();
}

TEST_F(TrayIconTest, StartupMayKeepTheMainFormHidden) {
  bool asked = false;
  TTrayForm* main = nullptr;
  // Starts from true, so the false seen afterwards can only come from the handler.
  vcl::Application->SetShowMainForm(true);
  main = new TTrayForm(nullptr, [&](TBalloonTrayIcon* tray) {
    // The flag is passed by reference, and what the handler leaves in it becomes the application's
    // setting.
    tray->OnStartup = [&](vcl::TObject*, bool& showMainForm) {
      asked = true;
      showMainForm = false;
    };
    tray->SetIconVisible(true);
  });
  EXPECT_TRUE(asked);
  EXPECT_FALSE(vcl::Application->ShowMainForm());
  EXPECT_TRUE(recording(*main->Tray).Visible());
  main->Free();
  // The application object is shared by the tests of this process, so the setting is put back.
  vcl::Application->SetShowMainForm(true);
}

TEST_F(TrayIconTest, SimpleTimerCallsBackItsOwnerUntilStopped) {
  vcl::TComponent owner(nullptr);
  int ticks = 0;
  winadmin::TSimpleTimer timer(&owner, [&](vcl::TComponent* o) {
    EXPECT_EQ(o, &owner);
    // The second tick throws; the wait for a third tick then proves that the timer is still
    // running.
    if (++ticks == 2) throw std::runtime_error("a failing callback does not stop the timer");
  });
  EXPECT_FALSE(timer.Active());
  ASSERT_TRUE(timer.Start(10));
  EXPECT_TRUE(timer.Active());
  EXPECT_EQ(timer.Interval(), 10);
  ASSERT_TRUE(pumpUntil([&] { return ticks >= 3; }));
  timer.Stop();
  EXPECT_FALSE(timer.Active());
  int stoppedAt = ticks;
  // Keeps handling messages for a while, so a timer with interval 10 that was still alive would
  // have raised the count.
  for (int i = 0; i < 5; ++i) msg::waitStep(20);
  EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(TrayIconTest, IconHideStateIsOneForTheProgram) {
  winadmin::TIconHide first(nullptr);
  EXPECT_TRUE(first.Hidden()) << "hidden from creation";
  winadmin::TIconHide second(nullptr);
  // Set through the second object and read through the first: the two hold no state of their own.
  second.SetHidden(false);
  EXPECT_FALSE(first.Hidden());
  EXPECT_FALSE(winadmin::TaskbarHidden());
  first.SetHidden(true);
  EXPECT_TRUE(second.Hidden());
}

}  // namespace
