// HTTPS through the SSL intercept, against curl and openssl s_client, with a
// certificate made by our own generator and an encrypted private key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/http/http_server.h"
#include "platform/http/self_signed_cert.h"
#include "platform/runtime/log.h"
#include "tests/platform/http/http_test_util.h"
#include "tests/support/fifo.h"
#include "tests/support/temp_dir.h"

namespace {

using http_test::RawClient;
using http_test::runProcess;
using http_test::statusOf;
using ::testing::HasSubstr;
using ::testing::Not;

class HttpsPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::log::setQuiet(true);
    http::generateSelfSignedCertificate(file("Pelqcert.pem"), file("Pelqkey.pem"), "zoqv",
                                        "localhost", 1);
    std::filesystem::copy_file(file("Pelqcert.pem"), file("CAcert.pem"));
    intercept_.SetCertFile(file("Pelqcert.pem"));
    intercept_.SetKeyFile(file("Pelqkey.pem"));
    intercept_.SetRootCertFile(file("CAcert.pem"));
    intercept_.OnGetPassword = [this](std::string& password) {
      ++passwordAsked_;
      password = "zoqv";
    };
    http::TSocketHandle& binding = server_.Bindings().Add();
    binding.SetIP("127.0.0.1");
    binding.SetPort(0);
    server_.SetIntercept(&intercept_);
    server_.OnCommandGet = [this](http::THTTPContext& context, http::THTTPRequestInfo& request,
                                  http::THTTPResponseInfo& response) {
      if (context.Secure()) ++secureRequests_;
      response.SetContentText("echo " + request.Document());
    };
  }
  void TearDown() override { server_.SetActive(false); }

  std::string file(const std::string& name) { return (dir_.path() / name).string(); }
  int port() { return server_.Bindings()[0].Port(); }
  std::string portText() { return std::to_string(port()); }
  http_test::ProcessResult curl(std::vector<std::string> args) {
    args.insert(args.begin(), {"curl", "-sS", "--noproxy", "*", "--max-time", "30"});
    return runProcess(args);
  }

  testing_support::TempDir dir_;
  http::TServerInterceptOpenSSL intercept_{nullptr};
  http::THTTPServer server_{nullptr};
  std::atomic<int> passwordAsked_{0};
  std::atomic<int> secureRequests_{0};
};

TEST_F(HttpsPeer, ServesCurlAndOpenSSLWithTheGeneratedCertificate) {
  std::atomic<int> statusReports{0};
  intercept_.OnStatusInfo = [&](const std::string&) { ++statusReports; };
  server_.SetActive(true);
  EXPECT_GE(passwordAsked_.load(), 1);

  http_test::ProcessResult insecure = curl({"-k", "https://127.0.0.1:" + portText() + "/k"});
  EXPECT_EQ(insecure.out, "echo /k") << insecure.err;

  // The certificate holds up to verification, name included.
  http_test::ProcessResult verified =
      curl({"--cacert", file("CAcert.pem"), "--resolve", "localhost:" + portText() + ":127.0.0.1",
            "https://localhost:" + portText() + "/verified"});
  EXPECT_EQ(verified.out, "echo /verified") << verified.err;

  http_test::ProcessResult openssl =
      runProcess({"openssl", "s_client", "-connect", "127.0.0.1:" + portText(), "-servername",
                  "localhost", "-CAfile", file("CAcert.pem"), "-ign_eof"},
                 "GET /s_client HTTP/1.0\r\n\r\n");
  EXPECT_THAT(openssl.out, HasSubstr("HTTP/1.1 200 OK"));
  EXPECT_THAT(openssl.out, HasSubstr("echo /s_client"));
  EXPECT_THAT(openssl.out, HasSubstr("Verify return code: 0 (ok)"));
  EXPECT_THAT(openssl.out, HasSubstr("CN = localhost"));
  // No client certificate was asked for.
  EXPECT_THAT(openssl.out, Not(HasSubstr("Acceptable client certificate CA names")));

  EXPECT_EQ(secureRequests_.load(), 3);
  EXPECT_GT(statusReports.load(), 0);

  // Plain HTTP on the HTTPS port is not served.
  http_test::ProcessResult plain = curl({"http://127.0.0.1:" + portText() + "/plain"});
  EXPECT_NE(plain.exitCode, 0);
  EXPECT_THAT(plain.out, Not(HasSubstr("echo")));
  EXPECT_EQ(secureRequests_.load(), 3);
}

