#include "platform/http/request_info.h"

#include <gtest/gtest.h>

#include "platform/http/errors.h"
#include "platform/http/response_info.h"
#include "tests/support/temp_dir.h"

namespace {

using http::THTTPRequestInfo;
using http::TRawRequest;

THTTPRequestInfo requestOf(const std::string& target, http::THeaderList headers = {}) {
  TRawRequest raw;
  raw.Command = "GET";
  raw.Target = target;
  raw.Version = "HTTP/1.1";
  raw.Headers = std::move(headers);
  return THTTPRequestInfo(std::move(raw));
}

TEST(DecodeUrl, DecodesOnceAndLeavesWhatIsNotAnEscape) {
  struct Case {
    const char* text;
    bool plusAsSpace;
    const char* expected;
  } cases[] = {
      {"/a%20b", false, "/a b"}, {"%2e%2E/%2F", false, "..//"}, {"%252e", false, "%2e"},
      {"100%", false, "100%"},   {"%4", false, "%4"},           {"%zz%4g", false, "%zz%4g"},
      {"a+b", false, "a+b"},     {"a+b%2B", true, "a b+"},      {"%C3%A9", false, "\xC3\xA9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(http::decodeUrl(c.text, c.plusAsSpace), c.expected) << c.text;
}

TEST(RequestInfo, SplitsTargetIntoDocumentAndQueryItemsInOrder) {
  struct Case {
    const char* target;
    const char* document;
    const char* query;
    std::vector<std::string> params;
    const char* rawFirst;
  } cases[] = {
      {"/serverdetail?WORKGROUP\\\\HOST1",
       "/serverdetail",
       "WORKGROUP\\\\HOST1",
       {"WORKGROUP\\\\HOST1"},
       "WORKGROUP\\\\HOST1"},
      {"/x?b=2&a=1&b=3", "/x", "b=2&a=1&b=3", {"b=2", "a=1", "b=3"}, "b=2"},
      {"/a%20b/../c?x=%41+y&&z", "/a b/../c", "x=%41+y&&z", {"x=A y", "z"}, "x=%41+y"},
      {"/p?q?r", "/p", "q?r", {"q?r"}, "q?r"},
      {"/serverdetail?", "/serverdetail", "", {}, ""},
      {"/", "/", "", {}, ""},
  };
  for (const auto& c : cases) {
    THTTPRequestInfo request = requestOf(c.target);
    EXPECT_EQ(request.Document(), c.document) << c.target;
    EXPECT_EQ(request.QueryParams(), c.query) << c.target;
    EXPECT_EQ(request.Params().ToVector(), c.params) << c.target;
    EXPECT_EQ(request.RawFirstParam(), c.rawFirst) << c.target;
    EXPECT_EQ(request.FirstParam(), c.params.empty() ? "" : c.params.front()) << c.target;
  }
  EXPECT_EQ(requestOf("/session?x=1&action=close").Params().Values("action"), "close");
}

TEST(RequestInfo, BasicCredentialsOnlyFromWellFormedHeaders) {
  struct Case {
    const char* header;
    bool exists;
    const char* user;
    const char* password;
  } cases[] = {
      {"Basic dXNlcjpwYXNz", true, "user", "pass"},       // user:pass
      {"basic   dXNlcjpwYXNz  ", true, "user", "pass"},   // scheme without case, blanks
      {"Basic dXNlcjpwYTpzcw==", true, "user", "pa:ss"},  // first ':' splits
      {"Basic dXNlcjpwYTpzcw", true, "user", "pa:ss"},    // padding left out
      {"Basic Og==", true, "", ""},                       // ":"
      {"Basic dXNlcg==", false, "", ""},                  // no ':'
      {"Basic !!!notbase64", false, "", ""},              // bad alphabet
      {"Basic dXNlcjpwYXNz===", false, "", ""},           // too much padding
      {"Basic dX=NlcjpwYXNz", false, "", ""},             // padding inside
      {"Basic d", false, "", ""},                         // impossible length
      {"Basic", false, "", ""},                           // no token
      {"Bearer dXNlcjpwYXNz", false, "", ""},             // another scheme
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    THTTPRequestInfo request = requestOf("/", {{"Authorization", c.header}});
    EXPECT_EQ(request.AuthExists(), c.exists) << c.header;
    EXPECT_EQ(request.AuthUsername(), c.user) << c.header;
    EXPECT_EQ(request.AuthPassword(), c.password) << c.header;
  }
  EXPECT_FALSE(requestOf("/").AuthExists());
}

TEST(RequestInfo, HeadersAreFoundWithoutCase) {
  THTTPRequestInfo request = requestOf("/", {{"Host", "example:8080"}, {"X-Thing", "1"}});
  EXPECT_EQ(request.Host(), "example:8080");
  EXPECT_EQ(request.Header("x-thing"), "1");
  EXPECT_EQ(request.Header("Missing"), "");
}

TEST(ResponseInfo, RefusesHeaderInjectionAndNonFiles) {
  http::TMimeTable mime = http::TMimeTable::FromText("text/css css\n");
  http::THTTPResponseInfo response(mime);
  EXPECT_THROW(response.AddCustomHeader("X-A", "1\r\nSet-Cookie: x=1"), http::EHTTPServerError);
  EXPECT_THROW(response.AddCustomHeader("Bad Name", "1"), http::EHTTPServerError);
  EXPECT_THROW(response.SetContentType("text/html\r\nX: 1"), http::EHTTPServerError);
  EXPECT_THROW(response.SetAuthRealm("realm\n"), http::EHTTPServerError);
  EXPECT_TRUE(response.CustomHeaders().empty());

  testing_support::TempDir dir;
  EXPECT_THROW(response.ServeFile((dir.path() / "missing.css").string()), http::EHTTPServerError);
  EXPECT_THROW(response.ServeFile(dir.str()), http::EHTTPServerError);
  EXPECT_EQ(response.File(), nullptr);
  EXPECT_EQ(response.ContentType(), "");

  EXPECT_EQ(response.ServeFile(dir.write("a.css", "body{}").string()), 6);
  EXPECT_EQ(response.ContentType(), "text/css");
  response.SetContentType("text/plain");
  response.ServeFile(dir.write("b.css", "x").string());
  EXPECT_EQ(response.ContentType(), "text/plain");  // an explicit type stays
}

TEST(ResponseInfo, ResponseTextFollowsTheCodeUnlessSet) {
  http::TMimeTable mime = http::TMimeTable::FromText("");
  http::THTTPResponseInfo response(mime);
  EXPECT_EQ(response.ResponseNo(), 200);
  EXPECT_EQ(response.ResponseText(), "OK");
  response.SetResponseNo(404);
  EXPECT_EQ(response.ResponseText(), "Not Found");
  response.SetResponseText("Gone fishing");
  EXPECT_EQ(response.ResponseText(), "Gone fishing");
}

}  // namespace
