/*
 * Builds a borderless, centred window that stays on top, with the version label laid over the
 * picture, and takes it down from its own timer after 8000 ms.
 */
#include "engine/splash_form.h"

#include "engine/engine_window.h"

namespace engine {

TForm24* Form24 = nullptr;

TForm24::TForm24(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form24");
  SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(400);
  SetClientHeight(240);

  Image1 = new TProductPicture(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetAlign(vcl::TAlign::alClient);

  Label1 = new vcl::TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(Image1);
  Label1->SetTransparent(true);
  Label1->SetBounds(16, 208, 368, 16);
  Label1->Font()->SetColor(vcl::clWhite);
  Label1->SetCaption(kSplashVersion);

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(8000);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };

  SetVisible(true);
  loading.Finish();
}

TForm24::~TForm24() {
  if (Form24 == this) Form24 = nullptr;
}

// The timer is stopped first so that this runs once. Release, not Free: the call comes from a
// timer the form owns, so deletion has to wait until the handler has returned.
void TForm24::Timer1Timer() {
  Timer1->SetEnabled(false);
  Hide();
  Release();
}

}  // namespace engine
