#pragma once
// TNTNetBrowser: walks the network neighbourhood (providers, domains,
// servers, shares) through the WNet functions; GetIPAddress: a host name's
// first IPv4 address.
//
// The console lists the children of a resource by setting CurrentResource
// (CurrentResource()->Clear() for the top of the network) and calling
// GetSubResources with a list that does not own its items; it goes one
// level up with GetParentResource. The discovery wizard sets
// CurrentResource()->SetRemoteName(domain) and lists that domain's servers.
//
// Failures go to the error hook (nt_exception.h) and leave an empty list, an
// empty parent or zero figures; nothing is raised. An enumeration answer of
// "more data" with nothing in it grows the buffer to the size the answer
// asks for (up to kMaxEnumBuffer) instead of asking again with the same one.

#include <cstdint>
#include <string>

#include "platform/vcl/core/component.h"
#include "platform/winapi/browse.h"
#include "winadmin/object_list.h"

namespace winadmin {

class TNTNetBrowser;
class TNTNetResource;

class TNTResourcePerformance : public vcl::TPersistent {
  VCL_CLASS(TNTResourcePerformance)
 public:
  explicit TNTResourcePerformance(TNTNetResource* owner) : FOwner(owner) {}
  void Clear();
  // Reads the link figures of the owner's connection; a resource that is
  // not connectable has none, and the platform is not asked.
  void Refresh();
  bool IsRunTime() const;
  bool WasRefreshed() const { return FWasRefreshed; }
  // Each read refreshes first while the figures are not read.
  std::uint32_t Flags() { return fresh().FFlags; }
  std::uint32_t Speed() { return fresh().FSpeed; }  // 100 bit/s
  std::uint32_t Delay() { return fresh().FDelay; }  // milliseconds
  std::uint32_t OptDataSize() { return fresh().FOptDataSize; }
  TNTNetResource* Owner() const { return FOwner; }

 private:
  TNTResourcePerformance& fresh() {
    if (!FWasRefreshed) Refresh();
    return *this;
  }
  bool FWasRefreshed = false;
  std::uint32_t FFlags = 0, FSpeed = 0, FDelay = 0, FOptDataSize = 0;
  TNTNetResource* FOwner;
};

class TNTNetResource : public vcl::TPersistent {
  VCL_CLASS(TNTNetResource)
 public:
  explicit TNTNetResource(TNTNetBrowser* owner);
  ~TNTNetResource() override;
  TNTNetResource(const TNTNetResource&) = delete;
  TNTNetResource& operator=(const TNTNetResource&) = delete;

  std::uint32_t DisplayType() const { return FDisplayType; }
  std::uint32_t Scope() const { return FScope; }
  std::uint32_t Usage() const { return FUsage; }
  std::uint32_t ResourceType() const { return FResourceType; }
  const std::string& RemoteName() const { return FRemoteName; }
  const std::string& LocalName() const { return FLocalName; }
  const std::string& Provider() const { return FProvider; }
  const std::string& Comment() const { return FComment; }
  TNTResourcePerformance* Performance() const { return FPerformance; }
  TNTNetBrowser* Owner() const { return FOwner; }

  // A differing value is stored and the change raised.
  void SetDisplayType(std::uint32_t v);
  void SetScope(std::uint32_t v);
  void SetUsage(std::uint32_t v);
  void SetResourceType(std::uint32_t v);
  void SetRemoteName(const std::string& v);
  void SetLocalName(const std::string& v);
  void SetProvider(const std::string& v);
  void SetComment(const std::string& v);

  void Clear();
  bool IsEmpty() const;
  // All eight values equal, texts compared exactly.
  bool IsEqual(const TNTNetResource& other) const;
  void Assign(const vcl::TPersistent& source) override;
  // The record's text pointers point into this resource and stay valid
  // while it is not changed; an empty text is an empty string.
  void GetRecord(winapi::NETRESOURCEA& record) const;
  // Copies the record's values; raises no change.
  void SetRecord(const winapi::NETRESOURCEA& record);
  // Clears the performance figures, then calls OnChange.
  void FireOnChangeEvent();

  vcl::TNotifyEvent OnChange;

