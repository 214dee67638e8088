/*
 * Keeps two maps beside a list view: lower-cased caption to entries, and entry to the resource it
 * owns. add() fills both, the lookups read them, and the view's OnDeletion event runs forget(),
 * which takes the entry out of both. The view must outlive this object, whose destructor still
 * writes to it.
 */
#include "console/view_entries.h"

#include <algorithm>

#include "platform/runtime/strings.h"

namespace console {

TViewEntries::TViewEntries(vcl::TListView& view) : view_(view) {
  view_.OnDeletion = [this](vcl::TObject*, vcl::TListItem* entry) { forget(entry); };
}

TViewEntries::~TViewEntries() {
  // The handler captures this, so a deletion after this point would otherwise call into a
  // destroyed object.
  view_.OnDeletion = nullptr;
}

vcl::TListItem* TViewEntries::add(const std::string& caption, int image,
                                  std::unique_ptr<winadmin::TNTNetResource> resource) {
  vcl::TListItem* entry = view_.Items()->Add();
  entry->SetCaption(caption);
  entry->SetImageIndex(image);
  // Takes the raw pointer before the move below leaves resource null.
  entry->SetData(resource.get());
  entries_.emplace(entry, std::move(resource));
  byCaption_[rtl::LowerCase(caption)].push_back(entry);
  return entry;
}

vcl::TListItem* TViewEntries::find(std::string_view caption) const {
  auto it = byCaption_.find(rtl::LowerCase(caption));
  if (it == byCaption_.end()) return nullptr;
  // Captions differing just in case share a list: after adding "Alpha" and "ALPHA", find("ALPHA")
  // skips the first.
  for (vcl::TListItem* entry : it->second)
    if (entry->Caption() == caption) return entry;
  return nullptr;
}

vcl::TListItem* TViewEntries::findAnyCase(std::string_view caption) const {
  auto it = byCaption_.find(rtl::LowerCase(caption));
  return it == byCaption_.end() || it->second.empty() ? nullptr : it->second.front();
}

winadmin::TNTNetResource* TViewEntries::resourceOf(const vcl::TListItem* entry) const {
  auto it = entries_.find(entry);
  return it == entries_.end() ? nullptr : it->second.get();
}

std::vector<vcl::TListItem*> TViewEntries::all() const {
  std::vector<vcl::TListItem*> out;
  const int n = view_.Items()->Count();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(view_.Items()->Item(i));
  return out;
}

void TViewEntries::forget(vcl::TListItem* entry) {
  auto it = entries_.find(entry);
  if (it == entries_.end()) return;
  // The key is rebuilt from the current caption, so a caption changed since add() would leave a
  // dangling pointer under the old key.
  auto named = byCaption_.find(rtl::LowerCase(entry->Caption()));
  if (named != byCaption_.end()) {
    std::erase(named->second, entry);
    if (named->second.empty()) byCaption_.erase(named);
  }
  // The entry's Data points here no longer once the entry has gone.
  entries_.erase(it);
}

}  // namespace console
