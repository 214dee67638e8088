// Uuencoded data names its own output file: whatever it says, the file is
// made inside the folder the caller gave, and nowhere else.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mail/transfer_codecs.h"

using namespace mail;

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    // Under the run's own temporary folder (run-fuzzer's scratch), and
    // gone with the process.
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-uudecode-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    return pattern;
  }();
  // Registered once the name exists, so it runs before the name goes.
  static const bool removedAtExit = (atexit([] { std::filesystem::remove_all(Folder()); }), true);
  (void)removedAtExit;
  return folder;
}

// Empties the folder; a folder inside it would mean a write went astray.
void Clean() {
  DIR* dir = opendir(Folder().c_str());
  if (!dir) abort();
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (e->d_type == DT_DIR) abort();
    unlink((Folder() + "/" + name).c_str());
  }
  closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool strict = data[0] & 1;
  const bool text = data[0] & 2;
  MemoryDataStream source(reinterpret_cast<const char*>(data) + 1, size - 1);
  source.SetBinary(!text);
  std::string name = Folder() + "/";
  int rc;
  {
    FileDataStream output(nullptr, true, 0);
    rc = Uudecode(source, output, &name, strict, nullptr);
  }
  if (rc != kNoUuBegin && rc != kNoUuName) {
    // The name is the folder and one plain file name in it.
    std::string rest = name.substr(0, Folder().size() + 1) == Folder() + "/"
                           ? name.substr(Folder().size() + 1)
                           : std::string("/");
    if (rest.find_first_of("/\\") != std::string::npos || rest == "." || rest == "..") abort();
  }
  Clean();
  return 0;
}
