#include "platform/http/http_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "platform/http/connection_stream.h"
#include "platform/runtime/log.h"
#include "platform/runtime/unique_fd.h"

// The engine below derives from the library's server: it replaces the
// connection handling (process_and_close_socket), calls the request
// parser (process_request) on a stream of its own, closes the listening
// socket (svr_sock_) and replaces the thread pool (new_task_queue). These
// are the library's insides, not its documented interface: check them
// again before building against another version.
static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
              "THTTPServer relies on the insides of cpp-httplib 0.11.4");

namespace http {

const vcl::TClassInfo& THTTPServer::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<THTTPServer>("THTTPServer", &vcl::TComponent::StaticClass())
          .Property("Active", &THTTPServer::Active, &THTTPServer::SetActive)
          .Property("DefaultPort", &THTTPServer::DefaultPort, &THTTPServer::SetDefaultPort)
          .Property("Intercept", &THTTPServer::Intercept, &THTTPServer::SetIntercept)
          .Build();
  return info;
}

TSocketHandle& TSocketHandles::Add() {
  items_.emplace_back();
  items_.back().SetPort(defaultPort_);
  return items_.back();
}

TSocketHandle& TSocketHandles::Items(int index) {
  if (index < 0 || index >= Count())
    throw EHTTPServerError("Binding index out of range (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

namespace {

// The connection the current thread serves, for the library's callbacks,
// which know only the request.
struct ConnectionState {
  const THTTPServer* server;
  detail::ConnectionStream* stream;
  THTTPContext* context;
  bool handled = false;     // the request reached our dispatch
  bool closeAfter = false;  // the connection cannot carry another request
};
thread_local ConnectionState* currentConnection = nullptr;
// Set while a connection is run on the listener thread because no thread
// could be started for it: it is closed unread.
thread_local bool refuseConnection = false;

// When the listener accepted the connection this thread runs: its wait for
// a first request counts from then, in the order connections came, however
// late a busy machine starts its thread.
thread_local std::chrono::steady_clock::time_point acceptedAt{};

// A thread for every connection, started when it is accepted and ended
// with it. The library calls enqueue and shutdown on its listener thread only.
class ThreadPerConnection final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    reapFinished();
    auto worker = std::make_unique<Worker>();
    Worker* raw = worker.get();
    const auto accepted = std::chrono::steady_clock::now();
    try {
      raw->thread = std::thread([raw, fn, accepted] {
        acceptedAt = accepted;
        fn();
        raw->done.store(true);
      });
    } catch (const std::system_error& e) {
      rtl::log::swallowed("HTTP server: starting a connection thread", e);
      refuseConnection = true;
      fn();
      refuseConnection = false;
      return;
    }
    workers_.push_back(std::move(worker));
  }

  void shutdown() override {
    for (auto& worker : workers_) worker->thread.join();
    workers_.clear();
  }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if ((*it)->done.load()) {
        (*it)->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<std::unique_ptr<Worker>> workers_;
};

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

std::string quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool isPseudoHeader(const std::string& name) {
  // cpp-httplib files the connection's addresses among the headers.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

constexpr const char* kAnyPath = "[\\s\\S]*";

}  // namespace

struct EngineConfig {
  const THTTPServer* server;
  THTTPLimits limits;
  std::shared_ptr<SSL_CTX> ssl;
  THTTPCommandEvent onCommandGet;
  THTTPCommandEvent onCommandOther;
  THTTPExceptionEvent onException;
  std::shared_ptr<const TMimeTable> mimeTable;
  std::string where;  // "HTTP server on 0.0.0.0:8080", for the log
};

// cpp-httplib's server with our connection handling: the library accepts
// and parses, we own each connection from accept to close.
class THTTPServer::Engine final : public httplib::Server {
 public:
  explicit Engine(EngineConfig config);
  ~Engine() override;

  // Refuses new connections and cuts every open one, so that each
  // connection thread ends at once (after a handler still running).
  void BeginShutdown();
  bool Stopping() const { return stopping_.load(); }

  void SetWhere(std::string where) { config_.where = std::move(where); }
  const std::string& Where() const { return config_.where; }
  void MarkListening() { listening_ = true; }
  // The library listens with a backlog of 5, so a burst of connections (a
  // page and its pictures) waits for SYN retries; listening again only
  // widens the queue.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
  std::atomic<bool> listenerDone{false};

 private:
  // The library's own would serve the connection with its fixed waits.
  bool process_and_close_socket(socket_t sock) override;
  void serve(int fd);
  bool enter(int fd);
  void leave(int fd);
  // A connection waits for a request head, from now on; or has one and is
  // being answered. False when the connection was closed to make room for
  // another: its request is not answered.
  bool waiting(int fd);
  bool busy(int fd);
  void logStreamRefusal(const detail::ConnectionStream& stream);
  void dispatch(const httplib::Request& req, httplib::Response& res, bool other);
  // Takes the response's text: a page is not copied once more on its way.
  // compressible: the client accepts a compressed answer.
  void answer(THTTPResponseInfo& response, httplib::Response& res, bool compressible);
  static void answerPieces(const std::vector<THTTPResponseInfo::TContentPiece>& pieces,
                           const std::string& type, httplib::Response& res);
  void logRefusal(const httplib::Request& req, const httplib::Response& res);

  EngineConfig config_;
  bool listening_ = false;
  std::atomic<bool> stopping_{false};
  struct Slot {
    bool waiting = true;   // for a request head, since `since`
    bool evicted = false;  // closed to make room; no longer counted
    std::chrono::steady_clock::time_point since;
  };
  std::mutex mutex_;
  std::unordered_map<int, Slot> open_;
  int counted_ = 0;  // open_ less the evicted
  int64_t refusedSinceLog_ = 0, evictedSinceLog_ = 0;
  std::chrono::steady_clock::time_point lastRefusalLog_{}, lastEvictionLog_{};
};

THTTPServer::Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  new_task_queue = [] { return new ThreadPerConnection(); };
  // SO_REUSEADDR alone: a second listener on a busy port must fail. The
  // descriptor must not live on in programs we start.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // An IPv6 socket takes IPv4 clients too, whatever the system's default;
    // an IPv4 socket refuses the option, which changes nothing.
    int no = 0;
    setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    fcntl(sock, F_SETFD, FD_CLOEXEC);
  });
  const THTTPLimits& limits = config_.limits;
  // Only the Keep-Alive header takes these; our connection loop keeps them.
  set_keep_alive_max_count(static_cast<size_t>(limits.KeepAliveMaxCount));
  set_keep_alive_timeout(static_cast<time_t>((limits.KeepAliveTimeoutMs + 999) / 1000));
  set_payload_max_length(static_cast<size_t>(limits.MaxContentLength));

  Handler get = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res, false);
  };
  Handler other = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res, true);
  };
  Get(kAnyPath, get);
  Post(kAnyPath, get);
  Put(kAnyPath, other);
  Delete(kAnyPath, other);
  Options(kAnyPath, other);
  Patch(kAnyPath, other);
  // The library announces keep-alive even on answers after which the
  // connection ends (ours, or an HTTP/1.0 client's).
  set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    bool closing =
        res.get_header_value("Connection") == "close" ||
        (req.version == "HTTP/1.0" && req.get_header_value("Connection") != "Keep-Alive");
    if (!closing) return;
    res.headers.erase("Keep-Alive");
    if (!res.has_header("Connection")) res.set_header("Connection", "close");
  });
  // Our dispatch catches what handlers raise; anything else must not reach
  // the client as the library's EXCEPTION_WHAT header.
  set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    if (currentConnection) currentConnection->closeAfter = true;
    res.status = 500;
    res.set_header("Connection", "close");
  });
  set_logger(
      [this](const httplib::Request& req, const httplib::Response& res) { logRefusal(req, res); });
}

