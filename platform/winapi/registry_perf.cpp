// The registry's face of performance data: the data block and the name
// tables, for this computer and for model hosts alike.
#include <algorithm>
#include <cstring>

#include "platform/winapi/perf_source.h"
#include "platform/winapi/registry_view.h"

namespace winapi::registry {
namespace {

// Serves performance data through two registry doors. performanceValue copies the binary block
// that perf::blockOf builds, and perflibView lays the path to Perflib\009 and its Counter and Help
// texts over a back end's view. Both name the machine through machineOf, so one path serves this
// computer and hosts. This table is upper-cased, ready to compare with upperName's result.
const char* const kPerflib[] = {"SOFTWARE", "MICROSOFT", "WINDOWS NT", "CURRENTVERSION", "PERFLIB",
                                "009"};
// The same parts in the same order, spelled as enumeration shows them; the two tables must stay in
// step.
const char* const kPerflibNames[] = {"SOFTWARE", "Microsoft", "Windows NT", "CurrentVersion",
                                     "Perflib",  "009"};

std::string machineOf(const KeyRef& ref) {
  return ref.host.empty() ? std::string() : "\\\\" + ref.host;
}

}  // namespace

LONG performanceValue(const KeyRef& ref, std::string_view name, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  std::string wanted = upperName(name);
  // An empty name is served like "Global" and "Costly", with the same block.
  if (wanted != "GLOBAL" && wanted != "COSTLY" && !wanted.empty())
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  std::string block;
  if (DWORD rc = perf::blockOf(machineOf(ref), block); rc != ERROR_SUCCESS)
    return static_cast<LONG>(rc);
  if (type) *type = reg::REG_BINARY;
  if (!dataSize) return 0;
  // A null or short buffer gets no data, only the size needed and ERROR_MORE_DATA, so the caller
  // can enlarge it and ask again.
  bool fits = data && *dataSize >= block.size();
  if (fits) std::memcpy(data, block.data(), block.size());
  *dataSize = static_cast<DWORD>(block.size());
  return fits ? 0 : static_cast<LONG>(ERROR_MORE_DATA);
}

LONG perflibView(const KeyRef& ref, LONG rc, KeyView& view) {
  if (ref.root != reg::HKEY_LOCAL_MACHINE || ref.path.size() > 6) return rc;
  for (std::size_t i = 0; i < ref.path.size(); ++i)
    if (upperName(ref.path[i]) != kPerflib[i]) return rc;
  if (rc != 0 && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return rc;
  if (rc != 0) view = KeyView{};
  if (ref.path.size() < 6) {
    std::string next = kPerflibNames[ref.path.size()];
    bool present = false;
    for (const std::string& s : view.subkeys) present = present || upperName(s) == upperName(next);
    if (!present) {
      view.subkeys.push_back(next);
      std::sort(view.subkeys.begin(), view.subkeys.end(),
                [](const std::string& a, const std::string& b) { return upperName(a) < upperName(b); });
    }
    return 0;
  }
  perf::TitleTable titles;
  if (DWORD trc = perf::titlesOf(machineOf(ref), titles); trc != ERROR_SUCCESS)
    return static_cast<LONG>(trc);
  // The back end's own tables are removed first, so each name appears once and with the current
  // titles.
  std::erase_if(view.values, [](const RegNode::Value& v) {
    return upperName(v.name) == "COUNTER" || upperName(v.name) == "HELP";
  });
  view.values.push_back({"Counter", reg::REG_MULTI_SZ, titles.counterText()});
  view.values.push_back({"Help", reg::REG_MULTI_SZ, titles.helpText()});
  return 0;
}

}  // namespace winapi::registry
