// The HTTP server against curl and raw loopback clients.

#include "platform/http/http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/runtime/log.h"
#include "tests/platform/http/http_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using http_test::RawClient;
using http_test::runProcess;
using http_test::statusOf;
using ::testing::HasSubstr;

// Drives one HTTP server over loopback, with curl subprocesses and raw sockets, and checks both
// what the peer receives and what the handler was given. GET, HEAD and POST requests reach one
// fixture handler, which records the request in a Seen and then picks its answer by the document's
// path, so a test chooses a behaviour by the URL it asks for. The handler runs on connection
// threads while the test's own thread reads the records, so they are shared under a mutex and
// handed out as copies. Limits, callbacks and bindings are set before the server starts, and the
// port is known only afterwards.
struct Seen {
  std::thread::id thread;
  std::string command, document, query, firstParam, rawFirstParam, body, user, password;
  std::vector<std::string> params;
  bool authExists = false;
  // Identifies the client's end of the connection: two records with the same port show that both
  // requests came over one connection.
  int peerPort = 0;
};

// The server is the first member and so the last to be destroyed, after the mutex, records and
// files its handler uses. It must therefore be stopped before destruction starts, which TearDown
// does.
class HttpServerPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::log::setQuiet(true);
    log_ = std::make_unique<testing_support::LogCapture>();
    http::TSocketHandle& binding = server_.Bindings().Add();
    binding.SetIP("127.0.0.1");
    // Port 0 lets the system choose a free port, so tests running side by side do not clash. The
    // real number is read back through port() after the start.
    binding.SetPort(0);
    server_.OnCommandGet = [this](http::THTTPContext& context, http::THTTPRequestInfo& request,
                                  http::THTTPResponseInfo& response) {
      handle(context, request, response);
    };
  }
  void TearDown() override {
    // Stopped first, while the log capture and the other members still exist, since connection
    // threads may use them until the server is down.
    server_.SetActive(false);
    log_.reset();
  }

  // Runs on a connection's thread, possibly on several at once. The request is recorded before any
  // answer is chosen, so refused and failing requests leave a record too, and a client that has
  // its answer can count on the record being there.
  void handle(http::THTTPContext& context, http::THTTPRequestInfo& request,
              http::THTTPResponseInfo& response) {
    Seen seen;
    seen.thread = std::this_thread::get_id();
    seen.command = request.Command();
    seen.document = request.Document();
    seen.query = request.QueryParams();
    seen.firstParam = request.FirstParam();
    seen.rawFirstParam = request.RawFirstParam();
    seen.params = request.Params().ToVector();
    seen.body = request.Body();
    seen.authExists = request.AuthExists();
    seen.user = request.AuthUsername();
    seen.password = request.AuthPassword();
    seen.peerPort = context.PeerPort();
    {
      // Held only for this block. The /block branch locks the same mutex again, and a std::mutex
      // locked twice by one thread would hang.
      std::lock_guard lock(mutex_);
      seen_.push_back(seen);
    }
    const std::string& doc = request.Document();
    if (doc == "/auth") {
      // The expected password holds a colon itself, so this passes only if the credentials are
      // split at their first colon and not at a later one.
      if (request.AuthUsername() != "admin" || request.AuthPassword() != "s3cret:x") {
        response.SetResponseNo(401);
        response.SetAuthRealm("Indy http server demo");
        response.SetContentText("<h1>Authentication failed</h1>");
        return;
      }
      response.SetContentText("welcome");
    } else if (doc.rfind("/file/", 0) == 0) {
      // rfind with position 0 tests for the prefix, and substr(6) drops the six characters of
      // "/file/": "/file/big.gif" gives "big.gif". A file that cannot be served arrives as an
      // exception and is turned into a 404 here.
      try {
        response.ServeFile((files_.path() / doc.substr(6)).string());
      } catch (const http::EHTTPServerError&) {
        response.SetResponseNo(404);
        // The text follows from the number set just before: after 404 it is "Not Found", which the
        // file test looks for. Swapping the two lines would put another status text into the body.
        response.SetContentText("<h1>" + response.ResponseText() + "</h1>");
      }
    } else if (doc == "/stop") {
      try {
        // Called from a handler, this is expected to throw. The body tells the client which of the
        // two happened.
        server_.SetActive(false);
        response.SetContentText("stopped");
      } catch (const http::EHTTPServerError&) {
        response.SetContentText("refused");
      }
    } else if (doc == "/pieces") {
      // The null pointer and the empty string are there on purpose: neither may add anything to
      // the body or end it early.
      response.SetContentPieces({std::make_shared<const std::string>("<head>"), nullptr,
                                 std::make_shared<const std::string>(), keptPiece_,
                                 std::make_shared<const std::string>("<tail>")});
    } else if (doc == "/fail") {
      throw std::runtime_error("boom");
    } else if (doc == "/block") {
      // A meeting point for /block: each handler counts itself in and waits until the expected
      // number are inside. wait_for releases the mutex while it waits, without which no other
      // handler could record its request or be counted. If the others do not come within 30
      // seconds the predicate is still false and the answer is "alone".
      std::unique_lock lock(mutex_);
      ++arrived_;
      arrivedChanged_.notify_all();
      bool together = arrivedChanged_.wait_for(lock, std::chrono::seconds(30),
                                               [this] { return arrived_ >= expected_; });
      response.SetContentText(together ? "together" : "alone");
    } else {
      response.SetContentText("echo " + doc);
    }
  }

  void start() { server_.SetActive(true); }
  // Meaningful only after start(): until then the binding holds the 0 it was given.
  int port() { return server_.Bindings()[0].Port(); }
  std::string url(const std::string& target) {
    return "http://127.0.0.1:" + std::to_string(port()) + target;
  }
  http_test::ProcessResult curl(std::vector<std::string> args) {
    // --noproxy keeps a proxy set in the environment from taking the loopback requests. -sS hides
    // the progress display but keeps error messages. curl's limit of 30 seconds lies below the 60
    // of runProcess, so a hang ends with curl's own error text in err.
    args.insert(args.begin(), {"curl", "-sS", "--noproxy", "*", "--max-time", "30"});
    return runProcess(args);
  }
  // Returns a copy, so the caller can look through it without the lock while connections go on
  // recording. Each call makes a new one, so a reference into it must not outlive the statement.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::vector<std::string> logLines() { return log_->lines(); }

  http::THTTPServer server_{nullptr};
  testing_support::TempDir files_;
  std::mutex mutex_;
  std::condition_variable arrivedChanged_;
  int arrived_ = 0;
  // Set before start(), so that handlers do not see it change. At 0 the wait in /block is over at
  // once.
  int expected_ = 0;
  std::vector<Seen> seen_;
  std::unique_ptr<testing_support::LogCapture> log_;
  // A text kept between requests, sent by each answer of /pieces.
  std::shared_ptr<const std::string> keptPiece_ = [] {
    // 307211 letters. The fixed seed gives the same text at every run, so a failure can be
    // repeated.
    std::string text(300 * 1024 + 11, '\0');
    std::mt19937 random(11);
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    return std::make_shared<const std::string>(std::move(text));
  }();
};

