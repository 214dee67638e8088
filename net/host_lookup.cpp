/*
 * Resolves hosts and services without blocking the caller. A Start method checks the queue, resets
 * the result fields and passes a Job to start, which runs it on a detached thread and enters it in
 * the table of pending requests. The worker touches only its Job and then posts a message with the
 * request's handle; WindowProc finds the entry, copies the results into the fields, removes the
 * entry and fires the completion event. TinetIPInfo puts this behind a component with typed
 * properties and handlers.
 */
#include "net/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "net/winsock_errors.h"
#include "platform/messages/wsa_errors.h"
#include "platform/messages/window.h"
#include "platform/vcl/core/class_builder.h"

namespace net {

namespace {

// Limits in bytes for the stored texts; assignCut drops what goes beyond them. A host name of 96
// bytes still fits the inline buffer of GrowText, while a long alias list moves to the heap.
constexpr size_t kHostNameLimit = 96;
constexpr size_t kHostListLimit = 2016;
constexpr size_t kServiceNameLimit = 24;
constexpr size_t kServiceAliasesLimit = 96;

// Translates the resolver's h_errno values into the Winsock codes that callers and
// WinsockErrorText work with.
int wsaFromHostError(int herr) {
  switch (herr) {
    case HOST_NOT_FOUND:
      return 11001;
    case TRY_AGAIN:
      return 11002;
    case NO_RECOVERY:
      return 11003;
    default:
      return 11004;  // NO_DATA: the name is known, without an IPv4 address
  }
}

void assignCut(GrowText& field, const std::string& text, size_t limit) {
  field.Assign(std::string_view(text).substr(0, limit));
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

}  // namespace

// What a worker thread looks up and what it found. The worker writes, then
// posts the completion; the owner thread reads only after the message.
struct HostLookup::Job {
  enum Kind { HostByName, HostByAddress, ServiceByName, ServiceByPort } kind = HostByName;
  std::string name;
  std::string protocol;
  uint32_t address = 0;  // network order
  uint16_t port = 0;     // host order
  // Results
  int error = 0;
  std::string officialName;
  std::vector<std::string> aliases;
  std::vector<uint32_t> addresses;
  uint16_t foundPort = 0;

  // Repeats the lookup with a doubled buffer while the resolver reports ERANGE. From 8192 bytes to
  // the 1 MiB limit that is seven doublings, so at most eight tries.
  void run() {
    std::vector<char> buffer(8192);
    for (;;) {
      errno = 0;
      const int rc = lookup(buffer);
      if (rc != ERANGE || buffer.size() >= (1u << 20)) break;
      buffer.resize(buffer.size() * 2);
    }
  }

 private:
  // The entry's pointers lead into the buffer of run, which ends with that call, so everything is
  // copied into the Job's own strings and vectors.
  void takeHost(const hostent& h) {
    officialName = h.h_name ? h.h_name : "";
    for (char** a = h.h_aliases; a && *a; ++a) aliases.emplace_back(*a);
    for (char** a = h.h_addr_list; a && *a; ++a) {
      uint32_t value;
      // The list holds char pointers without a promise of alignment for a uint32_t, hence memcpy
      // and not a cast. The bytes stay in network order.
      std::memcpy(&value, *a, sizeof value);
      addresses.push_back(value);
    }
  }
  void takeService(const servent& s) {
    officialName = s.s_name ? s.s_name : "";
    for (char** a = s.s_aliases; a && *a; ++a) aliases.emplace_back(*a);
    // s_port is an int that carries the port in network order, so it is narrowed first and then
    // swapped.
    foundPort = ntohs(static_cast<uint16_t>(s.s_port));
  }

