#include "grid/grid_check.h"

#include <QWidget>

namespace grid {

std::string TSmartGridCheck::MarkError(int, int, const std::string& value) {
  return value;
}

std::string TSmartGridCheck::Correct(int, int, const std::string& value) {
  return value;
}

void SetTranspWindow(QWidget* window) {
  if (!window) return;
  window->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A window of its own also tells the display server, so the press goes
  // to the window below rather than to nobody.
  if (window->isWindow()) window->setWindowFlag(Qt::WindowTransparentForInput);
}

int GetFileVersion(const std::string& fileName) {
  // Executables here carry no version resource (Windows' VS_FIXEDFILEINFO
  // signature 0xFEEF04BD never occurs), so there is nothing to read.
  (void)fileName;
  return -1;
}

const vcl::TClassInfo& TSmartGridCheck::StaticClass() {
  using T = TSmartGridCheck;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TSmartGridCheck", &vcl::TComponent::StaticClass())
          .Property("GotoCell", &T::GotoCell)
          .Property("AutoCorrect", &T::AutoCorrect)
          .Property("AutoMarkError", &T::AutoMarkError)
          .Property("UseCorrect", &T::UseCorrect)
          .Property("UseMarkError", &T::UseMarkError)
          .Build();
  return info;
}

}  // namespace grid
