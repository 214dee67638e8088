#include "platform/http/self_signed_cert.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/http/errors.h"
#include "tests/support/temp_dir.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

EVP_PKEY* readKey(const std::string& file, const char* passPhrase) {
  FilePtr f(std::fopen(file.c_str(), "r"));
  if (!f) return nullptr;
  return PEM_read_PrivateKey(f.get(), nullptr, nullptr, const_cast<char*>(passPhrase));
}

TEST(SelfSignedCertificate, EncryptedKeyAndSelfSignedSha256Certificate) {
  testing_support::TempDir dir;
  const std::string cert = (dir.path() / "Pelqcert.pem").string();
  const std::string key = (dir.path() / "Pelqkey.pem").string();
  http::generateSelfSignedCertificate(cert, key, "zoqv", "localhost", 2);

  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testing_support::readFile(key).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> wrong(readKey(key, "zoqw"), EVP_PKEY_free);
  EXPECT_EQ(wrong, nullptr);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(readKey(key, "zoqv"), EVP_PKEY_free);
  ASSERT_NE(pkey, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(pkey.get()), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_get_bits(pkey.get()), 2048);

  FilePtr f(std::fopen(cert.c_str(), "r"));
  ASSERT_TRUE(f);
  std::unique_ptr<X509, decltype(&X509_free)> x509(
      PEM_read_X509(f.get(), nullptr, nullptr, nullptr), X509_free);
  ASSERT_NE(x509, nullptr);
  EXPECT_EQ(X509_verify(x509.get(), pkey.get()), 1);  // signed by its own key
  EXPECT_EQ(X509_check_private_key(x509.get(), pkey.get()), 1);
  EXPECT_EQ(X509_get_signature_nid(x509.get()), NID_sha256WithRSAEncryption);
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(x509.get()), X509_get_issuer_name(x509.get())), 0);
  char cn[128] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(x509.get()), NID_commonName, cn, sizeof cn);
  EXPECT_STREQ(cn, "localhost");
  EXPECT_EQ(X509_check_host(x509.get(), "localhost", 0, 0, nullptr), 1);

  int days = 0, seconds = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(x509.get()),
                           X509_get0_notAfter(x509.get())),
            1);
  EXPECT_GE(days, 730);
  EXPECT_LE(days, 731);
}

TEST(SelfSignedCertificate, RefusesBadArgumentsAndUnwritableFolders) {
  testing_support::TempDir dir;
  const std::string cert = (dir.path() / "c.pem").string();
  const std::string key = (dir.path() / "k.pem").string();
  EXPECT_THROW(http::generateSelfSignedCertificate(cert, key, "", "host", 1), http::ESSLError);
  EXPECT_THROW(http::generateSelfSignedCertificate(cert, key, "pw", "", 1), http::ESSLError);
  EXPECT_THROW(http::generateSelfSignedCertificate(cert, key, "pw", std::string(65, 'a'), 1),
               http::ESSLError);
  EXPECT_THROW(http::generateSelfSignedCertificate(cert, key, "pw", "host", 0), http::ESSLError);
  const std::string missing = (dir.path() / "no" / "such" / "k.pem").string();
  EXPECT_THROW(http::generateSelfSignedCertificate(cert, missing, "pw", "host", 1),
               http::ESSLError);
  EXPECT_FALSE(std::filesystem::exists(cert));
}

}  // namespace
