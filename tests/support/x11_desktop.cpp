/*
 * Runs a private X desktop (server, session bus, Openbox and, on request, a tray) and drives it as
 * a user would. The constructor starts the parts in that order and keeps the first failure as text
 * in failure_ instead of throwing. Questions about windows go through tool(), which runs a
 * command-line program in the desktop's environment and hands back its output for parsing; waits
 * repeat such questions until the answer fits. Clicks end in clickAt, which presses at a screen
 * point whatever lies there, so the callers that name a window check its place first.
 */
#include "tests/peers/x11_desktop.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void nap() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Runs check every tenth of a second until it holds or limit passes.
template <class F>
bool waitFor(F&& check, std::chrono::milliseconds limit) {
  // The check runs before the clock is looked at, so a limit of 0 still gives one try; uncoveredAt
  // and windowOnTopAt rely on that. A check that itself runs programs can pass the limit, as it is
  // not interrupted.
  const auto end = Clock::now() + limit;
  for (;;) {
    if (check()) return true;
    if (Clock::now() >= end) return false;
    nap();
  }
}

// A session bus that listens only where the test says and activates no
// service: whatever a program asks of it, no daemon is started behind it.
std::string busConfig(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Takes the lines made up of digits alone. tool() mixes standard error into the output, so a
// warning between two ids is skipped rather than read as a number.
std::vector<X11Desktop::Window> decimalIds(const std::string& text) {
  std::vector<X11Desktop::Window> ids;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit))
      ids.push_back(std::stoul(line));
  return ids;
}

// The number after "label" in xwininfo's output; nullopt when missing.
std::optional<int> field(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  // atoi skips the blanks after the label and stops at the first character that is no digit:
  // "Width: 640" gives 640.
  return std::atoi(text.c_str() + at + label.size());
}

std::string hex(X11Desktop::Window w) {
  std::ostringstream s;
  s << "0x" << std::hex << w;
  return s.str();
}

}  // namespace

X11Desktop::X11Desktop(Tray tray) {
  if (!xvfb_.started()) {
    failure_ = "no X server could be started (/usr/bin/Xvfb -displayfd)";
    return;
  }
  const std::string socket = folder_.str() + "/bus";
  folder_.write("bus.conf", busConfig(socket));
  busAddress_ = "unix:path=" + socket;
  // With --nofork the daemon stays the process that setpriv turned into. A forked copy would lose
  // the parent-death signal and could outlive the test.
  bus_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{"/usr/bin/setpriv", "--pdeathsig", "KILL", "--",
                               "/usr/bin/dbus-daemon", "--nofork",
                               "--config-file=" + folder_.str() + "/bus.conf"},
      folder_.str() + "/bus.log");
  // The daemon creates the socket file when it starts to listen, so the file's appearance is the
  // sign that clients can be started.
  if (!waitFor([&] { return fs::exists(socket); }, std::chrono::seconds(30))) {
    failure_ = "the session bus did not start: " + bus_->output();
    return;
  }
  // Openbox as Debian sets it up, with one desktop: a wheel turn that
  // misses every window then switches to no other, empty desktop. And no
  // menus on the desktop itself: a click that misses every window would
  // open them, and their items start programs of this machine (a web
  // browser, a terminal) or end the window manager.
  std::vector<std::string> manager{"/usr/bin/openbox", "--sm-disable"};
  // When the file is missing or lacks one of the elements looked for, the command stays as it is
  // and Openbox reads its usual configuration.
  if (std::ifstream in("/etc/xdg/openbox/rc.xml"); in) {
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    const size_t desktops = config.find("<desktops>");
    const size_t number = config.find("<number>", desktops);
    const std::string rootBindings = "<context name=\"Root\">";
    if (desktops != std::string::npos && number != std::string::npos &&
        config.find(rootBindings) != std::string::npos) {
      // The old count goes with its opening tag and the closing tag stays: "<number>4</number>"
      // becomes "<number>1</number>".
      const size_t end = config.find("</number>", number);
      config.replace(number, end - number, "<number>1");
      // Searched again after the replacement, which can shift the text: "<number>10" shrinks by
      // one character.
      const size_t from = config.find(rootBindings) + rootBindings.size();
      // Only what stands between the tags is erased. The empty element remains, so the file is
      // still well-formed XML.
      config.erase(from, config.find("</context>", from) - from);
      folder_.write("openbox.xml", config);
      manager.push_back("--config-file");
      manager.push_back(folder_.str() + "/openbox.xml");
    }
  }
  // On a busy machine the manager now and then fails to open the display
  // it was given and ends at once: it is started again.
  bool managed = false;
  for (int attempt = 1; attempt <= 3 && !managed; ++attempt) {
    windowManager_ = start(manager, folder_.str() + "/openbox.log");
    managed = waitFor(
        [&] {
          // The wait ends on either outcome, the property set or the process gone, so a manager
          // that ends early is followed by the next attempt at once and not after 30 s. The second
          // look at running() then tells the two apart.
          return tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
                     std::string::npos ||
                 !windowManager_->running();
        },
        std::chrono::seconds(30)) &&
              windowManager_->running();
  }
  if (!managed) {
    failure_ = "the window manager did not start: " + windowManager_->output();
    return;
  }
  // An empty text from startTray means success, so failure_ stays empty.
  if (tray == Tray::Started) failure_ = startTray();
}

