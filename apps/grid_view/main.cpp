// GridView: one grid of the lists in a window, driven by a test or a
// person; see grid_view_options.cpp for the options (or --help).
//
// Once shown it prints "ready X Y": where the grid's client area begins on
// the screen, so a driver of the real mouse knows where to point. Closing
// the window, SIGTERM, SIGINT or SIGHUP (or --exit before it is shown) writes the
// dump asked for with --dump and ends with status 0. A bad option or
// setting ends it with status 2, a file it cannot load or a dump it cannot
// write with 1.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/grid_view/grid_view_form.h"
#include "apps/grid_view/grid_view_options.h"
#include "platform/vcl/exit_signals.h"
#include "platform/vcl/application.h"

namespace {

bool writeDump(const std::string& path) {
  if (path.empty()) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << grid_view::GridViewForm->DumpText();
  out.close();
  if (!out) {
    std::fprintf(stderr, "GridView: cannot write the dump to \"%s\"\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vcl::blockExitSignals();
  // Without a display the grid still loads and dumps (--exit).
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  vcl::Application->Initialize();
  vcl::Application->SetTitle("GridView");

  grid_view::Request request;
  std::string error;
  if (!grid_view::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), request, error)) {
    std::fprintf(stderr, "GridView: %s\n\n%s", error.c_str(), grid_view::Usage().c_str());
    return 2;
  }
  if (request.help) {
    std::fputs(grid_view::Usage().c_str(), stdout);
    return 0;
  }
  vcl::Application->CreateForm(grid_view::GridViewForm);
  if (!grid_view::ApplyRequest(*grid_view::GridViewForm->SmartGrid1, request, error)) {
    std::fprintf(stderr, "GridView: %s\n", error.c_str());
    return error.rfind("cannot read", 0) == 0 ? 1 : 2;
  }
  if (request.exitAtOnce) return writeDump(request.dumpPath) ? 0 : 1;

  vcl::TExitSignals exitSignals([](int) {
    if (grid_view::GridViewForm) grid_view::GridViewForm->Close();
  });
  grid_view::GridViewForm->Show();
  // "ready" once the window is on the screen where the mouse can reach it.
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&ready] {
    grid::TSmartGrid* grid = grid_view::GridViewForm->SmartGrid1;
    QWidget* view = grid->View();
    if (!view || !view->isVisible() || !view->window()->windowHandle() ||
        !view->window()->windowHandle()->isExposed())
      return;
    ready.stop();
    const vcl::TPoint origin = grid->ClientToScreen({0, 0});
    std::printf("ready %d %d\n", origin.X, origin.Y);
    std::fflush(stdout);
  });
  ready.start(10);
  vcl::Application->Run();
  return writeDump(request.dumpPath) ? 0 : 1;
}
