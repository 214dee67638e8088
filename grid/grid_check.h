#pragma once
// The base of cell checkers, which correct or mark a cell's value when an
// edit is validated (the grid calls Correct and MarkError as its checker's
// AutoCorrect and AutoMarkError ask), and two small window and file
// functions the grid's pieces share.

#include <string>

#include "platform/vcl/core/component.h"

class QWidget;

namespace grid {

// The base answers every value unchanged; checkers of a kind derive from it.
class TSmartGridCheck : public vcl::TComponent {
  VCL_CLASS(TSmartGridCheck)
 public:
  using vcl::TComponent::TComponent;

  virtual std::string MarkError(int col, int row, const std::string& value);
  virtual std::string Correct(int col, int row, const std::string& value);
  virtual void StartCheck() {}
  virtual void StopCheck() {}

  bool GotoCell = false;
  bool AutoCorrect = false;
  bool AutoMarkError = false;
  bool UseCorrect = false;
  bool UseMarkError = false;
};

// The window lets the mouse through to what lies under it.
void SetTranspWindow(QWidget* window);

// The file version from a file's version resource (major in the high
// word, minor in the low word); -1 for a file without one, which is every
// file on this platform.
int GetFileVersion(const std::string& fileName);

}  // namespace grid
