// vantorel-winhost run as a separate process with the given arguments, as a
// user or a demonstration would run it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

namespace winhost_testing {

inline testing_support::ProgramRun tool(std::vector<std::string> args) {
  args.insert(args.begin(), WINHOST_PROGRAM);
  return testing_support::runProgram(args, testing_support::environmentWithout({}),
                                     std::chrono::seconds(20));
}

}  // namespace winhost_testing
