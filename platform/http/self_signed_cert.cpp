/*
 * Makes an RSA key and a certificate signed with that same key, then writes both as PEM files, the
 * key encrypted with a pass phrase. generateSelfSignedCertificate checks its arguments and builds
 * everything in memory before writeFile touches the disk. When an OpenSSL step fails, fail turns
 * the library's queued errors into an ESSLError; refused arguments and failed writes throw the
 * same type. The OpenSSL objects sit in unique_ptrs, so a throw at any step frees them.
 */
#include "platform/http/self_signed_cert.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/http/errors.h"
#include "platform/runtime/unique_fd.h"

namespace http {

namespace {

// The free function is part of the type, so the pointers store no deleter. It must return void,
// which is why BioPtr uses BIO_free_all: BIO_free returns an int.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using BigNumPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

std::string openSSLError() {
  std::string text;
  // Each call takes the oldest error off this thread's queue and 0 means it is empty, so the
  // message holds them all and none remain for later calls.
  while (unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += (text.empty() ? "" : "; ") + std::string(buffer);
  }
  return text.empty() ? "unknown error" : text;
}

[[noreturn]] void fail(const std::string& step) {
  throw ESSLError("Cannot make the self-signed certificate (" + step + "): " + openSSLError());
}

void addExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is given as both issuer and subject because it signs itself; the key
  // identifiers are worked out from it.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  ExtensionPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  // X509_add_ext stores a copy, so ext still frees its own object. The -1 appends at the end.
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) fail("extension " + value);
}

std::string pemText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

// Writes beside the file, then renames over it.
void writeFile(const std::string& fileName, const std::string& content, mode_t mode) {
  // Being in the same folder keeps the rename within one file system, where it replaces the file
  // in one step: a reader finds the old content or the new, never half of it.
  std::string temp = fileName + ".tmp";
  rtl::UniqueFd fd(
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
  // Takes the error as a value because closing and unlinking may change errno before the message
  // is made.
  auto failWrite = [&](int error) {
    fd.reset();
    ::unlink(temp.c_str());
    throw ESSLError("Cannot write \"" + fileName + "\": " + std::strerror(error));
  };
  if (!fd) failWrite(errno);
  // The file may have existed with a wider mode.
  if (::fchmod(fd.get(), mode) != 0) failWrite(errno);
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing is reported as EIO; otherwise the loop could go on forever.
    if (n <= 0) failWrite(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // Must come before the rename, so that after a crash the final name does not stand for data that
  // was never stored.
  if (::fsync(fd.get()) != 0) failWrite(errno);
  // A failed close may mean the data never reached the disk.
  if (::close(fd.release()) != 0) failWrite(errno);
  if (::rename(temp.c_str(), fileName.c_str()) != 0) failWrite(errno);
}

bool isIpAddress(const std::string& text) {
  unsigned char buffer[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Checks characters only, not the form of the labels. Keeping out ',' and ':' matters because
// OpenSSL reads them as separators in an extension value.
bool isDnsName(const std::string& text) {
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.' || c == '*'))
      return false;
  return true;
}

}  // namespace

void generateSelfSignedCertificate(const std::string& certFile, const std::string& keyFile,
                                   std::string_view passPhrase, std::string_view commonName,
                                   int validityYears) {
  if (passPhrase.empty()) throw ESSLError("The pass phrase of the private key is empty");
  if (commonName.empty() || commonName.size() > 64)
    throw ESSLError("The certificate's common name must have 1 to 64 characters");
  if (validityYears < 1 || validityYears > 100)
    throw ESSLError("A certificate is valid for 1 to 100 years, not " +
                    std::to_string(validityYears));
  const std::string cn(commonName);
  // Drops errors left by earlier OpenSSL calls on this thread, which fail would otherwise report
  // as its own.
  ERR_clear_error();

  PKeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
  if (!key) fail("RSA key");

  X509Ptr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) fail("certificate");
  BigNumPtr serial(BN_new());
  // At most 63 random bits, so the serial number is never negative and fits in eight bytes.
  if (!serial || BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
    fail("serial number");

  std::time_t now = std::time(nullptr);
  std::tm until{};
  gmtime_r(&now, &until);
  // timegm puts a date that does not exist right: 29 February 2024 plus one year becomes 1 March
  // 2025. Both conversions are in UTC.
  until.tm_year += validityYears;
  if (!X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, &now) ||
      !ASN1_TIME_set(X509_getm_notAfter(cert.get()), timegm(&until)))
    fail("validity");

  // Points into the certificate, so the entry added below lands there directly. It must be added
  // before X509_set_issuer_name copies the name.
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1,
                                 0) != 1 ||
      X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key.get()) != 1)
    fail("subject");

  addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign");
  addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  // Hashes the public key, so the key must be set by now. The authority identifier on the next
  // line is taken from this one and has to follow it.
  addExtension(cert.get(), NID_subject_key_identifier, "hash");
  addExtension(cert.get(), NID_authority_key_identifier, "keyid:always");
  if (isIpAddress(cn))
    addExtension(cert.get(), NID_subject_alt_name, "IP:" + cn);
  else if (isDnsName(cn))
    addExtension(cert.get(), NID_subject_alt_name, "DNS:" + cn);

  // Has to follow every change to the certificate, since the signature covers its contents.
  // Success is the signature's length, not 1.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) fail("signature");

  BioPtr keyBio(BIO_new(BIO_s_mem()));
  BioPtr certBio(BIO_new(BIO_s_mem()));
  if (!keyBio || !certBio) fail("memory");
  if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), EVP_aes_256_cbc(),
                               reinterpret_cast<const unsigned char*>(passPhrase.data()),
                               static_cast<int>(passPhrase.size()), nullptr, nullptr) != 1)
    fail("private key PEM");
  if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1) fail("certificate PEM");

  // Both texts were made before this, so a failed encoding leaves existing files alone. Only the
  // owner may read the key, while the certificate is public.
  writeFile(keyFile, pemText(keyBio.get()), 0600);
  writeFile(certFile, pemText(certBio.get()), 0644);
}

}  // namespace http