// Returns an empty text once a visible tray window exists, else the report of the last attempt.
std::string X11Desktop::startTray() {
  // Now and then a tray started on a busy machine never maps its window:
  // it is started again.
  std::string failure;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    tray_ = start({"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype",
                   "request", "--height", "24", "--SetDockType", "true", "--transparent",
                   "false", "--expand", "false"},
                  folder_.str() + "/trayer.log");
    if (waitFor([&] { return !trayerWindows().empty(); }, std::chrono::seconds(10))) return {};
    // The report is put together while tray_ still exists, since its state and output are read
    // from that object.
    failure = "the system tray did not start (" +
              std::string(tray_->running() ? "running" : "ended") + "): " + tray_->output() + "\n" +
              tool({"xwininfo", "-root", "-children"}).output;
    // Dropped before the next start, so there is at most one tray object at a time, and tray_ is
    // null when all attempts have failed.
    tray_.reset();
  }
  return failure;
}

// SIGSTOP can be neither caught nor ignored: the manager keeps its process but handles nothing
// until letGoWindowManager. Meanwhile ordinary windows that ask to be shown stay unmapped, as the
// X server passes such requests to the manager, so a wait for a new one runs to its limit.
void X11Desktop::holdWindowManager() const {
  if (windowManager_) ::kill(windowManager_->pid(), SIGSTOP);
}

void X11Desktop::letGoWindowManager() const {
  if (windowManager_) ::kill(windowManager_->pid(), SIGCONT);
}

X11Desktop::~X11Desktop() {
  // The tray and the manager are clients of the server and the bus: they go
  // first, the server last (the members' order).
  tray_.reset();
  windowManager_.reset();
  bus_.reset();
}

// One desktop for the whole process, started at the first call and stopped with the process's
// static objects. The call also puts the desktop's variables into this process's own environment,
// replacing values such as an offscreen QT_QPA_PLATFORM, so it has to come before Qt opens its
// display. When the desktop did not start, nothing is exported and the object is returned all the
// same.
X11Desktop& X11Desktop::forThisProcess() {
  static X11Desktop desktop;
  static const bool exported = [] {
    if (desktop.started())
      for (const std::string& entry : desktop.environment()) {
        // Split at the first "=" only, because values hold some too:
        // "DBUS_SESSION_BUS_ADDRESS=unix:path=/x/bus" gives the value "unix:path=/x/bus".
        const size_t eq = entry.find('=');
        setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
      }
    return true;
  }();
  (void)exported;
  return desktop;
}

std::vector<std::string> X11Desktop::environment() const {
  // The old entries are taken out before the new ones are added. With a name listed twice, a
  // program would usually read the first, here the old display.
  std::vector<std::string> env = environmentWithout(
      {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS=",
       "NO_AT_BRIDGE=", "QT_ACCESSIBILITY="});
  env.push_back("DISPLAY=" + Display());
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
  // No accessibility bridge: it would look for a bus of its own.
  env.push_back("NO_AT_BRIDGE=1");
  env.push_back("QT_ACCESSIBILITY=0");
  return env;
}