THTTPServer::Engine::~Engine() {
  // Bound but never handed to the listener: nobody else closes it.
  if (!listening_ && svr_sock_ != INVALID_SOCKET)
    rtl::UniqueFd unused(svr_sock_.exchange(INVALID_SOCKET));
}

bool THTTPServer::Engine::enter(int fd) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (counted_ >= config_.limits.MaxConnections) {
    // Clients that hold connections without sending requests (a slow
    // sender's many connections, idle keep-alive) must not shut others out:
    // the one that has waited longest for a head makes room.
    Slot* oldest = nullptr;
    int oldestFd = -1;
    for (auto& [openFd, slot] : open_) {
      if (!slot.waiting || slot.evicted) continue;
      if (!oldest || slot.since < oldest->since) {
        oldest = &slot;
        oldestFd = openFd;
      }
    }
    if (!oldest) {
      ++refusedSinceLog_;
      if (now - lastRefusalLog_ >= std::chrono::seconds(10)) {
        rtl::log::warning(config_.where + ": " + std::to_string(counted_) +
                          " connections are being answered; closed " +
                          std::to_string(refusedSinceLog_) + " more unread");
        refusedSinceLog_ = 0;
        lastRefusalLog_ = now;
      }
      return false;
    }
    oldest->evicted = true;
    --counted_;
    ::shutdown(oldestFd, SHUT_RDWR);
    ++evictedSinceLog_;
    if (now - lastEvictionLog_ >= std::chrono::seconds(10)) {
      rtl::log::warning(config_.where + ": " + std::to_string(config_.limits.MaxConnections) +
                        " connections are open; closed " + std::to_string(evictedSinceLog_) +
                        " that waited longest for a request to make room");
      evictedSinceLog_ = 0;
      lastEvictionLog_ = now;
    }
  }
  open_[fd] = Slot{true, false, acceptedAt == std::chrono::steady_clock::time_point{} ? now : acceptedAt};
  ++counted_;
  return true;
}

