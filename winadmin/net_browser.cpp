/*
 * Wraps the WNet calls in objects that copy network resources out of the platform's records and
 * back into them. The browser holds a current resource and a set of browse properties, which
 * together decide what an enumeration opens; each child found becomes a new resource object.
 * Children read through SubResources are cached, and change events from either object drop that
 * cache, while SetRecord raises no event and leaves this to its caller. An enumeration handle is
 * open only between OpenResource and CloseResource, and opening closes an earlier one first.
 */
#include "winadmin/net_browser.h"

#include <vector>

#include "platform/vcl/core/class_builder.h"
#include "platform/winapi/host_address.h"
#include "winadmin/nt_exception.h"

namespace winadmin {
namespace {

using winapi::DWORD;

// The platform's record has non-const text pointers, so the const is cast away; the text behind
// them must not be written through.
char* textPointer(const std::string& text) { return const_cast<char*>(text.c_str()); }
// A null pointer in a platform record becomes an empty string, since a std::string must not be
// built from null.
std::string textOf(const char* text) { return text ? text : ""; }

// The browser's run-time rule: without a browser, failures are reported.
bool runTime(const TNTNetBrowser* browser) { return !browser || browser->IsRunTime(); }

}  // namespace

const vcl::TClassInfo& TNTResourcePerformance::StaticClass() {
  using T = TNTResourcePerformance;
  // The readers are not const because they may refresh the figures first, so the const object a
  // property getter receives is cast before the call.
  auto get = [](std::uint32_t (T::*read)()) {
    return [read](const T& t) { return (const_cast<T&>(t).*read)(); };
  };
  // A setter that drops the value: writing one of these properties is accepted but leaves the
  // figure as it was.
  auto ignore = [](T&, std::uint32_t) {};
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTResourcePerformance", &vcl::TPersistent::StaticClass())
          .Property("Flags", get(&T::Flags), ignore)
          .Property("Speed", get(&T::Speed), ignore)
          .Property("Delay", get(&T::Delay), ignore)
          .Property("OptDataSize", get(&T::OptDataSize), ignore)
          .Build();
  return info;
}

const vcl::TClassInfo& TNTNetResource::StaticClass() {
  using T = TNTNetResource;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTNetResource", &vcl::TPersistent::StaticClass())
          .Property("Scope", &T::Scope, &T::SetScope)
          .Property("ResourceType", &T::ResourceType, &T::SetResourceType)
          .Property("DisplayType", &T::DisplayType, &T::SetDisplayType)
          .Property("Usage", &T::Usage, &T::SetUsage)
          .Property("LocalName", &T::LocalName, &T::SetLocalName)
          .Property("RemoteName", &T::RemoteName, &T::SetRemoteName)
          .Property("Comment", &T::Comment, &T::SetComment)
          .Property("Provider", &T::Provider, &T::SetProvider)
          .Property("Performance", &T::Performance)
          .Build();
  return info;
}

const vcl::TClassInfo& TNTNetProviderInfo::StaticClass() {
  using T = TNTNetProviderInfo;
  auto ignore = [](T&, std::uint32_t) {};
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTNetProviderInfo", &vcl::TPersistent::StaticClass())
          .Property("Version", &T::Version, ignore)
          .Property("Status", &T::Status, ignore)
          .Property("NetType", &T::NetType, ignore)
          .Build();
  return info;
}

const vcl::TClassInfo& TBrowseProperties::StaticClass() {
  using T = TBrowseProperties;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TBrowseProperties", &vcl::TPersistent::StaticClass())
          .Property("Scope", &T::Scope, &T::SetScope)
          .Property("ResourceType", &T::ResourceType, &T::SetResourceType)
          .Property("Usage", &T::Usage, &T::SetUsage)
          .Build();
  return info;
}

const vcl::TClassInfo& TNetResourceList::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TNetResourceList>("TNetResourceList", &TObjectList::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TNTNetBrowser::StaticClass() {
  using T = TNTNetBrowser;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TNTNetBrowser", &vcl::TComponent::StaticClass())
          .Property("CurrentResource", &T::CurrentResource)
          .Property("ProviderName", &T::ProviderName, &T::SetProviderName)
          .Property("ProviderInfo", &T::ProviderInfo)
          .Property("WhatToBrowse", &T::WhatToBrowse)
          .Build();
  return info;
}

// ---- TNTResourcePerformance

void TNTResourcePerformance::Clear() {
  // With the flag down, the next read of a figure goes through Refresh again.
  FWasRefreshed = false;
  FFlags = FSpeed = FDelay = FOptDataSize = 0;
}

bool TNTResourcePerformance::IsRunTime() const { return !FOwner || runTime(FOwner->Owner()); }

void TNTResourcePerformance::Refresh() {
  // Clear leaves the refreshed flag down, so each later read comes back to this test and picks up
  // a usage that has since become connectable.
  if (!FOwner || !(FOwner->Usage() & winapi::RESOURCEUSAGE_CONNECTABLE)) return Clear();
  winapi::NETCONNECTINFOSTRUCT info{};
  // The platform requires the structure's size to be filled in before the call.
  info.cbStructure = sizeof info;
  winapi::NETRESOURCEA record;
  FOwner->GetRecord(record);
  DWORD rc = winapi::MultinetGetConnectionPerformanceA(&record, &info);
  if (rc != winapi::ERROR_SUCCESS) {
    // A failed call does not set the refreshed flag, so figures not read before are asked for
    // again at the next read. The error is reported only at run time.
    if (IsRunTime()) CreateWNetException(static_cast<int>(rc));
    return;
  }
  FSpeed = info.dwSpeed;
  FFlags = info.dwFlags;
  FDelay = info.dwDelay;
  FOptDataSize = info.dwOptDataSize;
  FWasRefreshed = true;
}

// ---- TNTNetResource

TNTNetResource::TNTNetResource(TNTNetBrowser* owner)
    : FPerformance(new TNTResourcePerformance(this)), FOwner(owner) {}

TNTNetResource::~TNTNetResource() { delete FPerformance; }

// Generates one setter per field. An equal value returns before the event, so setting the current
// resource's name to what it already is keeps the browser's cached children; a new value clears
// the performance figures and drops that cache.
#define NET_RESOURCE_SETTER(Name, Field, Type) \
  void TNTNetResource::Set##Name(Type v) {     \
    if (Field == v) return;                    \
    Field = v;                                 \
    FireOnChangeEvent();                       \
  }
NET_RESOURCE_SETTER(DisplayType, FDisplayType, std::uint32_t)
NET_RESOURCE_SETTER(Scope, FScope, std::uint32_t)
NET_RESOURCE_SETTER(Usage, FUsage, std::uint32_t)
NET_RESOURCE_SETTER(ResourceType, FResourceType, std::uint32_t)
NET_RESOURCE_SETTER(RemoteName, FRemoteName, const std::string&)
NET_RESOURCE_SETTER(LocalName, FLocalName, const std::string&)
NET_RESOURCE_SETTER(Provider, FProvider, const std::string&)
NET_RESOURCE_SETTER(Comment, FComment, const std::string&)
#undef NET_RESOURCE_SETTER

void TNTNetResource::Clear() {
  FRemoteName.clear();
  FLocalName.clear();
  FProvider.clear();
  FComment.clear();
  FDisplayType = FScope = FUsage = FResourceType = 0;
  // Raised once, after the last field is reset, so a handler never sees a half-cleared resource.
  // It is raised even when the resource was empty already.
  FireOnChangeEvent();
}

// OpenResource relies on this test to tell the top of the network from a resource to start at, so
// a single non-zero number or non-empty text makes the resource a starting point.
bool TNTNetResource::IsEmpty() const {
  return FRemoteName.empty() && FLocalName.empty() && FProvider.empty() && FComment.empty() &&
         FDisplayType == 0 && FScope == 0 && FUsage == 0 && FResourceType == 0;
}

bool TNTNetResource::IsEqual(const TNTNetResource& o) const {
  return FDisplayType == o.FDisplayType && FScope == o.FScope && FUsage == o.FUsage &&
         FResourceType == o.FResourceType && FRemoteName == o.FRemoteName &&
         FLocalName == o.FLocalName && FProvider == o.FProvider && FComment == o.FComment;
}

void TNTNetResource::Assign(const vcl::TPersistent& source) {
  if (const auto* other = dynamic_cast<const TNTNetResource*>(&source)) {
    // Assigning a resource to itself ends here, without a change event and with its performance
    // figures kept.
    if (other == this) return;
    winapi::NETRESOURCEA record;
    other->GetRecord(record);
    // The record points into other's strings; SetRecord copies them, so the two resources share
    // nothing afterwards.
    SetRecord(record);
    FireOnChangeEvent();
    return;
  }
  vcl::TPersistent::Assign(source);
}

void TNTNetResource::GetRecord(winapi::NETRESOURCEA& record) const {
  record = winapi::NETRESOURCEA{};
  record.dwScope = FScope;
  record.dwType = FResourceType;
  record.dwDisplayType = FDisplayType;
  record.dwUsage = FUsage;
  record.lpLocalName = textPointer(FLocalName);
  record.lpRemoteName = textPointer(FRemoteName);
  record.lpComment = textPointer(FComment);
  record.lpProvider = textPointer(FProvider);
}

void TNTNetResource::SetRecord(const winapi::NETRESOURCEA& record) {
  FScope = record.dwScope;
  FResourceType = record.dwType;
  FDisplayType = record.dwDisplayType;
  FUsage = record.dwUsage;
  FLocalName = textOf(record.lpLocalName);
  FRemoteName = textOf(record.lpRemoteName);
  FComment = textOf(record.lpComment);
  FProvider = textOf(record.lpProvider);
}

void TNTNetResource::FireOnChangeEvent() {
  // The figures were read for the old values. Clearing them before the handler runs means a
  // handler that reads them triggers a new refresh instead of getting stale numbers.
  FPerformance->Clear();
  if (OnChange) OnChange(this);
}

// ---- TNTNetProviderInfo

void TNTNetProviderInfo::Clear() { FStatus = FVersion = FNetType = 0; }

bool TNTNetProviderInfo::IsRunTime() const { return runTime(FOwner); }

void TNTNetProviderInfo::Refresh(const std::string& ProviderName) {
  // Cleared first, so that an empty name or a failed call leaves zeros and not the previous
  // provider's values.
  Clear();
  if (ProviderName.empty()) return;
  winapi::NETINFOSTRUCT info{};
  info.cbStructure = sizeof info;
  DWORD rc = winapi::WNetGetNetworkInformationA(ProviderName.c_str(), &info);
  if (rc != winapi::ERROR_SUCCESS) {
    if (IsRunTime()) CreateWNetException(static_cast<int>(rc));
    return;
  }
  FStatus = info.dwStatus;
  FVersion = info.dwProviderVersion;
  // The platform gives the type as a 16-bit word, widened before the shift so that no bits are
  // lost: 0x0002 becomes 0x00020000.
  FNetType = static_cast<std::uint32_t>(info.wNetType) << 16;
}

// ---- TBrowseProperties

void TBrowseProperties::SetUsage(std::uint32_t v) {
  // The browser listens to OnChange and drops its cached children, so an unchanged value must not
  // raise it. The two setters below follow the same rule.
  if (FUsage == v) return;
  FUsage = v;
  if (OnChange) OnChange(this);
}
void TBrowseProperties::SetScope(std::uint32_t v) {
  if (FScope == v) return;
  FScope = v;
  if (OnChange) OnChange(this);
}
void TBrowseProperties::SetResourceType(std::uint32_t v) {
  if (FResourceType == v) return;
  FResourceType = v;
  if (OnChange) OnChange(this);
}

void TBrowseProperties::Assign(const vcl::TPersistent& source) {
  if (const auto* other = dynamic_cast<const TBrowseProperties*>(&source)) {
    FUsage = other->FUsage;
    FScope = other->FScope;
    FResourceType = other->FResourceType;
    return;
  }
  vcl::TPersistent::Assign(source);
}

int TNetResourceList::Add(TNTNetResource* resource) {
  // Inserting at Count() appends; the returned index is that of the new item, so adding to a list
  // of three gives 3.
  Insert(Count(), resource);
  return Count() - 1;
}

// ---- TNTNetBrowser

TNTNetBrowser::TNTNetBrowser(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      FCurrentResource(new TNTNetResource(this)),
      FParentResource(new TNTNetResource(this)),
      FProviderInfo(new TNTNetProviderInfo(this)),
      FWhatToBrowse(new TBrowseProperties) {
  // Both objects feed the same handler, because a change to either makes the cached children out
  // of date. The parent resource gets no handler: filling it does not affect them.
  FCurrentResource->OnChange = [this](vcl::TObject* s) { OnCurrentResourceChange(s); };
  FWhatToBrowse->OnChange = [this](vcl::TObject* s) { OnCurrentResourceChange(s); };
}

TNTNetBrowser::~TNTNetBrowser() {
  // The handle is closed first, while the members are still alive, as closing may report an error.
  CloseResource();
  delete FSubResources;
  delete FWhatToBrowse;
  delete FProviderInfo;
  delete FParentResource;
  delete FCurrentResource;
}

void TNTNetBrowser::report(std::uint32_t code) const {
  // Silent while the component is loading or being designed.
  if (IsRunTime()) CreateWNetException(static_cast<int>(code));
}

void TNTNetBrowser::SetCurrentResource(TNTNetResource* resource) {
  // The comparison also covers being handed the current resource itself; in both cases the cached
  // children stay.
  if (!resource || resource->IsEqual(*FCurrentResource)) return;
  winapi::NETRESOURCEA record;
  resource->GetRecord(record);
  FCurrentResource->SetRecord(record);
  // SetRecord raises no change event, so the cache is dropped by hand here.
  delete FSubResources;
  FSubResources = nullptr;
}

void TNTNetBrowser::OnCurrentResourceChange(vcl::TObject*) {
  // Frees the list that SubResources returned earlier, so callers must not hold on to that pointer
  // across a change. The next SubResources call reads the children again.
  delete FSubResources;
  FSubResources = nullptr;
}

TNetResourceList* TNTNetBrowser::SubResources() {
  // The test is for a list, not for its content: an empty result, even one left by a failure, is
  // kept and not read again until a change drops it.
  if (!FSubResources) {
    FSubResources = new TNetResourceList(this);
    GetSubResources(FSubResources);
  }
  return FSubResources;
}

void TNTNetBrowser::SetProviderName(const std::string& name) {
  // The name is stored before the refresh, so setting the same name again does not ask the
  // platform again, even after a failure.
  if (name == FProviderName) return;
  FProviderName = name;
  FProviderInfo->Refresh(name);
}

bool TNTNetBrowser::OpenResource() {
  CloseResource();
  DWORD scope = FWhatToBrowse->Scope();
  // Declared outside the if because start may point to it until the open call is made. Its texts
  // in turn point into the current resource.
  winapi::NETRESOURCEA record;
  const winapi::NETRESOURCEA* start = nullptr;
  // Connected and remembered resources are listed without a starting point, whatever the current
  // resource is. In the other scopes an empty current resource leaves start null, which means the
  // top of the network.
  if (!FCurrentResource->IsEmpty() && scope != winapi::RESOURCE_CONNECTED &&
      scope != winapi::RESOURCE_REMEMBERED) {
    FCurrentResource->GetRecord(record);
    start = &record;
  }
  winapi::HANDLE_ENUM handle = nullptr;
  DWORD rc = winapi::WNetOpenEnumA(scope, FWhatToBrowse->ResourceType(), FWhatToBrowse->Usage(),
                                   start, &handle);
  if (rc == winapi::ERROR_SUCCESS)
    FHandle = handle;
  else
    report(rc);
  return FHandle != nullptr;
}

void TNTNetBrowser::CloseResource() {
  if (!FHandle) return;
  DWORD rc = winapi::WNetCloseEnum(FHandle);
  // Reset before the report, so the handle is not closed twice; a further call returns at once.
  FHandle = nullptr;
  if (rc != winapi::ERROR_SUCCESS) report(rc);
}

void TNTNetBrowser::GetSubResources(TNetResourceList* list) {
  // Closes the enumeration however the method is left, including by an exception while resources
  // are being created.
  struct CloseAtEnd {
    TNTNetBrowser* browser;
    ~CloseAtEnd() { browser->CloseResource(); }
  } closeAtEnd{this};
  OpenResource();
  std::vector<char> buffer(16384);
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    // Both values are overwritten by the call, so they are set anew on each pass. A count of
    // 0xFFFFFFFF asks for as many entries as fit in the buffer.
    DWORD count = 0xFFFFFFFF, size = static_cast<DWORD>(buffer.size());
    DWORD rc = winapi::WNetEnumResourceA(FHandle, &count, buffer.data(), &size);
    if (rc != winapi::ERROR_SUCCESS && rc != winapi::ERROR_MORE_DATA &&
        rc != winapi::ERROR_NO_MORE_ITEMS) {
      report(rc);
      break;
    }
    const auto* records = reinterpret_cast<const winapi::NETRESOURCEA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      auto* resource = new TNTNetResource(this);
      // The record's texts lie in the buffer, which the next pass overwrites, so they must be
      // copied now.
      resource->SetRecord(records[i]);
      list->Add(resource);
    }
    if (rc == winapi::ERROR_NO_MORE_ITEMS) break;
    if (rc == winapi::ERROR_MORE_DATA && count == 0) {
      // One entry larger than the buffer: asking again with the same buffer
      // would get the same answer for ever.
      if (size <= buffer.size() || size > kMaxEnumBuffer) {
        report(rc);
        break;
      }
      // With the first buffer of 16384 bytes, an answer asking for 20000 grows it to 20000 and the
      // loop asks again. An answer of 16384 or less, or above 1048576, has already ended the loop
      // with a report.
      buffer.resize(size);
    }
  }
}

