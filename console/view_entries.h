#pragma once
// The entries of one system view as the view's routines reach them: by
// caption through an index kept beside the view (a refresh of a thousand
// systems never walks the items to find one), and, for the network view,
// the network resource of each entry in storage of its own.
//
// The view never frees an entry's Data: the resource an entry points to
// lives here and is freed exactly when its entry goes, whichever code
// deletes the entry (Delete, Clear), through the view's OnDeletion. The
// index follows the same event. Entries are added through add() and keep
// their caption; all of it runs on the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vcl/list_view.h"
#include "winadmin/net_browser.h"

namespace console {

// A caption has a UNC name (it holds "\\\\"): a Windows system browsed from
// the network. Domains, containers and generic devices have none.
inline bool hasUncName(std::string_view caption) {
  return caption.find("\\\\") != std::string_view::npos;
}

// An entry's first detail column: in the monitored view the system's
// domain. Empty for an entry without details.
inline std::string firstDetail(const vcl::TListItem& entry) {
  vcl::TStrings* details = entry.SubItems();
  return details && details->Count() > 0 ? details->Get(0) : std::string();
}

class TViewEntries {
 public:
  explicit TViewEntries(vcl::TListView& view);
  ~TViewEntries();
  TViewEntries(const TViewEntries&) = delete;
  TViewEntries& operator=(const TViewEntries&) = delete;

  vcl::TListView& View() const { return view_; }

  // A new entry at the end with caption and picture; a resource becomes
  // the entry's Data, kept until the entry goes.
  vcl::TListItem* add(const std::string& caption, int image,
                      std::unique_ptr<winadmin::TNTNetResource> resource = nullptr);
  // The first entry added with exactly this caption; nullptr when none.
  vcl::TListItem* find(std::string_view caption) const;
  // The same, letter case ignored.
  vcl::TListItem* findAnyCase(std::string_view caption) const;
  // The network resource of an entry of this view (its Data); nullptr
  // when it has none.
  winadmin::TNTNetResource* resourceOf(const vcl::TListItem* entry) const;
  // Every entry, in view order, at this moment: a walk that deletes some
  // goes over this copy.
  std::vector<vcl::TListItem*> all() const;

 private:
  void forget(vcl::TListItem* entry);

  vcl::TListView& view_;
  // Lower-case caption -> entries in the order they were added.
  std::unordered_map<std::string, std::vector<vcl::TListItem*>> byCaption_;
  // Every entry added here, with its resource (none for most).
  std::unordered_map<const vcl::TListItem*, std::unique_ptr<winadmin::TNTNetResource>> entries_;
};

}  // namespace console