TEST_F(HttpServerPeer, GetHeadAndPostReachTheHandlerOnAConnectionThread) {
  start();
  // The path comes out percent-decoded but with its ".." kept, and --path-as-is stops curl from
  // resolving that itself. In the query "a=%41+1" becomes "a=A 1", as %41 is A and a plus stands
  // for a space. The empty parameter between the two ampersands is dropped, which leaves three.
  const std::string target = "/docs/a%20b/../x?b=2&a=%41+1&&WORKGROUP%5C%5CHOST";
  struct Case {
    std::vector<std::string> args;
    const char* command;
    const char* body;
  } cases[] = {
      {{"--path-as-is", url(target)}, "GET", ""},
      {{"--path-as-is", "-I", url(target)}, "HEAD", ""},
      {{"--path-as-is", "-d", "k=v&w=1", url(target)}, "POST", "k=v&w=1"},
  };
  for (const auto& c : cases) {
    http_test::ProcessResult result = curl(c.args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // With -I curl prints the head, otherwise only the body, so the two need different checks. The
    // 19 is "echo " with 5 characters and "/docs/a b/../x" with 14.
    if (std::string(c.command) == "HEAD") {
      EXPECT_EQ(statusOf(result.out), 200);
      // The length of the GET answer, with no body.
      EXPECT_THAT(result.out, HasSubstr("Content-Length: 19\r\n"));
      EXPECT_THAT(result.out, HasSubstr("Content-Type: text/html"));
    } else {
      EXPECT_EQ(result.out, "echo /docs/a b/../x");
    }
    ASSERT_FALSE(seen().empty());
    // Copied out, because the vector that seen() returns is gone at the end of this statement.
    Seen s = seen().back();
    EXPECT_NE(s.thread, std::this_thread::get_id());
    EXPECT_EQ(s.command, c.command);
    EXPECT_EQ(s.document, "/docs/a b/../x");
    EXPECT_EQ(s.query, "b=2&a=%41+1&&WORKGROUP%5C%5CHOST");
    EXPECT_EQ(s.params, (std::vector<std::string>{"b=2", "a=A 1", "WORKGROUP\\\\HOST"}));
    EXPECT_EQ(s.firstParam, "b=2");
    EXPECT_EQ(s.rawFirstParam, "b=2");
    EXPECT_EQ(s.body, c.body);
  }
  // A system key as the whole query, as the console's links carry it.
  ASSERT_EQ(curl({url("/serverdetail?DOM%5C%5CSRV%201")}).exitCode, 0);
  // A query without "=" or "&" is one parameter as a whole. One accessor gives it decoded, the
  // other exactly as it was sent.
  EXPECT_EQ(seen().back().firstParam, "DOM\\\\SRV 1");
  EXPECT_EQ(seen().back().rawFirstParam, "DOM%5C%5CSRV%201");
}

TEST_F(HttpServerPeer, BasicCredentialsAndTheAuthenticationRealm) {
  start();
  http_test::ProcessResult ok = curl({"-i", "-u", "admin:s3cret:x", url("/auth")});
  EXPECT_EQ(statusOf(ok.out), 200) << ok.out;
  EXPECT_THAT(ok.out, HasSubstr("\r\n\r\nwelcome"));
  EXPECT_TRUE(seen().back().authExists);
  EXPECT_EQ(seen().back().user, "admin");
  EXPECT_EQ(seen().back().password, "s3cret:x");

  // No credentials and wrong ones must look the same to the client: 401 with the realm, which is
  // what makes a browser ask for a name and password.
  for (const std::vector<std::string>& credentials :
       {std::vector<std::string>{}, std::vector<std::string>{"-u", "admin:wrong"}}) {
    std::vector<std::string> args = credentials;
    args.push_back("-i");
    args.push_back(url("/auth"));
    http_test::ProcessResult refused = curl(args);
    EXPECT_EQ(statusOf(refused.out), 401) << refused.out;
    EXPECT_THAT(refused.out, HasSubstr("WWW-Authenticate: Basic realm=\"Indy http server demo\""));
    EXPECT_THAT(refused.out, HasSubstr("<h1>Authentication failed</h1>"));
  }
}

TEST_F(HttpServerPeer, ServesFilesWithTheirMimeTypeAndLength) {
  // 3145745 bytes of random data, so zero bytes and line ends occur in it. It arrives unchanged
  // only if the file is sent by length and not treated as text.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  std::mt19937 random(7);
  for (char& c : big) c = static_cast<char>(random());
  files_.write("big.gif", big);
  files_.write("style.css", "body { color: red }");
  files_.write("empty.html", "");
  start();

  struct Case {
    const char* name;
    const char* type;
    size_t length;
  } cases[] = {
      {"big.gif", "image/gif", big.size()},
      {"style.css", "text/css", 19},
      {"empty.html", "text/html", 0},
  };
  for (const auto& c : cases) {
    const std::string out = (files_.path() / (std::string("got-") + c.name)).string();
    // -D - sends the head to standard output and -o puts the body into a file, so get.out holds
    // headers only and the body can be compared byte for byte.
    http_test::ProcessResult get =
        curl({"-D", "-", "-o", out, url(std::string("/file/") + c.name)});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(statusOf(get.out), 200) << c.name;
    EXPECT_THAT(get.out, HasSubstr(std::string("Content-Type: ") + c.type + "\r\n"));
    EXPECT_THAT(get.out, HasSubstr("Content-Length: " + std::to_string(c.length) + "\r\n"));
    EXPECT_EQ(testing_support::readFile(out), testing_support::readFile(files_.path() / c.name));

    // HEAD goes through a raw socket, which shows every byte the server sends, including a body
    // that should not be there.
    RawClient client(port());
    ASSERT_TRUE(client.send(std::string("HEAD /file/") + c.name +
                            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    std::string head = client.readAll();
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_THAT(head, HasSubstr(std::string("Content-Type: ") + c.type + "\r\n"));
    EXPECT_THAT(head, HasSubstr("Content-Length: " + std::to_string(c.length) + "\r\n"));
    // The blank line ends the head, so the position after its four characters must be the end of
    // the text. Without a blank line npos + 4 wraps round to 3, which fails the check as well.
    EXPECT_EQ(head.find("\r\n\r\n") + 4, head.size()) << "HEAD answered with a body";
    EXPECT_TRUE(client.closedByPeer());
  }
  http_test::ProcessResult missing = curl({"-i", url("/file/none.gif")});
  EXPECT_EQ(statusOf(missing.out), 404);
  EXPECT_THAT(missing.out, HasSubstr("<h1>Not Found</h1>"));
}

TEST_F(HttpServerPeer, ASecondServerOnABusyPortIsRefusedClearly) {
  start();
  for (const char* ip : {"127.0.0.1", "0.0.0.0"}) {
    http::THTTPServer second(nullptr);
    second.Bindings().Add().SetIP(ip);
    second.Bindings()[0].SetPort(port());
    try {
      second.SetActive(true);
      ADD_FAILURE() << "a second server listens on busy port " << port() << " of " << ip;
    } catch (const http::EHTTPServerError& e) {
      EXPECT_THAT(e.Message(), HasSubstr("port " + std::to_string(port())));
      EXPECT_THAT(e.Message(), HasSubstr("Address already in use"));
    }
    EXPECT_FALSE(second.Active());
  }
  EXPECT_EQ(curl({url("/still")}).out, "echo /still");
}

TEST_F(HttpServerPeer, StoppingClosesSlowAndIdleConnectionsAndFreesThePort) {
  // Limits far beyond the test's time limit: only closing the connections
  // lets SetActive(false) return.
  http::THTTPLimits& limits = server_.Limits();
  // One hour each, in milliseconds.
  limits.ReadTimeoutMs = limits.WriteTimeoutMs = limits.RequestTimeoutMs =
      limits.KeepAliveTimeoutMs = 3600 * 1000;
  start();
  RawClient partial(port());
  // Three connections in three states: one stuck in the middle of a head, one answered and waiting
  // for its next request, and one that has sent nothing. Stopping must end them all.
  ASSERT_TRUE(partial.send("GET /slow HTTP/1.1\r\nHost: x\r\nX-Half: "));
  RawClient idle(port());
  ASSERT_TRUE(idle.send("GET /idle HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_THAT(idle.readUntil("echo /idle"), HasSubstr("echo /idle"));
  RawClient silent(port());
  ASSERT_TRUE(partial.connected() && idle.connected() && silent.connected());

  const int oldPort = port();
  server_.SetActive(false);
  EXPECT_FALSE(server_.Active());
  for (RawClient* client : {&partial, &idle, &silent}) {
    // closedByPeer() turns true only when a read meets the end of the connection, so the client
    // has to read before it is asked.
    client->readAll(10000);
    EXPECT_TRUE(client->closedByPeer());
  }
  // The listening socket is gone: the same port binds again.
  server_.SetActive(true);
  // The binding keeps the number the system chose at the first start, so the restart asks for that
  // same port and not for another free one.
  EXPECT_EQ(port(), oldPort);
  EXPECT_EQ(curl({url("/again")}).out, "echo /again");
}

TEST_F(HttpServerPeer, AClientSendingByteByByteIsCutAtTheRequestTimeLimit) {
  server_.Limits().RequestTimeoutMs = 500;
  start();
  RawClient client(port());
  ASSERT_TRUE(client.send("GET / HTTP/1.1\r\n"));
  bool cut = false;
  const int64_t guard = http_test::nowMs() + 30000;
  // One byte every 50 ms keeps the connection busy, about ten bytes within the 500 ms limit. A
  // limit that began anew with each byte would never cut it; the 30 second guard then ends the
  // loop and the test fails.
  while (!cut && http_test::nowMs() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // With a timeout of 0 poll only looks: the socket is readable once the answer or the close has
    // arrived. Sending stops there, as bytes sent to a closed socket can cause a reset that
    // discards the unread answer.
    pollfd p{client.fd(), POLLIN, 0};
    cut = !client.send("X") || poll(&p, 1, 0) > 0;
  }
  EXPECT_TRUE(cut);
  EXPECT_EQ(statusOf(client.readAll(10000)), 400);
  EXPECT_TRUE(client.closedByPeer());
}

TEST_F(HttpServerPeer, MalformedRequestsGetAnErrorAndTheConnectionEnds) {
  start();
  std::string manyHeaders = "GET / HTTP/1.1\r\nHost: x\r\n";
  // Each line is about 1000 bytes, but the hundred together come to more than 100000, so it is the
  // sum that breaks the limit.
  for (int i = 0; i < 100; ++i)
    manyHeaders += "X-" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
  manyHeaders += "\r\n";
  // The garbage case states its length of 15 because its first byte is NUL, where a plain C string
  // would end. The oversized body is only announced and never sent, so 413 has to come from the
  // head alone. The last case is well formed apart from its credentials: it reaches the handler,
  // which answers 401 itself, and it ends because it asks for that.
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"garbage", std::string("\x00\xff\x13garbage\x01\r\n\r\n", 15), 400},
      {"no version", "GET /\r\n\r\n", 400},
      {"huge header line", "GET / HTTP/1.1\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n",
       400},
      {"too many header bytes", manyHeaders, 400},
      {"NUL in document", "GET /a%00b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"body too large", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", 413},
      {"trace", "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"bad base64 credentials",
       "GET /auth HTTP/1.1\r\nHost: x\r\nAuthorization: Basic !!!\r\n"
       "Connection: close\r\n\r\n",
       401},
  };
  for (const auto& c : cases) {
    RawClient client(port());
    // The result is not checked: the server may refuse and close before all of the request has
    // been sent.
    client.send(c.request);
    std::string answer = client.readAll(15000);
    EXPECT_EQ(statusOf(answer), c.status) << c.name << ": " << answer;
    EXPECT_TRUE(client.closedByPeer()) << c.name;
  }
  // The newest record is that of the bad credentials, the last case: what cannot be decoded counts
  // as no credentials at all.
  EXPECT_FALSE(seen().back().authExists);
  EXPECT_EQ(curl({url("/alive")}).out, "echo /alive");
  std::vector<std::string> log = logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("refused a request from 127.0.0.1") != std::string::npos;
  }));
}

