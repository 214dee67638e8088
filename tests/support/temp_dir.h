#pragma once
// Temporary folders for tests. Every test process runs in a sandbox of its
// own (see test_main.cpp): HOME, the registry folder and the host model all
// point into a fresh folder that is removed when the process ends.

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh folder under the process sandbox, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file below the folder (creating parent folders) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The sandbox root of this test process.
const std::filesystem::path& sandboxRoot();

// The project's source tree (files the program ships, such as share/).
std::filesystem::path sourceRoot();

// Reads a whole file; empty when it does not exist.
std::string readFile(const std::filesystem::path& file);

}  // namespace testing_support
