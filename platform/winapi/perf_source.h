#pragma once
// Where a host's performance samples come from: this computer's /proc (the
// "performance" facility on linux) or the model's "performance" section of a
// host (or of local, with the facility on model). See docs/winhost.md for the
// model's shape.

#include <string>
#include <string_view>

#include "platform/winapi/host_model.h"
#include "platform/winapi/perf_data.h"

namespace winapi::perf {

struct SampleOptions {
  bool threads = true;  // the Thread object (one read per thread of every process)
};

Sample sampleThisComputer(const std::string& systemName, const SampleOptions& options = {});

// A model host's objects. index picks each counter's per-sample value (the
// last one holds once the list is used up).
Sample sampleModel(const Json* section, const std::string& systemName, std::uint64_t index);

// A sample of machine ("" or "\\NAME"), access checked as a performance
// read. advance: whether this counts as a sample of a model host (name
// tables are read without using up per-sample values).
DWORD sampleOf(std::string_view machine, Sample& out, bool advance = true);

// The name and help tables of machine: the same indexes as its blocks.
DWORD titlesOf(std::string_view machine, TitleTable& out);

// The data block of machine (RegQueryValueExA of "Global").
DWORD blockOf(std::string_view machine, std::string& out);

}  // namespace winapi::perf