TEST_F(HttpServerPeer, EveryConnectionHasAThreadOfItsOwn) {
  // More connections than any fixed pool the library would start here,
  // each held by its handler until all have arrived.
  const int count = std::max(16, static_cast<int>(std::thread::hardware_concurrency()) + 4);
  // Must be set before the start, since a handler that still saw 0 would leave at once. With 8
  // processors the count is 16, the larger of 16 and 12; with 32 it is 36.
  expected_ = count;
  start();
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(
        clients.back()->send("GET /block HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  }
  for (auto& client : clients) EXPECT_THAT(client->readAll(), HasSubstr("together"));
  // A thread id can be used again once its thread has ended. Here all handlers were alive at the
  // same moment, so equal ids would mean a shared thread.
  std::set<std::thread::id> threads;
  for (const Seen& s : seen()) threads.insert(s.thread);
  EXPECT_EQ(static_cast<int>(threads.size()), count);
}

TEST_F(HttpServerPeer, AHandlerExceptionGives500AndEndsTheConnection) {
  // Written on the connection's thread, read here once the answer came.
  std::mutex reportedLock;
  std::string reported;
  server_.OnException = [&](http::THTTPContext&, const std::exception& e) {
    std::lock_guard lock(reportedLock);
    reported = e.what();
  };
  start();
  RawClient client(port());
  // Both requests go out in one send, so the second is already waiting at the server when the
  // first one fails.
  ASSERT_TRUE(
      client.send("GET /fail HTTP/1.1\r\nHost: x\r\n\r\nGET /next HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::string answer = client.readAll();
  EXPECT_EQ(statusOf(answer), 500);
  // The search starts at 5 to pass over the status line at the beginning; any later match would be
  // the answer to /next.
  EXPECT_EQ(answer.find("HTTP/1.1", 5), std::string::npos) << "the connection went on: " << answer;
  EXPECT_TRUE(client.closedByPeer());
  {
    std::lock_guard lock(reportedLock);
    EXPECT_EQ(reported, "boom");
  }
  std::vector<std::string> log = logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("GET /fail") != std::string::npos && line.find("boom") != std::string::npos;
  }));
  EXPECT_EQ(curl({url("/alive")}).out, "echo /alive");
}

TEST_F(HttpServerPeer, AHandlerCannotStopItsOwnServer) {
  start();
  EXPECT_EQ(curl({url("/stop")}).out, "refused");
  EXPECT_TRUE(server_.Active());
  EXPECT_EQ(curl({url("/alive")}).out, "echo /alive");
}

TEST_F(HttpServerPeer, OtherMethodsGoToOnCommandOther) {
  std::vector<std::string> commands;
  // Records the method and leaves the response alone, so the 501 checked below is what the server
  // answers when a handler sets nothing.
  server_.OnCommandOther = [&](http::THTTPContext&, http::THTTPRequestInfo& request,
                               http::THTTPResponseInfo&) {
    std::lock_guard lock(mutex_);
    commands.push_back(request.Command());
  };
  start();
  for (const char* method : {"PUT", "DELETE", "OPTIONS", "PATCH"}) {
    http_test::ProcessResult result = curl({"-i", "-X", method, url("/thing")});
    EXPECT_EQ(statusOf(result.out), 501) << method;
  }
  EXPECT_TRUE(seen().empty());
  // Taken only after the seen() call above, which locks the same mutex and would hang if this
  // thread already held it.
  std::lock_guard lock(mutex_);
  EXPECT_EQ(commands, (std::vector<std::string>{"PUT", "DELETE", "OPTIONS", "PATCH"}));
}

// A body in pieces (empty and null ones among them) goes out as their text
// one after another, with its length, on a connection that carries further
// requests; HEAD gets the length alone. A client that accepts compression
// gets the same text, compressed as any text answer.
TEST_F(HttpServerPeer, ABodyInPiecesGoesOutAsTheirTextOneAfterAnother) {
  start();
  // The null and empty pieces leave no trace, so the length is 6 + 307211 + 6 = 307223.
  const std::string expected = "<head>" + *keptPiece_ + "<tail>";
  const std::string out = (files_.path() / "got").string();
  const std::string again = (files_.path() / "again").string();
  // Two URLs in one curl run, each with its own output file, so the kept piece is sent twice over
  // one connection. The second file shows that sending does not use the piece up.
  http_test::ProcessResult get =
      curl({"-D", "-", "-o", out, url("/pieces"), "-o", again, url("/pieces")});
  ASSERT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(statusOf(get.out), 200);
  EXPECT_THAT(get.out, HasSubstr("Content-Type: text/html\r\n"));
  EXPECT_THAT(get.out, HasSubstr("Content-Length: " + std::to_string(expected.size()) + "\r\n"));
  EXPECT_EQ(testing_support::readFile(out), expected);
  EXPECT_EQ(testing_support::readFile(again), expected);
  std::vector<Seen> s = seen();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].peerPort, s[1].peerPort);

  RawClient client(port());
  ASSERT_TRUE(client.send("HEAD /pieces HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  std::string head = client.readAll();
  EXPECT_EQ(statusOf(head), 200);
  EXPECT_THAT(head, HasSubstr("Content-Length: " + std::to_string(expected.size()) + "\r\n"));
  EXPECT_EQ(head.find("\r\n\r\n") + 4, head.size()) << "HEAD answered with a body";

  // With --compressed curl asks for compression and unpacks the answer itself, so the file must
  // hold the plain text again while the head names the encoding.
  http_test::ProcessResult compressed =
      curl({"--compressed", "-D", "-", "-o", out, url("/pieces")});
  ASSERT_EQ(compressed.exitCode, 0) << compressed.err;
  EXPECT_THAT(compressed.out, HasSubstr("Content-Encoding: "));
  EXPECT_EQ(testing_support::readFile(out), expected);
}

TEST_F(HttpServerPeer, KeepAliveServesSeveralRequestsOnOneConnection) {
  start();
  http_test::ProcessResult result = curl({url("/one"), url("/two")});
  EXPECT_EQ(result.out, "echo /oneecho /two");
  std::vector<Seen> s = seen();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].peerPort, s[1].peerPort);
  // The connection keeps its thread between requests, so both records carry the same id.
  EXPECT_EQ(s[0].thread, s[1].thread);
}