void THTTPServer::Engine::leave(int fd) {
  std::lock_guard lock(mutex_);
  auto it = open_.find(fd);
  if (it == open_.end()) return;
  if (!it->second.evicted) --counted_;
  open_.erase(it);
}

bool THTTPServer::Engine::waiting(int fd) {
  std::lock_guard lock(mutex_);
  Slot& slot = open_[fd];
  // A connection waits from its accept, or from the end of its last
  // request: its thread may come to it much later on a busy machine, and
  // must not make it look newer than connections accepted after it.
  if (!slot.waiting) {
    slot.waiting = true;
    slot.since = std::chrono::steady_clock::now();
  }
  return !slot.evicted;
}

bool THTTPServer::Engine::busy(int fd) {
  std::lock_guard lock(mutex_);
  Slot& slot = open_[fd];
  slot.waiting = false;
  return !slot.evicted;
}

void THTTPServer::Engine::BeginShutdown() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (const auto& entry : open_) ::shutdown(entry.first, SHUT_RDWR);
}

bool THTTPServer::Engine::process_and_close_socket(socket_t sock) {
  rtl::UniqueFd connection(sock);
  fcntl(sock, F_SETFD, FD_CLOEXEC);
  if (refuseConnection || !enter(sock)) return false;
  // Headers and body go out in separate writes: without this the body's
  // last piece can wait for the client's delayed acknowledgement.
  int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  try {
    serve(sock);
  } catch (const std::exception& e) {
    rtl::log::swallowed(config_.where + ": connection", e);
  } catch (...) {
    rtl::log::swallowed(config_.where + ": connection");
  }
  // Off the list before the number can be reused by another connection.
  leave(sock);
  return true;
}

void THTTPServer::Engine::logStreamRefusal(const detail::ConnectionStream& stream) {
  const int code = stream.Refused();
  std::string why = "a head that reads two ways";
  if (code == 414)
    why = "a request line longer than " + std::to_string(config_.limits.MaxHeaderBytes) + " bytes";
  else if (stream.Ambiguity())
    why = stream.Ambiguity();
  rtl::log::warning(config_.where + ": refused a request from " + stream.PeerIP() + ":" +
                    std::to_string(stream.PeerPort()) + " with " + std::to_string(code) + " " +
                    statusText(code) + " (" + why + ")");
}