std::unique_ptr<PeerProcess> X11Desktop::start(const std::vector<std::string>& words,
                                               const std::string& outputPath,
                                               const std::vector<std::string>& extraEnv) const {
  // The caller's entries go in first and the desktop's only fill the names not yet given, so an
  // extra "QT_QPA_PLATFORM=offscreen" keeps the desktop's "xcb" out.
  std::vector<std::string> env = extraEnv;
  for (const std::string& entry : environment()) {
    // The "=" stays part of the name, so that "DISPLAY=" does not match an entry such as
    // "DISPLAY_MODE=1".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
      env.push_back(entry);
  }
  // Entries of this process that the desktop drops are dropped for the
  // program too: they are given empty.
  for (const char* name : {"WAYLAND_DISPLAY="})
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
      env.push_back(name);
  // Killed with the test process, should that be killed before it can stop
  // them (a test's time limit): no desktop or program is left behind.
  std::vector<std::string> command{"/usr/bin/setpriv", "--pdeathsig", "KILL", "--"};
  command.insert(command.end(), words.begin(), words.end());
  return std::make_unique<PeerProcess>(command, outputPath, env);
}

ProgramRun X11Desktop::tool(std::vector<std::string> words) const {
  // runProgram starts the program with posix_spawn, which does not search PATH: a bare "xprop"
  // becomes "/usr/bin/xprop", while a name with a slash is left alone.
  if (!words.empty() && words[0].find('/') == std::string::npos) words[0] = "/usr/bin/" + words[0];
  // A tool that hangs is killed after 30 s and then has status 137 (128 + 9). The output holds
  // standard error as well, so callers look for the text they need and do not take the whole as
  // the answer.
  return runProgram(words, environment(), std::chrono::seconds(30));
}

// The title is a regular expression that may match anywhere in a window's name; exactly() builds
// one for a literal title. No match gives an empty list.
std::vector<X11Desktop::Window> X11Desktop::windows(const std::string& titlePattern) const {
  return decimalIds(tool({"xdotool", "search", "--onlyvisible", "--name", titlePattern}).output);
}

X11Desktop::Window X11Desktop::waitWindow(const std::string& titlePattern,
                                          std::chrono::milliseconds limit) const {
  Window found = 0;
  waitFor(
      [&] {
        // Asked again window by window, since one may have been hidden or closed after the search.
        // When the limit passes, found is still 0.
        for (Window w : windows(titlePattern))
          if (mapped(w)) {
            found = w;
            return true;
          }
        return false;
      },
      limit);
  return found;
}

// A minimized window counts as gone too, because windows() searches only the visible ones.
bool X11Desktop::waitNoWindow(const std::string& titlePattern,
                              std::chrono::milliseconds limit) const {
  return waitFor([&] { return windows(titlePattern).empty(); }, limit);
}

