#pragma once
// The picture a self-painting control keeps behind its view (TCustomControl,
// TGraphicControl): Paint draws the whole control into it when it is due,
// and drawing done outside Paint (a bar moved by a new value, a blinking
// LED) lands in it too, so the view shows it at the next paint without a
// full repaint. For control implementations only.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/geometry.h"

class QPainter;
class QWidget;

namespace vcl {

class TBitmap;
class TCanvas;
class TControl;

class BackingPicture {
 public:
  // transparent: what Paint leaves untouched shows the parent's view
  // through (a windowless control draws on its parent).
  BackingPicture(TControl& control, bool transparent);
  ~BackingPicture();
  BackingPicture(const BackingPicture&) = delete;
  BackingPicture& operator=(const BackingPicture&) = delete;

  // The canvas on the picture, sized to the control. Main thread.
  TCanvas* Canvas();
  // Paint runs again at the next paint.
  void MarkDue() { paintDue_.store(true); }
  // Only this part is painted again: paint runs with the canvas clipped to
  // each part asked for since the last paint, unless a full paint is due.
  // Main thread.
  void MarkPartDue(const TRect& part);
  // Runs paint into the picture when it is due, then draws the picture.
  void PaintView(QPainter& painter, const std::function<void()>& paint);

 private:
  TBitmap& picture();

  TControl& control_;
  const bool transparent_;
  std::unique_ptr<TBitmap> picture_;
  std::atomic<bool> paintDue_{true};
  bool painting_ = false;
  std::vector<TRect> dirty_;  // main thread: the parts due when no full paint is
};

// The widget of a self-painting control: each paint event goes to the
// control's PaintView.
QWidget* CreatePaintedView(TControl* owner, QWidget* parent);

}  // namespace vcl
