#pragma once
// TSmartRichEdit: the grid's rich text control, a QTextEdit when shown.
//
// The content is kept as the RTF reader's runs, so loading, saving and the
// plain text work without a widget (the grid's hidden measuring control
// never gets one). Loading lays the text out on Qt's text layout, when a
// GUI application runs, and keeps the size it asks for in ReqWidth and
// ReqHeight; that is how the grid measures rich cells.

#include <string>
#include <string_view>

#include "grid/rich_text.h"
#include "platform/vcl/win_control.h"

namespace grid {

class TSmartGrid;

class TSmartRichEdit : public vcl::TWinControl {
  VCL_CLASS(TSmartRichEdit)
 public:
  // The grid owns it (nullptr: a control of its own).
  TSmartRichEdit(vcl::TComponent* owner, TSmartGrid* grid = nullptr);
  ~TSmartRichEdit() override;

  TSmartGrid* Grid() const { return FGrid; }

  // Rich text (a text starting with "{\") is read as RTF, any other text
  // as plain lines; the empty text empties the control.
  void LoadRichText(std::string_view text);
  // The content as RTF (the writer's form).
  std::string RichText() const;
  // The content's text, paragraphs joined by CR LF.
  std::string PlainText() const;
  void Clear() { LoadRichText({}); }
  rtf::TRichDocument Document() const;

  // The size the content asked for at its last load (0 without a GUI
  // application): unwrapped width and full height in pixels.
  int ReqWidth() const;
  int ReqHeight() const;

  // In a cell: no frame and no scroll bars.
  bool Borderless() const;
  void SetBorderless(bool value);

  // While locked, the content asks for no new size.
  void Lock();
  void Unlock();
  bool Locked() const;

  // The widget's text changed (the user edited): its runs become the content.
  void ViewDocumentEdited(const rtf::TRichDocument& document);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;

 private:
  void RequestSize();

  TSmartGrid* FGrid = nullptr;
  int FReqHeight = 0;
  int FReqWidth = 0;
  bool FLocked = false;
  bool borderless_ = false;
  rtf::TRichDocument document_;
  bool fromView_ = false;  // the view's own edit: not written back to it
};

}  // namespace grid
