// A picture file named by a cell may hold any bytes: counting and cutting
// GIF frames must stay inside the data, and loading must either show a
// picture or raise the graphics error, for every frame asked for, in the
// grid's pictures and the thumbnail list's.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grid/gif_frames.h"
#include "grid/picture_container.h"
#include "kits/thumbnail_picture.h"

namespace {

QGuiApplication* app() {
  static int argc = 1;
  static char name[] = "fuzz_gif_frames";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* instance = new QGuiApplication(argc, argv);
  return instance;
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libQt6\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int frames = grid::CountGifFrames(bytes);
  for (int frame : {1, 2, 3, frames, frames + 1}) {
    grid::TGifFrameInfo info;
    const std::string cut = grid::SelectGifFrame(bytes, frame, info);
    if (cut.size() > size) __builtin_trap();
  }
  grid::THTMLPicture picture;
  try {
    picture.LoadFromData(bytes);
    if (frames > 1) picture.SetFrame(2);
  } catch (const vcl::EInvalidGraphic&) {
  }
  // The thumbnail list's picture: frames 1, 2 and one past the last.
  kits::TIPicture thumb;
  try {
    thumb.LoadFromData(bytes);
  } catch (const vcl::EInvalidGraphic&) {
  }
  for (int frame : {1, 2, frames + 1}) {
    try {
      thumb.SetFrame(frame);
    } catch (const vcl::EInvalidGraphic&) {
    }
  }
  return 0;
}