// A client holding many connections that never finish their heads must not
// shut others out: each new connection takes the place of the one that has
// waited longest, while a request being answered keeps its connection.
TEST_F(HttpServerPeer, SlowConnectionsFromOneClientCannotShutOthersOut) {
  // With 300 connections against a limit of 256, the first 44 are pushed out by those after them
  // and the page takes the place of the 45th. The first client must therefore see a close while
  // the last one does not.
  const int slow = server_.Limits().MaxConnections + 44;  // 300 with the defaults
  // No time limit of the server frees a place while the test runs, however
  // slowly it runs: only making room answers the page (curl gives up first).
  http::THTTPLimits& limits = server_.Limits();
  for (int64_t* ms : {&limits.ReadTimeoutMs, &limits.HeadTimeoutMs, &limits.RequestTimeoutMs,
                      &limits.KeepAliveTimeoutMs})
    *ms = 3600 * 1000;
  start();
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < slow; ++i) {
    clients.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(clients.back()->connected());
    clients.back()->send("GET /slow HTTP/1.1\r\nHost: x\r\nX-Slowly: ");
  }
  http_test::ProcessResult page = curl({url("/page")});
  EXPECT_EQ(page.out, "echo /page") << page.err;
  // The first ones made room; the last ones are still waiting.
  clients.front()->readAll(30000);
  EXPECT_TRUE(clients.front()->closedByPeer());
  // Timeout 0 again: a result of 0 means neither data nor a close is waiting, so this connection
  // still has its place.
  pollfd p{clients.back()->fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  // The connection thread that made room says so just after the close the
  // first client saw.
  const auto said = [this] {
    const std::vector<std::string> log = logLines();
    return std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("that waited longest for a request to make room") != std::string::npos;
    });
  };
  // Looks at the log every 20 ms for up to 10 seconds, because the line may come slightly later
  // than the close.
  for (const int64_t until = http_test::nowMs() + 10000; !said() && http_test::nowMs() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(said()) << log_->joined();
}