TNTNetResource* TNTNetBrowser::GetParentResource() {
  // Emptied first, so that a failure returns an empty parent and not the one from the previous
  // call.
  FParentResource->Clear();
  winapi::NETRESOURCEA record;
  FCurrentResource->GetRecord(record);
  std::vector<char> buffer(255);
  DWORD size = static_cast<DWORD>(buffer.size());
  DWORD rc = winapi::WNetGetResourceParentA(&record, buffer.data(), &size);
  // On this answer size holds the bytes needed: if it says 400, the buffer becomes 400 bytes and
  // the question is put once more. A second refusal is treated as an error.
  if (rc == winapi::ERROR_MORE_DATA) {
    buffer.assign(size, 0);
    rc = winapi::WNetGetResourceParentA(&record, buffer.data(), &size);
  }
  if (rc == winapi::ERROR_SUCCESS)
    FParentResource->SetRecord(*reinterpret_cast<const winapi::NETRESOURCEA*>(buffer.data()));
  else
    CreateWNetException(static_cast<int>(rc));
  return FParentResource;
}

std::string GetIPAddress(const std::string& HostName) {
  std::vector<std::string> addresses = winapi::hostAddressesV4(HostName);
  // Only the first address is used when a host has several.
  return addresses.empty() ? "Unknown" : addresses.front();
}

}  // namespace winadmin
