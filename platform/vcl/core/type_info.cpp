/*
 * Finds enumeration members and published properties by name, ignoring letter case. Each class
 * record points at its parent, so the class queries walk that chain from the class itself upwards.
 * PropList relies on FindProp to settle which declaration counts when a name is repeated along the
 * chain.
 */
#include "platform/vcl/core/type_info.h"

#include <algorithm>
#include <unordered_set>

#include "platform/runtime/strings.h"
#include "platform/vcl/core/object.h"

namespace vcl {

using rtl::LowerCase;
using rtl::SameText;

int TEnumInfo::ValueOf(std::string_view member) const {
  for (size_t i = 0; i < Members.size(); ++i)
    if (SameText(Members[i], member)) return static_cast<int>(i);
  return -1;
}

std::string TEnumInfo::NameOf(int64_t ordinal) const {
  if (ordinal < 0 || ordinal >= static_cast<int64_t>(Members.size())) return "";
  return Members[static_cast<size_t>(ordinal)];
}

const TEnumInfo& BooleanEnumInfo() {
  static const TEnumInfo info{"Boolean", {"False", "True"}};
  return info;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Props)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::PropList() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPropInfo*> list;
  std::unordered_set<std::string> seen;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->Props) {
      const TPropInfo* found = FindProp(p.Name);  // the most derived declaration wins
      // A repeated name keeps the place of its topmost declaration but yields the lowest one: with
      // A and B in the parent, a and C in the child, the list is the child's a, then B, then C.
      if (seen.insert(LowerCase(p.Name)).second) list.push_back(found);
    }
  return list;
}

}  // namespace vcl
