#include "platform/http/ssl_intercept.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/runtime/regular_file.h"

namespace http {

const vcl::TClassInfo& TServerInterceptOpenSSL::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TServerInterceptOpenSSL>("TServerInterceptOpenSSL",
                                                  &vcl::TComponent::StaticClass())
          .Property("Method", &TServerInterceptOpenSSL::Method, &TServerInterceptOpenSSL::SetMethod)
          .Property("CertFile", &TServerInterceptOpenSSL::CertFile,
                    &TServerInterceptOpenSSL::SetCertFile)
          .Property("KeyFile", &TServerInterceptOpenSSL::KeyFile,
                    &TServerInterceptOpenSSL::SetKeyFile)
          .Property("RootCertFile", &TServerInterceptOpenSSL::RootCertFile,
                    &TServerInterceptOpenSSL::SetRootCertFile)
          .Build();
  return info;
}

namespace {

// OpenSSL's queued errors of this thread as one text, the queue emptied.
std::string takeOpenSSLErrors() {
  std::string text;
  while (unsigned long code = ERR_get_error()) {
    const char* reason = ERR_reason_error_string(code);
    std::string part;
    if (reason) {
      part = reason;
    } else {
      char buffer[256];
      ERR_error_string_n(code, buffer, sizeof buffer);
      part = buffer;
    }
    if (text.find(part) == std::string::npos) text += (text.empty() ? "" : "; ") + part;
  }
  return text.empty() ? "unknown error" : text;
}

[[noreturn]] void fail(const std::string& what, const std::string& file, const std::string& why) {
  throw ESSLError(what + " \"" + file + "\": " + why);
}

void checkReadable(const std::string& what, const std::string& file) {
  if (file.empty()) throw ESSLError("No " + what + " is set");
  if (::access(file.c_str(), R_OK) != 0)
    fail("Cannot read the " + what, file, std::strerror(errno));
  // OpenSSL reads the file as it is: a FIFO would hold it (and the start
  // of the web console) until a writer came.
  if (const std::string kind = rtl::notRegularFile(file); !kind.empty())
    fail("Cannot read the " + what, file, kind);
}

struct PasswordRequest {
  const TPasswordEvent* handler;
  bool asked = false;
  std::exception_ptr error;
};

// Never lets OpenSSL fall back to asking on the terminal: no handler means
// no pass phrase.
int passwordCallback(char* buffer, int size, int /*rwflag*/, void* userData) {
  auto* request = static_cast<PasswordRequest*>(userData);
  if (request) request->asked = true;
  if (!request || !request->handler || !*request->handler || size <= 0) return 0;
  try {
    std::string password;
    (*request->handler)(password);
    int length = static_cast<int>(std::min<size_t>(password.size(), static_cast<size_t>(size)));
    std::memcpy(buffer, password.data(), static_cast<size_t>(length));
    OPENSSL_cleanse(password.data(), password.size());
    return length;
  } catch (...) {
    request->error = std::current_exception();
    return -1;
  }
}

int noPasswordCallback(char*, int, int, void*) {
  return 0;
}

void infoCallback(const SSL* ssl, int where, int ret) {
  auto* handler = static_cast<const TStatusInfoEvent*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  if (!handler || !*handler) return;
  std::string message;
  if (where & SSL_CB_ALERT)
    message = std::string("SSL alert: ") + SSL_alert_type_string_long(ret) + ": " +
              SSL_alert_desc_string_long(ret);
  else if ((where & SSL_CB_EXIT) && ret <= 0)
    message = std::string("SSL failed in: ") + SSL_state_string_long(ssl);
  else
    message = std::string("SSL status: ") + SSL_state_string_long(ssl);
  try {
    (*handler)(message);
  } catch (...) {
    // A status report has nowhere to put its own failure.
  }
}

// Owns the status handler the context's info callback reads.
struct ContextDeleter {
  TStatusInfoEvent* handler;
  void operator()(SSL_CTX* ctx) const {
    SSL_CTX_free(ctx);
    delete handler;
  }
};

}  // namespace

std::shared_ptr<SSL_CTX> TServerInterceptOpenSSL::CreateContext() const {
  checkReadable("SSL certificate file", certFile_);
  checkReadable("SSL private key file", keyFile_);
  if (!rootCertFile_.empty()) checkReadable("SSL root certificate file", rootCertFile_);

  ERR_clear_error();
  SSL_CTX* raw = SSL_CTX_new(TLS_server_method());
  if (!raw) throw ESSLError("Cannot create an SSL context: " + takeOpenSSLErrors());
  std::shared_ptr<SSL_CTX> ctx(
      raw, ContextDeleter{OnStatusInfo ? new TStatusInfoEvent(OnStatusInfo) : nullptr});
  // Writes may return part done and be retried from a moved buffer: the
  // connection writes from non-blocking sockets.
  SSL_CTX_set_mode(raw, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_verify(raw, SSL_VERIFY_NONE, nullptr);

  if (SSL_CTX_use_certificate_chain_file(raw, certFile_.c_str()) != 1)
    fail("Cannot load the SSL certificate file", certFile_, takeOpenSSLErrors());

  PasswordRequest request{&OnGetPassword, false, nullptr};
  SSL_CTX_set_default_passwd_cb(raw, passwordCallback);
  SSL_CTX_set_default_passwd_cb_userdata(raw, &request);
  int loaded = SSL_CTX_use_PrivateKey_file(raw, keyFile_.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_set_default_passwd_cb(raw, noPasswordCallback);
  SSL_CTX_set_default_passwd_cb_userdata(raw, nullptr);
  if (request.error) {
    ERR_clear_error();
    std::rethrow_exception(request.error);
  }
  if (loaded != 1) {
    std::string why = takeOpenSSLErrors();
    // A wrong pass phrase does not always show as "bad decrypt": the
    // garbage it decrypts to may also fail as a malformed key.
    if (request.asked) why = "the pass phrase is wrong or missing (" + why + ")";
    fail("Cannot load the SSL private key file", keyFile_, why);
  }
  if (SSL_CTX_check_private_key(raw) != 1) {
    ERR_clear_error();
    throw ESSLError("The SSL private key in \"" + keyFile_ +
                    "\" does not belong to the certificate in \"" + certFile_ + "\"");
  }

  if (!rootCertFile_.empty()) {
    // The CA certificates complete the chain sent to clients; with
    // verification off they never judge a client.
    if (SSL_CTX_load_verify_locations(raw, rootCertFile_.c_str(), nullptr) != 1)
      fail("Cannot load the SSL root certificate file", rootCertFile_, takeOpenSSLErrors());
  }

  if (OnStatusInfo) {
    SSL_CTX_set_app_data(raw, std::get_deleter<ContextDeleter>(ctx)->handler);
    SSL_CTX_set_info_callback(raw, infoCallback);
  }
  return ctx;
}

}  // namespace http
