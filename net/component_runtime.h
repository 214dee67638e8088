#pragma once
// How every internet component is built.
//
// A published wrapper (a TinetCore descendant: TinetIPPort, TinetIPInfo...)
// sits on a form and owns a core object that does all protocol and socket
// work. The wrapper keeps nothing but its event handlers and the core: every
// property read and write and every method call goes to the core by number
// (CoreObject::Get/Set/Do), and a non-zero result becomes an exception of the
// component's own EInetKit class through TreatErr. The core reports events
// through one callback (the wrapper's FireEvents) with an event number and
// an argument array.
//
// Numbers: properties, methods and events are numbered from 1 in the
// case-insensitive alphabetical order of their names. Each component keeps
// its names in one NameTable and derives the numbers from it; the order and
// the numbers other programs rely on are checked at compile time.
//
// Threads: a component belongs to the thread that created it; its core and
// its events run there. A wrapper call from any other thread is carried to
// the owner thread (msg::runOnThreadOf) and waits; what it raises is raised
// again in the caller.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/messages/send.h"
#include "platform/messages/types.h"
#include "platform/messages/window.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"

namespace net {

// ---- Exceptions -----------------------------------------------------------

// The message is the code in decimal, ": " and the text ("116: RemotePort
// can't be zero. ...").
class EInetKit : public rtl::Exception {
 public:
  EInetKit(int code, const std::string& text);
  static EInetKit CreateCode(int code, const std::string& text) { return EInetKit(code, text); }
  int Code = 0;
};

// One class per component, adding nothing: callers catch a component's
// failures by its class.
#define NET_EINET_CLASS(Name)          \
  class Name : public ::net::EInetKit { \
   public:                              \
    using EInetKit::EInetKit;           \
  };

// ---- Values crossing the numbered interface --------------------------------

// An integer, boolean (non-zero is True) or enumeration ordinal in value; a
// text (NUL-terminated) or binary value in data and length. A text returned
// by a core belongs to the core and stays valid until the next call on it.
struct CoreArg {
  int32_t value = 0;
  const char* data = nullptr;
  size_t length = 0;

  static CoreArg Int(int32_t v) { return CoreArg{v, nullptr, 0}; }
  static CoreArg Bool(bool v) { return CoreArg{v ? 1 : 0, nullptr, 0}; }
  // A text: the pointer alone (length 0, as the wrappers pass it).
  static CoreArg Text(const char* text) { return CoreArg{0, text ? text : "", 0}; }
  static CoreArg Text(const std::string& text) { return Text(text.c_str()); }
  static CoreArg Bytes(const char* data, size_t length) {
    return CoreArg{0, data ? data : "", length};
  }
  static CoreArg Bytes(std::string_view bytes) { return Bytes(bytes.data(), bytes.size()); }

  std::string_view view() const { return data ? std::string_view(data, length) : std::string_view(); }
  std::string text() const { return data ? std::string(data) : std::string(); }
};

// The wrapper's FireEvents: owner component, event number, argument count,
// arguments in the order of the handler's parameters. Returns 0.
using EventCallback = int (*)(vcl::TComponent* owner, int event, int argc, const CoreArg* args);

// The error event every component raises.
using TErrorEvent =
    std::function<void(vcl::TObject* Sender, int ErrorCode, const std::string& Description)>;

// ---- Name tables ------------------------------------------------------------

template <size_t N>
using NameTable = std::array<std::string_view, N>;

namespace names {

constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

constexpr int compareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <size_t N>
constexpr bool alphabetical(const NameTable<N>& table) {
  for (size_t i = 1; i < N; ++i)
    if (compareNoCase(table[i - 1], table[i]) >= 0) return false;
  return true;
}

// The number of a name (from 1); a name not in the table does not compile
// in a constant expression.
template <size_t N>
constexpr int number(const NameTable<N>& table, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == name) return static_cast<int>(i + 1);
  throw "name is not in the table";
}

}  // namespace names

// ---- The core object ----------------------------------------------------------

// The part every core shares: the error state, the event sink and the
// numbered interface. Socket work is added by SocketObject.
class CoreObject {
 public:
  static constexpr int kUnknownProperty = -1;
  static constexpr int kInterrupted = 301;
  static constexpr int kOutOfMemory = 200;

  // callback may be null: the core then drops its events (the MIME engine).
  CoreObject(EventCallback callback, vcl::TComponent* owner);
  virtual ~CoreObject() = default;
  CoreObject(const CoreObject&) = delete;
  CoreObject& operator=(const CoreObject&) = delete;

  // Reads a property; an unknown number gives a zero value. The length of a
  // binary value is in the result.
  CoreArg Get(int number, int index);
  // Writes a property: 0 or an error code (-1 for an unknown number). On
  // return 301 has the text "Interrupted.", 200 "Out of memory.", and any
  // other code without a text of its operation the Winsock error text.
  int Set(int number, int index, const CoreArg& value);
  // Calls a method with its arguments (results are written back into
  // args). The code is kept as it is, and so is the text its operation set
  // (none at all for a plain Winsock code).
  int Do(int number, CoreArg* args, int argc);
  int CheckIndex(int /*number*/, int /*index*/) { return 0; }

