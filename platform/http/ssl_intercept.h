#pragma once
// The SSL layer of the HTTP server: set on THTTPServer::Intercept, it makes
// every connection HTTPS. Certificate, key and CA files are PEM; the private
// key may be encrypted, its pass phrase coming from OnGetPassword. Clients
// are never asked for certificates.

#include <functional>
#include <memory>
#include <string>

#include "platform/http/errors.h"
#include "platform/vcl/core/component.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace http {

// "SSLv23" is the negotiating method: the highest TLS version both sides
// speak (OpenSSL's TLS_server_method).
enum class TSSLVersion { sslvSSLv23 };
VCL_ENUM(TSSLVersion, "sslvSSLv23")

// Fills in the pass phrase of the private key file.
using TPasswordEvent = std::function<void(std::string& password)>;
// One step of a connection's TLS handshake or alert, as OpenSSL words it;
// called on the connection's thread.
using TStatusInfoEvent = std::function<void(const std::string& message)>;

class TServerInterceptOpenSSL : public vcl::TComponent {
  VCL_CLASS(TServerInterceptOpenSSL)
 public:
  explicit TServerInterceptOpenSSL(vcl::TComponent* owner) : vcl::TComponent(owner) {}

  TSSLVersion Method() const { return method_; }
  void SetMethod(TSSLVersion method) { method_ = method; }
  // The server certificate, optionally followed by the intermediate ones.
  const std::string& CertFile() const { return certFile_; }
  void SetCertFile(const std::string& file) { certFile_ = file; }
  const std::string& KeyFile() const { return keyFile_; }
  void SetKeyFile(const std::string& file) { keyFile_ = file; }
  // Certificates of the authorities above the server certificate, sent to
  // clients as its chain; optional.
  const std::string& RootCertFile() const { return rootCertFile_; }
  void SetRootCertFile(const std::string& file) { rootCertFile_ = file; }

  TPasswordEvent OnGetPassword;
  TStatusInfoEvent OnStatusInfo;

  // A server context of the current settings. ESSLError, naming the file and
  // OpenSSL's reason, for a file that is missing or unreadable, a
  // certificate or key that is not PEM, a wrong pass phrase, or a key that
  // does not belong to the certificate. The pass phrase is asked here, on
  // the calling thread, and never kept.
  std::shared_ptr<SSL_CTX> CreateContext() const;

 private:
  TSSLVersion method_ = TSSLVersion::sslvSSLv23;
  std::string certFile_;
  std::string keyFile_;
  std::string rootCertFile_;
};

}  // namespace http
