// The registry's face of event sources: the keys
// SYSTEM\CurrentControlSet\Services\EventLog\<log>\<source> with the values
// of the model's "event_sources" (local's for this computer, a host's for
// it), laid over any back end's view, so a source's message files are found
// the way the platform finds them.
#include <algorithm>

#include "platform/runtime/strings.h"
#include "platform/winapi/registry_view.h"

namespace winapi::registry {
namespace {

// Merges the model's event sources into a registry view that a back end has already produced.
// eventSourceView checks that the key lies on the EventLog path, picks the JSON of this computer
// or of the named host, gathers what the model holds at that depth in a separate view, and then
// adds to the caller's view what it lacks. Path parts 0 to 3 are the fixed keys below, part 4 is
// the log and part 5 the source.
const char* const kBase[] = {"SYSTEM", "CurrentControlSet", "Services", "EventLog"};

void addSubkey(KeyView& view, const std::string& name) {
  for (const std::string& s : view.subkeys)
    if (upperName(s) == upperName(name)) return;
  // The search needs the sub-keys sorted by upper-cased name already, and inserting at its result
  // keeps them so.
  auto at = std::lower_bound(
      view.subkeys.begin(), view.subkeys.end(), upperName(name),
      [](const std::string& a, const std::string& k) { return upperName(a) < k; });
  view.subkeys.insert(at, name);
}

void addValue(KeyView& view, const std::string& name, const Json& j) {
  for (const RegNode::Value& v : view.values)
    if (upperName(v.name) == upperName(name)) return;
  RegNode::Value v{name, reg::REG_SZ, {}};
  if (j.is_string()) {
    v.data = j.get<std::string>();
    // REG_SZ data carries its terminating zero, so "abc" is stored as four bytes.
    v.data.push_back('\0');
  } else if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 0xFFFFFFFFu) {
    v.type = reg::REG_DWORD;
    auto n = j.get<std::uint32_t>();
    // Lowest byte first, as REG_DWORD is laid out: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  } else {
    return;  // other shapes are not values of a source
  }
  view.values.push_back(std::move(v));
}

const Json* sectionOf(const Json* raw) {
  if (!raw || !raw->is_object()) return nullptr;
  auto it = raw->find("event_sources");
  return it != raw->end() && it->is_object() ? &*it : nullptr;
}

const Json* member(const Json& object, const std::string& name) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (rtl::SameText(it.key(), name)) return &it.value();
  return nullptr;
}

}  // namespace

LONG eventSourceView(const KeyRef& ref, LONG rc, KeyView& view) {
  if (ref.root != reg::HKEY_LOCAL_MACHINE || ref.path.size() > 6) return rc;
  for (std::size_t i = 0; i < ref.path.size() && i < 4; ++i)
    if (upperName(ref.path[i]) != upperName(kBase[i])) return rc;
  if (rc != 0 && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return rc;
  ModelPtr model = model::current();
  const Json* raw = model->local.raw;
  if (!ref.host.empty()) {
    const Host* host = model->findHost(ref.host);
    raw = host ? host->raw : nullptr;
  }
  const Json* sources = sectionOf(raw);
  // A machine the model gives no sources keeps its registry as written.
  if (!sources) return rc;
  KeyView extra;
  if (ref.path.size() < 4) {
    // A parent key gains only the next step down, so that enumeration can reach EventLog: a path
    // of two parts gains "Services".
    addSubkey(extra, kBase[ref.path.size()]);
  } else if (ref.path.size() == 4) {
    for (const char* log : {"Application", "Security", "System"}) addSubkey(extra, log);
    if (sources)
      for (auto l = sources->begin(); l != sources->end(); ++l) addSubkey(extra, l.key());
  } else {
    const Json* log = sources ? member(*sources, ref.path[4]) : nullptr;
    bool standard = false;
    for (const char* name : {"Application", "Security", "System"})
      standard = standard || rtl::SameText(ref.path[4], name);
    if (ref.path.size() == 5) {
      // The three standard logs exist even when the model does not list them; any other log must
      // be a member of the section.
      if (!log && !standard) return rc;
      if (log && log->is_object())
        for (auto s = log->begin(); s != log->end(); ++s) addSubkey(extra, s.key());
    } else {
      const Json* source = log && log->is_object() ? member(*log, ref.path[5]) : nullptr;
      if (!source || !source->is_object()) return rc;
      for (auto v = source->begin(); v != source->end(); ++v) addValue(extra, v.key(), v.value());
    }
  }
  // The back end found no such key, so the view starts empty and the key exists through the model
  // alone.
  if (rc != 0) view = KeyView{};
  for (const std::string& s : extra.subkeys) addSubkey(view, s);
  for (RegNode::Value& v : extra.values) {
    // A value the back end already has wins over the model's value of the same name.
    bool shadowed = std::any_of(view.values.begin(), view.values.end(),
                                [&](const RegNode::Value& o) { return upperName(o.name) == upperName(v.name); });
    if (!shadowed) view.values.push_back(std::move(v));
  }
  return 0;
}

}  // namespace winapi::registry
