// A MIME message from anywhere: parsing it and extracting every part, as
// data and as a file, nested containers included, stays within bounds and
// leaves no temporary file but the ones handed out.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "mail/mime_message.h"

using namespace mail;

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    // Under the run's own temporary folder (run-fuzzer's scratch), and
    // gone with the process.
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-mime-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    setenv("TMPDIR", pattern.c_str(), 1);
    return pattern;
  }();
  // Registered once the name exists, so it runs before the name goes.
  static const bool removedAtExit = (atexit([] { std::filesystem::remove_all(Folder()); }), true);
  (void)removedAtExit;
  return folder;
}

void Extract(MimeMessage& m, int depth) {
  const size_t count = m.PartCount() < 32 ? m.PartCount() : 32;
  for (size_t i = 0; i < count; ++i) {
    const char* data = nullptr;
    size_t length = 0;
    if (m.GetPartDecodedData(static_cast<uint16_t>(i), data, length) != 0) abort();
    // Every output buffer is sized from a true bound.
    if (m.ErrorCode() == kOutputFull) abort();
    std::string file = m.GetPartDecodedFile(static_cast<uint16_t>(i));
    if (file.empty()) abort();
    unlink(file.c_str());
    const MimePart& part = m.Part(i);
    if (depth < 3 && part.ContentType.rfind("multipart/", 0) == 0) {
      MimeMessage inner;
      inner.HeaderText = "Content-Type: " + part.ContentType + "; " + part.ContentAttributes;
      inner.MessageData.assign(data, length);
      if (inner.RunAction(kDecodeTextAnyState) == 0) Extract(inner, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Folder();
  MimeMessage m;
  m.MessageData.assign(reinterpret_cast<const char*>(data), size);
  if (m.RunAction(kDecodeText) == 0) Extract(m, 0);
  DIR* dir = opendir(Folder().c_str());
  if (!dir) abort();
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") abort();
  }
  closedir(dir);
  return 0;
}
