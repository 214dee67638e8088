#pragma once
// The smart grid's own exception, with fixed English messages.

#include "platform/runtime/exceptions.h"

namespace grid {

class ESmartGridError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

}  // namespace grid
