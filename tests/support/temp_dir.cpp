/*
 * Makes uniquely named folders with mkdtemp: one root for the process, made at the first call of
 * sandboxRoot, and below its "tmp" one for each TempDir, which deletes it with everything inside
 * when destroyed.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

namespace {
fs::path makeTemp(const fs::path& parent, const std::string& stem) {
  fs::create_directories(parent);
  std::string pattern = (parent / (stem + "XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp writes the final name over the six X's, so it needs a writable, null-terminated copy.
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed under " + parent.string());
  return fs::path(buf.data());
}
}  // namespace

const fs::path& sandboxRoot() {
  static const fs::path root = makeTemp(fs::temp_directory_path(), "vantorel-test-");
  return root;
}

TempDir::TempDir() : path_(makeTemp(sandboxRoot() / "tmp", "d")) {}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  return file;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}


std::filesystem::path sourceRoot() { return VANTOREL_SOURCE_DIR; }

}  // namespace testing_support
