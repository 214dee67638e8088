/*
 * Builds the About window's controls in code, between the start of a TFormLoader scope and its
 * Finish(), and shows the window from its own constructor.
 */
#include "engine/about_form.h"

#include "engine/engine_window.h"

namespace engine {

TForm27::TForm27(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");  // one per "About...": several may be open at once
  SetCaption("About Vantorel");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(320);
  SetClientHeight(250);
  // With caFree the form deletes itself once closed, so its opener must neither delete it nor use
  // the pointer afterwards.
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  // The form is passed as owner and frees its controls with itself; the member pointers need no
  // delete.
  Image1 = new TProductPicture(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(8, 8, 304, 150);

  Label1 = new vcl::TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetBounds(8, 168, 304, 16);
  Label1->SetCaption("Ombrelec");
  Label1->Font()->SetStyle({vcl::TFontStyle::fsBold});

  Label2 = new vcl::TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetBounds(8, 188, 304, 16);
  Label2->SetCaption(kAboutVersion);

  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(122, 214, 75, 25);
  Button1->SetCaption("OK");
  // Being both default and cancel button, it answers Enter and Escape alike.
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->OnClick = [this](vcl::TObject*) { Close(); };

  SetVisible(true);
  loading.Finish();
}

}  // namespace engine
