/*
 * Carries out two performance commands: perf lists objects or the instances of one, and counter
 * reads a counter or stores a value in the model. perfCommand walks the index-based lists of
 * TPerformanceData. counterCommand builds one full path and parses it, then either hands the parts
 * to setModelCounter, which edits the model's JSON document, or runs a CounterQuery over the path.
 * Listings and values go to out, while explanations of a refusal go to stderr beside the returned
 * code.
 */
#include "apps/winhost/perf_commands.h"

#include <charconv>
#include <exception>
#include <iostream>

#include "platform/winapi/counter_query.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/system_info.h"
#include "winadmin/api_binding.h"
#include "winadmin/performance_data.h"

namespace winhost {
namespace {

using namespace winapi;

// A block or name table that does not hold together (its message is printed).
constexpr DWORD kInvalidData = 13;

// "." (or nothing) is this computer; "HOST" and "\\HOST" a host.
std::string machineOf(const std::string& target) {
  // Both spellings of this computer become an empty string, which counterCommand and
  // setModelCounter test for.
  if (target.empty() || target == ".") return {};
  return target.rfind("\\\\", 0) == 0 ? target.substr(2) : target;
}

// What the counter source's refusals mean, for the message on stderr.
const char* refusalText(DWORD code) {
  switch (code) {
    case perf::kNoMachine:
      return "the computer cannot be reached for performance data";
    case perf::kNoObject:
      return "the computer has no such performance object";
    case perf::kNoCounter:
      return "the object has no such counter";
    case perf::kNoInstance:
      return "the object has no such instance (running now), or takes none";
    case perf::kBadCounterPath:
      return "the counter path is not Object\\Counter or Object(Instance)\\Counter";
    default:
      return nullptr;
  }
}

// Gives the code back unchanged, so a caller can explain and return in one statement; a code
// without a text passes through silently.
DWORD refused(DWORD code) {
  if (const char* text = refusalText(code)) std::cerr << "counter: " << text << "\n";
  return code;
}

// Fixed notation keeps exponents out of the output. A value too long for the buffer, such as 1e300
// with its 301 digits, makes to_chars fail and goes through std::to_string instead.
std::string number(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// The type checks come before get, so a malformed entry counts as no match instead of throwing.
bool sameName(const Json& j, const std::string& name) {
  return j.is_object() && j.contains("name") && j["name"].is_string() &&
         upperName(j["name"].get<std::string>()) == upperName(name);
}

// The pointer leads into the list itself, so writes through it change the document; with duplicate
// names the first one wins.
Json* findNamed(Json& list, const std::string& name) {
  if (!list.is_array()) return nullptr;
  for (Json& j : list)
    if (sameName(j, name)) return &j;
  return nullptr;
}

// Sets a counter of a model host's (or this computer's model) performance
// section: an object's own value, or an instance's.
DWORD setModelCounter(const std::string& machine, const perf::CounterPath& p, std::int64_t value) {
  // Holds the error for the step being tried: it is moved on before each lookup, so an early
  // return leaves the reason that fits.
  DWORD found = ERROR_BAD_NETPATH;
  DWORD rc = model::update([&](Json& doc) {
    Json* holder = nullptr;
    if (machine.empty() || upperName(machine) == upperName(localComputerName())) {
      holder = doc.contains("local") ? &doc["local"] : nullptr;
    } else if (doc.contains("hosts")) {
      holder = findNamed(doc["hosts"], machine);
    }
    if (!holder) return false;
    found = perf::kNoObject;
    if (!holder->contains("performance") || !(*holder)["performance"].contains("objects"))
      return false;
    Json* object = findNamed((*holder)["performance"]["objects"], p.object);
    if (!object) return false;
    found = perf::kNoCounter;
    Json* counter = object->contains("counters") ? findNamed((*object)["counters"], p.counter)
                                                 : nullptr;
    if (!counter) return false;
    // The document's own spelling becomes the key below, so a path typed in another case updates
    // the same entry instead of adding a second.
    const std::string counterName = (*counter)["name"].get<std::string>();
    if (p.instance.empty()) {
      counter->erase("values");
      (*counter)["value"] = value;
    } else {
      found = perf::kNoInstance;
      Json* instance = object->contains("instances")
                           ? findNamed((*object)["instances"], p.instance)
                           : nullptr;
      if (!instance) return false;
      (*instance)["values"][counterName] = value;
    }
    found = ERROR_SUCCESS;
    return true;
  });
  // A failure of update itself goes first; otherwise found tells how far the lookups came.
  return rc != ERROR_SUCCESS ? rc : found;
}

}  // namespace

DWORD perfCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2 && args.size() != 3) return ERROR_INVALID_PARAMETER;
  try {
    winadmin::BindAll();
    winadmin::TPerformanceData data(nullptr);
    data.SetRemoteMachine(machineOf(args[1]));
    const int objects = data.GetObjectCount();
    if (args.size() == 2) {
      for (int i = 0; i < objects; ++i) out << data.GetObjectName(i) << "\n";
      return ERROR_SUCCESS;
    }
    int object = -1, instance = -1, counter = -1;
    if (!data.FindObject(args[2], object, instance, counter)) return refused(perf::kNoObject);
    for (int j = 0; j < data.GetObjectInstanceCount(object); ++j)
      out << data.GetObjectInstanceName(object, j) << "\n";
    return ERROR_SUCCESS;
  } catch (const winadmin::EOSError& e) {
    // System errors are passed on by code without a message here; other exceptions are printed and
    // become kInvalidData.
    return e.ErrorCode;
  } catch (const std::exception& e) {
    std::cerr << "perf: " << e.what() << "\n";
    return kInvalidData;
  }
}

DWORD counterCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3 && args.size() != 4) return ERROR_INVALID_PARAMETER;
  const std::string machine = machineOf(args[1]);
  const std::string& rest = args[2];
  // For HOST and Memory\Free this gives \\HOST\Memory\Free, and for this computer \Memory\Free. A
  // backslash already leading the argument is not doubled.
  const std::string path =
      (machine.empty() ? "" : "\\\\" + machine) + (rest.rfind('\\', 0) == 0 ? "" : "\\") + rest;
  auto parsed = perf::parseCounterPath(path);
  if (!parsed) return refused(perf::kBadCounterPath);
  if (args.size() == 4) {
    std::int64_t value = 0;
    const std::string& text = args[3];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: 12x stops early at the x, and an empty or out-of-range text
    // sets ec.
    if (ec != std::errc() || end != text.data() + text.size()) return ERROR_INVALID_PARAMETER;
    if (DWORD rc = setModelCounter(machine, *parsed, value)) return refused(rc);
    out << path << " = " << value << "\n";
    return ERROR_SUCCESS;
  }
  perf::CounterQuery query;
  int id = 0;
  if (DWORD rc = query.add(path, id)) return refused(rc);
  // A rate is a difference between two samples, so the value is read after the second collect.
  for (int i = 0; i < 2; ++i)
    if (DWORD rc = query.collect()) return rc;
  auto value = query.value(id);
  if (!value) return refused(perf::kNoInstance);
  out << number(*value) << "\n";
  return ERROR_SUCCESS;
}

}  // namespace winhost
