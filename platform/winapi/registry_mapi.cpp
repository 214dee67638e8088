// The registry's face of Simple MAPI on this computer, when the model sets
// it up (local.mapi): HKLM\SOFTWARE\Microsoft\Windows Messaging Subsystem
// "MAPI" = "1", and the current user's profiles with "DefaultProfile"
// under Software\Microsoft\Windows NT\CurrentVersion\Windows Messaging
// Subsystem\Profiles.
#include <algorithm>

#include "platform/winapi/registry_view.h"

namespace winapi::registry {
namespace {

// Shows Simple MAPI's keys on this computer when the model has a "mapi" object. mapiView picks the
// key path, sub-keys and values for the root asked for, and overlay lays them over the back end's
// view: a parent of the key gains the next step, the key itself gains children and values, and a
// listed child merely exists. A request outside that path, or one for another host, gets the back
// end's answer back unchanged.
RegNode::Value textValue(const std::string& name, const std::string& text) {
  std::string data = text;
  data.push_back('\0');
  return RegNode::Value{name, reg::REG_SZ, data};
}

void addMapiSubkey(KeyView& view, const std::string& name) {
  for (const std::string& s : view.subkeys)
    if (upperName(s) == upperName(name)) return;
  // Relies on the sub-keys being sorted by upper-cased name and keeps them so.
  auto at = std::lower_bound(
      view.subkeys.begin(), view.subkeys.end(), upperName(name),
      [](const std::string& a, const std::string& k) { return upperName(a) < k; });
  view.subkeys.insert(at, name);
}

// Lays one key (with its parents) over the view of ref.
LONG overlay(const KeyRef& ref, LONG rc, KeyView& view, const std::vector<std::string>& key,
             const std::vector<std::string>& children, std::vector<RegNode::Value> values) {
  // One part more than the key is let through, as it may name one of the children.
  if (ref.path.size() > key.size() + 1) return rc;
  for (std::size_t i = 0; i < ref.path.size() && i < key.size(); ++i)
    if (upperName(ref.path[i]) != upperName(key[i])) return rc;
  if (ref.path.size() == key.size() + 1) {
    bool child = false;
    for (const std::string& c : children) child = child || upperName(c) == upperName(ref.path.back());
    // A listed child is reported as existing even if the back end lacks it, but nothing is added
    // to its view.
    if (!child) return rc;
  }
  if (rc != 0 && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return rc;
  if (rc != 0) view = KeyView{};
  if (ref.path.size() < key.size()) {
    // With the key SOFTWARE\Microsoft\Windows Messaging Subsystem, a request for SOFTWARE gains
    // "Microsoft".
    addMapiSubkey(view, key[ref.path.size()]);
  } else if (ref.path.size() == key.size()) {
    for (const std::string& c : children) addMapiSubkey(view, c);
    for (RegNode::Value& v : values) {
      // The model's value replaces one of the same name from the back end, unlike the event
      // sources, which give way.
      std::erase_if(view.values, [&](const RegNode::Value& o) { return upperName(o.name) == upperName(v.name); });
      view.values.push_back(std::move(v));
    }
  }
  return 0;
}

}  // namespace

LONG mapiView(const KeyRef& ref, LONG rc, KeyView& view) {
  if (!ref.host.empty()) return rc;
  ModelPtr model = model::current();
  const Json* raw = model->local.raw;
  if (!raw || !raw->is_object() || !raw->contains("mapi") || !(*raw)["mapi"].is_object()) return rc;
  const Json& mapi = (*raw)["mapi"];
  if (ref.root == reg::HKEY_LOCAL_MACHINE)
    return overlay(ref, rc, view, {"SOFTWARE", "Microsoft", "Windows Messaging Subsystem"}, {},
                   {textValue("MAPI", "1")});
  if (ref.root != reg::HKEY_CURRENT_USER) return rc;
  std::vector<std::string> profiles;
  if (mapi.contains("profiles") && mapi["profiles"].is_array())
    for (const Json& p : mapi["profiles"])
      if (p.is_object() && p.contains("name") && p["name"].is_string())
        profiles.push_back(p["name"].get<std::string>());
  // Without "default_profile" the first named profile is the default; with no profiles either, the
  // text is empty and no DefaultProfile value is made.
  std::string def = mapi.value("default_profile", profiles.empty() ? std::string() : profiles.front());
  std::vector<RegNode::Value> values;
  if (!def.empty()) values.push_back(textValue("DefaultProfile", def));
  return overlay(ref, rc, view,
                 {"Software", "Microsoft", "Windows NT", "CurrentVersion",
                  "Windows Messaging Subsystem", "Profiles"},
                 profiles, std::move(values));
}

}  // namespace winapi::registry