 private:
  std::uint32_t FDisplayType = 0, FScope = 0, FUsage = 0, FResourceType = 0;
  std::string FRemoteName, FLocalName, FProvider, FComment;
  TNTResourcePerformance* FPerformance;
  TNTNetBrowser* FOwner;
};

class TNTNetProviderInfo : public vcl::TPersistent {
  VCL_CLASS(TNTNetProviderInfo)
 public:
  explicit TNTNetProviderInfo(TNTNetBrowser* owner) : FOwner(owner) {}
  void Clear();
  void Refresh(const std::string& ProviderName);
  bool IsRunTime() const;
  std::uint32_t Status() const { return FStatus; }
  std::uint32_t Version() const { return FVersion; }
  // The provider's network type in the high word, as the WNNC_NET codes.
  std::uint32_t NetType() const { return FNetType; }

 private:
  std::uint32_t FStatus = 0, FVersion = 0, FNetType = 0;
  TNTNetBrowser* FOwner;
};

class TBrowseProperties : public vcl::TPersistent {
  VCL_CLASS(TBrowseProperties)
 public:
  std::uint32_t Usage() const { return FUsage; }
  std::uint32_t Scope() const { return FScope; }
  std::uint32_t ResourceType() const { return FResourceType; }
  void SetUsage(std::uint32_t v);
  void SetScope(std::uint32_t v);
  void SetResourceType(std::uint32_t v);
  // Copies the three values without calling OnChange.
  void Assign(const vcl::TPersistent& source) override;
  vcl::TNotifyEvent OnChange;

 private:
  std::uint32_t FUsage = 19;  // connectable, container and attached
  std::uint32_t FScope = winapi::RESOURCE_GLOBALNET;
  std::uint32_t FResourceType = winapi::RESOURCETYPE_ANY;
};

class TNetResourceList : public TObjectList {
  VCL_CLASS(TNetResourceList)
 public:
  explicit TNetResourceList(vcl::TObject* parent = nullptr) : TObjectList(parent) {}
  TNTNetResource* Items(int i) const { return static_cast<TNTNetResource*>(TObjectList::Items(i)); }
  int Add(TNTNetResource* resource);
};

class TNTNetBrowser : public vcl::TComponent {
  VCL_CLASS(TNTNetBrowser)
 public:
  // The largest enumeration buffer a "more data" answer may ask for.
  static constexpr std::uint32_t kMaxEnumBuffer = 1u << 20;

  explicit TNTNetBrowser(vcl::TComponent* owner);
  ~TNTNetBrowser() override;

  TNTNetResource* CurrentResource() const { return FCurrentResource; }
  // Copies resource unless it equals the current one.
  void SetCurrentResource(TNTNetResource* resource);
  // The children of CurrentResource, read once and kept until it changes.
  TNetResourceList* SubResources();
  // Appends a new resource for each child of CurrentResource to list.
  void GetSubResources(TNetResourceList* list);
  // The parent of CurrentResource; owned by the browser, overwritten by the
  // next call.
  TNTNetResource* GetParentResource();
  const std::string& ProviderName() const { return FProviderName; }
  void SetProviderName(const std::string& name);
  TNTNetProviderInfo* ProviderInfo() const { return FProviderInfo; }
  TBrowseProperties* WhatToBrowse() const { return FWhatToBrowse; }
  winapi::HANDLE_ENUM Handle() const { return FHandle; }

  bool OpenResource();
  void CloseResource();
  bool IsRunTime() const { return !IsLoading() && !IsDesigning(); }
  void OnCurrentResourceChange(vcl::TObject* sender);

 private:
  void report(std::uint32_t code) const;

  TNTNetResource* FCurrentResource;
  TNTNetResource* FParentResource;
  winapi::HANDLE_ENUM FHandle = nullptr;
  TNetResourceList* FSubResources = nullptr;
  std::string FProviderName;
  TNTNetProviderInfo* FProviderInfo;
  TBrowseProperties* FWhatToBrowse;
};

// The host's first IPv4 address in dotted form; "Unknown" when the name
// does not resolve. Any thread.
std::string GetIPAddress(const std::string& HostName);

}  // namespace winadmin
