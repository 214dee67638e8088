#pragma once
// The base of every component of the utility kit: a component with an
// informational About text.

#include <string>

#include "platform/vcl/core/component.h"

namespace kits {

class TkitComponent : public vcl::TComponent {
  VCL_CLASS(TkitComponent)
 public:
  using vcl::TComponent::TComponent;

  // Informational only; forms never set it.
  const std::string& About() const { return about_; }
  void SetAbout(const std::string& about) { about_ = about; }

 private:
  std::string about_;
};

}  // namespace kits