void THTTPServer::Engine::serve(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return;

  std::unique_ptr<SSL, SslDeleter> ssl;
  if (config_.ssl) {
    ssl.reset(SSL_new(config_.ssl.get()));
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1) return;
  }
  const THTTPLimits& limits = config_.limits;
  detail::ConnectionStream stream(
      fd, ssl.get(),
      {limits.ReadTimeoutMs, limits.WriteTimeoutMs, limits.HeadTimeoutMs, limits.RequestTimeoutMs,
       limits.MaxHeaderBytes, limits.MaxContentLength});
  if (ssl && !stream.Handshake()) return;

  THTTPContext context(stream.PeerIP(), stream.PeerPort(), ssl != nullptr);
  ConnectionState state{config_.server, &stream, &context};
  currentConnection = &state;
  struct Reset {
    ~Reset() { currentConnection = nullptr; }
  } reset;

  for (int left = limits.KeepAliveMaxCount; left > 0 && !stopping_; --left) {
    if (!waiting(fd) || !stream.WaitForRequest(limits.KeepAliveTimeoutMs)) break;
    stream.BeginRequest();
    state.handled = false;
    state.closeAfter = false;
    bool closed = false;
    bool ok = process_request(stream, left == 1, closed,
                              [&ssl](httplib::Request& req) { req.ssl = ssl.get(); });
    if (stream.Refused()) {
      logStreamRefusal(stream);
      break;
    }
    if (!ok || closed || state.closeAfter || stream.Broken() || stream.BodyLeftUnread()) break;
  }
  stream.Close(!stopping_);
}

