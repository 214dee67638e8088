/*
 * Reads performance counters by path from samples kept per machine. add() parses a path, checks
 * its names against a recent sample and hands out an id; collect() takes a new sample of each
 * machine still in use and prunes its history; value() looks the names up again in the newest
 * sample and passes the raw numbers to counterValue(), which scales them by counter type. All
 * three share the machine map, keyed by upper-cased name. value() takes no sample itself, so a
 * rate reads 0 until the history holds two samples at least kRateSpan apart.
 */
#include "platform/winapi/counter_query.h"

#include <algorithm>
#include <thread>

#include "platform/winapi/host_model.h"
#include "platform/winapi/perf_source.h"

namespace winapi::perf {
namespace {

bool same(std::string_view a, std::string_view b) {
  return upperName(a) == upperName(b);
}

// Plain names are tried before full names, and the part after the first slash last, against
// instances that have a parent. When names repeat, the first in sample order wins.
const Instance* findInstance(const Object& o, std::string_view name) {
  for (const Instance& i : o.instances)
    if (same(i.name, name)) return &i;
  for (const Instance& i : o.instances)
    if (!i.fullName.empty() && same(i.fullName, name)) return &i;
  // "parent/name", as the platform writes thread instances.
  std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return nullptr;
  for (const Instance& i : o.instances)
    if (same(i.name, name.substr(slash + 1)) && !i.parentObject.empty()) return &i;
  return nullptr;
}

// Gives an index rather than the counter, because the value vectors run parallel to o.counters.
std::optional<std::size_t> findCounter(const Object& o, std::string_view name) {
  for (std::size_t j = 0; j < o.counters.size(); ++j)
    if (same(o.counters[j].name, name)) return j;
  return std::nullopt;
}

std::string machineArg(const std::string& machine) {
  return machine.empty() ? std::string() : "\\\\" + machine;
}

}  // namespace

std::optional<CounterPath> parseCounterPath(std::string_view path) {
  CounterPath p;
  if (path.substr(0, 2) == "\\\\") {
    path.remove_prefix(2);
    std::size_t cut = path.find('\\');
    // Refuses an empty machine name and a path that ends at the machine. The backslash at cut
    // stays in the path for the check that follows.
    if (cut == 0 || cut == std::string_view::npos) return std::nullopt;
    p.machine = std::string(path.substr(0, cut));
    path.remove_prefix(cut);
  }
  if (path.empty() || path.front() != '\\') return std::nullopt;
  path.remove_prefix(1);
  // Splitting at the last backslash lets an instance hold backslashes, while a counter name
  // cannot.
  std::size_t last = path.rfind('\\');
  if (last == std::string_view::npos || last + 1 == path.size()) return std::nullopt;
  p.counter = std::string(path.substr(last + 1));
  std::string_view head = path.substr(0, last);
  std::size_t open = head.find('(');
  if (open != std::string_view::npos) {
    // In "Process(a)" open is 7 and the size 10, so one character is taken from index 8.
    // "Process()" has size 9, which 7 + 2 reaches, so an empty instance is refused.
    if (head.back() != ')' || open + 2 >= head.size()) return std::nullopt;
    p.instance = std::string(head.substr(open + 1, head.size() - open - 2));
    head = head.substr(0, open);
  }
  if (head.empty() || head.find('\\') != std::string_view::npos) return std::nullopt;
  p.object = std::string(head);
  return p;
}

std::optional<double> counterValue(const Object& now, const std::vector<std::int64_t>& values,
                                   std::size_t j, const Sample& newest, const Object* before,
                                   const std::vector<std::int64_t>* oldValues, const Sample* old) {
  if (j >= now.counters.size() || j >= values.size()) return std::nullopt;
  const DWORD type = now.counters[j].type;
  const double v = static_cast<double>(values[j]);
  switch (type) {
    case kLargeRawFraction: {
      // The counter that follows in the list holds the base: 50 over a base of 200 reads 25. A
      // missing or zero base reads 0 instead of dividing by it.
      double base = j + 1 < values.size() ? static_cast<double>(values[j + 1]) : 0;
      return base > 0 ? 100.0 * v / base : 0.0;
    }
    case kElapsedTime:
      // The raw value is the start time in perfTime ticks: perfTime 5000, value 2000 and perfFreq
      // 1000 give 3 seconds.
      return now.perfFreq > 0 ? static_cast<double>(now.perfTime - values[j]) / now.perfFreq : 0.0;
    case kBulkCount:
    case kTimer100ns:
    case kTimer100nsInv: {
      // With no usable older sample a rate reads 0, not nullopt. Differing counter counts mean
      // index j may not name the same counter in both samples.
      if (!old || !before || !oldValues || j >= oldValues->size() ||
          before->counters.size() != now.counters.size())
        return 0.0;
      // In 100 ns units, so 200 ms is 2,000,000. A count that grew by 50 over that span reads 250
      // per second; a timer that grew by 500,000 reads 25 percent, or 75 when inverted.
      double span = static_cast<double>(newest.time100ns - old->time100ns);
      if (span <= 0) return 0.0;
      // A counter that went backwards, as after a restart of what it counts, is taken as no
      // progress.
      double delta = std::max(0.0, v - static_cast<double>((*oldValues)[j]));
      if (type == kBulkCount) return delta * 1e7 / span;
      double share = 100.0 * delta / span;
      if (type == kTimer100nsInv) share = 100.0 - share;
      // Only the inverted timer is capped at 100; a plain timer may pass it.
      return std::clamp(share, 0.0, type == kTimer100nsInv ? 100.0 : 1e9);
    }
    default:
      return v;
  }
}

CounterQuery::CounterQuery(Clock clock, Wait wait, Sampler sampler)
    : clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }),
      wait_(wait ? std::move(wait) : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }),
      sampler_(sampler ? std::move(sampler)
                       : [](const std::string& machine, Sample& out) { return sampleOf(machine, out); }) {}

