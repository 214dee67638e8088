#pragma once
// TStatusBar: the bar at the bottom of a window, with panels of text side
// by side (the last one reaching the right edge), or one simple text
// across the whole bar (SimplePanel).
//
// The monitoring pass writes panel 0 from its own thread: a panel's Text
// reads back at once on any thread and the bar repaints on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/win_control.h"

namespace vcl {

class TStatusBar;

enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };
VCL_ENUM(TStatusPanelBevel, "pbNone", "pbLowered", "pbRaised")

// One panel; it lives as long as it stays in its bar.
class TStatusPanel : public TPersistent {
  VCL_CLASS(TStatusPanel)
 public:
  explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}

  // The panel's position in the bar.
  int Index() const;
  std::string Text() const;
  void SetText(const std::string& text);
  int Width() const;
  void SetWidth(int width);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);
  TStatusPanelBevel Bevel() const;
  void SetBevel(TStatusPanelBevel bevel);

  void Assign(const TPersistent& source) override;

 private:
  friend class TStatusBar;
  friend class TStatusPanels;
  TStatusBar* bar_;
  // Guarded by the bar's lock.
  std::string text_;
  int width_ = 50;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TStatusPanelBevel bevel_ = TStatusPanelBevel::pbLowered;
};

// The panels of a bar, in order.
class TStatusPanels : public TPersistent {
  VCL_CLASS(TStatusPanels)
 public:
  explicit TStatusPanels(TStatusBar& bar) : bar_(bar) {}

  int Count() const;
  // EInvalidOperation outside the list.
  TStatusPanel* Items(int index) const;
  TStatusPanel* operator[](int index) const { return Items(index); }
  TStatusPanel* Add();
  TStatusPanel* Insert(int index);
  void Delete(int index);
  void Clear();
  // Copies the panels of another bar's list.
  void Assign(const TPersistent& source) override;

 private:
  TStatusBar& bar_;
};

class TStatusBar : public TCustomControl {
  VCL_CLASS(TStatusBar)
 public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* Panels() const { return panels_.get(); }
  void SetPanels(TStatusPanels* panels);
  // One text across the bar instead of the panels.
  bool SimplePanel() const;
  void SetSimplePanel(bool simple);
  std::string SimpleText() const;
  void SetSimpleText(const std::string& text);
  // The grip drawn at the right end.
  bool SizeGrip() const;
  void SetSizeGrip(bool grip);

 protected:
  void PaintView(QPainter& painter) override;

 private:
  friend class TStatusPanel;
  friend class TStatusPanels;
  struct PanelSnapshot {
    std::string text;
    int width;
    TAlignment alignment;
    TStatusPanelBevel bevel;
  };
  std::vector<PanelSnapshot> snapshot() const;

  std::unique_ptr<TStatusPanels> panels_;
  std::vector<std::unique_ptr<TStatusPanel>> items_;  // guarded by the state lock
  bool simplePanel_ = false;
  std::string simpleText_;
  bool sizeGrip_ = true;
};

}  // namespace vcl
