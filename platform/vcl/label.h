#pragma once
// TLabel: a caption drawn on its parent. With AutoSize (the default) it
// takes the size of its text; "&" marks an accelerator ("&&" shows "&").

#include "platform/vcl/control.h"

namespace vcl {

class TWinControl;

enum class TTextLayout { tlTop, tlCenter, tlBottom };
VCL_ENUM(TTextLayout, "tlTop", "tlCenter", "tlBottom")

class TLabel : public TGraphicControl {
  VCL_CLASS(TLabel)
 public:
  explicit TLabel(TComponent* owner);

  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const;
  void SetAutoSize(bool autoSize);
  TTextLayout Layout() const;
  void SetLayout(TTextLayout layout);
  bool WordWrap() const;
  void SetWordWrap(bool wordWrap);
  bool Transparent() const;
  void SetTransparent(bool transparent);
  bool ShowAccelChar() const;
  void SetShowAccelChar(bool show);
  // The control that an accelerator or a click on the label focuses.
  TWinControl* FocusControl() const;
  void SetFocusControl(TWinControl* control);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Brings the size in line with the text (AutoSize); on the main thread.
  void AdjustSize();

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool autoSize_ = true;
  TTextLayout layout_ = TTextLayout::tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

}  // namespace vcl
