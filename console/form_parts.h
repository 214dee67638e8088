#pragma once
// What the console's dialogs share when they build their controls and when
// their boxes switch fields: one call per control with its owner, name,
// parent and bounds; the frame and buttons of small entry dialogs; the
// frame of progress windows; the digits-only key filter of number fields
// and the port rule; and the look of a field a box switches on or off.

#include <functional>
#include <string>
#include <utility>

#include "platform/vcl/vcl.h"

namespace console::parts {

template <class T>
T* make(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent, int left, int top,
        int width = 0, int height = 0) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width ? width : c->Width(), height ? height : c->Height());
  return c;
}

inline vcl::TLabel* label(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent,
                          int left, int top, const char* caption) {
  auto* l = make<vcl::TLabel>(owner, name, parent, left, top);
  // No label of the console names a key, and many show names and texts a
  // system or a user gave: an "&" in them is a character like any other.
  l->SetShowAccelChar(false);
  l->SetCaption(caption);
  return l;
}

inline vcl::TGroupBox* group(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent,
                             int left, int top, int width, int height, const char* caption) {
  auto* g = make<vcl::TGroupBox>(owner, name, parent, left, top, width, height);
  g->SetCaption(caption);
  return g;
}

inline vcl::TCheckBox* checkBox(vcl::TComponent* owner, const char* name,
                                vcl::TWinControl* parent, int left, int top, int width,
                                const char* caption) {
  auto* b = make<vcl::TCheckBox>(owner, name, parent, left, top, width, 17);
  b->SetCaption(caption);
  return b;
}

inline vcl::TRadioButton* radio(vcl::TComponent* owner, const char* name,
                                vcl::TWinControl* parent, int left, int top, int width,
                                const char* caption) {
  auto* b = make<vcl::TRadioButton>(owner, name, parent, left, top, width, 17);
  b->SetCaption(caption);
  return b;
}

inline vcl::TEdit* edit(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent,
                        int left, int top, int width, const char* text = "") {
  auto* e = make<vcl::TEdit>(owner, name, parent, left, top, width, 21);
  e->SetText(text);
  return e;
}

inline vcl::TButton* button(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent,
                            int left, int top, int width, const char* caption) {
  auto* b = make<vcl::TButton>(owner, name, parent, left, top, width, 25);
  b->SetCaption(caption);
  return b;
}

inline vcl::TSpeedButton* speedButton(vcl::TComponent* owner, const char* name,
                                      vcl::TWinControl* parent, int left, int top, int width,
                                      const char* caption) {
  auto* b = make<vcl::TSpeedButton>(owner, name, parent, left, top, width, 22);
  b->SetCaption(caption);
  return b;
}

// A small dialog a dialog opens beside itself: unnamed (one closed a moment
// ago may not be freed yet), a dialog frame, on top of the other windows,
// centred, freed when closed. Call it first thing while the form loads.
inline void entryDialogFrame(vcl::TForm& form, const char* caption, int clientWidth,
                             int clientHeight) {
  form.SetName("");
  form.SetCaption(caption);
  form.SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  form.SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  form.SetPosition(vcl::TPosition::poScreenCenter);
  form.SetClientWidth(clientWidth);
  form.SetClientHeight(clientHeight);
  form.OnClose = [](vcl::TObject*, vcl::TCloseAction& action) {
    action = vcl::TCloseAction::caFree;
  };
}

// A window that only shows a piece of work advancing: unnamed (one closed a
// moment ago may not be freed yet), borderless, on top of the other
// windows, centred, and a group box titled " caption " holding a bar that
// counts from 0. Call it first thing while the form loads.
inline void progressFrame(vcl::TForm& form, const char* caption, vcl::TGroupBox*& group,
                          vcl::TProgressBar*& bar) {
  form.SetName("");
  form.SetCaption(caption);
  form.SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  form.SetBorderIcons({});
  form.SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  form.SetPosition(vcl::TPosition::poScreenCenter);
  form.SetClientWidth(260);
  form.SetClientHeight(58);
  group = parts::group(&form, "GroupBox1", &form, 6, 4, 248, 48,
                       (std::string(" ") + caption + " ").c_str());
  bar = make<vcl::TProgressBar>(&form, "ProgressBar1", group, 12, 20, 224, 16);
  bar->SetMin(0);
}

// "Add" (Button1, the default button, running onAdd) and "Cancel" (Button2,
// closing the form) side by side, Add's left edge at left.
inline void addAndCancel(vcl::TForm& form, int left, int top, vcl::TButton*& add,
                         vcl::TButton*& cancel, std::function<void()> onAdd) {
  add = button(&form, "Button1", &form, left, top, 75, "Add");
  add->SetDefault(true);
  add->OnClick = [onAdd = std::move(onAdd)](vcl::TObject*) { onAdd(); };
  cancel = button(&form, "Button2", &form, left + 81, top, 75, "Cancel");
  cancel->SetCancel(true);
  cancel->OnClick = [&form](vcl::TObject*) { form.Close(); };
}

// Number fields type the digits only; any other character is swallowed
// with a beep. The control strokes (backspace, Ctrl+A, C, V, X, Z) keep
// their editing work: a paste is taken only when each character it brings
// passes this filter (the edit's own rule for pastes).
inline void digitKeyPress(char& key) {
  if ((key >= '0' && key <= '9') || (key >= 0 && key < ' ')) return;
  key = 0;
  vcl::Beep();
}

// A TCP port as a field holds it: a whole number from 1 to 65535.
inline bool validPort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int port = std::stoi(text);
  return port >= 1 && port <= 65535;
}

// A port typed into field: anything but a valid port is refused with a
// message naming the range, and the field keeps the focus (gets it back).
inline bool portAccepted(vcl::TEdit& field) {
  if (validPort(field.Text())) return true;
  vcl::MessageDlg("The port number must be between 1 and 65535.", vcl::TMsgDlgType::mtWarning,
                  {vcl::TMsgDlgBtn::mbOK});
  if (field.CanFocus()) field.SetFocus();
  return false;
}

// A field a box governs: enabled on the window colour, or disabled on the
// button face.
inline void switchField(vcl::TControl* field, bool on) {
  field->SetEnabled(on);
  field->SetColor(on ? vcl::clWindow : vcl::clBtnFace);
}

}  // namespace console::parts
