/*
 * Builds the class information of TkitComponent on first use, adding the About property to the
 * plain component's.
 */
#include "kits/kit_component.h"

namespace kits {

const vcl::TClassInfo& TkitComponent::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TkitComponent>("TkitComponent", &vcl::TComponent::StaticClass())
          .Property("About", &TkitComponent::About, &TkitComponent::SetAbout)
          .Build();
  return info;
}

}  // namespace kits
