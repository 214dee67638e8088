// Performance objects of model hosts, and the choice of back end per host.
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "platform/winapi/access.h"
#include "platform/winapi/perf_source.h"
#include "platform/winapi/system_info.h"

namespace winapi::perf {
namespace {

// Reads a plain number or picks one from a list. For [5, 7, 9], index 0 gives 5, index 1 gives 7,
// and index 2 or more gives 9. An empty list or a value that is not a number gives 0, and a
// fraction is cut, 2.9 to 2.
std::int64_t numberAt(const Json& v, std::uint64_t index) {
  const Json* pick = &v;
  if (v.is_array()) {
    if (v.empty()) return 0;
    pick = &v[std::min<std::size_t>(index, v.size() - 1)];
  }
  if (pick->is_number_integer()) return pick->get<std::int64_t>();
  if (pick->is_number()) return static_cast<std::int64_t>(pick->get<double>());
  return 0;
}

// A missing key and a value of another type both give "", so callers test for emptiness alone.
std::string text(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "values" wins when a counter has both keys. The pointer leads into the model's own JSON and is
// good only as long as that is; nullptr means the counter has no value, which is later read as 0.
const Json* modelCounterValue(const Json& counter) {
  for (const char* key : {"values", "value"}) {
    auto it = counter.find(key);
    if (it != counter.end()) return &*it;
  }
  return nullptr;
}

// The steady clock does not jump when the wall clock is set, so the interval between two samples
// cannot turn negative.
std::int64_t now100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         100;
}

// Samples taken of each host since its performance section last changed: an
// edited section starts its per-sample values again.
struct Position {
  std::size_t section = 0;  // hash of the section's text
  std::uint64_t taken = 0;
};
// Guards sampleIndex and the positions in it.
std::mutex indexMutex;
std::unordered_map<std::string, Position> sampleIndex;  // upper-cased host

// Hands out the index sampleModel uses to pick values. Three advancing calls give 0, 1 and 2; a
// call with advance false then gives 3 and leaves it for the next sample. The section is hashed
// before the lock is taken, which keeps the lock short.
std::uint64_t takeIndex(const std::string& host, const Json* section, bool advance) {
  std::size_t hash = section ? std::hash<std::string>()(section->dump()) : 0;
  std::lock_guard guard(indexMutex);
  Position& p = sampleIndex[upperName(host)];
  if (p.section != hash) p = Position{hash, 0};
  return advance ? p.taken++ : p.taken;
}

// nullptr stands for a missing or malformed section, from which sampleModel makes a sample without
// objects.
const Json* section(const Json* raw) {
  if (!raw || !raw->is_object()) return nullptr;
  auto it = raw->find("performance");
  return it != raw->end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

Sample sampleModel(const Json* perf, const std::string& systemName, std::uint64_t index) {
  Sample s;
  s.system = systemName;
  s.time100ns = now100ns();
  if (!perf) return s;
  auto objects = perf->find("objects");
  if (objects != perf->end() && objects->is_array()) {
    for (const Json& jo : *objects) {
      if (!jo.is_object() || text(jo, "name").empty()) continue;
      Object o;
      o.name = text(jo, "name");
      o.help = text(jo, "help");
      o.perfTime = s.time100ns;
      // Runs parallel to o.counters: a counter that is skipped adds to neither, so position j
      // means the same counter in both.
      std::vector<const Json*> defaults;
      auto counters = jo.find("counters");
      if (counters != jo.end() && counters->is_array())
        for (const Json& jc : *counters) {
          if (!jc.is_object() || text(jc, "name").empty()) continue;
          o.counters.push_back({text(jc, "name"), text(jc, "help"), kLargeRawCount});
          defaults.push_back(modelCounterValue(jc));
        }
      // Builds one value per counter. An instance's own entry, matched by the exact counter name,
      // replaces the counter's default, and it may be a list too, read at the same index. The
      // lambda refers to o, so it must not be called once o has been moved into the sample.
      auto valuesFor = [&](const Json* overrides) {
        std::vector<std::int64_t> v;
        for (std::size_t j = 0; j < o.counters.size(); ++j) {
          const Json* src = defaults[j];
          if (overrides && overrides->is_object()) {
            auto it = overrides->find(o.counters[j].name);
            if (it != overrides->end()) src = &*it;
          }
          v.push_back(src ? numberAt(*src, index) : 0);
        }
        return v;
      };
      auto instances = jo.find("instances");
      // Without an "instances" list the object has one set of values. An empty list is different:
      // the object then has instances, of which there are none at present.
      if (instances == jo.end() || !instances->is_array()) {
        o.hasInstances = false;
        o.values = valuesFor(nullptr);
      } else {
        for (const Json& ji : *instances) {
          if (!ji.is_object()) continue;
          Instance in;
          in.name = text(ji, "name");
          in.parentObject = text(ji, "parent");
          auto pi = ji.find("parent_instance");
          // A negative or fractional number is ignored and leaves the parent instance at 0.
          if (pi != ji.end() && pi->is_number_unsigned())
            in.parentInstance = static_cast<DWORD>(pi->get<std::uint64_t>());
          auto ov = ji.find("values");
          in.values = valuesFor(ov != ji.end() ? &*ov : nullptr);
          o.instances.push_back(std::move(in));
        }
      }
      s.objects.push_back(std::move(o));
    }
  }
  // {"processes": {"w3wp": 3}}: w3wp, w3wp#1, w3wp#2 in the Process object.
  auto procs = perf->find("processes");
  if (procs != perf->end() && procs->is_object()) {
    Object* p = nullptr;
    for (Object& o : s.objects)
      if (upperName(o.name) == "PROCESS") p = &o;
    // A Process object the model already describes is extended; otherwise a small one is made. p
    // is taken after the push_back, which may move the objects.
    if (!p) {
      Object o;
      o.name = "Process";
      o.help = "Programs running on this computer.";
      o.perfTime = s.time100ns;
      o.counters = {{"% Processor Time", "Share of one processor the process used.", kLargeRawCount},
                    {"Thread Count", "Threads of the process.", kLargeRawCount},
                    {"Working Set", "Resident memory of the process in bytes.", kLargeRawCount},
                    {"ID Process", "Process identifier.", kLargeRawCount}};
      s.objects.push_back(std::move(o));
      p = &s.objects.back();
    }
    // Runs on across the names so that no two generated processes share an ID: three of the first
    // name get 1000 to 1002, and the next name begins at 1003.
    std::int64_t pid = 1000;
    for (auto& [name, count] : procs->items()) {
      // Negative counts and counts that are not integers add nothing, and the cap of 10,000 bounds
      // the memory a model entry can claim.
      std::int64_t n = count.is_number_integer() ? std::min<std::int64_t>(count.get<std::int64_t>(), 10000) : 0;
      for (std::int64_t k = 0; k < n; ++k) {
        Instance in;
        in.name = k == 0 ? name : name + "#" + std::to_string(k);
        // Filled by counter name, not position, because a Process object from the model may list
        // other counters in another order.
        for (const Counter& c : p->counters) {
          std::string u = upperName(c.name);
          in.values.push_back(u == "THREAD COUNT" ? 1 : u == "ID PROCESS" ? pid : 0);
        }
        ++pid;
        p->instances.push_back(std::move(in));
      }
    }
  }
  return s;
}

namespace {

// Shared by sampleOf and titlesOf, so both ask for the same access and report the same errors.
DWORD resolve(std::string_view machine, Target& t) {
  return openTarget(machine, Family::Registry, Level::User, t);
}

}  // namespace

// Picks the back end: the model for this computer when its performance facility is set so, /proc
// otherwise, and the model for another host. The local model counts its samples under the host
// name "". out is left untouched when an error is returned.
DWORD sampleOf(std::string_view machine, Sample& out, bool advance) {
  Target t;
  if (DWORD rc = resolve(machine, t); rc != ERROR_SUCCESS) return rc;
  if (t.local()) {
    if (t.model->local.usesModel("performance")) {
      std::string name = localComputerName(*t.model);
      const Json* perf = section(t.model->local.raw);
      out = sampleModel(perf, name, takeIndex("", perf, advance));
    } else {
      out = sampleThisComputer(localComputerName(*t.model));
    }
    return ERROR_SUCCESS;
  }
  if (!t.host->remoteRegistry) return ERROR_BAD_NETPATH;
  const Json* perf = section(t.host->raw);
  out = sampleModel(perf, t.host->name, takeIndex(t.host->name, perf, advance));
  return ERROR_SUCCESS;
}

DWORD titlesOf(std::string_view machine, TitleTable& out) {
  Target t;
  if (DWORD rc = resolve(machine, t); rc != ERROR_SUCCESS) return rc;
  out = TitleTable{};
  Sample s;
  if (t.local() && !t.model->local.usesModel("performance")) {
    // The names of this computer never change: take them from one sample.
    static const Sample names = sampleThisComputer("", SampleOptions{});
    // Only names and help texts are taken from these objects; their values date from the first
    // call.
    s.objects = names.objects;
  } else if (DWORD rc = sampleOf(machine, s, false); rc != ERROR_SUCCESS) {
    return rc;
  }
  // The order of these calls fixes the indexes: each object, then its counters.
  for (const Object& o : s.objects) {
    out.index(o.name, o.help);
    for (const Counter& c : o.counters) out.index(c.name, c.help);
  }
  return ERROR_SUCCESS;
}

// Titles come first and are read without advancing, so one block uses up exactly one index of a
// model host. buildBlock then adds names the table does not have yet.
DWORD blockOf(std::string_view machine, std::string& out) {
  TitleTable table;
  if (DWORD rc = titlesOf(machine, table); rc != ERROR_SUCCESS) return rc;
  Sample s;
  if (DWORD rc = sampleOf(machine, s); rc != ERROR_SUCCESS) return rc;
  out = buildBlock(s, table);
  return ERROR_SUCCESS;
}

}  // namespace winapi::perf
