/*
 * Checks ownership, removal notices, naming and loading in the component model. A probe component
 * writes what happens to it into a journal shared by the test, and most tests compare that journal
 * with an expected order of events. An owner frees the components it owns, so tests free only the
 * root or let it go out of scope. The loader tests create components while a loader is alive and
 * then finish it, or leave it unfinished.
 */
#include "platform/vcl/core/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/core/component_loader.h"

namespace {

using vcl::TComponent;
using vcl::TOperation;

// Records what the component model tells it.
struct Journal {
  // Probes hold this by reference and write to it from their destructors, so a test declares the
  // journal before any probe.
  std::vector<std::string> lines;
};

class TProbe : public TComponent {
 public:
  TProbe(TComponent* owner, const std::string& name, Journal& journal)
      : TComponent(owner), journal_(journal) {
    // The base class has already joined the owner by now. If the name is refused, only the base
    // destructor runs, which leaves the owner again and journals no "free" line.
    SetName(name);
  }
  // Runs before the base destructor, so an owner's "free" line comes before those of the
  // components it owns.
  ~TProbe() override { journal_.lines.push_back("free " + Name()); }

  // A link without ownership; Notification clears it so that it never dangles.
  TComponent* watched = nullptr;
  bool loadingSeenInLoaded = false;

 protected:
  void Loaded() override {
    // Read before the base call, because that call is what switches the loading state off.
    loadingSeenInLoaded = IsLoading();
    TComponent::Loaded();
    journal_.lines.push_back("loaded " + Name());
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // By this time c's own destructor body has run, so only its TComponent part, such as the name,
    // may still be used.
    if (op == TOperation::opRemove) {
      journal_.lines.push_back(Name() + " sees removal of " + c->Name());
      if (c == watched) watched = nullptr;
    }
  }

 private:
  Journal& journal_;
};

TEST(Component, OwnerFreesOwnedComponentsLastFirstAndDropsLinks) {
  Journal j;
  auto* form = new TProbe(nullptr, "Form1", j);
  auto* a = new TProbe(form, "A", j);
  auto* b = new TProbe(form, "B", j);
  auto* other = new TProbe(nullptr, "Other", j);
  other->watched = b;
  // Other lies outside the form's tree and would not hear of B's removal without this request.
  other->FreeNotification(b);
  ASSERT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent("b"), b);
  EXPECT_EQ(a->ComponentIndex(), 0);

  form->Free();
  // Owned components go last first, and a watcher outside the tree hears of it.
  std::vector<std::string> expected = {"free Form1", "free B", "Other sees removal of B", "free A"};
  // A logs no removal of B here, although it does when B is freed alone: the whole tree is already
  // being destroyed.
  EXPECT_EQ(j.lines, expected);
  EXPECT_EQ(other->watched, nullptr);
  other->Free();
}

TEST(Component, FreeingOneComponentNotifiesItsSiblingsAndWatchers) {
  Journal j;
  auto* form = new TProbe(nullptr, "Form1", j);
  auto* a = new TProbe(form, "A", j);
  auto* b = new TProbe(form, "B", j);
  a->watched = b;
  a->FreeNotification(b);
  b->Free();
  EXPECT_EQ(a->watched, nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->FindComponent("B"), nullptr);
  // A hears twice: once as a watcher of B, once through the owner.
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "A sees removal of B"), 2);
  j.lines.clear();
  form->Free();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"free Form1", "free A"}));
}

TEST(Component, DestroyingMarksTheWholeTreeBeforeAnyDestructorRuns) {
  struct TSeer : TComponent {
    using TComponent::TComponent;
    bool* sawOwnerDestroying = nullptr;
    ~TSeer() override { *sawOwnerDestroying = Owner() == nullptr || IsDestroying(); }
  };
  bool saw = false;
  auto* form = new TComponent(nullptr);
  auto* child = new TSeer(form);
  // The child's destructor writes through this pointer, so it must be set before the form is
  // freed.
  child->sawOwnerDestroying = &saw;
  form->Free();
  EXPECT_TRUE(saw);
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  Journal j;
  TProbe form(nullptr, "Form1", j);
  auto* a = new TProbe(&form, "Edit1", j);
  // Names clash whatever their case, so "EDIT1" collides with "Edit1".
  EXPECT_THROW(new TProbe(&form, "EDIT1", j), vcl::EComponentError);
  EXPECT_EQ(form.ComponentCount(), 1);  // the refused one leaves its owner again
  for (const char* bad : {"1abc", "a b", "a-b", "Ä"})
    EXPECT_THROW(a->SetName(bad), vcl::EComponentError) << bad;
  // An empty name is allowed, unlike the malformed ones above.
  a->SetName("");
  a->SetName("_Edit_2");
  EXPECT_EQ(a->Name(), "_Edit_2");
  EXPECT_THROW(form.Components(5), vcl::EComponentError);
}

TEST(ComponentLoader, HandlersThenPropertiesThenLoadedInCreationOrder) {
  Journal j;
  auto* form = new TProbe(nullptr, "Form1", j);
  TProbe* a;
  TProbe* b;
  {
    // Components created under the form while this loader is active join the load; Finish then
    // calls Loaded on the form first and on the others in creation order.
    vcl::TComponentLoader loading(*form);
    a = new TProbe(form, "A", j);
    b = new TProbe(form, "B", j);
    EXPECT_TRUE(form->IsLoading());
    EXPECT_TRUE(b->ComponentState().Contains(vcl::TComponentStateItem::csReading));
    j.lines.push_back("properties set");
    loading.Finish();
  }
  std::vector<std::string> expected = {"properties set", "loaded Form1", "loaded A", "loaded B"};
  EXPECT_EQ(j.lines, expected);
  EXPECT_TRUE(a->loadingSeenInLoaded);  // csLoading stays on until the base Loaded
  EXPECT_FALSE(a->IsLoading());
  EXPECT_FALSE(b->ComponentState().Contains(vcl::TComponentStateItem::csReading));

  // A component created after the load is not part of it.
  auto* late = new TProbe(form, "Late", j);
  EXPECT_FALSE(late->IsLoading());
  form->Free();
}

TEST(ComponentLoader, FailedConstructionClearsTheFlagsAndCallsNoLoaded) {
  Journal j;
  TProbe form(nullptr, "Form1", j);
  try {
    vcl::TComponentLoader loading(form);
    // The form owns this probe, so it outlives the exception and can still be inspected below. The
    // loader is destroyed without Finish.
    new TProbe(&form, "A", j);
    throw std::runtime_error("bad form");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(form.IsLoading());
  EXPECT_FALSE(form.Components(0)->IsLoading());
  for (const auto& line : j.lines) EXPECT_EQ(line.find("loaded"), std::string::npos);
}

TEST(ComponentLoader, AComponentFreedInAnotherOnesLoadedIsSkipped) {
  Journal j;
  struct TKiller : TProbe {
    using TProbe::TProbe;
    TComponent* victim = nullptr;
    void Loaded() override {
      TProbe::Loaded();
      // Killer was created before Victim, so Victim is freed while still waiting for its turn, and
      // Finish must not touch the dead pointer.
      vcl::FreeAndNil(victim);
    }
  };
  TProbe form(nullptr, "Form1", j);
  vcl::TComponentLoader loading(form);
  auto* killer = new TKiller(&form, "Killer", j);
  killer->victim = new TProbe(&form, "Victim", j);
  loading.Finish();
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "free Victim"), 1);
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "loaded Victim"), 0);
}

}  // namespace
