#pragma once
// Errors of the dataset layer. The messages are meant for the program log and
// for callers that show them as they stand.

#include "platform/runtime/exceptions.h"

namespace db {

class EDatabaseError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

}  // namespace db
