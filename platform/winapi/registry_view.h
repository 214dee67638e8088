#pragma once
// What a registry key handle shows, whatever back end serves it: the key's
// sub-key names in enumeration order and its values. Internal to the layer.

#include <string>
#include <vector>

#include "platform/winapi/host_model.h"

namespace winapi::registry {

struct KeyRef {
  std::string host;     // model host, "" for this computer
  HKEY root = nullptr;  // predefined key
  std::vector<std::string> path;
  REGSAM access = 0;
};

struct KeyView {
  std::vector<std::string> subkeys;  // sorted by upper-cased name
  std::vector<RegNode::Value> values;
};

// ERROR_SUCCESS with view filled, ERROR_FILE_NOT_FOUND when the key does not
// exist, or the back end's error.
LONG viewOf(const KeyRef& ref, KeyView& view);

// Back ends.
LONG treeView(const RegNode& root, const std::vector<std::string>& path, KeyView& view);
LONG linuxView(HKEY root, const std::vector<std::string>& path, KeyView& view);

// The performance keys: HKEY_PERFORMANCE_DATA's values, and the name
// tables under SOFTWARE\Microsoft\Windows NT\CurrentVersion\Perflib\009
// laid over any back end's view (rc is the back end's answer).
LONG performanceValue(const KeyRef& ref, std::string_view name, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LONG perflibView(const KeyRef& ref, LONG rc, KeyView& view);
// The event sources of the model under SYSTEM\CurrentControlSet\Services\EventLog.
LONG eventSourceView(const KeyRef& ref, LONG rc, KeyView& view);
// Simple MAPI's keys on this computer when the model sets MAPI up.
LONG mapiView(const KeyRef& ref, LONG rc, KeyView& view);

}  // namespace winapi::registry
