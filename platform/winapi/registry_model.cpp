// Registry trees of the model (model hosts, and this computer's "model"
// registry facility).
#include "platform/winapi/registry_view.h"

namespace winapi::registry {

LONG treeView(const RegNode& root, const std::vector<std::string>& path, KeyView& view) {
  const RegNode* node = &root;
  for (const std::string& part : path) {
    node = node->child(part);
    if (!node) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  }
  view.subkeys.clear();
  for (const RegNode& c : node->children) view.subkeys.push_back(c.name);
  view.values = node->values;
  return 0;
}

}  // namespace winapi::registry