void THTTPServer::Engine::dispatch(const httplib::Request& req, httplib::Response& res,
                                   bool other) {
  ConnectionState& state = *currentConnection;
  state.handled = true;

  // Closed meanwhile to make room for another client: nobody hears the answer.
  if (!busy(state.stream->socket())) {
    state.closeAfter = true;
    res.status = 503;
    res.set_header("Connection", "close");
    return;
  }

  TRawRequest raw;
  raw.Command = req.method;
  raw.Target = req.target;
  raw.Version = req.version;
  for (const auto& [name, value] : req.headers)
    if (!isPseudoHeader(name)) raw.Headers.emplace_back(name, value);
  raw.Body = req.body;
  raw.RemoteIP = state.context->PeerIP();
  raw.RemotePort = state.context->PeerPort();
  THTTPRequestInfo request(std::move(raw));

  if (request.Document().find('\0') != std::string::npos) {
    state.handled = false;  // logged as a refusal
    state.closeAfter = true;
    res.status = 400;
    return;
  }
  // The library leaves a body sent with GET or HEAD unread, so the bytes
  // after this request are not the next request.
  if ((req.method == "GET" || req.method == "HEAD") &&
      ((req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0") ||
       req.has_header("Transfer-Encoding"))) {
    state.closeAfter = true;
  }

  THTTPResponseInfo response(*config_.mimeTable);
  const THTTPCommandEvent& handler = other ? config_.onCommandOther : config_.onCommandGet;
  if (other)
    response.SetResponseNo(501);
  else if (!handler)
    response.SetResponseNo(404);
  if (handler) {
    auto failed = [&](const std::exception* e) {
      std::string where = config_.where + ": handler of " + req.method + " " + request.Document();
      if (e) {
        rtl::log::swallowed(where, *e);
      } else {
        rtl::log::swallowed(where);
      }
      if (config_.onException) {
        try {
          std::runtime_error unknown("unknown exception");
          config_.onException(*state.context, e ? *e : unknown);
        } catch (...) {
          rtl::log::swallowed(config_.where + ": OnException");
        }
      }
      state.closeAfter = true;
      res.status = 500;
      res.set_header("Connection", "close");
    };
    try {
      handler(*state.context, request, response);
    } catch (const std::exception& e) {
      failed(&e);
      return;
    } catch (...) {
      failed(nullptr);
      return;
    }
  }
  if (state.closeAfter) res.set_header("Connection", "close");
  // The library compresses a text answer for a client that accepts it; a
  // body in pieces keeps that only as one text.
  answer(response, res, req.has_header("Accept-Encoding"));
}

void THTTPServer::Engine::answer(THTTPResponseInfo& response, httplib::Response& res,
                                 bool compressible) {
  int code = response.ResponseNo();
  if (code < 100 || code > 599) {
    rtl::log::warning(config_.where + ": a handler answered with status " + std::to_string(code) +
                      "; sent 500 instead");
    code = 500;
  }
  res.status = code;
  for (const auto& [name, value] : response.CustomHeaders()) res.set_header(name, value);
  if (!response.AuthRealm().empty())
    res.set_header("WWW-Authenticate", "Basic realm=\"" + quoted(response.AuthRealm()) + "\"");
  const std::string type = response.ContentType().empty() ? "text/html" : response.ContentType();
  const std::shared_ptr<TServedFile>& file = response.File();
  if (!file && !response.ContentPieces().empty() && !compressible) {
    answerPieces(response.ContentPieces(), type, res);
  } else if (!file && !response.ContentPieces().empty()) {
    std::string body;
    for (const auto& piece : response.ContentPieces())
      if (piece) body += *piece;
    res.body = std::move(body);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", type);
  } else if (!file) {
    // What set_content does, without copying the text.
    res.body = response.TakeContentText();
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", type);
  } else if (file->Size() == 0) {
    res.set_content(std::string(), type);
  } else {
    static constexpr int64_t kPiece = 64 * 1024;
    auto piece = std::make_shared<std::vector<char>>();
    detail::ConnectionStream* stream = currentConnection ? currentConnection->stream : nullptr;
    res.set_content_provider(
        static_cast<size_t>(file->Size()), type,
        [file, piece, stream](size_t offset, size_t length, httplib::DataSink& sink) {
          // Without TLS the file goes from the page cache to the socket
          // (sendfile); the library, which counts what its sink was given,
          // is then handed the same range, which the stream knows is sent.
          if (stream && stream->SendsFiles()) {
            const int64_t sent = stream->SendFile(file->Descriptor(), static_cast<int64_t>(offset),
                                                  static_cast<int64_t>(length));
            if (sent < 0) return false;
            if (sent > 0) {
              static const char sentAlready = 0;
              return sink.write(&sentAlready, static_cast<size_t>(sent));
            }
          }
          if (piece->empty()) piece->resize(kPiece);
          int64_t n = file->ReadAt(static_cast<int64_t>(offset), piece->data(),
                                   std::min<int64_t>(static_cast<int64_t>(length), kPiece));
          // A file that shrank cannot keep the promised length: the
          // connection is cut rather than padded.
          if (n <= 0) return false;
          return sink.write(piece->data(), static_cast<size_t>(n));
        });
  }
}

// Each piece is written to the connection from where it lies: a text kept
// between requests is neither copied into the answer nor joined with the
// others.
void THTTPServer::Engine::answerPieces(const std::vector<THTTPResponseInfo::TContentPiece>& pieces,
                                       const std::string& type, httplib::Response& res) {
  std::vector<THTTPResponseInfo::TContentPiece> body;
  size_t length = 0;
  for (const auto& piece : pieces)
    if (piece && !piece->empty()) {
      length += piece->size();
      body.push_back(piece);
    }
  if (length == 0) {
    res.set_content(std::string(), type);
    return;
  }
  res.set_content_provider(
      length, type, [body = std::move(body)](size_t offset, size_t left, httplib::DataSink& sink) {
        // The piece holding offset, and the rest of it.
        size_t start = 0;
        for (const auto& piece : body) {
          if (offset < start + piece->size()) {
            const size_t at = offset - start;
            return sink.write(piece->data() + at, std::min(left, piece->size() - at));
          }
          start += piece->size();
        }
        return false;
      });
}

void THTTPServer::Engine::logRefusal(const httplib::Request& req, const httplib::Response& res) {
  ConnectionState* state = currentConnection;
  if (!state || state->handled || res.status < 400) return;
  // What follows a request the library refused cannot be trusted to start
  // the next one.
  state->closeAfter = true;
  std::string line = config_.where + ": refused a request from " + state->context->PeerIP() + ":" +
                     std::to_string(state->context->PeerPort()) + " with " +
                     std::to_string(res.status) + " " + statusText(res.status);
  if (!req.method.empty())
    line += " (" + req.method + " " + req.target.substr(0, 200) +
            (req.target.size() > 200 ? "..." : "") + ")";
  rtl::log::warning(line);
}

THTTPServer::THTTPServer(vcl::TComponent* owner)
    : vcl::TComponent(owner), mimeTable_(std::make_shared<TMimeTable>()) {}

THTTPServer::~THTTPServer() {
  try {
    std::lock_guard lock(activeMutex_);
    stop();
  } catch (...) {
    rtl::log::swallowed("THTTPServer destructor");
  }
}

void THTTPServer::SetIntercept(TServerInterceptOpenSSL* intercept) {
  if (intercept == intercept_) return;
  if (intercept_) intercept_->RemoveFreeNotification(this);
  intercept_ = intercept;
  if (intercept_) intercept_->FreeNotification(this);
}

void THTTPServer::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component == intercept_) intercept_ = nullptr;
}