  // One attempt. ERANGE asks run for a larger buffer; otherwise the return value is 0 and the
  // outcome is in error.
  int lookup(std::vector<char>& buffer) {
    error = 0;
    // Cleared on every attempt because the take methods append.
    aliases.clear();
    addresses.clear();
    hostent h{};
    hostent* hr = nullptr;
    servent s{};
    servent* sr = nullptr;
    int herr = 0;
    int rc = 0;
    switch (kind) {
      case HostByName:
        // AF_INET limits the answer to IPv4, the only kind the 32-bit addresses can hold.
        rc = gethostbyname2_r(name.c_str(), AF_INET, &h, buffer.data(), buffer.size(), &hr, &herr);
        break;
      case HostByAddress:
        rc = gethostbyaddr_r(&address, sizeof address, AF_INET, &h, buffer.data(), buffer.size(), &hr, &herr);
        break;
      case ServiceByName:
        // A null protocol matches an entry of any protocol, so an empty text must become null and
        // not be passed as "".
        rc = getservbyname_r(name.c_str(), protocol.empty() ? nullptr : protocol.c_str(), &s, buffer.data(),
                             buffer.size(), &sr);
        break;
      case ServiceByPort:
        // The call expects the port in network order, while the Job keeps it in host order.
        rc = getservbyport_r(htons(port), protocol.empty() ? nullptr : protocol.c_str(), &s, buffer.data(),
                             buffer.size(), &sr);
        break;
    }
    if (rc == ERANGE) return ERANGE;
    if (kind == HostByName || kind == HostByAddress) {
      // herr explains a failure only when no entry came back; an entry of another address family
      // counts as a name without an IPv4 address.
      if (hr && hr->h_addrtype == AF_INET)
        takeHost(*hr);
      else
        error = hr ? 11004 : wsaFromHostError(herr);
    } else {
      // The service calls set no h_errno, so an entry that was not found gets the one code 11004.
      if (sr)
        takeService(*sr);
      else
        error = 11004;
    }
    return 0;
  }
};

// Created on the first call and shared by the lookups of all TinetIPInfo components, since their
// constructor passes this state.
WinsockState& IPInfoWinsock() {
  static WinsockState state;
  return state;
}

HostLookup::HostLookup(WinsockState& kind, EventCallback callback, vcl::TComponent* owner)
    : SocketObject(kind, callback, owner, true) {}

HostLookup::~HostLookup() {
  DetachEvents();
  // Workers still running post to a window that no longer exists: harmless.
}

// Starts the worker and records the request. The thread and the table share ownership of the Job,
// so dropping the entry early does not pull it away from a running worker.
int HostLookup::start(std::shared_ptr<Job> job) {
  if (!Winsock().Bound()) return kWsaNotInitialised;
  // Picks the lowest buffer number that no pending entry uses. With 0 and 2 taken, the new request
  // gets 1; the number stays with the entry even when remove shifts its position.
  bool used[kMaxPending] = {};
  for (int i = 0; i < count_; ++i) used[table_[i].buffer] = true;
  int buffer = 0;
  while (buffer < kMaxPending && used[buffer]) ++buffer;
  if (buffer == kMaxPending) return kOutOfMemory;
  // Handles count up and a failed start uses one up as well. WindowProc relies on this: a number
  // up to lastIssued_ has been issued at some time.
  const int handle = ++lastIssued_;
  // Read here on the owner's thread and captured by value, so the worker needs no access to this
  // object, which may be gone before it ends.
  const msg::HWND window = Window();
  const msg::UINT message =
      (job->kind == Job::HostByName || job->kind == Job::HostByAddress) ? kHostLookupMessage
                                                                        : kServiceLookupMessage;
  try {
    std::thread([job, window, message, handle] {
      job->run();
      msg::PostMessage(window, message, static_cast<msg::WPARAM>(handle),
                       msg::WSAMAKESELECTREPLY(0, job->error));
    }).detach();
  } catch (const std::system_error&) {
    return msg::WSAENOBUFS;
  }
  requestId_ = handle;
  // The worker may have posted already, but its message waits until this thread processes
  // messages, so the entry is in place before WindowProc looks for it.
  table_[count_++] = Entry{handle, buffer, std::move(job)};
  return 0;
}

int HostLookup::StartAddressLookup(const char* text) {
  if (count_ >= kMaxPending) {
    SetErrorText("Request queue is full.");
    return kQueueFull;
  }
  // An empty address only resets the stored one; the other fields stay and no request starts.
  if (!text || !*text) {
    hostAddress_ = 0;
    return 0;
  }
  hostName_.Clear();
  hostAliases_.Clear();
  otherAddresses_.Clear();
  const uint32_t address = Winsock().inet_addr(text);
  // Text that is not an address ends here without a request, after the name, aliases and other
  // addresses of the previous lookup have been cleared.
  if (address == kInaddrNone) {
    hostAddress_ = 0;
    SetErrorText("Invalid address string.");
    return kInvalidAddress;
  }
  auto job = std::make_shared<Job>();
  job->kind = Job::HostByAddress;
  job->address = address;
  return start(std::move(job));
}

int HostLookup::StartNameLookup(const char* name) {
  if (count_ >= kMaxPending) {
    SetErrorText("Request queue is full.");
    return kQueueFull;
  }
  hostAddress_ = 0;
  otherAddresses_.Clear();
  hostAliases_.Clear();
  // Null counts as an empty name. Unlike the address and service lookups, this one has no early
  // return for empty text.
  const std::string text = name ? name : "";
  assignCut(hostName_, text, kHostNameLimit);
  auto job = std::make_shared<Job>();
  job->kind = Job::HostByName;
  // Uses the stored, possibly cut text, so the worker looks up exactly the name that the HostName
  // property shows.
  job->name = hostName_.Str();
  return start(std::move(job));
}

int HostLookup::StartPortLookup(uint16_t port) {
  if (count_ >= kMaxPending) {
    SetErrorText("Request queue is full.");
    return kQueueFull;
  }
  serviceName_.Clear();
  serviceAliases_.Clear();
  servicePort_ = port;
  // Port 0 clears the service fields and starts nothing, which lets the component's constructor
  // set it as a default.
  if (port == 0) return 0;
  auto job = std::make_shared<Job>();
  job->kind = Job::ServiceByPort;
  job->port = port;
  job->protocol = serviceProtocol_.Str();
  return start(std::move(job));
}

int HostLookup::StartServiceLookup(const char* name) {
  // Comes before the queue check and the resets, so an empty name changes nothing and succeeds
  // even with a full queue.
  if (!name || !*name) return 0;
  if (count_ >= kMaxPending) {
    SetErrorText("Request queue is full.");
    return kQueueFull;
  }
  serviceAliases_.Clear();
  servicePort_ = 0;
  assignCut(serviceName_, name, kServiceNameLimit);
  auto job = std::make_shared<Job>();
  job->kind = Job::ServiceByName;
  job->name = serviceName_.Str();
  job->protocol = serviceProtocol_.Str();
  return start(std::move(job));
}

// Drops the newest requests first; a number at or above the current count changes nothing. The
// workers run on, but their handles are no longer found.
void HostLookup::SetPendingRequests(int n) {
  if (n < 0) n = 0;
  while (count_ > n) table_[--count_] = Entry{};  // their completions are ignored
}

int HostLookup::find(int handle) const {
  for (int i = 0; i < count_; ++i)
    if (table_[i].handle == handle) return i;
  return -1;
}

// Closes the gap and keeps the remaining requests in the order they were started. Clearing the
// last slot releases the table's share in the Job.
void HostLookup::remove(int position) {
  for (int i = position; i + 1 < count_; ++i) table_[i] = std::move(table_[i + 1]);
  table_[--count_] = Entry{};
}

// Copies the results of a finished lookup into the properties. On an error the fields stay as they
// are, so the handler reads no half-filled result.
void HostLookup::hostDone(int position, int error) {
  const Job& job = *table_[position].job;
  if (error == 0) {
    hostAddress_ = job.addresses.empty() ? 0 : job.addresses.front();
    assignCut(hostName_, job.officialName, kHostNameLimit);
    assignCut(hostAliases_, joined(job.aliases), kHostListLimit);
    std::vector<std::string> others;
    for (uint32_t a : job.addresses)
      if (a != hostAddress_) others.push_back(DottedAddress(a));
    assignCut(otherAddresses_, joined(others), kHostListLimit);
  }
}

void HostLookup::serviceDone(int position, int error) {
  const Job& job = *table_[position].job;
  if (error == 0) {
    servicePort_ = job.foundPort;
    assignCut(serviceName_, job.officialName, kServiceNameLimit);
    // The protocol is a filter for the lookup; after a success it is emptied, so the next one
    // matches any protocol unless it is set again.
    serviceProtocol_.Clear();
    assignCut(serviceAliases_, joined(job.aliases), kServiceAliasesLimit);
  }
}

msg::LRESULT HostLookup::WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
  if (message != kHostLookupMessage && message != kServiceLookupMessage)
    return SocketObject::WindowProc(message, wParam, lParam);
  const int handle = static_cast<int>(wParam);
  const int position = find(handle);
  if (position < 0) {
    // A cancelled lookup ends quietly; only a handle never issued is an error.
    if (handle < 1 || handle > lastIssued_)
      Fire(ipinfo::eError, {CoreArg::Int(kUnknownRequest), CoreArg::Text("Message for unknown request.")});
    return 0;
  }
  // The error travels in the upper 16 bits of lParam, where codes such as 11001 fit.
  const int error = msg::WSAGETSELECTERROR(lParam);
  if (message == kHostLookupMessage)
    hostDone(position, error);
  else
    serviceDone(position, error);
  // Must follow hostDone and serviceDone, which read the Job through the table, and precede the
  // event, so that a handler sees the lower PendingRequests and can start a new lookup in the
  // freed place.
  remove(position);
  const std::string text = error == 0 ? std::string("OK") : WinsockErrorText(error);
  Fire(ipinfo::eRequestComplete, {CoreArg::Int(handle), CoreArg::Int(error), CoreArg::Text(text.c_str())});
  return 0;
}

CoreArg HostLookup::GetProperty(int number, int) {
  using namespace ipinfo;
  switch (number) {
    case pHostAddress:
      // The returned argument points at the text, so it is kept in a member that outlives this
      // call. The next address formatted into scratch_ replaces it.
      scratch_ = DottedAddress(hostAddress_);
      return CoreArg::Text(scratch_.c_str());
    case pHostAliases:
      return CoreArg::Text(hostAliases_.c_str());
    case pHostName:
      return CoreArg::Text(hostName_.c_str());
    case pLocalHost:
      return CoreArg::Text(GetLocalHost());
    case pOtherAddresses:
      return CoreArg::Text(otherAddresses_.c_str());
    case pPendingRequests:
      return CoreArg::Int(count_);
    case pRequestId:
      return CoreArg::Int(requestId_);
    case pServiceAliases:
      return CoreArg::Text(serviceAliases_.c_str());
    case pServiceName:
      return CoreArg::Text(serviceName_.c_str());
    case pServicePort:
      return CoreArg::Int(servicePort_);
    case pServiceProtocol:
      return CoreArg::Text(serviceProtocol_.c_str());
    case pWinsockInfo:
      return CoreArg::Text(WinsockInfo());
    case pWinsockLoaded:
      return CoreArg::Bool(WinsockLoaded());
    case pWinsockMaxDatagramSize:
      return CoreArg::Int(WinsockMaxDatagramSize());
    case pWinsockMaxSockets:
      return CoreArg::Int(WinsockMaxSockets());
    case pWinsockPath:
      return CoreArg::Text(WinsockPath());
    case pWinsockStatus:
      return CoreArg::Text(WinsockStatus());
    default:
      return {};
  }
}

// Writing an address, a name or a port is what starts a lookup; the return value tells only
// whether it could start, and the outcome comes with the completion event.
int HostLookup::SetProperty(int number, int, const CoreArg& v) {
  using namespace ipinfo;
  switch (number) {
    case pHostAddress:
      return StartAddressLookup(v.data);
    case pHostName:
      return StartNameLookup(v.data);
    case pPendingRequests:
      SetPendingRequests(static_cast<uint16_t>(v.value));
      return 0;
    case pServiceName:
      return StartServiceLookup(v.data);
    case pServicePort:
      return StartPortLookup(static_cast<uint16_t>(v.value));
    case pServiceProtocol:
      assignCut(serviceProtocol_, v.data ? v.data : "", kServiceNameLimit);
      return 0;
    case pWinsockLoaded:
      SetWinsockLoaded(v.value != 0);
      return 0;
    case pWinsockPath:
      SetWinsockPath(v.data);
      return 0;
    case pHostAliases:
    case pLocalHost:
    case pOtherAddresses:
    case pRequestId:
    case pServiceAliases:
    case pWinsockInfo:
    case pWinsockMaxDatagramSize:
    case pWinsockMaxSockets:
    case pWinsockStatus:
      return 0;  // read-only: form loading may write them without effect
    default:
      return kUnknownProperty;
  }
}

int HostLookup::DoMethod(int number, CoreArg* args, int argc) {
  using namespace ipinfo;
  switch (number) {
    case mDoEvents:
      Wait(20);
      return 0;
    case mResolveAddress: {
      if (argc < 1) return msg::WSAEINVAL;
      const int rc = StartAddressLookup(args[0].data);
      // Hands back the name as it stands right after the start. When a lookup has begun it has
      // just been cleared, so the text is empty until the completion event.
      args[0] = CoreArg::Text(hostName_.c_str());
      return rc;
    }
    case mResolveName: {
      if (argc < 1) return msg::WSAEINVAL;
      const int rc = StartNameLookup(args[0].data);
      scratch_ = DottedAddress(hostAddress_);
      args[0] = CoreArg::Text(scratch_.c_str());
      return rc;
    }
    default:
      return kUnknownProperty;
  }
}

// ---- TinetIPInfo ----------------------------------------------------------------

const vcl::TClassInfo& TinetIPInfo::StaticClass() {
  using C = TinetIPInfo;
  // Stands in as the setter of read-only text properties; it leaves the component untouched.
  auto dummy = [](C&, const std::string& v) { SetDummyAnsiString(v); };
  // Built on the first call and shared by every instance.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TinetIPInfo", &TinetCore::StaticClass())
          .Property("HostAddress", &C::HostAddress, &C::SetHostAddress)
          .Property("HostAliases", &C::HostAliases, dummy)
          .Property("HostName", &C::HostName, &C::SetHostName)
          .Property("LocalHost", &C::LocalHost, dummy)
          .Property("OtherAddresses", &C::OtherAddresses, dummy)
          .Property("PendingRequests", &C::PendingRequests, &C::SetPendingRequests)
          .Property("RequestId", &C::RequestId, [](C&, int32_t v) { SetDummyLongint(v); })
          .Property("ServiceAliases", &C::ServiceAliases, dummy)
          .Property("ServiceName", &C::ServiceName, &C::SetServiceName)
          .Property("ServicePort", &C::ServicePort, &C::SetServicePort)
          .Property("ServiceProtocol", &C::ServiceProtocol, &C::SetServiceProtocol)
          .With(WinsockProperties<C>)
          .Build();
  return info;
}

TinetIPInfo::TinetIPInfo(vcl::TComponent* owner) : TinetCore(owner) {
  // With nothrow, a lack of memory arrives as a null pointer at AttachCore, along with the message
  // for it, and not as std::bad_alloc.
  HostLookup* core = new (std::nothrow) HostLookup(IPInfoWinsock(), &FireEvents, this);
  AttachCore(core, "InetKit IPInfo: Error creating component");
  // None of these defaults starts a lookup: an empty service name returns at once and port 0 only
  // clears fields.
  Default([&] { SetPendingRequests(0); });
  Default([&] { SetServiceName(""); });
  Default([&] { SetServicePort(0); });
  Default([&] { SetServiceProtocol(""); });
  Default([&] { SetWinsockLoaded(true); });
}

// Runs while OnError and OnRequestComplete still exist, since members are destroyed only after
// this body.
TinetIPInfo::~TinetIPInfo() { DestroyCore(); }

std::exception_ptr TinetIPInfo::OwnExcptnType(int code, const std::string& text) const {
  return std::make_exception_ptr(EinetIPInfo(code, text));
}

void TinetIPInfo::DoEvents() { Call(ipinfo::mDoEvents, nullptr, 0); }

int TinetIPInfo::FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args) {
  // The constructor gave the core this component as owner, so the downcast fits.
  auto* self = static_cast<TinetIPInfo*>(owner);
  switch (event) {
    case ipinfo::eError:
      // A handler that is not set is skipped, and argc is tested before the arguments are indexed.
      if (self->OnError && argc >= 2) self->OnError(self, args[0].value, args[1].text());
      break;
    case ipinfo::eRequestComplete:
      if (self->OnRequestComplete && argc >= 3)
        self->OnRequestComplete(self, args[0].value, args[1].value, args[2].text());
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace net