std::string X11Desktop::title(Window w) const {
  std::string name = tool({"xdotool", "getwindowname", std::to_string(w)}).output;
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// The client area in screen coordinates, without the manager's frame; frameGeometry adds that.
// Gives nullopt when the window no longer exists.
std::optional<X11Desktop::Rect> X11Desktop::geometry(Window w) const {
  const ProgramRun info = tool({"xwininfo", "-id", std::to_string(w)});
  if (info.status != 0) return std::nullopt;
  const auto x = field(info.output, "Absolute upper-left X:");
  const auto y = field(info.output, "Absolute upper-left Y:");
  // The search minds upper and lower case, so this does not match xwininfo's "Border width:" line.
  const auto width = field(info.output, "Width:");
  const auto height = field(info.output, "Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

// IsViewable means that the window and all its ancestors are mapped. For a window that is gone the
// text is missing, and the answer is false.
bool X11Desktop::mapped(Window w) const {
  return tool({"xwininfo", "-id", std::to_string(w)}).output.find("Map State: IsViewable") !=
         std::string::npos;
}

// Managed windows from bottom to top, as the window manager publishes them. Menus and other
// override-redirect windows are not in this list, which is why the pop-up checks work from the
// root's children instead.
std::vector<X11Desktop::Window> X11Desktop::stacking() const {
  const std::string text = tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).output;
  std::vector<Window> ids;
  // The property lists ids as "0x1400003, 0x1600007". stoul reads the prefix and stops at the
  // comma, and the next search starts behind this "0x".
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    ids.push_back(std::stoul(text.substr(at), nullptr, 16));
  return ids;
}

bool X11Desktop::above(Window upper, Window lower) const {
  const std::vector<Window> order = stacking();
  const auto u = std::find(order.begin(), order.end(), upper);
  const auto l = std::find(order.begin(), order.end(), lower);
  // A later place means higher up. False also covers a window missing from the list, so it does
  // not prove the opposite order.
  return u != order.end() && l != order.end() && u > l;
}

// Goes to the point by way of its right-hand neighbour: for (10, 20) first (11, 20), then (10,
// 20). So the pointer really moves even when it already rests on the target, and the window below
// sees it arrive.
std::vector<std::string> X11Desktop::pointerTo(int x, int y) {
  return {"mousemove", std::to_string(x + 1), std::to_string(y),
          "mousemove", "--sync", std::to_string(x), std::to_string(y)};
}

std::string X11Desktop::exactly(const std::string& title) {
  std::string pattern = "^";
  for (char c : title) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

std::vector<X11Desktop::Window> X11Desktop::trayerWindows() const {
  return decimalIds(tool({"xdotool", "search", "--onlyvisible", "--class", "^trayer$"}).output);
}

X11Desktop::Window X11Desktop::topWindow() const {
  const std::vector<Window> order = stacking();  // bottom to top
  const std::vector<Window> tray = trayerWindows();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // The tray is a dock, which the manager keeps above ordinary windows; counted, it would hide
    // which program window is on top. Minimized windows stay in the list too, hence the mapped
    // test below.
    if (std::find(tray.begin(), tray.end(), *it) != tray.end()) continue;
    if (mapped(*it)) return *it;
  }
  return 0;
}

X11Desktop::Window X11Desktop::activeWindow() const {
  const std::string text = property(0, "_NET_ACTIVE_WINDOW");
  const size_t at = text.find("0x");
  // With no window active the property may hold 0x0, which gives 0 just as a missing property
  // does.
  return at == std::string::npos ? 0 : std::stoul(text.substr(at), nullptr, 16);
}

::testing::AssertionResult X11Desktop::waitActive(Window w, std::chrono::milliseconds limit) const {
  if (waitFor([&] { return activeWindow() == w; }, limit)) return ::testing::AssertionSuccess();
  // Read afresh for the message, so it can differ from what the last try of the wait saw.
  const Window active = activeWindow();
  return ::testing::AssertionFailure()
         << "window " << hex(w) << " \"" << title(w) << "\" is not active; active: " << hex(active)
         << " \"" << (active ? title(active) : "") << "\"";
}

// Window 0 stands for the root window, where the manager keeps its desktop-wide properties. The
// result is xprop's text, name included, for the caller to parse.
std::string X11Desktop::property(Window w, const std::string& name) const {
  if (!w) return tool({"xprop", "-root", name}).output;
  return tool({"xprop", "-id", std::to_string(w), name}).output;
}

::testing::AssertionResult X11Desktop::waitOnTop(Window w, std::chrono::milliseconds limit) const {
  if (waitFor([&] { return topWindow() == w; }, limit)) return ::testing::AssertionSuccess();
  const Window top = topWindow();
  return ::testing::AssertionFailure()
         << "window " << hex(w) << " \"" << title(w) << "\" is "
         << (mapped(w) ? "mapped but not on top" : "not mapped") << "; on top: " << hex(top)
         << " \"" << (top ? title(top) : "") << "\"";
}

// Looks for a shown menu among the root's direct children and returns 0 when the limit passes. A
// caller that waits for a submenu gives the menu already open as besides.
X11Desktop::Window X11Desktop::waitPopupMenu(std::chrono::milliseconds limit,
                                             Window besides) const {
  Window found = 0;
  waitFor(
      [&] {
        const std::string tree = tool({"xwininfo", "-root", "-children"}).output;
        // Top to bottom: the first mapped override-redirect window is the
        // newest pop-up (a submenu over its menu).
        for (size_t at = tree.find("\n     0x"); at != std::string::npos;
             at = tree.find("\n     0x", at + 1)) {
          // at is the line break and five blanks follow it, so the id starts at at + 6.
          const Window w = std::stoul(tree.substr(at + 6), nullptr, 16);
          // Ends this try, not the wait: going on down the list would take an older pop-up for the
          // new one.
          if (w == besides) return false;  // the newest is still that one
          const std::string info = tool({"xwininfo", "-id", std::to_string(w)}).output;
          if (info.find("Map State: IsViewable") == std::string::npos ||
              info.find("Override Redirect State: yes") == std::string::npos)
            continue;
          // Not a tooltip (nor a helper window of a pixel or three).
          const auto width = field(info, "Width:");
          const auto height = field(info, "Height:");
          if (!width || !height || *width < 20 || *height < 20) continue;
          const std::string type =
              tool({"xprop", "-id", std::to_string(w), "_NET_WM_WINDOW_TYPE"}).output;
          // A window without the type property passes as well; only one that names itself a
          // tooltip is left out.
          if (type.find("TOOLTIP") == std::string::npos) {
            found = w;
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

::testing::AssertionResult X11Desktop::reachable(Window w, int x, int y) const {
  const auto where = geometry(w);
  if (!where) return ::testing::AssertionFailure() << "no window " << hex(w);
  if (!mapped(w))
    return ::testing::AssertionFailure() << "window " << hex(w) << " \"" << title(w)
                                         << "\" is not mapped";
  // A pop-up is not in the manager's list, so topWindow cannot return it and waiting for it to be
  // on top would use up the 5 s and fail.
  if (!popup(w)) {
    if (auto onTop = waitOnTop(w, std::chrono::seconds(5)); !onTop) return onTop;
  }
  // Coordinates count from 0, so in a window 200 wide the last column is 199.
  if (x < 0 || y < 0 || x >= where->width || y >= where->height)
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside window \""
                                         << title(w) << "\" (" << where->width << "x"
                                         << where->height << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult X11Desktop::uncovered(Window w, int x, int y) const {
  // Unlike reachable, this does not ask for the window to be on top: another may be above it as
  // long as it leaves this point free.
  const auto where = geometry(w);
  if (!where) return ::testing::AssertionFailure() << "no window " << hex(w);
  if (!mapped(w))
    return ::testing::AssertionFailure()
           << "window " << hex(w) << " \"" << title(w) << "\" is not mapped";
  if (x < 0 || y < 0 || x >= where->width || y >= where->height)
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") lies outside window \"" << title(w) << "\"";
  // The point is tested in screen coordinates; the last two arguments serve only the messages.
  return uncoveredAt(w, where->x + x, where->y + y, x, y);
}

::testing::AssertionResult X11Desktop::uncoveredAt(Window w, int sx, int sy, int x, int y) const {
  auto holds = [sx, sy](const std::optional<Rect>& r) {
    // The right and bottom edges are outside: a window at 100 that is 50 wide holds 100 to 149.
    return r && sx >= r->x && sy >= r->y && sx < r->x + r->width && sy < r->y + r->height;
  };
  const std::vector<Window> order = stacking();
  // A pop-up given as w ends here as not managed, since the list holds managed windows only.
  const auto at = std::find(order.begin(), order.end(), w);
  if (at == order.end())
    return ::testing::AssertionFailure() << "window " << hex(w) << " is not managed";
  for (auto upper = at + 1; upper != order.end(); ++upper) {
    // Measured with the frame, because a title bar or border covers the point as much as the
    // window's content does.
    if (mapped(*upper) && holds(frameGeometry(*upper)))
      return ::testing::AssertionFailure() << "(" << x << ", " << y << ") of \"" << title(w)
                                           << "\" is covered by \"" << title(*upper) << "\"";
  }
  // A limit of 0 looks once without waiting. Only the newest pop-up is compared with the point.
  const Window menu = waitPopupMenu(std::chrono::milliseconds(0));
  if (menu && holds(geometry(menu)))
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") of \"" << title(w)
                                         << "\" is covered by a pop-up";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult X11Desktop::clickFrame(Window w, int x, int y, int button) const {
  // The client's place and the frame's extents are read apart, and the
  // window manager may still be placing (or framing) a window it has just
  // restored: the two reads count once they agree with the next pair and
  // hold the point, or after 5 s.
  std::optional<Rect> where, frame;
  // x and y count from the client's corner, so points on the frame can be negative. With the
  // client at (104, 124) and the frame at (100, 100), x = 20 and y = -10 is (124, 114) on the
  // screen, in the title bar.
  const auto holds = [&] {
    const int sx = where->x + x, sy = where->y + y;
    return sx >= frame->x && sy >= frame->y && sx < frame->x + frame->width &&
           sy < frame->y + frame->height;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto nowWhere = geometry(w);
    const auto nowFrame = frameGeometry(w);
    if (!nowWhere || !nowFrame) return ::testing::AssertionFailure() << "no window " << hex(w);
    const auto same = [](const std::optional<Rect>& a, const std::optional<Rect>& b) {
      return a && b && a->x == b->x && a->y == b->y && a->width == b->width &&
             a->height == b->height;
    };
    // False in the first round, as there is no earlier pair to compare with, so at least two
    // rounds pass unless the time runs out.
    const bool settled = same(where, nowWhere) && same(frame, nowFrame);
    where = nowWhere;
    frame = nowFrame;
    if ((settled && holds()) || std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!mapped(w))
    return ::testing::AssertionFailure()
           << "window " << hex(w) << " \"" << title(w) << "\" is not mapped";
  // The loop also ends by time, without agreement, so the last pair read has to hold the point
  // before anything is clicked.
  if (!holds())
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") lies outside the frame of \"" << title(w) << "\"";
  const int sx = where->x + x, sy = where->y + y;
  if (auto open = uncoveredAt(w, sx, sy, x, y); !open) return open;
  return clickAt(sx, sy, button);
}

// Answers for the newest pop-up and the top window only. A lower window that shows at the point
// gives 0, and so does the top window's frame, as geometry covers the client area.
X11Desktop::Window X11Desktop::windowOnTopAt(int x, int y) const {
  auto inside = [&](Window w) {
    const auto r = geometry(w);
    return r && x >= r->x && y >= r->y && x < r->x + r->width && y < r->y + r->height;
  };
  if (const Window menu = waitPopupMenu(std::chrono::milliseconds(0)); menu && inside(menu))
    return menu;
  const Window top = topWindow();
  return top && inside(top) ? top : 0;
}

// The input focus as the X server has it, which can be on an inner or helper window. activeWindow
// gives the window the manager has published as active, so the two may differ.
X11Desktop::Window X11Desktop::focusedWindow() const {
  const std::vector<Window> ids = decimalIds(tool({"xdotool", "getwindowfocus"}).output);
  return ids.empty() ? 0 : ids.front();
}

// Override-redirect windows, such as menus and tooltips, are placed by their program and left
// alone by the window manager. Whether the window is shown is not asked.
bool X11Desktop::popup(Window w) const {
  return tool({"xwininfo", "-id", std::to_string(w)}).output.find("Override Redirect State: yes") !=
         std::string::npos;
}

std::optional<X11Desktop::Rect> X11Desktop::frameGeometry(Window w) const {
  auto r = geometry(w);
  if (!r) return r;
  // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
  const std::string text = tool({"xprop", "-id", std::to_string(w), "_NET_FRAME_EXTENTS"}).output;
  const size_t eq = text.find(" = ");
  // A window for which no extents are set, such as a pop-up, is returned with its client area.
  if (eq == std::string::npos) return r;
  int left = 0, right = 0, top = 0, bottom = 0;
  if (std::sscanf(text.c_str() + eq + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
    return r;
  // A client at (104, 124) of 200x100 with extents 4, 4, 24, 4 has its frame at (100, 100), 208
  // wide and 128 high.
  return Rect{r->x - left, r->y - top, r->width + left + right, r->height + top + bottom};
}

::testing::AssertionResult X11Desktop::click(Window w, int x, int y, int button) const {
  if (auto reached = reachable(w, x, y); !reached) return reached;
  // Read after reachable, which may have waited for the window to come to the top; a place read
  // earlier could be out of date.
  const auto where = geometry(w);
  if (!where) return ::testing::AssertionFailure() << "no window " << hex(w);
  return clickAt(where->x + x, where->y + y, button);
}

::testing::AssertionResult X11Desktop::clickAt(int x, int y, int button, int clicks) const {
  // Move, pause and press go into a single xdotool command, so no program start falls between
  // them. The pause gives the window time to handle the pointer's arrival before the press.
  std::vector<std::string> words = pointerTo(x, y);
  words.insert(words.begin(), "xdotool");
  for (const char* word : {"sleep", "0.1", "click"}) words.push_back(word);
  if (clicks > 1) words.insert(words.end(), {"--repeat", std::to_string(clicks), "--delay", "80"});
  words.push_back(std::to_string(button));
  const ProgramRun run = tool(std::move(words));
  if (run.status != 0) return ::testing::AssertionFailure() << "xdotool: " << run.output;
  // Success means that xdotool sent the click, not that the program has acted on it: a test still
  // has to wait for the effect.
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult X11Desktop::clickMenuItem(Window menu,
                                                     const std::vector<std::string>& rows,
                                                     const std::string& caption) const {
  // Qt's Fusion menus: rows from the top edge, a line row of fixed height.
  constexpr int kFrame = 0, kLine = 2;
  // The row's place is worked out, not read from the menu, so rows must name every row in its
  // order, with "-" for a separator line.
  const auto where = geometry(menu);
  if (!where) return ::testing::AssertionFailure() << "no menu " << hex(menu);
  const int lines = static_cast<int>(std::count(rows.begin(), rows.end(), "-"));
  const int texts = static_cast<int>(rows.size()) - lines;
  // With a caption listed twice, the first row is taken.
  const auto it = std::find(rows.begin(), rows.end(), caption);
  if (it == rows.end() || texts == 0)
    return ::testing::AssertionFailure() << "no row \"" << caption << "\" in the menu";
  // What the lines leave is shared equally by the text rows. A menu 62 high with the rows Open,
  // Save, "-", Quit has text rows of (62 - 2) / 3 = 20; Quit starts at 20 + 20 + 2 = 42 and is
  // clicked at 52.
  const double text = double(where->height - 2 * kFrame - lines * kLine) / texts;
  double y = kFrame;
  for (auto row = rows.begin(); row != it; ++row) y += *row == "-" ? kLine : text;
  return click(menu, where->width / 2, static_cast<int>(y + text / 2));
}

::testing::AssertionResult X11Desktop::doubleClick(Window w, int x, int y) const {
  if (auto reached = reachable(w, x, y); !reached) return reached;
  const auto where = geometry(w);
  if (!where) return ::testing::AssertionFailure() << "no window " << hex(w);
  // Both clicks from one xdotool: a second program started on a busy
  // machine may press after the double-click time, and the program reads
  // two single clicks.
  return clickAt(where->x + x, where->y + y, 1, 2);
}

::testing::AssertionResult X11Desktop::key(const std::string& keys) const {
  // Blanks separate keys pressed one after another, and "+" joins those held together: "ctrl+a
  // Delete" selects all, then deletes. No window is named, so the keys go to the one with the
  // focus.
  std::vector<std::string> words{"xdotool", "key", "--clearmodifiers", "--delay", "60"};
  std::istringstream in(keys);
  for (std::string k; in >> k;) words.push_back(k);
  const ProgramRun run = tool(words);
  if (run.status != 0) return ::testing::AssertionFailure() << "xdotool key: " << run.output;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult X11Desktop::type(const std::string& text) const {
  // The "--" lets the text itself begin with a dash. As with key, the focus decides who receives
  // it.
  const ProgramRun run = tool({"xdotool", "type", "--clearmodifiers", "--delay", "30", "--", text});
  if (run.status != 0) return ::testing::AssertionFailure() << "xdotool type: " << run.output;
  return ::testing::AssertionSuccess();
}

std::optional<X11Desktop::Rect> X11Desktop::waitTrayIcon(std::chrono::milliseconds limit) const {
  std::optional<Rect> icon;
  waitFor(
      [&] {
        // trayer asks for as much width as its icons take: none, a pixel.
        for (Window w : trayerWindows())
          if (auto g = geometry(w); g && g->width >= 16 && g->height >= 16) {
            // This is the rectangle of trayer's whole window. clickTrayIcon presses its centre,
            // which is the icon's centre when one icon is docked.
            icon = g;
            return true;
          }
        return false;
      },
      limit);
  return icon;
}

::testing::AssertionResult X11Desktop::clickTrayIcon(int button) const {
  const auto icon = waitTrayIcon();
  if (!icon) return ::testing::AssertionFailure() << "no icon docked in the tray";
  return clickAt(icon->x + icon->width / 2, icon->y + icon->height / 2, button);
}

bool X11Desktop::screenshot(const std::string& pngPath) const {
  return tool({"import", "-window", "root", pngPath}).status == 0;
}

bool X11Desktop::windowShot(Window w, const std::string& pngPath) const {
  return tool({"import", "-window", std::to_string(w), pngPath}).status == 0;
}

}  // namespace testing_support

namespace testing_support {

std::string X11Desktop::picture(const std::string& name) const {
  const fs::path folder = fs::path(VANTOREL_TEST_OUTPUT_DIR) / "x11";
  std::error_code ec;
  // An error here is not reported on its own: the screenshot then fails to be written, and that
  // marks the test as failed.
  fs::create_directories(folder, ec);
  const std::string file = (folder / (name + ".png")).string();
  // ADD_FAILURE lets the test go on, and the path is returned even when there is no file.
  if (!screenshot(file)) ADD_FAILURE() << "Could not write " << file;
  return file;
}

}  // namespace testing_support