void THTTPServer::Loaded() {
  vcl::TComponent::Loaded();
  if (streamedActive_) {
    streamedActive_ = false;
    SetActive(true);
  }
}

void THTTPServer::SetActive(bool active) {
  if (IsLoading()) {
    streamedActive_ = active;
    return;
  }
  // Stopping waits for every connection thread, this one included.
  if (currentConnection && currentConnection->server == this)
    throw EHTTPServerError("The HTTP server cannot be started or stopped by one of its requests");
  std::lock_guard lock(activeMutex_);
  if (active == active_.load()) return;
  if (active)
    start();
  else
    stop();
}

void THTTPServer::start() {
  const THTTPLimits& limits = limits_;
  if (limits.MaxConnections < 1 || limits.MaxHeaderBytes < 1024 || limits.MaxContentLength < 0 ||
      limits.ReadTimeoutMs < 1 || limits.WriteTimeoutMs < 1 || limits.HeadTimeoutMs < 1 ||
      limits.RequestTimeoutMs < 1 || limits.KeepAliveTimeoutMs < 1 || limits.KeepAliveMaxCount < 1)
    throw EHTTPServerError("The HTTP server's limits must all be positive");
  if (bindings_.Count() > 1)
    throw EHTTPServerError("The HTTP server listens on one binding, not " +
                           std::to_string(bindings_.Count()));
  if (bindings_.Count() == 0) bindings_.Add();
  TSocketHandle& binding = bindings_.Items(0);
  if (binding.Port() < 0 || binding.Port() > 65535)
    throw EHTTPServerError("Cannot listen on port " + std::to_string(binding.Port()) +
                           ": not a port number");
  EngineConfig config;
  config.server = this;
  config.limits = limits_;
  config.onCommandGet = OnCommandGet;
  config.onCommandOther = OnCommandOther;
  config.onException = OnException;
  config.mimeTable = mimeTable_;
  if (intercept_) config.ssl = intercept_->CreateContext();

  auto engine = std::make_unique<Engine>(std::move(config));
  int port = binding.Port();
  auto bind = [&](const std::string& host) {
    errno = 0;
    return port == 0 ? (port = engine->bind_to_any_port(host)) > 0
                     : engine->bind_to_port(host, port);
  };
  // Every local address: one IPv6 socket that takes IPv4 clients too, or
  // IPv4 alone where this computer has no IPv6.
  std::string ip = binding.IP();
  bool bound = false;
  int error = 0;
  if (ip.empty()) {
    bound = bind("::");
    error = errno;
    if (!bound && (error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT ||
                   error == 0)) {
      port = binding.Port();
      bound = bind("0.0.0.0");
      error = errno;
      ip = "0.0.0.0";
    } else {
      ip = "::";
    }
  } else {
    bound = bind(ip);
    error = errno;
  }
  if (!bound)
    throw EHTTPServerError("Cannot listen for HTTP connections on " +
                           (binding.IP().empty() ? std::string("all local addresses") : ip) +
                           " port " + std::to_string(binding.Port()) + ": " +
                           (error ? std::strerror(error) : "the address cannot be bound"));
  binding.SetPort(port);
  engine->WidenBacklog();
  engine->SetWhere(std::string(intercept_ ? "HTTPS" : "HTTP") + " server on " +
                   (ip.find(':') != std::string::npos ? "[" + ip + "]" : ip) + ":" +
                   std::to_string(port));

  Engine* raw = engine.get();
  listener_ = std::thread([raw] {
    raw->listen_after_bind();
    raw->listenerDone = true;
    if (!raw->Stopping())
      rtl::log::error(raw->Where() + " stopped accepting connections on its own");
  });
  raw->MarkListening();
  // stop() of the library does nothing until the listener runs.
  while (!raw->is_running() && !raw->listenerDone)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine_ = std::move(engine);
  active_ = true;
}

void THTTPServer::stop() {
  if (!active_.load()) return;
  engine_->BeginShutdown();
  engine_->stop();
  listener_.join();
  engine_.reset();
  active_ = false;
}

}  // namespace http
