/*
 * Declares a component whose accessors only translate between C++ types and numbered properties,
 * and the core class that starts lookups and holds their results. The constexpr name tables at the
 * top supply the numbers: a name's place in its table, counted from 1, is what both classes use to
 * refer to it. TinetIPInfo passes such a number to the inherited GetText, SetInt and similar
 * calls, while HostLookup answers numbers in GetProperty, SetProperty and DoMethod. Pending
 * lookups sit in a fixed table, each with a Job that is shared with its worker.
 */
#pragma once
// TinetIPInfo: host and service lookups that never block the caller.
// Writing HostName, HostAddress, ServiceName or ServicePort starts a lookup
// and returns; the lookup runs on a worker thread with the reentrant
// resolver calls (gethostbyname_r and its kin) and ends with
// OnRequestComplete (request id, status, "OK" or the error text) on the
// component's thread, after which the results are in the properties.
// Up to 96 lookups may be pending; the 97th write fails with 131.
// Cancelled lookups (PendingRequests := n) raise no event; a completion for
// a request that was never issued raises OnError (132).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/component_runtime.h"
#include "net/grow_text.h"
#include "net/socket_object.h"

namespace net {

NET_EINET_CLASS(EinetIPInfo)

namespace ipinfo {

// Order matters here, because the position is the property number: HostAddress is 1,
// PendingRequests 6 and WinsockStatus 17. Inserting a name shifts the number of every name after
// it.
constexpr NameTable<17> kProperties{
    "HostAddress",    "HostAliases",   "HostName",      "LocalHost",       "OtherAddresses",
    "PendingRequests", "RequestId",    "ServiceAliases", "ServiceName",    "ServicePort",
    "ServiceProtocol", "WinsockInfo",  "WinsockLoaded",  "WinsockMaxDatagramSize",
    "WinsockMaxSockets", "WinsockPath", "WinsockStatus"};
constexpr NameTable<3> kMethods{"DoEvents", "ResolveAddress", "ResolveName"};
constexpr NameTable<2> kEvents{"Error", "RequestComplete"};
// A table that is out of alphabetical order stops the build here, before any number can be taken
// from it.
static_assert(names::alphabetical(kProperties));
static_assert(names::alphabetical(kMethods));
static_assert(names::alphabetical(kEvents));

// The # operator turns the macro argument into the string to look up, so NET_P(HostName) defines
// pHostName as 3, and the constant and the table entry cannot drift apart in spelling.
#define NET_P(name) constexpr int p##name = names::number(kProperties, #name);
NET_P(HostAddress) NET_P(HostAliases) NET_P(HostName) NET_P(LocalHost) NET_P(OtherAddresses)
NET_P(PendingRequests) NET_P(RequestId) NET_P(ServiceAliases) NET_P(ServiceName)
NET_P(ServicePort) NET_P(ServiceProtocol) NET_P(WinsockInfo) NET_P(WinsockLoaded)
NET_P(WinsockMaxDatagramSize) NET_P(WinsockMaxSockets) NET_P(WinsockPath) NET_P(WinsockStatus)
#undef NET_P
constexpr int mDoEvents = names::number(kMethods, "DoEvents");
constexpr int mResolveAddress = names::number(kMethods, "ResolveAddress");
constexpr int mResolveName = names::number(kMethods, "ResolveName");
constexpr int eError = names::number(kEvents, "Error");
constexpr int eRequestComplete = names::number(kEvents, "RequestComplete");

// Pins a few numbers at the start, middle and end of the table. A new property sorted before
// ServicePort, for instance, moves it from 10 to 11 and fails the build here.
static_assert(pHostAddress == 1 && pPendingRequests == 6 && pServicePort == 10 &&
              pWinsockStatus == 17);
static_assert(mResolveName == 3 && eRequestComplete == 2);

}  // namespace ipinfo

// Keeps up to kMaxPending lookups but only one set of result members, so results belong to a
// request and should be read with its id in mind.
class HostLookup : public SocketObject {
 public:
  static constexpr int kMaxPending = 96;
  static constexpr int kQueueFull = 131;
  static constexpr int kUnknownRequest = 132;
  static constexpr int kInvalidAddress = 134;

  HostLookup(WinsockState& kind, EventCallback callback, vcl::TComponent* owner);
  ~HostLookup() override;

  int StartAddressLookup(const char* text);
  int StartNameLookup(const char* name);
  int StartPortLookup(uint16_t port);
  int StartServiceLookup(const char* name);
  // Cancels every pending lookup after the first n.
  void SetPendingRequests(int n);
  // Counts lookups, not results: the value lies between 0 and kMaxPending.
  int PendingRequests() const { return count_; }

  // Left incomplete on purpose of the interface: a std::shared_ptr member compiles without the
  // definition, because the deleter is fixed where the Job is created.
  struct Job;  // one lookup, shared with its worker thread

