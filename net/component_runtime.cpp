/*
 * Carries property and method traffic between a component wrapper and its core object. A wrapper
 * call first moves to the owner thread, then reaches the core by number. The core answers with a
 * code and keeps an error text beside it, and the wrapper turns a non-zero code into an exception
 * carrying that text. Events go the other way, from the core through one callback. AttachCore has
 * to run before any numbered call, and DestroyCore ends the link.
 */
#include "net/component_runtime.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "net/text_helpers.h"
#include "net/winsock_errors.h"
#include "platform/messages/window.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

EInetKit::EInetKit(int code, const std::string& text)
    : rtl::Exception(std::to_string(code) + ": " + text), Code(code) {}

// ---- CoreObject ------------------------------------------------------------

CoreObject::CoreObject(EventCallback callback, vcl::TComponent* owner)
    : callback_(callback), owner_(owner) {}

CoreArg CoreObject::Get(int number, int index) { return GetProperty(number, index); }

// The old text is cleared first so that MapResult can tell whether SetProperty left a text of its
// own; a stale one would suppress the Winsock text.
int CoreObject::Set(int number, int index, const CoreArg& value) {
  ClearErrorText();
  return MapResult(SetProperty(number, index, value));
}

int CoreObject::Do(int number, CoreArg* args, int argc) {
  ClearErrorText();
  errorCode_ = DoMethod(number, args, argc);
  return errorCode_;
}

// Codes 301 and 200 replace even a text the operation set; other codes get the Winsock text only
// when none is there.
int CoreObject::MapResult(int code) {
  errorCode_ = code;
  if (code == 0) return 0;
  if (code == kInterrupted) {
    errorText_ = "Interrupted.";
  } else if (code == kOutOfMemory) {
    errorText_ = "Out of memory.";
  } else if (!errorText_) {
    char text[kWinsockErrorTextSize];
    WinsockErrorText(code, text);
    SetErrorTextf("%s", text);
  }
  return code;
}

// Formatting goes to a local array first, so an argument may point at the current error text in
// errorBuffer_ without being overwritten while it is read.
void CoreObject::SetErrorTextf(const char* format, ...) {
  char text[kFormatLimit + 1];
  va_list args;
  va_start(args, format);
  wvsprintfA(text, format, args);
  va_end(args);
  BoundedCopy(errorBuffer_, text, sizeof errorBuffer_ - 1);
  errorBuffer_[sizeof errorBuffer_ - 1] = '\0';
  errorText_ = errorBuffer_;
}

// The argument array lives only until the callback returns, so a handler must copy what it wants
// to keep.
void CoreObject::Fire(int event, std::initializer_list<CoreArg> args) const {
  if (callback_) callback_(owner_, event, static_cast<int>(args.size()), args.begin());
}

// ---- TinetCore ---------------------------------------------------------------

const vcl::TClassInfo& TinetCore::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TinetCore>("TinetCore", &vcl::TComponent::StaticClass()).Build();
  return info;
}

TinetCore::TinetCore(vcl::TComponent* owner) : vcl::TComponent(owner) {}

std::exception_ptr TinetCore::OwnExcptnType(int code, const std::string& text) const {
  return std::make_exception_ptr(EInetKit::CreateCode(code, text));
}

// With no core attached, the text is used as given, even when empty.
void TinetCore::TreatErr(int code, const std::string& text) const {
  std::rethrow_exception(
      OwnExcptnType(code, !text.empty() || !core_ ? text : std::string(core_->GetLastError())));
}

void TinetCore::AttachCore(CoreObject* core, const char* creationText) {
  ownerThread_ = msg::currentThreadId();
  core_ = core;
  if (!core_) TreatErr(-1, creationText);
}

void TinetCore::DestroyCore() {
  CoreObject* core = core_;
  if (!core) return;
  // Events are cut off before the delete, so nothing the core does while closing reaches a wrapper
  // that is itself being destroyed.
  core->DetachEvents();
  if (!onOwnerThread()) {
    try {
      msg::runOnThreadOf(core->OwnerWindow(), [&] { delete core; });
      core_ = nullptr;
      return;
    } catch (const msg::EMessageError&) {
      // The owner thread has ended: nothing runs there any more.
    }
  }
  delete core;
  core_ = nullptr;
}

bool TinetCore::onOwnerThread() const {
  if (ownerThread_ == msg::currentThreadId()) return true;
  // A core without a window, or whose thread has ended, is used in place.
  return !core_ || !msg::IsWindow(core_->OwnerWindow());
}

int32_t TinetCore::GetInt(int number) const {
  return OnOwnerThread([&] { return core_->Get(number, 0).value; });
}

std::string TinetCore::GetText(int number) const {
  // The copy is made on the owner thread, because the core's text is valid only until the next
  // call on it.
  return OnOwnerThread([&] { return core_->Get(number, 0).text(); });
}

std::string TinetCore::GetBytes(int number) const {
  return OnOwnerThread([&] { return std::string(core_->Get(number, 0).view()); });
}

void TinetCore::SetInt(int number, int32_t value) {
  OnOwnerThread([&] {
    // TreatErr runs inside the marshalled function, so the error text is read before another call
    // on the owner thread can replace it.
    if (int rc = core_->Set(number, 0, CoreArg::Int(value))) TreatErr(rc, "");
  });
}

void TinetCore::SetText(int number, const std::string& value) {
  OnOwnerThread([&] {
    if (int rc = core_->Set(number, 0, CoreArg::Text(value))) TreatErr(rc, "");
  });
}

void TinetCore::SetBytes(int number, std::string_view value) {
  OnOwnerThread([&] {
    if (int rc = core_->Set(number, 0, CoreArg::Bytes(value))) TreatErr(rc, "");
  });
}

void TinetCore::Call(int number, CoreArg* args, int argc) {
  OnOwnerThread([&] {
    if (int rc = core_->Do(number, args, argc)) TreatErr(rc, "");
  });
}

}  // namespace net
