// The web console's HTTPS files on a new installation: a certificate and key
// of this computer's own, made on the spot, instead of a private key shipped
// with every copy of the program.

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/web/web_console_form.h"
#include "platform/http/errors.h"
#include "platform/http/self_signed_cert.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr int kValidityYears = 10;

// The name browsers see in the certificate: this computer's.
std::string commonName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  std::string host(name);
  return host.size() <= 64 ? host : "localhost";
}

}  // namespace

bool ensureWebCertificate(const std::string& certFolder) {
  const fs::path folder(certFolder);
  const fs::path cert = folder / kServerCertFile;
  const fs::path key = folder / kServerKeyFile;
  const fs::path ca = folder / kCACertFile;
  std::error_code ec;
  // Files a user installed (a certificate, or a key alone) are never
  // replaced: the activation then reports what is wrong with them.
  if (fs::exists(cert, ec) || fs::exists(key, ec)) return false;
  fs::create_directories(folder, ec);
  if (ec)
    throw http::ESSLError("Cannot make the certificate folder \"" + certFolder +
                          "\": " + ec.message());
  http::generateSelfSignedCertificate(cert.string(), key.string(), kKeyPassPhrase, commonName(),
                                      kValidityYears);
  // Self-signed, the certificate is its own authority.
  if (!fs::exists(ca, ec)) {
    fs::copy_file(cert, ca, ec);
    if (ec) throw http::ESSLError("Cannot write \"" + ca.string() + "\": " + ec.message());
  }
  return true;
}

}  // namespace engine
