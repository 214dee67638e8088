#include "platform/vcl/core/component_loader.h"

#include <algorithm>

#include "platform/vcl/core/component.h"

namespace vcl {

using enum TComponentStateItem;

TComponentLoader::TComponentLoader(TComponent& root) {
  root.state_.Include(csLoading).Include(csReading);
  root.loader_ = this;
  loaded_.push_back(&root);
}

TComponentLoader::~TComponentLoader() {
  if (!finished_) {
    for (TComponent* c : loaded_) c->state_.Exclude(csLoading).Exclude(csReading);
    release();
  }
}

void TComponentLoader::add(TComponent* component) {
  loaded_.push_back(component);
}

void TComponentLoader::forget(TComponent* component) {
  auto it = std::find(loaded_.begin(), loaded_.end(), component);
  if (it != loaded_.end()) *it = nullptr;  // keep positions: Finish may be walking the list
}

void TComponentLoader::release() {
  for (TComponent* c : loaded_)
    if (c) c->loader_ = nullptr;
}

void TComponentLoader::Finish() {
  if (finished_) return;
  // From here on no new component joins the load: one created inside a
  // Loaded handler starts outside it.
  finished_ = true;
  for (TComponent* c : loaded_)
    if (c) c->state_.Exclude(csReading);
  // A Loaded handler may free components; forget() nulls their entries.
  for (size_t i = 0; i < loaded_.size(); ++i) {
    TComponent* c = loaded_[i];
    if (!c) continue;
    c->Loaded();
    if (loaded_[i]) c->state_.Exclude(csLoading);
  }
  release();
  loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), nullptr), loaded_.end());
}

}  // namespace vcl
