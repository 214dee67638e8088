#pragma once
// A counter source: counters added by path, sampled on request, each read
// from the last samples of its machine.
//
// Path: "\\HOST\Object(Instance)\Counter", "\\HOST\Object\Counter", or the
// same without "\\HOST" for this computer. The instance runs from the first
// "(" after the object name to the last ")" before the counter, so it may
// hold parentheses ("(sd-pam)", "a) b (c").
//
// Values: an instantaneous counter reads the newest sample. A rate or a
// share of time reads the newest sample against the newest one at least
// 200 ms older (two samples taken back to back would give noise or 0/0):
// when there is none, collect() waits out the rest of the 200 ms before it
// samples. Not thread-safe: one owner at a time (the owner locks).

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/perf_data.h"

namespace winapi::perf {

// Refusals of add(), as the platform's counter library numbers them.
constexpr DWORD kNoMachine = 0x800007D0;
constexpr DWORD kNoInstance = 0x800007D1;
constexpr DWORD kNoObject = 0xC0000BB8;
constexpr DWORD kNoCounter = 0xC0000BB9;
constexpr DWORD kBadCounterPath = 0xC0000BC0;

struct CounterPath {
  std::string machine;  // "" for this computer, else the name without backslashes
  std::string object;
  std::string instance;  // "" for none
  std::string counter;
};
std::optional<CounterPath> parseCounterPath(std::string_view path);

class CounterQuery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Wait = std::function<void(std::chrono::milliseconds)>;
  using Sampler = std::function<DWORD(const std::string& machine, Sample& out)>;
  // Defaults: the steady clock, a sleep, and sampleOf.
  CounterQuery(Clock clock = {}, Wait wait = {}, Sampler sampler = {});

  // ERROR_SUCCESS and the counter's id, or the refusal (the machine's own
  // error for an unreachable or denied one, else one of the codes above).
  // With instanceMayBeAbsent an instance not running now is taken all the
  // same (it reads nothing until it runs): a process counted by instance
  // number comes and goes.
  DWORD add(std::string_view path, int& id, bool instanceMayBeAbsent = false);
  void remove(int id);
  std::size_t count() const { return counters_.size(); }
  std::vector<int> ids() const;
  std::string path(int id) const;

  // Takes one sample of every machine that has counters. The last error of
  // a machine is kept; its counters read nothing until it answers again.
  DWORD collect();
  // The value from the last samples; nullopt before a sample, when the
  // instance is gone or the machine did not answer.
  std::optional<double> value(int id) const;

  static constexpr std::chrono::milliseconds kRateSpan{200};

 private:
  struct Timed {
    std::chrono::steady_clock::time_point at;
    Sample sample;
  };
  struct Machine {
    std::vector<Timed> history;  // oldest first; pruned to what rates still need
    DWORD lastError = ERROR_SUCCESS;
  };
  struct Entry {
    std::string text;
    CounterPath path;
  };
  const Timed* older(const Machine& m) const;
  Clock clock_;
  Wait wait_;
  Sampler sampler_;
  std::map<int, Entry> counters_;
  std::map<std::string, Machine> machines_;  // upper-cased machine
  int nextId_ = 1;
};

// The value of counter j of an instance (or the object's values) between an
// older and a newer sample (older may be null).
std::optional<double> counterValue(const Object& now, const std::vector<std::int64_t>& values,
                                   std::size_t j, const Sample& newest, const Object* before,
                                   const std::vector<std::int64_t>* oldValues, const Sample* old);

}  // namespace winapi::perf
