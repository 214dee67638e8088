/*
 * Keeps two kinds of raw-pointer links consistent at both ends: ownership, held in components_ and
 * owner_, and watching, held as matching entries in two freeNotifies_ lists. The private insert()
 * and remove() change ownership without checks or notices; InsertComponent and RemoveComponent add
 * those, and Notification spreads each notice down the owner's tree. Destruction marks the tree,
 * tells the watchers, frees the owned components and then leaves the owner. A component created
 * under a loading owner also joins that owner's loader.
 */
#include "platform/vcl/core/component.h"

#include <algorithm>

#include "platform/runtime/strings.h"
#include "platform/vcl/core/component_loader.h"

namespace vcl {

using enum TComponentStateItem;

namespace {
using rtl::SameText;
void erase(std::vector<TComponent*>& list, TComponent* c) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end()) list.erase(it);
}
}  // namespace

bool IsValidIdent(std::string_view name) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClass())
          .Property("Name", &TComponent::Name, &TComponent::SetName)
          .Property("Tag", &TComponent::Tag, &TComponent::SetTag)
          .Build();
  return info;
}

TComponent::TComponent(TComponent* owner) {
  if (!owner) return;
  if (owner->loader_ && owner->loader_->accepting()) {
    // The flags and the loader entry come before InsertComponent, so the insert notice already
    // finds the component in its loading state. Descendant constructors have not run yet at that
    // point.
    state_.Include(csLoading).Include(csReading);
    loader_ = owner->loader_;
    loader_->add(this);
  }
  owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Does nothing after Free or DestroyComponents, which have marked the tree already; it matters
  // for a plain delete.
  Destroying();
  removeFreeNotifications();
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
  // The loader keeps raw pointers, so the entry must be nulled before this memory goes.
  if (loader_) loader_->forget(this);
}

void TComponent::Free() {
  Destroying();
  BeforeDestruction();
  delete this;
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (owner_)
    owner_->validateRename(this, name);
  else if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  name_ = name;
}

void TComponent::validateRename(TComponent* component, const std::string& newName) const {
  if (newName.empty()) return;
  if (!IsValidIdent(newName))
    throw EComponentError("'" + newName + "' is not a valid component name");
  // The component itself is skipped, so changing only the letter case, "Button1" to "BUTTON1", is
  // no clash.
  for (TComponent* c : components_)
    if (c != component && SameText(c->name_, newName))
      throw EComponentError("A component named " + newName + " already exists");
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  validateRename(component, component->name_);
  insert(component);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->owner_ != this) return;
  // Sent while the component is still in the list, so it receives the notice too. The base handler
  // also drops watch links with it, even when it is only changing owner.
  Notification(component, TOperation::opRemove);
  remove(component);
}

void TComponent::insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::remove(TComponent* component) {
  erase(components_, component);
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Detached first, so the destructor finds no owner and does not call back into
    // RemoveComponent. Siblings therefore get no opRemove from here; only watchers do. The loop
    // rereads back() because a destructor may free siblings.
    remove(c);
    c->Destroying();
    c->BeforeDestruction();
    delete c;
  }
}

void TComponent::Destroying() {
  // Also ends the walk: a marked component does not pass the call down again.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
    freeNotifies_.push_back(component);
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end())
    component->freeNotifies_.push_back(this);
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  erase(freeNotifies_, component);
  erase(component->freeNotifies_, this);
}

void TComponent::removeFreeNotifications() {
  // Each notice may change the lists (a handler can drop its own link), so
  // take one watcher at a time until none is left.
  while (!freeNotifies_.empty()) {
    TComponent* watcher = freeNotifies_.back();
    freeNotifies_.pop_back();
    // Both ends of the link are gone before the call, so the watcher keeps no pointer to this
    // object even if its override skips the base.
    erase(watcher->freeNotifies_, this);
    watcher->Notification(this, TOperation::opRemove);
  }
}

void TComponent::Loaded() {
  state_.Exclude(csLoading);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
  // Walk by index from the end: a handler may free components of its own.
  for (size_t i = components_.size(); i-- > 0;) {
    // The list may have shrunk by several entries. With five components, if the handler at 4 frees
    // three, indexes 3 and 2 are skipped and the walk resumes at 1.
    if (i >= components_.size()) continue;
    components_[i]->Notification(component, operation);
  }
}

void TComponent::SetDesigning(bool designing) {
  if (designing)
    state_.Include(csDesigning);
  else
    state_.Exclude(csDesigning);
  for (TComponent* c : components_) c->SetDesigning(designing);
}

}  // namespace vcl
