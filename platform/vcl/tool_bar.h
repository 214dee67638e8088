#pragma once
// TToolBar and its TToolButtons.
//
// A tool bar lines its controls up from the left, in the order of their
// Left positions (the order they were added when equal), wrapping to a new
// row when Wrapable and the bar is too narrow. Tool buttons take the bar's
// ButtonWidth and ButtonHeight (separators keep their own width); other
// controls (speed buttons, combo boxes) keep their size. Buttons show the
// picture ImageIndex of the bar's Images, and their caption when the bar
// ShowCaptions. A check button (tbsCheck) toggles Down when the user clicks
// it; setting Down in code clicks nothing.

#include <mutex>

#include "platform/vcl/image_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TToolButton;

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
VCL_ENUM(TToolButtonStyle, "tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider")

class TToolBar : public TCustomControl {
  VCL_CLASS(TToolBar)
 public:
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;

  int ButtonWidth() const;
  void SetButtonWidth(int width);
  int ButtonHeight() const;
  void SetButtonHeight(int height);
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* images);
  bool ShowCaptions() const;
  void SetShowCaptions(bool show);
  // Buttons without a frame until the mouse is over them.
  bool Flat() const;
  void SetFlat(bool flat);
  bool Wrapable() const;
  void SetWrapable(bool wrapable);
  // Space before the first control.
  int Indent() const;
  void SetIndent(int indent);

  // The tool buttons, in their order on the bar.
  int ButtonCount() const;
  TToolButton* Buttons(int index) const;

  // Places the controls again (done by itself whenever one changes).
  void ArrangeControls();

 protected:
  void PaintView(QPainter& painter) override;
  void ChildLayoutChanged(TControl* child) override;
  void SizeChanged(int oldWidth, int oldHeight) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The tool buttons show something of the bar's settings again.
  void buttonsChanged();

  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  TCustomImageList* images_ = nullptr;
  bool showCaptions_ = false;
  bool flat_ = false;
  bool wrapable_ = true;
  int indent_ = 0;
  TChangeLink imagesLink_;
  std::recursive_mutex arrangeMutex_;
  bool arranging_ = false;  // guarded by arrangeMutex_
};

class TToolButton : public TGraphicControl {
  VCL_CLASS(TToolButton)
 public:
  explicit TToolButton(TComponent* owner);

  TToolButtonStyle Style() const;
  void SetStyle(TToolButtonStyle style);
  // Shown pressed; a check button's checked state. Clicks nothing.
  bool Down() const;
  void SetDown(bool down);
  // Index into the bar's Images; -1 for none.
  int ImageIndex() const;
  void SetImageIndex(int index);

  // The bar the button is on; nullptr when its parent is none.
  TToolBar* ToolBar() const;
  // Position among the bar's buttons; -1 when not on a bar.
  int Index() const;

  // The user clicked: a check button toggles Down, then OnClick.
  void ViewClicked();

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  bool ClickOnMouseUp() const override { return false; }
  void ParentChanged() override;

 private:
  friend class TToolBar;
  void barChanged() { Changed(aspect::State); }

  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  bool down_ = false;
  int imageIndex_ = -1;
};

}  // namespace vcl
