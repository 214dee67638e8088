#pragma once
// A desktop of the test's own, as a user has one: a private X server
// (Xvfb, -displayfd), a window manager (openbox), a system tray (trayer)
// and a D-Bus session bus (dbus-daemon with no activatable services, so no
// accessibility or other daemon is started behind the test's back). Every
// process it starts is stopped and reaped with the object.
//
// Windows are driven only by input events sent through the X server
// (xdotool's XTest), and every click first checks that the window it aims
// at is mapped and on top: a click on a hidden window would pass by doing
// nothing.
//
//   testing_support::X11Desktop desktop;
//   if (!desktop.hasXServer()) GTEST_SKIP() << desktop.failure();
//   ASSERT_TRUE(desktop.started()) << desktop.failure();
//   auto program = desktop.start({"/path/to/program"}, outputFile);
//   const auto w = desktop.waitWindow("^Preferences$");
//   ASSERT_TRUE(desktop.click(w, 40, 12));
//   ASSERT_TRUE(desktop.key("ctrl+a"));
//
// Window ids are X window ids of top-level (client) windows as xdotool
// reports them; coordinates given for a window are relative to its client
// area's top-left corner.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/peers/peer_process.h"
#include "tests/peers/xvfb.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A spot on the screen or in a window's client area, in pixels.
struct Point {
  int x, y;
};

