// Cell texts of the trap lists come from the network and are drawn by the
// mini-HTML renderer: any text must measure, draw and hit-test safely and
// leave the canvas as it was; HTMLStrip must take any text; and any text
// made literal must draw no anchor and ask for no picture.
#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "grid/html_literal.h"
#include "grid/mini_html.h"
#include "grid/smart_util.h"
#include "platform/vcl/canvas.h"

namespace {

QGuiApplication* app() {
  static int argc = 1;
  static char name[] = "fuzz_mini_html";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* instance = new QGuiApplication(argc, argv);
  return instance;
}

}  // namespace

// The font library keeps caches it never frees; they are not ours to find.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  static QImage image(160, 60, QImage::Format_RGB32);
  vcl::TCanvas canvas(&image);
  canvas.Font()->SetName("Arial");
  canvas.Font()->SetSize(8);
  canvas.Brush()->SetColor(vcl::clWhite);
  const std::string text(reinterpret_cast<const char*>(data), size);

  grid::THTMLDrawParams p;
  p.Text = text;
  p.Rect = vcl::Rect(0, 0, 160, 60);
  p.XPos = 20;
  p.YPos = 8;
  p.FocusLink = 0;
  grid::THTMLDrawResult r;
  for (int mode = 0; mode < 4; ++mode) {
    p.WordWrap = mode % 2 == 1;
    p.CheckHeight = mode == 2;
    p.CheckHotSpot = mode == 3;
    grid::HTMLDrawEx(&canvas, p, r);
    if (canvas.Font()->Size() != 8 || canvas.TextEscapement() != 0 ||
        canvas.Brush()->Color() != vcl::clWhite)
      abort();
  }
  grid::HTMLStrip(text);

  // A literal without markup signs takes the grid's plain path; one with
  // them is markup that must show only itself.
  p.Text = grid::HTMLLiteral(text);
  if (grid::TextType(p.Text, true) != grid::TTextType::ttHTML) return 0;
  for (int mode = 0; mode < 2; ++mode) {
    p.CheckHotSpot = mode == 1;
    p.CheckHeight = false;
    grid::HTMLDrawEx(&canvas, p, r);
    if (r.HyperLinks != 0 || r.OnLink || r.PicturesAsked != 0) abort();
  }
  return 0;
}
