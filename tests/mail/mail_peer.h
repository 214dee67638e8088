#pragma once
// Runs tests/mail/mail_peer.py (Python's codecs and email package) on a
// folder of files the test wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace mail_test {

inline testing_support::ProgramRun runMailPeer(const std::string& mode, const std::string& folder,
                                               const std::string& count = "0") {
  const std::string script = (testing_support::sourceRoot() / "tests/mail/mail_peer.py").string();
  return testing_support::runProgram({"/usr/bin/python3", script, mode, folder, count},
                                     testing_support::environmentWithout({}),
                                     std::chrono::seconds(60));
}

// Line ends compared as line ends.
inline std::string normalizeLineEnds(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace mail_test
