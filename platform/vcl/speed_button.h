#pragma once
// TSpeedButton: a button drawn on its parent (no focus), plain or Flat
// (raised only under the mouse), with a caption and an optional glyph.
//
// Grouping: speed buttons of one parent with the same GroupIndex other
// than 0 latch. Setting Down of one puts the others of its group up; a
// down button comes up again only when AllowAllUp is set. With GroupIndex
// 0 a button never stays down. A click of the user toggles the latch by
// these rules, then raises OnClick; Click() in code (from any thread: it
// is posted to the main thread) raises OnClick only.

#include <memory>

#include "platform/vcl/control.h"

class QImage;
class QPainter;

namespace vcl {

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
VCL_ENUM(TButtonLayout, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")

class TSpeedButton : public TGraphicControl {
  VCL_CLASS(TSpeedButton)
 public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  bool Flat() const;
  void SetFlat(bool flat);
  bool Down() const;
  void SetDown(bool down);
  int GroupIndex() const;
  void SetGroupIndex(int index);
  bool AllowAllUp() const;
  void SetAllowAllUp(bool allow);
  TButtonLayout Layout() const;
  void SetLayout(TButtonLayout layout);
  // Pixels between glyph and caption.
  int Spacing() const;
  void SetSpacing(int spacing);

  // The glyph: a strip of NumGlyphs pictures (up, disabled, pressed, down);
  // a null image removes it.
  QImage Glyph() const;
  void SetGlyph(const QImage& glyph);
  int NumGlyphs() const;
  void SetNumGlyphs(int count);

  // A click of the user: the latch moves by the group rules, then OnClick.
  void ViewClicked();
  // The pointer is held down on the button / is over it (main thread; for
  // painting).
  bool Pressed() const { return pressed_; }
  bool MouseInControl() const { return mouseIn_; }
  void ViewPressed(bool pressed);
  void ViewHover(bool inside);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  bool ClickOnMouseUp() const override { return false; }
  // Paints the button: frame by state, glyph and caption. Descendants that
  // draw themselves replace it.
  void PaintView(QPainter& painter) override;
  friend class SpeedButtonView;

 private:
  // Puts the other buttons of the group up (and shares AllowAllUp).
  void updateExclusive();

  bool flat_ = false;
  bool down_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
  int spacing_ = 4;
  int numGlyphs_ = 1;
  std::unique_ptr<QImage> glyph_;  // guarded by the state lock
  bool pressed_ = false;           // main thread
  bool mouseIn_ = false;           // main thread
};

}  // namespace vcl
