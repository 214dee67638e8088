#pragma once
// TComponent: the unit a form is built of. A component has a name and an
// owner; the owner frees the components it owns when it is freed, and tells
// the components that care when one of them is inserted or removed.
//
// C++ note: the base destructor runs after a descendant's, so the owned
// components are freed after the owner's own members are gone. A form whose
// components refer to its members calls DestroyComponents() at the start of
// its destructor. Free() marks the whole tree csDestroying before any
// destructor runs, as the component model expects.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/object.h"
#include "platform/vcl/core/sets.h"

namespace vcl {

class TComponentLoader;

enum class TOperation { opInsert, opRemove };
VCL_ENUM(TOperation, "opInsert", "opRemove")

enum class TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance,
};
VCL_ENUM(TComponentStateItem, "csLoading", "csReading", "csWriting", "csDestroying", "csDesigning",
         "csAncestor", "csUpdating", "csFixups", "csFreeNotification", "csInline",
         "csDesignInstance")
using TComponentState = TSet<TComponentStateItem>;

class EComponentError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TComponent : public TPersistent {
  VCL_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Marks this component and everything it owns as being destroyed, calls
  // BeforeDestruction, then deletes it.
  void Free();

  // Runs once before any destructor, while the whole object (its most
  // derived part included) is intact: from Free, and when an owner frees
  // its components. A form raises OnDestroy here. A plain delete skips it.
  virtual void BeforeDestruction() {}

  const std::string& Name() const { return name_; }
  // Refuses a name that is not an identifier or that another component of
  // the same owner already has (letter case ignored); "" is allowed.
  virtual void SetName(const std::string& name);
  int64_t Tag() const { return tag_; }
  void SetTag(int64_t tag) { tag_ = tag; }

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  // The position in the owner's list, -1 without owner.
  int ComponentIndex() const;
  // An owned component by name, letter case ignored; nullptr when none.
  TComponent* FindComponent(std::string_view name) const;

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_.Contains(TComponentStateItem::csLoading); }
  bool IsDesigning() const { return state_.Contains(TComponentStateItem::csDesigning); }
  bool IsDestroying() const { return state_.Contains(TComponentStateItem::csDestroying); }

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees the owned components, the last one first.
  void DestroyComponents();
  // Sets csDestroying on this component and everything it owns.
  void Destroying();

  // Asks for Notification(component, opRemove) when component is freed; the
  // link works both ways and is dropped when either side goes.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 protected:
  // Called once the whole tree of a loaded root has its properties set,
  // in creation order. Descendants call the base first; it ends csLoading.
  virtual void Loaded();
  // A component was inserted into or removed from the owner of this one,
  // or a component this one watches is being freed. The base passes the
  // notice on to every owned component.
  virtual void Notification(TComponent* component, TOperation operation);

  void SetDesigning(bool designing);

 private:
  friend class TComponentLoader;

  void insert(TComponent* component);
  void remove(TComponent* component);
  void validateRename(TComponent* component, const std::string& newName) const;
  void removeFreeNotifications();

  std::string name_;
  int64_t tag_ = 0;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_;
  TComponentLoader* loader_ = nullptr;  // set while this component is being loaded
};

// Frees a component (nothing for nullptr) and clears the reference.
template <class T>
void FreeAndNil(T*& component) {
  T* c = component;
  component = nullptr;
  if (c) c->Free();
}

bool IsValidIdent(std::string_view name);

}  // namespace vcl
