#pragma once
// The About window: the product picture, the maker and the version. Each
// "About..." opens a new one; closing it frees it.

#include "engine/product_picture.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/label.h"

namespace engine {

class TForm27 : public vcl::TForm {
 public:
  explicit TForm27(vcl::TComponent* owner);

  TProductPicture* Image1;
  vcl::TLabel* Label1;  // the maker
  vcl::TLabel* Label2;  // the version
  vcl::TButton* Button1;
};

}  // namespace engine
