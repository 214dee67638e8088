/*
 * Finds the file a request names under the web folder and hands it back already open. Find() takes
 * the cached root, opens the path relative to that folder's descriptor, and then judges the opened
 * descriptor rather than the requested name. The root is shared between threads under mu_ and held
 * by shared_ptr, so a request can go on using one that another thread has just dropped. An empty
 * result means the file was not found this way.
 */
#include "engine/web/web_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/paths.h"

namespace engine {

std::string resolvedFolder(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return std::string();
  std::string result(real);
  std::free(real);
  return result;
}

// With folder "/srv/web", "/srv/web/a" is inside, while "/srv/web2/a" fails the slash test and
// "/srv/web" itself is too short.
bool within(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 &&
         path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

namespace {

// Opens path below the folder dir without ever leaving it (no "..", link or
// absolute path out of it, no /proc magic links); O_NONBLOCK, so that a FIFO
// does not wait for a writer.
rtl::UniqueFd openBeneath(int dir, const char* path) {
  // Zeroing matters: openat2 rejects a non-zero mode when no file is being created.
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return rtl::UniqueFd(static_cast<int>(syscall(SYS_openat2, dir, path, &how, sizeof how)));
}

// What an open descriptor resolves to.
std::string pathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = readlink(link, target, sizeof target);
  // readlink() adds no terminator and cuts silently, so a completely filled buffer counts as a
  // failure.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return std::string();
  return std::string(target, static_cast<size_t>(n));
}

}  // namespace

std::shared_ptr<const WebFiles::Root> WebFiles::root(const std::string& installPath) {
  {
    std::lock_guard lock(mu_);
    if (root_ && root_->installPath == installPath) return root_;
  }
  // Resolving happens outside the lock; two threads may both do it, and the later one's root stays
  // cached.
  auto fresh = std::make_shared<Root>();
  fresh->installPath = installPath;
  fresh->folder = resolvedFolder(rtl::mapWindowsPath(installPath + "web"));
  fresh->cert = resolvedFolder(rtl::mapWindowsPath(installPath + "web\\cert"));
  if (!fresh->folder.empty())
    fresh->fd.reset(::open(fresh->folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::lock_guard lock(mu_);
  root_ = fresh;
  return fresh;
}

void WebFiles::forget(const std::shared_ptr<const Root>& root) {
  // Read again at the next request: the folder may have been replaced.
  std::lock_guard lock(mu_);
  // A newer root stored by another thread meanwhile is kept.
  if (root_ == root) root_.reset();
}

std::optional<WebFiles::Found> WebFiles::Find(const std::string& installPath,
                                              const std::string& document) {
  const std::shared_ptr<const Root> web = root(installPath);
  if (!web->fd) return std::nullopt;
  const size_t start = document.find_first_not_of('/');
  // Leading slashes go because RESOLVE_BENEATH refuses absolute paths: "//a/b.html" becomes
  // "a/b.html", and "/" becomes ".".
  const std::string relative = start == std::string::npos ? "." : document.substr(start);
  Found found{openBeneath(web->fd.get(), relative.c_str()), {}};
  if (!found.fd) {
    forget(web);
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(found.fd.get(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) {
    found.path = pathOf(found.fd.get());
    // The certificate folder is turned away before any index.html in it is opened.
    if (found.path.empty() || found.path == web->cert || within(found.path, web->cert))
      return std::nullopt;
    found.fd = openBeneath(found.fd.get(), "index.html");
    if (!found.fd || fstat(found.fd.get(), &st) != 0) return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  // The name is taken again from the final descriptor, so links inside the folder are judged by
  // their target.
  found.path = pathOf(found.fd.get());
  if ((found.path != web->folder && !within(found.path, web->folder)) ||
      within(found.path, web->cert))
    return std::nullopt;
  return found;
}

}  // namespace engine