class X11Desktop {
 public:
  using Window = unsigned long;
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
  };

  // Whether the desktop starts with a system tray (several desktops have
  // none by default).
  enum class Tray { Started, None };

  // Starts the X server, the bus, the window manager and the tray, and
  // waits until the manager and the tray are there.
  explicit X11Desktop(Tray tray = Tray::Started);
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The desktop of this process's own windows (forms made in the test's
  // process): one for the process, since its one application stays
  // connected to the display it started on; it goes when the process ends.
  // Once it has started, this process's environment is its environment()
  // (DISPLAY, the bus, Qt's platform).
  static X11Desktop& forThisProcess();

  // False when a part could not be started; failure() says which. Only a
  // missing X server is a reason to skip (hasXServer() false): a window
  // manager, tray or bus that does not come up is a failure.
  bool started() const { return failure_.empty(); }
  bool hasXServer() const { return xvfb_.started(); }
  const std::string& failure() const { return failure_; }
  const std::string& Display() const { return xvfb_.Display(); }

  // The environment of a program on this desktop: this process's, with
  // DISPLAY, the bus, and Qt on its xcb platform.
  std::vector<std::string> environment() const;

  // Starts a program on the desktop (words[0] its full path), its standard
  // output and error written to outputPath; stopped with the object it
  // returns.
  std::unique_ptr<PeerProcess> start(const std::vector<std::string>& words,
                                     const std::string& outputPath,
                                     const std::vector<std::string>& extraEnv = {}) const;

  // Runs an X tool (xdotool, xprop, xwininfo, import...) on the display.
  ProgramRun tool(std::vector<std::string> words) const;

  // xdotool's words that put the pointer on (x, y) and wait until it is
  // there. A pointer already on the spot would keep "--sync" waiting for a
  // move that never comes, so it steps off first.
  static std::vector<std::string> pointerTo(int x, int y);

  // The pattern that matches exactly this title.
  static std::string exactly(const std::string& title);
  // Visible top-level windows whose title matches the regular expression
  // (POSIX extended, as xdotool reads it), oldest first.
  std::vector<Window> windows(const std::string& titlePattern) const;
  // The first such window once there is one (and it is mapped); 0 after
  // limit.
  Window waitWindow(const std::string& titlePattern,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // True once no visible window's title matches.
  bool waitNoWindow(const std::string& titlePattern,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  std::string title(Window w) const;
  std::optional<Rect> geometry(Window w) const;  // the client area
  bool mapped(Window w) const;
  // The managed window on top of every other (the tray excepted); 0 when
  // there is none.
  Window topWindow() const;
  // The managed windows, bottom to top, as the window manager stacks them.
  std::vector<Window> stacking() const;
  // Whether upper is stacked above lower (both managed).
  bool above(Window upper, Window lower) const;
  // Whether w is an override-redirect window (a pop-up menu, a combo box's
  // list): outside the manager's stacking, never given the keyboard.
  bool popup(Window w) const;
  // The window the manager gave the keyboard to (_NET_ACTIVE_WINDOW); 0
  // for none.
  Window activeWindow() const;
  // Waits until w is the active window.
  ::testing::AssertionResult waitActive(
      Window w, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // A property of w (of the root window for 0) as xprop prints it:
  // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_MAXIMIZED_VERT, ...".
  std::string property(Window w, const std::string& name) const;
  // Waits until w is mapped and on top.
  ::testing::AssertionResult waitOnTop(
      Window w, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // The pop-up menu open now, the newest (Qt's menus are override-redirect
  // windows, outside the manager's stacking), other than besides (the menu
  // a submenu opens from); 0 after limit.
  Window waitPopupMenu(std::chrono::milliseconds limit = std::chrono::seconds(10),
                       Window besides = 0) const;

  // Clicks the row of caption in the open pop-up menu whose rows, top to
  // bottom, are rows ("-" for a line). The rows' places follow from the
  // menu's height (Qt's menu style: equal text rows, thin lines).
  ::testing::AssertionResult clickMenuItem(Window menu, const std::vector<std::string>& rows,
                                           const std::string& caption) const;

  // Whether a click at (x, y) of w's client area reaches w: w is mapped and
  // on top (waited for a while; a pop-up menu only has to be mapped), and
  // the point lies inside it. Why not, when it does not.
  ::testing::AssertionResult reachable(Window w, int x, int y) const;
  // Whether (x, y) of w's client area is uncovered: w is mapped and no
  // window stacked above it (its frame included) holds the point. For a
  // click on a window that another covers in part (a console under its
  // dialog), beside what covers it.
  ::testing::AssertionResult uncovered(Window w, int x, int y) const;
  // The window a click at the screen point (x, y) reaches as it stands: an
  // open pop-up menu there, else the window on top when it holds the
  // point; 0 when neither does.
  Window windowOnTopAt(int x, int y) const;
  // The window that has the keyboard (where key() and type() go); 0 when
  // none has.
  Window focusedWindow() const;

  // A click with button (1 left, 3 right) at (x, y) of w's client area;
  // fails, without clicking, when w is not reachable (above).
  ::testing::AssertionResult click(Window w, int x, int y, int button = 1) const;
  ::testing::AssertionResult rightClick(Window w, int x, int y) const { return click(w, x, y, 3); }
  // A click on the frame the window manager put round w (its title bar,
  // the boxes on it) at (x, y) from w's client area (y < 0: above it);
  // fails, without clicking, when w is not mapped, the point lies outside
  // the frame, or a window stacked above w or a pop-up holds it (w itself
  // need not be on top: a disabled window under its dialog).
  ::testing::AssertionResult clickFrame(Window w, int x, int y, int button = 1) const;
  ::testing::AssertionResult doubleClick(Window w, int x, int y) const;
  // Keys as xdotool names them ("Return", "ctrl+a", "Down Down Return"),
  // sent to the window that has the focus.
  ::testing::AssertionResult key(const std::string& keys) const;
  // Text typed into the focused window.
  ::testing::AssertionResult type(const std::string& text) const;

  // Starts the system tray on a desktop that has none, as a session's
  // panel that comes up late does; why not, when it does not come.
  std::string startTray();

  // The tray's icon area (where a program's icon docks) once the tray holds
  // an icon; nullopt after limit.
  std::optional<Rect> waitTrayIcon(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // A click (1 left, 3 right) on the middle of the docked icon.
  ::testing::AssertionResult clickTrayIcon(int button) const;

  // Holds the window manager still until letGoWindowManager(), as a
  // manager busy on a loaded machine: what programs and tools ask of it
  // waits, and it answers all of it at once when let go.
  void holdWindowManager() const;
  void letGoWindowManager() const;

  // Kills the X server, as a session's end or a crash of the server does:
  // every program on the desktop loses its display. Nothing of the desktop
  // works afterwards.
  void killXServer() { xvfb_.stop(SIGKILL); }

  // A PNG of the whole screen, for a developer's look.
  bool screenshot(const std::string& pngPath) const;
  // The same, as build/test-output/x11/<name>.png; its path.
  std::string picture(const std::string& name) const;
  // A PNG of w's client area as the screen shows it.
  bool windowShot(Window w, const std::string& pngPath) const;

 private:
  std::vector<Window> trayerWindows() const;
  // w's client area with the frame the window manager put around it.
  std::optional<Rect> frameGeometry(Window w) const;
  // Whether the screen point (sx, sy), (x, y) of w's client area, is held
  // by no window stacked above w (frames included) and no pop-up.
  ::testing::AssertionResult uncoveredAt(Window w, int sx, int sy, int x, int y) const;
  // A click (or several, from one xdotool) at (x, y) of the screen,
  // whatever lies there.
  ::testing::AssertionResult clickAt(int x, int y, int button, int clicks = 1) const;

  Xvfb xvfb_;
  TempDir folder_;
  std::string busAddress_;
  std::unique_ptr<PeerProcess> bus_, windowManager_, tray_;
  std::string failure_;
};

}  // namespace testing_support
