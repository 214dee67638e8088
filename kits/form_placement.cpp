/*
 * Translates between a form's window state and bounds and a placement record, taking the current
 * bounds as the normal rectangle whatever the state is.
 */
#include "kits/form_placement.h"

#include "platform/runtime/exceptions.h"

namespace kits {

TWindowPlacement GetWindowPlacement(const vcl::TCustomForm& form) {
  TWindowPlacement p;
  switch (form.WindowState()) {
    case vcl::TWindowState::wsMinimized:
      p.showCmd = SW_SHOWMINIMIZED;
      break;
    case vcl::TWindowState::wsMaximized:
      p.showCmd = SW_SHOWMAXIMIZED;
      break;
    default:
      p.showCmd = SW_SHOWNORMAL;
      break;
  }
  p.rcNormalPosition = form.BoundsRect();
  return p;
}

void SetWindowPlacement(vcl::TCustomForm& form, const TWindowPlacement& placement) {
  const vcl::TRect& r = placement.rcNormalPosition;
  // Checked before the form is touched; an empty rectangle, with Right equal to Left, passes.
  if (r.Right < r.Left || r.Bottom < r.Top)
    throw rtl::EConvertError("Invalid window placement: the normal rectangle is inverted");
  form.SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace kits
