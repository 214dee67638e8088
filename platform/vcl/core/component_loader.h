#pragma once
// The loading protocol of a form or data module (a "root"):
//
//   TMyForm::TMyForm(TComponent* owner) : TForm(owner) {
//     vcl::TComponentLoader loading(*this);
//     OnCreate = ...;                        // 1. the root's handlers
//     Button1 = new TButton(this);           // 2. components, their
//     Button1->SetName("Button1");           //    properties and handlers
//     ...
//     loading.Finish();                      // 3. Loaded(), creation order
//   }
//
// While loading, the root and every component created under it carry
// csLoading and csReading, so setters can defer work to Loaded (a storage
// made Active loads only once the whole form is there). Finish clears
// csReading on all of them, then calls Loaded on each component in creation
// order, the root first. A loader left without Finish (an exception during
// construction) clears the flags and calls no Loaded.

#include <vector>

namespace vcl {

class TComponent;

class TComponentLoader {
 public:
  explicit TComponentLoader(TComponent& root);
  ~TComponentLoader();
  TComponentLoader(const TComponentLoader&) = delete;
  TComponentLoader& operator=(const TComponentLoader&) = delete;

  void Finish();

  // The components being loaded, in creation order (the root first).
  const std::vector<TComponent*>& Components() const { return loaded_; }

 private:
  friend class TComponent;
  void add(TComponent* component);
  void forget(TComponent* component);
  void release();
  bool accepting() const { return !finished_; }

  std::vector<TComponent*> loaded_;
  bool finished_ = false;
};

}  // namespace vcl
