#pragma once
// The placement of a form's window in the shape the original platform's
// window manager reports it: flags, show state, the minimised and maximised
// positions, and the normal (restored) rectangle. Settings written by the
// property saver keep a form's placement in this shape, as ten numbers.
//
// A form of the forms layer has bounds, a window state and visibility, but
// no minimised or maximised position of its own: those read as (-1, -1),
// the platform's "not set", and are ignored when a placement is applied.

#include <cstdint>

#include "platform/vcl/forms.h"
#include "platform/vcl/geometry.h"

namespace kits {

// Flags of a placement.
constexpr uint32_t WPF_SETMINPOSITION = 1;
constexpr uint32_t WPF_RESTORETOMAXIMIZED = 2;

// Show states of a placement.
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_SHOWMINNOACTIVE = 7;

struct TWindowPlacement {
  uint32_t flags = 0;
  int32_t showCmd = SW_SHOWNORMAL;
  vcl::TPoint ptMinPosition{-1, -1};
  vcl::TPoint ptMaxPosition{-1, -1};
  vcl::TRect rcNormalPosition;
  friend bool operator==(const TWindowPlacement&, const TWindowPlacement&) = default;
};

// The form's placement: its window state as the show state (normal 1,
// minimised 2, maximised 3) and its bounds as the normal rectangle.
TWindowPlacement GetWindowPlacement(const vcl::TCustomForm& form);

// Moves and sizes the form to the normal rectangle. The show state is not
// applied here (a hidden form stays hidden): the caller sets the window
// state it stands for. Raises rtl::EConvertError for an inverted rectangle.
void SetWindowPlacement(vcl::TCustomForm& form, const TWindowPlacement& placement);

}  // namespace kits