DWORD CounterQuery::add(std::string_view text, int& id, bool instanceMayBeAbsent) {
  auto path = parseCounterPath(text);
  if (!path) return kBadCounterPath;
  std::string key = upperName(path->machine);
  Machine& m = machines_[key];
  // A fresh sample checks what is there now; counters added together share it.
  const auto now = clock_();
  if (m.history.empty() || now - m.history.back().at > std::chrono::seconds(1)) {
    Sample s;
    if (DWORD rc = sampler_(machineArg(path->machine), s); rc != ERROR_SUCCESS) {
      // The lookup above created the entry, so a failed first sample removes it again. m dangles
      // after this and must not be used.
      if (m.history.empty()) machines_.erase(key);
      return rc == ERROR_BAD_NETPATH ? kNoMachine : rc;
    }
    m.history.push_back({now, std::move(s)});
  }
  const Sample& s = m.history.back().sample;
  const Object* o = s.find(path->object);
  if (!o) return kNoObject;
  if (!findCounter(*o, path->counter)) return kNoCounter;
  // Without an instance in the path, an object that has instances is refused unless its list is
  // empty now. With one, an object without instances is refused even if instanceMayBeAbsent is
  // set.
  if (path->instance.empty() ? o->hasInstances && !o->instances.empty()
                             : !o->hasInstances ||
                                   (!findInstance(*o, path->instance) && !instanceMayBeAbsent))
    return kNoInstance;
  id = nextId_++;
  counters_[id] = Entry{std::string(text), *path};
  return ERROR_SUCCESS;
}

void CounterQuery::remove(int id) {
  counters_.erase(id);
}

std::vector<int> CounterQuery::ids() const {
  std::vector<int> out;
  for (const auto& [id, e] : counters_) out.push_back(id);
  return out;
}

std::string CounterQuery::path(int id) const {
  auto it = counters_.find(id);
  return it == counters_.end() ? std::string() : it->second.text;
}

