/*
 * Builds the class records of the two root classes, each a local static made on first use, with
 * TPersistent's pointing to TObject's as its parent.
 */
#include "platform/vcl/core/object.h"

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/class_builder.h"

namespace vcl {

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info{"TObject", nullptr, {}};
  return info;
}

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPersistent>("TPersistent", &TObject::StaticClass()).Build();
  return info;
}

// Reached when no override accepts the source.
void TPersistent::Assign(const TPersistent& source) {
  throw rtl::EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName() + ".");
}

}  // namespace vcl