TEST_F(HttpsPeer, AWrongOrMissingPassPhraseFailsActivationClearly) {
  struct Case {
    const char* name;
    http::TPasswordEvent handler;
  } cases[] = {
      {"wrong pass phrase", [](std::string& password) { password = "zoqw"; }},
      {"no pass phrase handler", nullptr},
  };
  for (const auto& c : cases) {
    intercept_.OnGetPassword = c.handler;
    try {
      server_.SetActive(true);
      ADD_FAILURE() << c.name << ": activated";
    } catch (const http::ESSLError& e) {
      EXPECT_THAT(e.Message(), HasSubstr("Cannot load the SSL private key file")) << c.name;
      EXPECT_THAT(e.Message(), HasSubstr("pass phrase is wrong or missing")) << c.name;
      EXPECT_THAT(e.Message(), HasSubstr(file("Pelqkey.pem"))) << c.name;
    }
    EXPECT_FALSE(server_.Active()) << c.name;
  }
}

TEST_F(HttpsPeer, BadCertificateFilesFailActivationNamingTheFile) {
  testing_support::TempDir other;
  http::generateSelfSignedCertificate((other.path() / "c.pem").string(),
                                      (other.path() / "k.pem").string(), "zoqv", "other", 1);
  const std::string garbage = dir_.write("garbage.pem", "not a PEM file\n").string();
  // Read as it is, a FIFO would hold the activation until a writer came.
  testing_support::Fifo fifo(dir_.str() + "/fifo.pem", std::chrono::seconds(60));
  struct Case {
    const char* name;
    std::string cert, key, root;
    std::string named;
    const char* why = "";
  } cases[] = {
      {"missing certificate", file("none.pem"), file("Pelqkey.pem"), "", file("none.pem")},
      {"garbage certificate", garbage, file("Pelqkey.pem"), "", garbage},
      {"garbage key", file("Pelqcert.pem"), garbage, "", garbage},
      {"key of another certificate", file("Pelqcert.pem"), (other.path() / "k.pem").string(), "",
       (other.path() / "k.pem").string()},
      {"missing root certificate", file("Pelqcert.pem"), file("Pelqkey.pem"), file("none.pem"),
       file("none.pem")},
      {"certificate that is a FIFO", fifo.path(), file("Pelqkey.pem"), "", fifo.path(),
       "a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    intercept_.SetCertFile(c.cert);
    intercept_.SetKeyFile(c.key);
    intercept_.SetRootCertFile(c.root);
    try {
      server_.SetActive(true);
      ADD_FAILURE() << c.name << ": activated";
    } catch (const http::ESSLError& e) {
      EXPECT_THAT(e.Message(), HasSubstr("\"" + c.named + "\"")) << c.name;
      EXPECT_THAT(e.Message(), HasSubstr(c.why)) << c.name;
    }
    EXPECT_FALSE(server_.Active()) << c.name;
  }
}

TEST_F(HttpsPeer, StoppingReturnsWhileClientsHangInTheHandshake) {
  http::THTTPLimits& limits = server_.Limits();
  limits.ReadTimeoutMs = limits.WriteTimeoutMs = limits.RequestTimeoutMs =
      limits.KeepAliveTimeoutMs = 3600 * 1000;
  server_.SetActive(true);
  RawClient silent(port());
  RawClient partial(port());
  ASSERT_TRUE(partial.send(std::string("\x16\x03\x01\x02\x00\x01", 6)));  // a ClientHello begun
  ASSERT_TRUE(silent.connected());
  server_.SetActive(false);
  for (RawClient* client : {&silent, &partial}) {
    client->readAll(10000);
    EXPECT_TRUE(client->closedByPeer());
  }
}

}  // namespace