const CounterQuery::Timed* CounterQuery::older(const Machine& m) const {
  if (m.history.size() < 2) return nullptr;
  // Searches backwards from the second newest sample. With samples at 0, 150 and 400 ms it picks
  // the one at 150, which is 250 ms older.
  const auto newest = m.history.back().at;
  for (auto it = m.history.rbegin() + 1; it != m.history.rend(); ++it)
    if (newest - it->at >= kRateSpan) return &*it;
  return nullptr;
}

DWORD CounterQuery::collect() {
  std::map<std::string, std::string> wanted;  // key -> machine as written
  for (const auto& [id, e] : counters_) wanted.emplace(upperName(e.path.machine), e.path.machine);
  // Machines whose last counter was removed lose their history here, not in remove().
  for (auto it = machines_.begin(); it != machines_.end();)
    it = wanted.count(it->first) ? std::next(it) : machines_.erase(it);
  DWORD result = ERROR_SUCCESS;
  for (const auto& [key, machine] : wanted) {
    Machine& m = machines_[key];
    if (!m.history.empty()) {
      // Without a sample old enough for a rate, wait until the oldest one is.
      bool haveOld = false;
      const auto now = clock_();
      for (const Timed& t : m.history) haveOld = haveOld || now - t.at >= kRateSpan;
      if (!haveOld) {
        // The oldest sample comes due first: taken 50 ms ago, it needs 150 ms more. Rounding up
        // keeps the wait from ending a fraction of a millisecond short.
        auto due = m.history.front().at + kRateSpan;
        wait_(std::chrono::ceil<std::chrono::milliseconds>(due - now));
      }
    }
    Sample s;
    m.lastError = sampler_(machineArg(machine), s);
    if (m.lastError != ERROR_SUCCESS) {
      // Dropping the history means no rate spans the outage. The other machines are still sampled,
      // and the error returned is that of the last failing one in key order.
      m.history.clear();
      result = m.lastError;
      continue;
    }
    m.history.push_back({clock_(), std::move(s)});
    // Keep the newest sample and the newest one at least the span older
    // (and anything in between, which may become that one).
    const auto newest = m.history.back().at;
    // Stays 0, keeping everything, while no sample is old enough. The loop leaves out the newest
    // sample, so that one is never erased.
    std::size_t keepFrom = 0;
    for (std::size_t i = 0; i + 1 < m.history.size(); ++i)
      if (newest - m.history[i].at >= kRateSpan) keepFrom = i;
    m.history.erase(m.history.begin(), m.history.begin() + static_cast<std::ptrdiff_t>(keepFrom));
  }
  return result;
}

std::optional<double> CounterQuery::value(int id) const {
  auto it = counters_.find(id);
  if (it == counters_.end()) return std::nullopt;
  const CounterPath& p = it->second.path;
  auto mit = machines_.find(upperName(p.machine));
  if (mit == machines_.end() || mit->second.lastError != ERROR_SUCCESS || mit->second.history.empty())
    return std::nullopt;
  const Machine& m = mit->second;
  const Sample& newest = m.history.back().sample;
  const Object* o = newest.find(p.object);
  if (!o) return std::nullopt;
  auto j = findCounter(*o, p.counter);
  if (!j) return std::nullopt;
  const std::vector<std::int64_t>* values = &o->values;
  if (!p.instance.empty()) {
    const Instance* in = findInstance(*o, p.instance);
    if (!in) return std::nullopt;
    values = &in->values;
  }
  // An instance absent from the older sample leaves oldValues null, so its rates read 0 until it
  // is in both samples.
  const Timed* old = older(m);
  const Object* before = old ? old->sample.find(p.object) : nullptr;
  const std::vector<std::int64_t>* oldValues = nullptr;
  if (before) {
    if (p.instance.empty()) {
      oldValues = &before->values;
    } else if (const Instance* in = findInstance(*before, p.instance)) {
      oldValues = &in->values;
    }
  }
  return counterValue(*o, *values, *j, newest, before, oldValues, old ? &old->sample : nullptr);
}

}  // namespace winapi::perf
