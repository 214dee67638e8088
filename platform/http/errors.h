#pragma once
// Errors of the HTTP server layer.

#include "platform/runtime/exceptions.h"

namespace http {

// The server cannot do what it was asked: a port that cannot be bound, a
// setting that makes no sense, a file that cannot be served.
class EHTTPServerError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The SSL layer cannot be set up: certificate, key, pass phrase or CA file.
class ESSLError : public EHTTPServerError {
 public:
  using EHTTPServerError::EHTTPServerError;
};

}  // namespace http