 protected:
  msg::LRESULT WindowProc(msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) override;
  CoreArg GetProperty(int number, int index) override;
  int SetProperty(int number, int index, const CoreArg& value) override;
  int DoMethod(int number, CoreArg* args, int argc) override;

 private:
  struct Entry {
    int handle = 0;
    int buffer = -1;
    // Shared ownership lets an entry be dropped while its worker still runs: the Job lives until
    // the last holder releases it.
    std::shared_ptr<Job> job;
  };
  int start(std::shared_ptr<Job> job);
  int find(int handle) const;
  void remove(int position);
  void hostDone(int position, int error);
  void serviceDone(int position, int error);

  // Storage for the pending lookups is part of the object and never grows, which is why the number
  // of lookups needs a limit.
  Entry table_[kMaxPending];
  int count_ = 0;
  int requestId_ = 0;
  int lastIssued_ = 0;
  // Holds a single 32-bit IPv4 address; an IPv6 address would not fit.
  uint32_t hostAddress_ = 0;
  GrowText otherAddresses_;
  GrowText hostName_;
  GrowText hostAliases_;
  uint16_t servicePort_ = 0;
  GrowText serviceProtocol_;
  GrowText serviceName_;
  GrowText serviceAliases_;
  std::string scratch_;
};

WinsockState& IPInfoWinsock();

// RequestId, StatusCode, Description ("OK" or the error text).
using TRequestCompleteEvent =
    std::function<void(vcl::TObject* Sender, int RequestId, int StatusCode, const std::string& Description)>;

// Has no copy of any property: reads and writes go by number to the core, and the only data
// declared here are the two event handlers.
class TinetIPInfo : public TinetCore {
  VCL_CLASS(TinetIPInfo)
 public:
  explicit TinetIPInfo(vcl::TComponent* owner);
  ~TinetIPInfo() override;

  std::exception_ptr OwnExcptnType(int code, const std::string& text) const override;

  std::string HostAddress() const { return GetText(ipinfo::pHostAddress); }
  void SetHostAddress(const std::string& v) { SetText(ipinfo::pHostAddress, v); }
  std::string HostAliases() const { return GetText(ipinfo::pHostAliases); }
  std::string HostName() const { return GetText(ipinfo::pHostName); }
  void SetHostName(const std::string& v) { SetText(ipinfo::pHostName, v); }
  std::string LocalHost() const { return GetText(ipinfo::pLocalHost); }
  std::string OtherAddresses() const { return GetText(ipinfo::pOtherAddresses); }
  // Narrowing to 16 bits loses nothing, since the count cannot exceed 96.
  uint16_t PendingRequests() const { return static_cast<uint16_t>(GetInt(ipinfo::pPendingRequests)); }
  // Writing 0 cancels all pending lookups; writing 2 keeps the first two.
  void SetPendingRequests(uint16_t v) { SetInt(ipinfo::pPendingRequests, v); }
  int32_t RequestId() const { return GetInt(ipinfo::pRequestId); }
  std::string ServiceAliases() const { return GetText(ipinfo::pServiceAliases); }
  std::string ServiceName() const { return GetText(ipinfo::pServiceName); }
  void SetServiceName(const std::string& v) { SetText(ipinfo::pServiceName, v); }
  uint16_t ServicePort() const { return static_cast<uint16_t>(GetInt(ipinfo::pServicePort)); }
  void SetServicePort(uint16_t v) { SetInt(ipinfo::pServicePort, v); }
  std::string ServiceProtocol() const { return GetText(ipinfo::pServiceProtocol); }
  void SetServiceProtocol(const std::string& v) { SetText(ipinfo::pServiceProtocol, v); }
  std::string WinsockInfo() const { return GetText(ipinfo::pWinsockInfo); }
  bool WinsockLoaded() const { return GetBool(ipinfo::pWinsockLoaded); }
  void SetWinsockLoaded(bool v) { SetBool(ipinfo::pWinsockLoaded, v); }
  uint16_t WinsockMaxDatagramSize() const {
    return static_cast<uint16_t>(GetInt(ipinfo::pWinsockMaxDatagramSize));
  }
  uint16_t WinsockMaxSockets() const { return static_cast<uint16_t>(GetInt(ipinfo::pWinsockMaxSockets)); }
  std::string WinsockPath() const { return GetText(ipinfo::pWinsockPath); }
  void SetWinsockPath(const std::string& v) { SetText(ipinfo::pWinsockPath, v); }
  std::string WinsockStatus() const { return GetText(ipinfo::pWinsockStatus); }

  void DoEvents();

  // Both handlers are empty until assigned, and calling an empty std::function throws, so they
  // have to be tested before each call.
  TErrorEvent OnError;
  TRequestCompleteEvent OnRequestComplete;

 private:
  // Static, so it has no object of its own and gets the component through owner.
  static int FireEvents(vcl::TComponent* owner, int event, int argc, const CoreArg* args);
};

}  // namespace net
