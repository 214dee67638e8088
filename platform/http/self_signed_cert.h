#pragma once
// A self-signed server certificate for HTTPS, made when none is installed.

#include <string>
#include <string_view>

namespace http {

// Makes an RSA 2048 key and a self-signed X.509 v3 certificate for it,
// signed with SHA-256: subject and issuer CN = commonName, valid from now
// for validityYears years, usable as its own CA (so the same file can serve
// as the root certificate), with the common name as subject alternative
// name (DNS, or IP for an address). Writes the certificate to certFile and
// the key, encrypted with AES-256-CBC under passPhrase, to keyFile (mode
// 0600), both PEM. Each file is written beside itself first and then
// renamed over the old one, so a failure leaves no half-written file.
// ESSLError for an empty pass phrase or common name, a common name longer
// than 64 characters, validityYears outside 1..100, or a file that cannot
// be written.
void generateSelfSignedCertificate(const std::string& certFile, const std::string& keyFile,
                                   std::string_view passPhrase, std::string_view commonName,
                                   int validityYears);

}  // namespace http
