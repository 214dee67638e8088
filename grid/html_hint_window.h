#pragma once
// THTMLHintWindow: a hint drawn with the mini-HTML renderer, the grid's
// scroll, sizing and cell hints. It keeps its rectangle (screen
// coordinates) and text as state and paints on the canvas it is given; on
// a desktop it also shows as a small window of its own above the others,
// which never takes the focus nor the mouse.

#include <string>

#include "platform/vcl/colors.h"
#include "platform/vcl/core/object.h"
#include "platform/vcl/geometry.h"

class QWidget;

namespace vcl {
class TCanvas;
}

namespace grid {

class THTMLHintWindow : public vcl::TObject {
 public:
  THTMLHintWindow();
  ~THTMLHintWindow() override;
  THTMLHintWindow(const THTMLHintWindow&) = delete;
  THTMLHintWindow& operator=(const THTMLHintWindow&) = delete;
  // (0, 0, width, height) of the text measured within maxWidth.
  vcl::TRect CalcHintRect(int maxWidth, const std::string& hint) const;
  // Shows the text at rect's left and top, sized to the text plus margins
  // and kept 2 pixels inside the screen.
  void ActivateHint(vcl::TRect rect, const std::string& hint);
  void ReleaseHandle();
  void Paint(vcl::TCanvas* canvas) const;

  bool Visible() const { return visible_; }
  const vcl::TRect& BoundsRect() const { return rect_; }
  const std::string& Caption() const { return text_; }
  vcl::TColor Color = vcl::clInfoBk;
  // The screen's size; the primary screen's at creation.
  int ScreenWidth = 1024, ScreenHeight = 768;

 private:
  vcl::TSize measure(int left, int width, const std::string& hint) const;
  QWidget* widget_ = nullptr;  // main thread; none without a desktop
  vcl::TRect rect_{};
  std::string text_;
  bool visible_ = false;
  int textWidth_ = 0, textHeight_ = 0;
};

}  // namespace grid
