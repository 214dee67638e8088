// The controls of the console main window: tool bar, task pane, the two
// views, the repository panel, the bottom bars, the hidden markers and the
// saved layout.

#include <string>

#include "console/main_window.h"
#include "console/main_window_images.h"

namespace console {

namespace {

// The task pane's colours (0x00BBGGRR).
constexpr vcl::TColor kPaneColor = 0xF7DFD6;
constexpr vcl::TColor kTitleColor = 0xFFFFFF;
constexpr vcl::TColor kBodyColor = 0xFFF3EF;
// The bytes run blue, green, red, so 0xC65D21 is blue C6, green 5D, red 21: a strong blue, not the
// orange it would be when read as RRGGBB.
constexpr vcl::TColor kTitleText = 0xC65D21;
constexpr vcl::TColor kLinkText = 0xA04010;

// The heights of both tool bars are derived from this size: 38 + 6 = 44 for ToolBar1 and 38 + 2 =
// 40 for ToolBar2. A 24 pixel glyph leaves 14 pixels of the button in each direction.
constexpr int kButtonSize = 38;
constexpr int kGlyphSize = 24;

// The saved layout: the window's placement comes with it
// (poStoreFormPlacement). The page visibility is deliberately not saved:
// every run starts in the Entire Network view.
constexpr const char* kLayoutLines[] = {
    "CheckBox1.Checked",
    "CheckBox2.Checked",
    "Details1.Checked",
    "EntireNetwork1.Checked",
    "HideTaskPane1.Checked",
    "LargeIcons1.Checked",
    "List1.Checked",
    "MonitoredServerView.ViewStyle",
    "MonitoredSystems1.Checked",
    "oolbar1.Checked",
    "Panel10.Height",
    "Panel12.Height",
    "Panel13.Width",
    "Panel14.Height",
    "Panel18.Height",
    "Panel24.Width",
    "Panel33.Height",
    "Panel4.Width",
    "serverview.ViewStyle",
    "ShowHideRespository1.Checked",
    "SmallIcons1.Checked",
    "SpeedButton13.Visible",
    "SpeedButton14.Visible",
    "SpeedButton15.Visible",
    "SpeedButton16.Visible",
    "SpeedButton17.Visible",
    "SpeedButton3.Visible",
    "SpeedButton5.Visible",
    "SpeedButton6.Visible",
    "Splitter3.Visible",
    "ToolBar1.Visible",
    "Panel5.Height",
    "Panel3.Width",
    "ProgressBar1.Visible",
    "StatusBar1.Visible",
    "BorderStyle",
    "FormStyle",
    "WindowState",
    "FullScreen1.Checked",
    "ProgressBar2.Checked",
    "StatusBar2.Checked",
};

}  // namespace

// The form is the owner of every control made here and parent only holds it on screen, so callers
// keep the returned pointer but do not delete it. The name matters beyond debugging: kLayoutLines
// refers to controls by it, as in "Panel10.Height", so a rename has to be made in both places.
template <class T>
T* TForm1::place(const char* name, vcl::TWinControl* parent, int left, int top, int width,
                 int height) {
  T* control = new T(this);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Unlike place(), this sets only the position and leaves the size to the label. The accelerator
// setting comes before the caption, so no caption is ever read with "&" as a mark.
vcl::TLabel* TForm1::label(const char* name, const char* caption, vcl::TWinControl* parent,
                           int left, int top) {
  auto* l = new vcl::TLabel(this);
  l->SetName(name);
  // The panels' labels show systems' names and alerts' texts: an "&" is
  // one of their characters, not a key's mark.
  l->SetShowAccelChar(false);
  l->SetParent(parent);
  l->SetLeft(left);
  l->SetTop(top);
  l->SetCaption(caption);
  return l;
}

// ---- images ---------------------------------------------------------------------------

void TForm1::buildImages() {
  // Both lists are filled by the same two calls in the same order, so one index means the same
  // picture at 32 and at 16 pixels. The size is set before filling because AddStateImages relies
  // on it, and the tool pictures must come second: kPreferencesImage is 66, the first index after
  // state pictures 0 to 65. The tool bar and the views take these lists, so this runs before
  // buildToolBar and buildViews.
  ImageList1 = new vcl::TImageList(this);
  ImageList1->SetName("ImageList1");
  ImageList1->SetWidth(32);
  ImageList1->SetHeight(32);
  AddStateImages(*ImageList1);
  AddToolImages(*ImageList1);
  ImageList2 = new vcl::TImageList(this);
  ImageList2->SetName("ImageList2");
  ImageList2->SetWidth(16);
  ImageList2->SetHeight(16);
  AddStateImages(*ImageList2);
  AddToolImages(*ImageList2);
}

// ---- the tool bar ---------------------------------------------------------------------

vcl::TSpeedButton* TForm1::toolSpeedButton(const char* name, const char* hint, int left, int glyph,
                                           std::function<void()> onClick) {
  // glyph is a TGlyph passed as an int and cast back below without a range check, so callers must
  // pass a converted enumerator. onClick must hold a function, since the click handler calls it
  // without testing it; the sender is dropped on the way.
  auto* b = place<vcl::TSpeedButton>(name, ToolBar2, left, 0, kButtonSize, kButtonSize);
  b->SetFlat(true);
  b->SetHint(hint);
  b->SetGlyph(ToolGlyph(static_cast<TGlyph>(glyph), kGlyphSize));
  b->OnClick = [fn = std::move(onClick)](vcl::TObject*) { fn(); };
  return b;
}

vcl::TToolButton* TForm1::toolButton(const char* name, const char* hint, int left, int imageIndex,
                                     std::function<void()> onClick) {
  // These buttons carry no glyph of their own: imageIndex selects from ImageList1, which ToolBar2
  // is given in buildToolBar. Valid values are 0 to 65 for the state pictures and 66 for
  // kPreferencesImage.
  auto* b = place<vcl::TToolButton>(name, ToolBar2, left, 0, kButtonSize, kButtonSize);
  b->SetHint(hint);
  b->SetImageIndex(imageIndex);
  b->OnClick = [fn = std::move(onClick)](vcl::TObject*) { fn(); };
  return b;
}

vcl::TToolButton* TForm1::toolSeparator(const char* name, int left) {
  // Only 8 pixels wide, though buildToolBar still spends a full step of 40 on its position.
  auto* b = place<vcl::TToolButton>(name, ToolBar2, left, 0, 8, kButtonSize);
  b->SetStyle(vcl::TToolButtonStyle::tbsSeparator);
  return b;
}

// Needs buildImages to have run, since the bars are handed ImageList1 here. ToolBar1 is the outer
// bar aligned to the top of the window; ToolBar2 lies inside it and is the parent of the buttons
// and separators.
void TForm1::buildToolBar() {
  ToolBar1 = place<vcl::TToolBar>("ToolBar1", this, 0, 0, 800, kButtonSize + 6);
  ToolBar1->SetAlign(vcl::TAlign::alTop);
  ToolBar1->SetFlat(true);
  ToolBar1->SetButtonWidth(kButtonSize);
  ToolBar1->SetButtonHeight(kButtonSize);
  ToolBar1->SetImages(ImageList1);

  ToolBar2 = place<vcl::TToolBar>("ToolBar2", ToolBar1, 0, 0, 790, kButtonSize + 2);
  // The buttons' hints show as the mouse rests on them; the buttons take
  // the setting from their bar.
  ToolBar1->SetShowHint(true);
  ToolBar2->SetFlat(true);
  ToolBar2->SetButtonWidth(kButtonSize);
  ToolBar2->SetButtonHeight(kButtonSize);
  ToolBar2->SetImages(ImageList1);

  // Left positions only order the buttons: the bar places them.
  int x = 0;
  // Adds before it returns, so the first control gets 40, the second 80 and the last,
  // SpeedButton23, 960. The order of the statements below is therefore the order on the bar: a
  // button inserted between two others takes the next position and moves the later ones along,
  // with no numbers to adjust.
  auto next = [&x] { return x += 40; };
  using G = TGlyph;
  ToolButton2 = toolButton("ToolButton2", "", next(), 11, [this] { ToolButton2Click(); });
  // The separators' pointers are not kept: the form owns them and nothing here needs them again.
  toolSeparator("ToolButton1", next());
  SpeedButton1 = toolSpeedButton("SpeedButton1", "Start Monitoring", next(),
                                 int(G::StartMonitoring), [this] { SpeedButton1Click(); });
  SpeedButton4 = toolSpeedButton("SpeedButton4", "Stop Monitoring", next(), int(G::StopMonitoring),
                                 [this] { SpeedButton4Click(); });
  SpeedButton2 = toolSpeedButton("SpeedButton2", "Monitor Now", next(), int(G::MonitorNow),
                                 [this] { SpeedButton2Click(); });
  toolSeparator("ToolButton4", next());
  // The same handler serves a double click in either view and the task pane's first link, so a
  // change to serverviewDblClick shows in all three places.
  ToolButton5 = toolButton("ToolButton5", "Monitoring Items Manager", next(), 8,
                           [this] { serverviewDblClick(); });
  ToolButton7 = toolButton("ToolButton7", "Notification Items Manager", next(), 64,
                           [this] { ToolButton7Click(); });
  ToolButton3 = toolButton("ToolButton3", "Monitoring Items Wizard", next(), 65,
                           [this] { ToolButton3Click(); });
  toolSeparator("ToolButton6", next());
  SpeedButton7 = toolSpeedButton("SpeedButton7", "Maintenance Mode", next(),
                                 int(G::MaintenanceMode), [this] { MaintenanceMode1Click(); });
  SpeedButton10 = toolSpeedButton("SpeedButton10", "Update System Information", next(),
                                  int(G::UpdateSystemInfo), [this] { SpeedButton10Click(); });
  SpeedButton11 =
      toolSpeedButton("SpeedButton11", "Remove All Monitoring Items", next(),
                      int(G::RemoveMonitoringItems), [this] { DeleteAllMonitoringItems1Click(); });
  SpeedButton12 = toolSpeedButton("SpeedButton12", "Remove All Notification Items", next(),
                                  int(G::RemoveNotificationItems),
                                  [this] { DeleteAllNotificationItems1Click(); });
  toolSeparator("ToolButton10", next());
  // The dialog is reached through a replaceable function in Seams. While none is set, the test
  // makes the click do nothing instead of calling an empty function. The lambda needs nothing from
  // the form, hence the empty capture.
  SpeedButton9 = toolSpeedButton("SpeedButton9", "Alert History", next(), int(G::AlertHistory), [] {
    if (Seams.Dialogs.AlertHistory) Seams.Dialogs.AlertHistory();
  });
  SpeedButton18 = toolSpeedButton("SpeedButton18", "Show Alerting Systems", next(),
                                  int(G::AlertingSystems), [] {
                                    if (Seams.Dialogs.ShowAlertingSystems)
                                      Seams.Dialogs.ShowAlertingSystems();
                                  });
  toolSeparator("ToolButton11", next());
  ToolButton9 =
      toolButton("ToolButton9", "Add Generic Device", next(), 35, [this] { NewGenericDevice(); });
  // Starts disabled, so a click does not reach NewGenericDevice until the button is enabled.
  ToolButton9->SetEnabled(false);
  // Its picture is index 66, which exists only because buildImages calls AddToolImages after the
  // state pictures.
  ToolButton8 = toolButton("ToolButton8", "Preferences", next(), kPreferencesImage, [] {
    if (Seams.Preferences.Show) Seams.Preferences.Show(true);
  });
  toolSeparator("ToolButton12", next());
  SpeedButton8 = toolSpeedButton("SpeedButton8", "Switch View", next(), int(G::SwitchView),
                                 [this] { SpeedButton8Click(); });
  SpeedButton24 = toolSpeedButton("SpeedButton24", "Show\\Hide Task Pane", next(), int(G::TaskPane),
                                  [this] { HideTaskPane1Click(); });
  SpeedButton23 = toolSpeedButton("SpeedButton23", "Show\\Hide Repository", next(),
                                  int(G::Repository), [this] { ShowHideRespository1Click(); });
}

// ---- the bottom bars ------------------------------------------------------------------

void TForm1::buildBottom() {
  // The status bar takes the bottom edge: its 580 + 20 = 600 lies lower than the progress panel's
  // 560 + 18 = 578, so the progress bar comes above it.
  StatusBar1 = place<vcl::TStatusBar>("StatusBar1", this, 0, 580, 800, 20);
  StatusBar1->SetAlign(vcl::TAlign::alBottom);
  StatusBar1->Panels()->Add()->SetWidth(200);

  Panel28 = place<vcl::TPanel>("Panel28", this, 0, 560, 800, 18);
  Panel28->SetAlign(vcl::TAlign::alBottom);
  Panel28->SetBevelOuter(vcl::TBevelCut::bvNone);
  Panel28->SetBorderWidth(2);
  // The panel's border of 2 on each side gives these numbers: 800 - 4 = 796 wide and 18 - 4 = 14
  // high. The client alignment keeps the bar filling that space when the window is resized.
  ProgressBar1 = place<vcl::TProgressBar>("ProgressBar1", Panel28, 2, 2, 796, 14);
  ProgressBar1->SetAlign(vcl::TAlign::alClient);
  // Positions are given on a scale of 0 to 100, whatever the amount of work behind them.
  ProgressBar1->SetMin(0);
  ProgressBar1->SetMax(100);
}

// ---- the task pane --------------------------------------------------------------------

void TForm1::buildTaskPane() {
  // PopupMenu3 must exist before this runs, because its pointer is handed over below. Widths of
  // kTaskPaneWidth - 12 further down allow for the pane's border of 6 on both sides.
  Panel3 = place<vcl::TPanel>("Panel3", this, 0, 50, kTaskPaneWidth, 500);
  Panel3->SetAlign(vcl::TAlign::alLeft);
  Panel3->SetBevelOuter(vcl::TBevelCut::bvNone);
  Panel3->SetColor(kPaneColor);
  Panel3->SetBorderWidth(6);
  Panel3->SetPopupMenu(PopupMenu3);

  // Counts up once for each title, body and spacer, so the Top values carry the stacking order and
  // are not pixel positions. The first section takes 0 and 1 and its spacer 2, the next title 3,
  // and so on to 10 for Panel18. A new section belongs at its place in the sequence of calls.
  int top = 0;
  // One section: a title panel with its caption and the two open/close
  // buttons (the first shown while open), then a body closed at design.
  auto section = [&](const char* titleName, const char* labelName, const char* caption,
                     const char* closeName, const char* openName, const char* bodyName,
                     vcl::TPanel*& title, vcl::TLabel*& titleLabel, vcl::TSpeedButton*& close,
                     vcl::TSpeedButton*& open, vcl::TPanel*& body, std::function<void()> toggle) {
    // title and the other pointer parameters are references to the form's members, so each
    // assignment in this lambda fills the member named in the call.
    title = place<vcl::TPanel>(titleName, Panel3, 0, top++, kTaskPaneWidth - 12, 25);
    title->SetAlign(vcl::TAlign::alTop);
    title->SetBevelOuter(vcl::TBevelCut::bvNone);
    title->SetColor(kTitleColor);
    titleLabel = label(labelName, caption, title, 8, 6);
    titleLabel->Font()->SetStyle({vcl::TFontStyle::fsBold});
    titleLabel->Font()->SetColor(kTitleText);
    titleLabel->SetCursor(vcl::crHandPoint);
    // A click on the caption lands on the label and not on the panel beneath, so both get the
    // handler. toggle is copied each time, not moved, because four controls use it: label, title
    // and the two buttons.
    titleLabel->OnClick = [toggle](vcl::TObject*) { toggle(); };
    title->OnClick = [toggle](vcl::TObject*) { toggle(); };
    // Both buttons share one spot and rely on only one being visible at a time. The right edge is
    // kTaskPaneWidth - 36 + 20, which leaves 4 pixels to the end of a title that is kTaskPaneWidth
    // - 12 wide.
    close = place<vcl::TSpeedButton>(closeName, title, kTaskPaneWidth - 36, 3, 20, 20);
    open = place<vcl::TSpeedButton>(openName, title, kTaskPaneWidth - 36, 3, 20, 20);
    for (auto [button, glyph] :
         {std::pair{close, TGlyph::SectionClose}, {open, TGlyph::SectionOpen}}) {
      button->SetFlat(true);
      // The pane's width can change, as Panel3.Width is part of the saved layout. The right anchor
      // lets the button follow the title's right edge.
      button->SetAnchors({vcl::TAnchorKind::akTop, vcl::TAnchorKind::akRight});
      button->SetGlyph(ToolGlyph(glyph, 14));
      button->OnClick = [toggle](vcl::TObject*) { toggle(); };
    }
    // Matches the body's height of 0 below. Closed means height 0, open button shown and close
    // button hidden; code that changes one of these must change the others. All of them are in
    // kLayoutLines, so a section returns from the saved layout as it was left.
    close->SetVisible(false);
    // Height 0 hides the contents without touching them: the labels are still created at their
    // final positions and appear once the body is given a height.
    body = place<vcl::TPanel>(bodyName, Panel3, 0, top++, kTaskPaneWidth - 12, 0);
    body->SetAlign(vcl::TAlign::alTop);
    body->SetBevelOuter(vcl::TBevelCut::bvNone);
    body->SetColor(kBodyColor);
  };
  auto spacer = [&](const char* name) {
    auto* p = place<vcl::TPanel>(name, Panel3, 0, top++, kTaskPaneWidth - 12, 15);
    p->SetAlign(vcl::TAlign::alTop);
    p->SetBevelOuter(vcl::TBevelCut::bvNone);
    // Takes the pane's own colour, so the spacer looks like a gap between two sections.
    p->SetParentColor(true);
    return p;
  };
  auto caption = [&](const char* name, const char* text, vcl::TPanel* body, int y) {
    vcl::TLabel* l = label(name, text, body, 8, y);
    l->Font()->SetStyle({vcl::TFontStyle::fsBold});
    l->Font()->SetColor(kTitleText);
    return l;
  };

  // SpeedButton3 closes and SpeedButton14 opens, yet both run SpeedButton3Click, as do the title
  // and its label. The handler is not told which was clicked and has to work from the section's
  // current state.
  section("Panel4", "Label31", "System Information", "SpeedButton3", "SpeedButton14", "Panel5",
          Panel4, Label31, SpeedButton3, SpeedButton14, Panel5, [this] { SpeedButton3Click(); });
  // Captions stand at 8 and their values at 16, 14 pixels lower; each pair starts 34 below the one
  // before: 6, 40, 74, 108.
  Label13 = caption("Label13", "Domain Name", Panel5, 6);
  Domaintxt = label("Domaintxt", "", Panel5, 16, 20);
  Label14 = caption("Label14", "System Name", Panel5, 40);
  Servertxt = label("Servertxt", "", Panel5, 16, 54);
  Label15 = caption("Label15", "System Type", Panel5, 74);
  Label18 = label("Label18", "", Panel5, 16, 88);
  Label16 = caption("Label16", "System OS", Panel5, 108);
  Label22 = label("Label22", "", Panel5, 16, 122);
  Panel7 = spacer("Panel7");

  section("Panel8", "Label32", "Common Tasks", "SpeedButton5", "SpeedButton15", "Panel10", Panel8,
          Label32, SpeedButton5, SpeedButton15, Panel10, [this] { SpeedButton5Click(); });
  // link() uses this by reference and moves it on by 21, so the seven links stand at 8, 29, 50,
  // 71, 92, 113 and 134. A body opened to less than the last link's lower edge would cut it off.
  int y = 8;
  auto link = [&](const char* name, const char* text, std::function<void()> action) {
    vcl::TLabel* l = label(name, text, Panel10, 12, y);
    y += 21;
    l->Font()->SetColor(kLinkText);
    l->SetCursor(vcl::crHandPoint);
    l->OnClick = [fn = std::move(action)](vcl::TObject*) { fn(); };
    return l;
  };
  Label1 = link("Label1", "Monitoring items manager", [this] { serverviewDblClick(); });
  // Goes through the tool button, so the link does whatever that button's OnClick does at the
  // time. ToolButton7 is read at the click, not here, so this method does not depend on the tool
  // bar being built first.
  Label2 = link("Label2", "Notification items manager", [this] { ToolButton7->Click(); });
  Label3 = link("Label3", "Maintenance mode", [this] { MaintenanceMode1Click(); });
  Label25 = link("Label25", "Alert history", [] {
    if (Seams.Dialogs.AlertHistory) Seams.Dialogs.AlertHistory();
  });
  Label26 = link("Label26", "Update system information", [this] { SpeedButton10Click(); });
  Label27 =
      link("Label27", "Remove all monitoring items", [this] { DeleteAllMonitoringItems1Click(); });
  Label28 = link("Label28", "Remove all notification items",
                 [this] { DeleteAllNotificationItems1Click(); });
  Panel12 = spacer("Panel12");

  section("Panel13", "Label33", "Alert Details", "SpeedButton6", "SpeedButton16", "Panel14",
          Panel13, Label33, SpeedButton6, SpeedButton16, Panel14, [this] { SpeedButton6Click(); });
  Label8 = caption("Label8", "System Name", Panel14, 6);
  // The "-" stands for no value until an alert's details are filled in.
  label19 = label("label19", "-", Panel14, 16, 20);
  Label10 = caption("Label10", "Date and Time", Panel14, 36);
  label20 = label("label20", "-", Panel14, 16, 50);
  Label11 = caption("Label11", "Alert Type", Panel14, 66);
  Label12 = label("Label12", "-", Panel14, 16, 80);
  Label17 = caption("Label17", "Alert Description", Panel14, 96);
  // The width leaves 8 pixels on both sides: the body is kTaskPaneWidth - 12 wide, less 16 is
  // kTaskPaneWidth - 28. With 110 + 44 the memo ends at 154, which an open body must reach to show
  // it whole.
  Memo1 = place<vcl::TMemo>("Memo1", Panel14, 8, 110, kTaskPaneWidth - 28, 44);
  Memo1->SetReadOnly(true);
  // The body's colour and the read-only state make the memo look like the labels around it, while
  // it can hold text of several lines.
  Memo1->SetColor(kBodyColor);
  Memo1->SetText("-");
  Panel16 = spacer("Panel16");

  section("Panel17", "Label34", "Monitoring Status", "SpeedButton13", "SpeedButton17", "Panel18",
          Panel17, Label34, SpeedButton13, SpeedButton17, Panel18,
          [this] { SpeedButton13Click(); });
  Label4 = caption("Label4", "Last Monitoring Pass", Panel18, 6);
  Label6 = label("Label6", "-", Panel18, 16, 20);
  Label5 = caption("Label5", "Next Monitoring Pass", Panel18, 38);
  Label7 = label("Label7", "-", Panel18, 16, 52);
  Label21 = caption("Label21", "Time Now", Panel18, 70);
  Label9 = label("Label9", "-", Panel18, 16, 84);
}

// ---- the repository panel -------------------------------------------------------------

void TForm1::buildRepositoryPanel() {
  // Width 0 is the closed state. Panel24.Width and Splitter3.Visible are both in the saved layout,
  // so the stored values decide whether the panel shows on a later run.
  Panel24 = place<vcl::TPanel>("Panel24", this, 800, 50, 0, 500);
  Panel24->SetAlign(vcl::TAlign::alRight);
  Panel24->SetBevelOuter(vcl::TBevelCut::bvNone);
  // 797 + 3 = 800 is the panel's left edge, which puts the splitter on the inner side of the
  // panel, where dragging it changes the panel's width.
  Splitter3 = place<vcl::TSplitter>("Splitter3", this, 797, 50, 3, 500);
  Splitter3->SetAlign(vcl::TAlign::alRight);

  Panel25 = place<vcl::TPanel>("Panel25", Panel24, 0, 0, 200, 25);
  Panel25->SetAlign(vcl::TAlign::alTop);
  Panel25->SetBevelOuter(vcl::TBevelCut::bvNone);
  Panel25->SetColor(kTitleColor);
  // The label starts at 0, so the leading spaces in the caption are what indents it.
  Label35 = label("Label35", "    Repository", Panel25, 0, 6);
  Label35->Font()->SetStyle({vcl::TFontStyle::fsBold});
  Label35->Font()->SetColor(kTitleText);
  SpeedButton19 = place<vcl::TSpeedButton>("SpeedButton19", Panel25, 176, 3, 20, 20);
  SpeedButton19->SetFlat(true);
  SpeedButton19->SetAnchors({vcl::TAnchorKind::akTop, vcl::TAnchorKind::akRight});
  SpeedButton19->SetGlyph(ToolGlyph(TGlyph::ClosePanel, 12));
  // Clicks the menu item instead of calling its handler, so this also runs the immediate save that
  // buildSettings wraps around the item's OnClick.
  SpeedButton19->OnClick = [this](vcl::TObject*) { ShowHideRespository1->Click(); };
  buildRepositoryLists();
}

// ---- the two views --------------------------------------------------------------------

void TForm1::buildViews() {
  // Client alignment gives this panel what the bars, the task pane and the repository panel leave
  // over.
  Panel1 = place<vcl::TPanel>("Panel1", this, 210, 50, 500, 500);
  Panel1->SetAlign(vcl::TAlign::alClient);
  Panel1->SetBevelOuter(vcl::TBevelCut::bvNone);

  auto page = [&](const char* pageName, const char* titleName, const char* labelName,
                  const char* caption, const char* viewName, vcl::TPanel*& pagePanel,
                  vcl::TPanel*& title, vcl::TLabel*& titleLabel, vcl::TListView*& view) {
    // Both pages fill Panel1 completely and so lie on top of each other; which view the user sees
    // depends only on the pages' visibility. As in buildTaskPane, the reference parameters fill
    // the form's members.
    pagePanel = place<vcl::TPanel>(pageName, Panel1, 0, 0, 500, 500);
    pagePanel->SetAlign(vcl::TAlign::alClient);
    pagePanel->SetBevelOuter(vcl::TBevelCut::bvNone);
    title = place<vcl::TPanel>(titleName, pagePanel, 0, 0, 500, 30);
    title->SetAlign(vcl::TAlign::alTop);
    title->SetBevelOuter(vcl::TBevelCut::bvNone);
    title->SetColor(kTitleColor);
    titleLabel = label(labelName, caption, title, 10, 6);
    titleLabel->Font()->SetSize(12);
    titleLabel->Font()->SetStyle({vcl::TFontStyle::fsBold});
    titleLabel->Font()->SetColor(kTitleText);
    view = place<vcl::TListView>(viewName, pagePanel, 0, 30, 500, 470);
    view->SetAlign(vcl::TAlign::alClient);
    // The icon style draws from the 32 pixel list and the other styles from the 16 pixel one. An
    // item's single image index fits both because buildImages fills them alike.
    view->SetLargeImages(ImageList1);
    view->SetSmallImages(ImageList2);
    // The columns matter only in the report style. They are created in any case, so a switch of
    // style needs no further setup, and the headers stay hidden.
    for (int width : {100, 100, 100, 150}) view->Columns()->Add()->SetWidth(width);
    view->SetShowColumnHeaders(false);
    view->SetColumnClick(false);
    // Items are kept in order of their captions, so an item's index is not its order of insertion
    // and can change when others are added.
    view->SetSortType(vcl::TSortType::stText);
    // Keeps the selected system marked while the focus is elsewhere, such as in the repository
    // lists or the memo.
    view->SetHideSelection(false);
    // Only the starting style: ViewStyle of both views is in kLayoutLines, so a stored value
    // replaces it.
    view->SetViewStyle(vcl::TViewStyle::vsIcon);
    view->SetPopupMenu(PopupMenu1);
  };
  page("Panel9", "Panel6", "Label23", "Entire Network", "serverview", Panel9, Panel6, Label23,
       serverview);
  page("Panel2", "Panel11", "Label24", "Monitored Systems", "MonitoredServerView", Panel2, Panel11,
       Label24, MonitoredServerView);
  // Exactly one page may be visible. Since visibility is not saved, this line and the untouched
  // Panel9 fix the view in which a run starts.
  Panel2->SetVisible(false);
  // Comes after both page() calls because it dereferences both views.
  wireViews();
}

// Both views share their handlers; which view a command works on is
// ActiveView's choice, not the sender's.
void TForm1::wireViews() {
  networkEntries_ = std::make_unique<TViewEntries>(*serverview);
  monitoredEntries_ = std::make_unique<TViewEntries>(*MonitoredServerView);
  for (vcl::TListView* view : {serverview, MonitoredServerView}) {
    view->OnChange = [this](vcl::TObject* sender, vcl::TListItem* item, vcl::TItemChange change) {
      serverviewChange(sender, item, change);
    };
    // Click, double click and key handlers are not told which view sent the event, while change
    // and drag handlers still receive the sender.
    view->OnClick = [this](vcl::TObject*) { serverviewClick(); };
    view->OnDblClick = [this](vcl::TObject*) { serverviewDblClick(); };
    view->OnDragOver = [this](vcl::TObject* sender, vcl::TObject* source, int x, int y,
                              vcl::TDragState state, bool& accept) {
      serverviewDragOver(sender, source, x, y, state, accept);
    };
    view->OnDragDrop = [this](vcl::TObject* sender, vcl::TObject* source, int x, int y) {
      serverviewDragDrop(sender, source, x, y);
    };
    // Only the key is passed on; the shift state is dropped, so serverviewKeyDown sees the same
    // argument with or without Ctrl or Shift.
    view->OnKeyDown = [this](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
      serverviewKeyDown(key);
    };
  }
  // Sorting again lays the icons out for the new width. This handler also sorts the other view, so
  // it may be installed only once both exist, which is why it is set here and not inside page().
  serverview->OnResize = [this](vcl::TObject*) {
    serverview->AlphaSort();
    MonitoredServerView->AlphaSort();
  };
  MonitoredServerView->OnResize = [this](vcl::TObject*) { MonitoredServerView->AlphaSort(); };
}

// ---- hidden parts and settings --------------------------------------------------------

void TForm1::buildHiddenParts() {
  // The two check boxes are never shown; they serve as stored flags. Checked is what a run finds
  // when nothing has been saved yet, and from then on the saved CheckBox1.Checked and
  // CheckBox2.Checked replace it.
  CheckBox1 = place<vcl::TCheckBox>("CheckBox1", this, 8, 8, 97, 17);
  CheckBox1->SetCaption("First Run");
  CheckBox1->SetChecked(true);
  CheckBox1->SetVisible(false);
  CheckBox2 = place<vcl::TCheckBox>("CheckBox2", this, 8, 28, 97, 17);
  CheckBox2->SetCaption("Run Setup");
  CheckBox2->SetChecked(true);
  CheckBox2->SetVisible(false);

  timer1 = new vcl::TTimer(this);
  timer1->SetName("timer1");
  timer1->SetInterval(1000);
  timer1->SetEnabled(true);
  timer1->OnTimer = [this](vcl::TObject*) { timer1Timer(); };

  kitThreadTimer1 = new kits::TkitThreadTimer(this);
  kitThreadTimer1->SetName("kitThreadTimer1");
  kitThreadTimer1->SetPriority(kits::TThreadPriority::tpHigher);
  kitThreadTimer1->SetInterval(1000);
  kitThreadTimer1->OnTimer = [this](vcl::TObject*) { r(); };
  // Switched on last, so that interval, priority and handler are all in place before the first
  // tick.
  kitThreadTimer1->SetEnabled(true);

  NTServerInfo1 = new winadmin::TNTServerInfo(this);
  NTServerInfo1->SetName("NTServerInfo1");
}

// Must run after the controls and menu items have been built: the layout lines refer to them by
// name, and the loop at the end dereferences five menu items. The three objects form a chain: the
// property saver writes to the storage, which keeps its data in the registry under the root path.
void TForm1::buildSettings() {
  psRegData1 = new kits::TpsRegData(this);
  psRegData1->SetName("psRegData1");
  psRegData1->SetRootPath("SOFTWARE\\Ombrelec\\Vantorel\\Application");

  psStorage1 = new kits::TpsStorage(this);
  psStorage1->SetName("psStorage1");
  psStorage1->SetStorageData(psRegData1);
  // Activated only after it has been given its registry data, as it has nowhere to read or write
  // before that.
  psStorage1->SetActive(true);

  rspropsaver1 = new kits::TpsPropSaver(this);
  rspropsaver1->SetName("rspropsaver1");
  rspropsaver1->SetStorage(psStorage1);
  rspropsaver1->SetRootSection("Form1.psPropSaver1");
  std::string lines;
  // The property list is set as one text, so each entry needs its line break:
  // "CheckBox1.Checked\nCheckBox2.Checked\n" becomes two entries.
  for (const char* line : kLayoutLines) lines += std::string(line) + "\n";
  rspropsaver1->Properties()->SetText(lines);
  // Set before the load mode below, so the handler is in place whenever the load takes place.
  rspropsaver1->OnAfterLoad = [this](vcl::TObject*) { showAsMarked(); };
  // Loading at creation puts stored values over those set in the build methods, which therefore
  // act as defaults for anything not stored.
  rspropsaver1->SetWhenLoad(kits::TpsPropSaverLoad::wlOnCreate);
  rspropsaver1->SetWhenSave(kits::TpsPropSaverSave::wsOnHide);
  // A Customise tick is a setting the user confirms: on the registry at
  // once, kept however the program ends.
  for (vcl::TMenuItem* item :
       {oolbar1, HideTaskPane1, ShowHideRespository1, ProgressBar2, StatusBar2})
    item->OnClick = [this, click = item->OnClick](vcl::TObject* sender) {
      // The item's earlier handler was copied into click before the assignment replaced it, so
      // this calls the old one and not itself. It may be empty, hence the test. Handlers must be
      // assigned before buildSettings runs: one assigned later would replace this wrapper and lose
      // the save.
      if (click) click(sender);
      // Comes after the item's own handler, so the state that handler leaves behind is what gets
      // stored. It saves the whole property list, not just this tick.
      rspropsaver1->SaveNow();
    };
}

}  // namespace console
