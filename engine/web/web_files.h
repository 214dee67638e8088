#pragma once
// The quick way to a requested file of the web folder: the folder is
// resolved once (per installation folder) and kept open, and a request's
// file is opened with one call that cannot leave it, then named by the
// descriptor the kernel gives, instead of resolving every path component of
// the web folder, the certificate folder and the file again for each
// request.
//
// Only a file that may be served is found this way; whatever the quick way
// cannot decide at once (nothing there, a link leading out of the folder or
// the opened folder, a folder without index.html, the certificate folder,
// any error) is left to the careful way of the dispatch, which gives the
// answer (403, 404) exactly as before.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/unique_fd.h"

namespace engine {

// A path with every link followed, or "" when nothing is there.
std::string resolvedFolder(const std::string& folder);
// path lies inside folder (not folder itself); never inside "".
bool within(const std::string& path, const std::string& folder);

class WebFiles {
 public:
  struct Found {
    rtl::UniqueFd fd;  // open for reading
    std::string path;  // what it resolves to
  };

  // The regular file that document (the request's path, "/" first) names
  // under the web folder of installPath, or index.html of the folder it
  // names. Any thread.
  std::optional<Found> Find(const std::string& installPath, const std::string& document);

 private:
  struct Root {
    std::string installPath;
    std::string folder;  // resolved; "" when there is none
    std::string cert;    // resolved; "" when there is none
    rtl::UniqueFd fd;    // the folder, O_PATH
  };
  std::shared_ptr<const Root> root(const std::string& installPath);
  void forget(const std::shared_ptr<const Root>& root);

  std::mutex mu_;
  std::shared_ptr<const Root> root_;
};

}  // namespace engine