TEST_F(HttpServerPeer, AHeadIsCutAtItsOwnTimeLimit) {
  server_.Limits().HeadTimeoutMs = 300;
  start();
  RawClient client(port());
  ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nHost: x\r\n"));
  const int64_t started = http_test::nowMs();
  for (int i = 0; i < 4 && client.send("X-A: b\r\n"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(statusOf(client.readAll(10000)), 400);
  EXPECT_TRUE(client.closedByPeer());
  // readAll alone could wait 10 seconds, so this bound shows that the cut came well before that.
  EXPECT_LT(http_test::nowMs() - started, 5000);
  EXPECT_TRUE(seen().empty());
}

TEST_F(HttpServerPeer, ARequestLineOverTheHeaderLimitGets414) {
  start();
  for (size_t length : {size_t{9000}, size_t{70000}, size_t{1} << 20}) {
    SCOPED_TRACE(length);
    RawClient client(port());
    // The result of send is ignored, since the server may answer and close while a long line, up
    // to 1048576 characters, is still on its way.
    client.send("GET /" + std::string(length, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answer = client.readAll(15000);
    EXPECT_EQ(statusOf(answer), 414) << answer.substr(0, 200);
    EXPECT_TRUE(client.closedByPeer());
  }
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(curl({url("/alive")}).out, "echo /alive");
}

// RFC 9112 5 and 6.3: a body announced two ways, or a head that the
// library and a proxy could split differently, is refused, and nothing
// after it is read as a request of its own (request smuggling).
TEST_F(HttpServerPeer, AmbiguousBodyFramingGets400AndClosesTheConnection) {
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  // Each with what the log says made it ambiguous.
  const std::string both = "both a Content-Length and a Transfer-Encoding";
  const std::string number = "a Content-Length that is not a number";
  const std::string blanks = "blanks between a header's name and its colon";
  const std::string coding = "a Transfer-Encoding other than chunked";
  const std::string folded = "a header line folded onto the one before";
  const std::pair<const char*, std::string> refused[] = {
      {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", both},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", both},
      {"Content-Length: 5\r\nContent-Length: 6\r\n", "two different Content-Lengths"},
      {"Content-Length: 5, 6\r\n", number},
      {"Content-Length: 5, 5\r\n", number},
      {"Content-Length: +5\r\n", number},
      {"Content-Length: -5\r\n", number},
      {"Content-Length: 5x\r\n", number},
      {"Content-Length: 0x5\r\n", number},
      {"Content-Length: 5 5\r\n", number},
      {"Content-Length:\r\n", number},
      {"Content-Length : 5\r\n", blanks},
      {"Content-Length\t: 5\r\n", blanks},
      {"Transfer-Encoding: gzip, chunked\r\n", coding},
      {"Transfer-Encoding: chunked, gzip\r\n", coding},
      {"Transfer-Encoding: identity\r\n", coding},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
       "two Transfer-Encoding headers"},
      {"X-Folded: a\r\n Content-Length: 5\r\n", folded},
      {"X-Folded: a\r\n\tContent-Length: 5\r\n", folded},
      {"X-Bare: a\rContent-Length: 5\r\n", "a CR that ends no line"},
  };
  start();
  // GET is tried too: the rules for a body's length hold for it as well, although it seldom
  // carries one.
  for (const char* method : {"POST", "GET"}) {
    for (const auto& [headers, why] : refused) {
      SCOPED_TRACE(std::string(method) + " " + headers);
      RawClient client(port());
      // The bytes after the head suit both readings: "0\r\n\r\n" is an empty chunked body and also
      // exactly five bytes. Whichever length a server believed, the next request would start
      // cleanly behind it and be answered, so a wrong choice cannot go unnoticed.
      client.send(std::string(method) + " /framed HTTP/1.1\r\nHost: x\r\n" + headers +
                  "\r\n0\r\n\r\n" + smuggled);
      std::string answer = client.readAll(15000);
      EXPECT_EQ(statusOf(answer), 400) << answer;
      EXPECT_EQ(answer.find("HTTP/1.1", 5), std::string::npos) << "a second answer";
      EXPECT_TRUE(client.closedByPeer());
      const std::vector<std::string> log = logLines();
      ASSERT_FALSE(log.empty());
      // Compares the newest log line, so each refusal is tied to its own reason. This relies on
      // the line being written before the client sees the close.
      EXPECT_NE(log.back().find("with 400 Bad Request (" + why + ")"), std::string::npos)
          << log.back();
    }
  }
  // The streamed part is evaluated only when the check fails, and then there is a first element to
  // show.
  EXPECT_TRUE(seen().empty()) << seen().front().document;

  // One length, or the same length twice, is plain.
  for (const char* headers : {"Content-Length: 5\r\n", "Content-Length: 005\r\n",
                              "Content-Length: 5\r\nContent-Length: 5\r\n"}) {
    SCOPED_TRACE(headers);
    RawClient client(port());
    // "hello" is five bytes long, and 005 is read as decimal 5. Connection: close lets readAll
    // finish at the answer's end, not at its time limit.
    client.send(std::string("POST /plain HTTP/1.1\r\nHost: x\r\nConnection: close\r\n") + headers +
                "\r\nhello");
    std::string answer = client.readAll(15000);
    EXPECT_EQ(statusOf(answer), 200) << answer;
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().body, "hello");
  }
  // Chunks alone, in any letter case, are plain too.
  for (const char* coding : {"chunked", "Chunked", " chunked\t"}) {
    SCOPED_TRACE(coding);
    RawClient client(port());
    // The value follows the colon directly, so the third case brings its own blank and tab, which
    // must be trimmed. The body is one chunk of size 5 and the chunk of size 0 that ends it.
    client.send(std::string("POST /chunks HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                            "Transfer-Encoding:") +
                coding + "\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    std::string answer = client.readAll(15000);
    EXPECT_EQ(statusOf(answer), 200) << answer;
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().body, "hello");
  }
}

TEST_F(HttpServerPeer, AllLocalAddressesTakeIPv6AndIPv4Clients) {
  if (!http_test::hasIPv6Loopback()) GTEST_SKIP() << "this computer has no IPv6 loopback";
  // An empty address stands for all local addresses of both families, so one binding serves both
  // clients below.
  server_.Bindings()[0].SetIP("");
  start();
  // -g stops curl from reading the brackets of the IPv6 address as a pattern of its own.
  http_test::ProcessResult v6 = curl({"-g", "http://[::1]:" + std::to_string(port()) + "/six"});
  EXPECT_EQ(v6.out, "echo /six") << v6.err;
  EXPECT_EQ(curl({url("/four")}).out, "echo /four");
  std::vector<Seen> s = seen();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_GT(s[0].peerPort, 0);

  // Another server cannot take the same port on either family.
  http::THTTPServer second(nullptr);
  second.Bindings().Add().SetIP("127.0.0.1");
  second.Bindings()[0].SetPort(port());
  EXPECT_THROW(second.SetActive(true), http::EHTTPServerError);
}

}  // namespace
