#pragma once
// The Kelbrook executable a test runs: VANTOREL_KELBROOK_UNDER_TEST when set
// (another build: one under a sanitizer for long runs, or an older one to
// show a test failing on it), else the one built beside the tests, whose
// path the test target defines as KELBROOK_PROGRAM.

#include <cstdlib>
#include <string>

#ifndef KELBROOK_PROGRAM
#error "the test target defines KELBROOK_PROGRAM, the path of the Kelbrook executable"
#endif

namespace testing_support {

inline std::string kelbrookProgram() {
  const char* other = std::getenv("VANTOREL_KELBROOK_UNDER_TEST");
  return other && *other ? other : KELBROOK_PROGRAM;
}

}  // namespace testing_support