  // The text of the last error ("" when none).
  const char* GetLastError() const { return errorText_ ? errorText_ : ""; }
  int LastErrorCode() const { return errorCode_; }

  // Drops every later event: the wrapper is going away.
  void DetachEvents() { callback_ = nullptr; }

  // The window whose thread owns this core (none for a bare core).
  virtual msg::HWND OwnerWindow() const { return {}; }

 protected:
  virtual CoreArg GetProperty(int /*number*/, int /*index*/) { return {}; }
  virtual int SetProperty(int /*number*/, int /*index*/, const CoreArg& /*value*/) {
    return kUnknownProperty;
  }
  virtual int DoMethod(int /*number*/, CoreArg* /*args*/, int /*argc*/) { return kUnknownProperty; }

  // A constant error text of the operation that fails.
  void SetErrorText(const char* fixedText) { errorText_ = fixedText; }
  // A formatted error text, kept in the object (cut at 80 characters).
  void SetErrorTextf(const char* format, ...);
  void ClearErrorText() { errorText_ = nullptr; }
  // The result rule of property writes.
  int MapResult(int code);

  // Hands an event to the callback; nothing without one.
  void Fire(int event, std::initializer_list<CoreArg> args) const;
  bool HasCallback() const { return callback_ != nullptr; }

 private:
  EventCallback callback_;
  vcl::TComponent* owner_;
  int errorCode_ = 0;
  const char* errorText_ = nullptr;
  char errorBuffer_[81] = {};
};

// ---- The wrapper base ---------------------------------------------------------

class TinetCore : public vcl::TComponent {
  VCL_CLASS(TinetCore)
 public:
  explicit TinetCore(vcl::TComponent* owner);

  // The exception this component raises (each component returns its own
  // EInetKit class).
  virtual std::exception_ptr OwnExcptnType(int code, const std::string& text) const;
  // Raises OwnExcptnType(code, text), or with the core's last error text
  // when text is empty.
  [[noreturn]] void TreatErr(int code, const std::string& text) const;

  // The write side of read-only published properties: form loading may
  // assign them without effect.
  static void SetDummyAnsiString(const std::string&) {}
  static void SetDummyLongint(int32_t) {}
  static void SetDummyInteger(int32_t) {}
  static void SetDummyBoolean(bool) {}
  static void SetDummyWord(uint16_t) {}

 protected:
  // Records the core (m_ctl) and the thread it belongs to; null raises the
  // creation error (code -1 with creationText).
  void AttachCore(CoreObject* core, const char* creationText);
  CoreObject* Core() const { return core_; }
  // Destroys the core on its thread; the wrapper's destructor calls it.
  void DestroyCore();

  // Runs fn on the thread that owns the component; directly when called
  // there (or when that thread is gone).
  template <class F>
  decltype(auto) OnOwnerThread(F&& fn) const {
    if (!core_ || onOwnerThread()) return fn();
    return msg::runOnThreadOf(core_->OwnerWindow(), std::forward<F>(fn));
  }
  bool onOwnerThread() const;

  // The numbered path, marshalled to the owner thread, with TreatErr on a
  // non-zero result.
  int32_t GetInt(int number) const;
  bool GetBool(int number) const { return GetInt(number) != 0; }
  std::string GetText(int number) const;   // up to the NUL
  std::string GetBytes(int number) const;  // by the returned length
  void SetInt(int number, int32_t value);
  void SetBool(int number, bool value) { SetInt(number, value ? 1 : 0); }
  void SetText(int number, const std::string& value);
  void SetBytes(int number, std::string_view value);
  // Calls a method; results are in args afterwards.
  void Call(int number, CoreArg* args, int argc);
  // Sets a property default during construction: a refusal is swallowed.
  template <class F>
  void Default(F&& set) {
    try {
      set();
    } catch (const rtl::Exception&) {
    }
  }

 private:
  CoreObject* core_ = nullptr;
  uint64_t ownerThread_ = 0;
};

// The Winsock properties every component lists after its own (with
// TClassBuilder::With): two texts form loading may assign without effect,
// and the loaded switch.
template <class C>
void WinsockProperties(vcl::TClassBuilder<C>& builder) {
  auto ignoreText = [](C&, const std::string& v) { TinetCore::SetDummyAnsiString(v); };
  builder.Property("WinsockInfo", &C::WinsockInfo, ignoreText)
      .Property("WinsockLoaded", &C::WinsockLoaded, &C::SetWinsockLoaded)
      .Property("WinsockStatus", &C::WinsockStatus, ignoreText);
}

}  // namespace net
