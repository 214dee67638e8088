#pragma once
// THTTPServer: the web console's HTTP server, a component that sits on a
// form. It listens on one thread and serves every connection on a thread
// of its own, started for that connection and ended with it; each request
// is read and answered by cpp-httplib and handed to OnCommandGet (GET, HEAD
// and POST) or OnCommandOther (PUT, DELETE, OPTIONS, PATCH) on that
// connection's thread. With an SSL intercept set, every connection is HTTPS.
//
// Connections follow HTTP/1.1 keep-alive: up to Limits().KeepAliveMaxCount
// requests, each awaited for up to KeepAliveTimeoutMs. What the server does
// on its own, without asking a handler:
// - A request it cannot read (bad request line or header, a head larger
//   than MaxHeaderBytes, a head not complete within HeadTimeoutMs of its
//   first byte, a head and body not complete within RequestTimeoutMs, a
//   document holding a NUL byte, a target with a second '?', which
//   cpp-httplib refuses) gets 400; a body larger than MaxContentLength gets
//   413, a target longer than 8192 bytes (a request line longer than
//   MaxHeaderBytes included) 414; CONNECT and TRACE get 400. A body whose
//   framing is ambiguous (a Content-Length that is not plain decimal
//   digits, two different lengths, Transfer-Encoding together with
//   Content-Length) gets 400 without reaching a handler, so what follows it
//   is never taken for another request. The connection is then closed, and
//   the refusal is written to the program log.
// - MaxConnections connections at once: a new one takes the place of the
//   connection that has waited longest for a request head (idle between
//   requests, or sending its head slowly), which is closed; a connection
//   whose request is being answered is never closed for it. When every
//   connection is busy answering, the new one is closed unread. Both are
//   logged.
// - A handler that raises: OnException is told, the client gets 500 and
//   the connection is closed; the exception is logged.
// - HEAD is answered with the headers of the GET answer and no body.
//
// Handlers, limits, bindings and the intercept are taken when the server is
// activated; changes apply at the next activation. Active may be set from
// any thread except a connection thread of the same server.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/errors.h"
#include "platform/http/mime_table.h"
#include "platform/http/request_info.h"
#include "platform/http/response_info.h"
#include "platform/http/ssl_intercept.h"
#include "platform/vcl/core/component.h"

namespace http {

// One address and port to listen on.
class TSocketHandle {
 public:
  // "" is every local address, IPv6 and IPv4 on one dual-stack socket, or
  // IPv4 alone where this computer has no IPv6; "0.0.0.0" is every local
  // IPv4 address and "::" every local address (dual stack, no fallback).
  const std::string& IP() const { return ip_; }
  void SetIP(std::string ip) { ip_ = std::move(ip); }
  // 0 lets the system choose; the chosen port is stored here on activation.
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }

 private:
  std::string ip_;
  int port_ = 0;
};

// The bindings of a server. One binding is served; an empty list means
// every local address at the default port.
class TSocketHandles {
 public:
  explicit TSocketHandles(const int& defaultPort) : defaultPort_(defaultPort) {}
  // A new binding on every local address at the server's default port.
  TSocketHandle& Add();
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TSocketHandle& Items(int index);
  TSocketHandle& operator[](int index) { return Items(index); }

 private:
  const int& defaultPort_;
  std::vector<TSocketHandle> items_;
};

// The connection a request came on.
class THTTPContext {
 public:
  THTTPContext(std::string peerIP, int peerPort, bool secure)
      : peerIP_(std::move(peerIP)), peerPort_(peerPort), secure_(secure) {}
  const std::string& PeerIP() const { return peerIP_; }
  int PeerPort() const { return peerPort_; }
  // True on an HTTPS connection.
  bool Secure() const { return secure_; }

 private:
  std::string peerIP_;
  int peerPort_;
  bool secure_;
};

using THTTPCommandEvent = std::function<void(THTTPContext& context, THTTPRequestInfo& request,
                                             THTTPResponseInfo& response)>;
using THTTPExceptionEvent = std::function<void(THTTPContext& context, const std::exception& error)>;

struct THTTPLimits {
  // Connections served at once.
  int MaxConnections = 256;
  // Request line and headers of one request together.
  int64_t MaxHeaderBytes = 64 * 1024;
  // The body of one request.
  int64_t MaxContentLength = 1024 * 1024;
  // How long one read or write waits for the peer.
  int64_t ReadTimeoutMs = 5000;
  int64_t WriteTimeoutMs = 5000;
  // The request line and headers of one request, from its first byte: a
  // client sending its head slowly gives up its connection soon.
  int64_t HeadTimeoutMs = 10000;
  // The whole of one request (head and body) from its first byte, and the
  // TLS handshake of an HTTPS connection: a client sending a byte now and
  // then cannot keep a connection thread for longer.
  int64_t RequestTimeoutMs = 30000;
  // How long a connection waits for its next (or first) request.
  int64_t KeepAliveTimeoutMs = 5000;
  // Requests on one connection.
  int KeepAliveMaxCount = 1000;
};

class THTTPServer : public vcl::TComponent {
  VCL_CLASS(THTTPServer)
 public:
  explicit THTTPServer(vcl::TComponent* owner);
  ~THTTPServer() override;

  // Setting True binds and starts listening: EHTTPServerError naming the
  // address and port when the port is in use or cannot be bound, ESSLError
  // when the intercept's files or pass phrase are wrong; the server then
  // stays inactive. Setting False stops listening, closes every connection
  // (a client sending slowly or keeping its connection idle included) and
  // returns once every thread has ended; a handler still running is waited
  // for.
  bool Active() const { return active_.load(); }
  void SetActive(bool active);

  int DefaultPort() const { return defaultPort_; }
  void SetDefaultPort(int port) { defaultPort_ = port; }
  TSocketHandles& Bindings() { return bindings_; }

  // The SSL layer; nullptr serves plain HTTP.
  TServerInterceptOpenSSL* Intercept() const { return intercept_; }
  void SetIntercept(TServerInterceptOpenSSL* intercept);

  THTTPLimits& Limits() { return limits_; }
  // The table ServeFile takes content types from.
  const TMimeTable& MIMETable() const { return *mimeTable_; }

  THTTPCommandEvent OnCommandGet;
  THTTPCommandEvent OnCommandOther;
  THTTPExceptionEvent OnException;

 protected:
  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  class Engine;
  void start();
  void stop();

  int defaultPort_ = 80;
  TSocketHandles bindings_{defaultPort_};
  TServerInterceptOpenSSL* intercept_ = nullptr;
  THTTPLimits limits_;
  std::shared_ptr<const TMimeTable> mimeTable_;
  bool streamedActive_ = false;

  std::mutex activeMutex_;
  std::atomic<bool> active_{false};
  std::unique_ptr<Engine> engine_;
  std::thread listener_;
};

}  // namespace http
