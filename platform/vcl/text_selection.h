#pragma once
// The caret and selection of a control's editable text (the edit, the
// editable combo box), in bytes of the text. They live under the control's
// state lock; every read keeps them within the text as it is then, since
// the text may change without moving them.

#include <algorithm>
#include <mutex>

#include "platform/vcl/control.h"

namespace vcl {

template <class Base>
class SelectableText : public Base {
 public:
  using Base::Base;

  int SelStart() const {
    int size = this->GetTextLen();
    return std::clamp(this->Get(selStart_), 0, size);
  }
  // Moves the caret; nothing stays selected.
  void SetSelStart(int start) {
    int size = this->GetTextLen();
    {
      std::lock_guard lock(this->StateMutex());
      selStart_ = std::clamp(start, 0, size);
      selLength_ = 0;
    }
    this->Changed(aspect::State);
  }
  int SelLength() const {
    int size = this->GetTextLen();
    return std::clamp(this->Get(selLength_), 0, size - SelStart());
  }
  void SetSelLength(int length) {
    int size = this->GetTextLen();
    int start = SelStart();
    this->Put(selLength_, std::clamp(length, 0, size - start));
    this->Changed(aspect::State);
  }
  void SelectAll() {
    int size = this->GetTextLen();
    {
      std::lock_guard lock(this->StateMutex());
      selStart_ = 0;
      selLength_ = size;
    }
    this->Changed(aspect::State);
  }

 protected:
  int selStart_ = 0;  // under the state lock
  int selLength_ = 0;
};

}  // namespace vcl
