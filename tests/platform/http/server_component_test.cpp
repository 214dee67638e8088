#include <gtest/gtest.h>

#include "platform/http/http_server.h"
#include "platform/vcl/core/component_loader.h"
#include "platform/vcl/core/prop_access.h"

namespace {

TEST(HttpServerComponent, PublishedPropertiesAndActivationDeferredToLoaded) {
  vcl::TComponent root(nullptr);
  http::THTTPServer* server = nullptr;
  http::TServerInterceptOpenSSL* ssl = nullptr;
  {
    vcl::TComponentLoader loading(root);
    server = new http::THTTPServer(&root);
    ssl = new http::TServerInterceptOpenSSL(&root);
    vcl::SetOrdProp(server, "DefaultPort", 0);
    server->Bindings().Add().SetIP("127.0.0.1");
    vcl::SetEnumProp(server, "Active", "True");
    EXPECT_FALSE(server->Active());  // not before the whole form is there
    vcl::SetStrProp(ssl, "CertFile", "cert.pem");
    vcl::SetStrProp(ssl, "KeyFile", "key.pem");
    vcl::SetStrProp(ssl, "RootCertFile", "ca.pem");
    loading.Finish();
  }
  EXPECT_TRUE(server->Active());
  EXPECT_GT(server->Bindings()[0].Port(), 0);
  EXPECT_EQ(vcl::GetEnumProp(server, "Active"), "True");
  server->SetActive(false);
  EXPECT_EQ(vcl::GetEnumProp(server, "Active"), "False");

  EXPECT_EQ(ssl->CertFile(), "cert.pem");
  EXPECT_EQ(ssl->KeyFile(), "key.pem");
  EXPECT_EQ(ssl->RootCertFile(), "ca.pem");
  EXPECT_EQ(vcl::GetEnumProp(ssl, "Method"), "sslvSSLv23");

  vcl::SetObjectProp(server, "Intercept", ssl);
  EXPECT_EQ(server->Intercept(), ssl);
  ssl->Free();  // a freed intercept leaves no dangling pointer behind
  EXPECT_EQ(server->Intercept(), nullptr);
}

TEST(HttpServerComponent, RefusesSettingsItCannotServe) {
  http::THTTPServer server(nullptr);
  server.Bindings().Add().SetPort(70000);
  EXPECT_THROW(server.SetActive(true), http::EHTTPServerError);
  server.Bindings()[0].SetPort(0);
  server.Bindings().Add();
  EXPECT_THROW(server.SetActive(true), http::EHTTPServerError);  // two bindings
  server.Bindings().Clear();
  server.Bindings().Add().SetIP("not an address");
  server.Bindings()[0].SetPort(0);
  EXPECT_THROW(server.SetActive(true), http::EHTTPServerError);
  EXPECT_FALSE(server.Active());
  EXPECT_THROW(server.Bindings()[5], http::EHTTPServerError);
}

}  // namespace
