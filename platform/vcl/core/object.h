#pragma once
// The roots of the class tree: TObject knows its class information, and
// TPersistent is an object whose published properties can be stored.

#include <functional>

#include "platform/vcl/core/type_info.h"

// Declares the class information of a class derived from TObject. Its
// definition (the published properties) is written with TClassBuilder.
#define VCL_CLASS(Class)                                \
 public:                                                \
  static const ::vcl::TClassInfo& StaticClass();        \
  const ::vcl::TClassInfo& ClassType() const override { \
    return StaticClass();                               \
  }

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TClassInfo& cls) const { return ClassType().InheritsFrom(cls); }
  template <class T>
  bool Is() const {
    return InheritsFrom(T::StaticClass());
  }
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TPersistent : public TObject {
  VCL_CLASS(TPersistent)
 public:
  // Copies the published state of another object; the base refuses.
  virtual void Assign(const TPersistent& source);
};

}  // namespace vcl
