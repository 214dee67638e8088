/*
 * Serves message texts from the JSON model as if they came from Windows modules loaded as data
 * files. LoadLibraryExA finds the path in the local or a remote host's section, copies its texts
 * into an object and returns a handle to it; moduleText looks up texts through that handle until
 * release removes it. The Windows directory is also answered from the model.
 */
#include "platform/winapi/message_files.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "platform/runtime/strings.h"
#include "platform/winapi/access.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

// Texts by message id, copied out of the model at load time, so a later change to the model does
// not alter a module that is already loaded.
struct MessageFile {
  std::map<DWORD, std::string> texts;
};

HMODULE failModule(DWORD code) {
  SetLastError(code);
  return nullptr;
}

// Makes "C:/Windows/X.DLL" and "c:\windows\x.dll" compare equal. Parts such as ".." are not
// resolved.
std::string normalPath(const std::string& path) {
  std::string out = rtl::LowerCase(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

bool parseId(const std::string& key, DWORD& id) {
  // Ten characters are enough for the largest id either way, "4294967295" or "0xFFFFFFFF".
  if (key.empty() || key.size() > 10) return false;
  std::size_t used = 0;
  try {
    // Base 0 lets the prefix choose: "16" and "0x10" both give 16, while "010" is octal and gives
    // 8. "-1" wraps to a huge value and fails the range check, and "12a" fails because not all of
    // it was used.
    unsigned long long v = std::stoull(key, &used, 0);
    if (used != key.size() || v > 0xFFFFFFFFull) return false;
    id = static_cast<DWORD>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The file at path in a message_files section, or none.
std::shared_ptr<MessageFile> fileOf(const Json* raw, const std::string& path) {
  if (!raw || !raw->is_object()) return nullptr;
  auto files = raw->find("message_files");
  if (files == raw->end() || !files->is_object()) return nullptr;
  std::string wanted = normalPath(path);
  for (auto f = files->begin(); f != files->end(); ++f) {
    if (normalPath(f.key()) != wanted || !f->is_object()) continue;
    auto out = std::make_shared<MessageFile>();
    for (auto m = f->begin(); m != f->end(); ++m) {
      DWORD id = 0;
      // An entry with a malformed id or a value that is not text is skipped, and the rest of the
      // file still loads.
      if (!parseId(m.key(), id) || !m->is_string()) continue;
      out->texts[id] = m->get<std::string>() + "\r\n";
    }
    return out;
  }
  return nullptr;
}

}  // namespace

HMODULE LoadLibraryExA(const char* fileName, HANDLE /*file*/, DWORD flags) {
  // Without the data file flag the call is an ordinary library load and the model's message files
  // are not consulted.
  if (!(flags & LOAD_LIBRARY_AS_DATAFILE)) return LoadLibraryA(fileName);
  std::string name(byteView(fileName));
  if (name.empty()) return failModule(ERROR_INVALID_PARAMETER);
  ModelPtr model = model::current();
  const Json* raw = model->local.raw;
  std::string path = name;
  if (name.size() > 2 && name[0] == '\\' && name[1] == '\\') {
    // \\HOST\X$\rest: drive X of HOST, through its administrative share.
    std::size_t cut = name.find('\\', 2);
    if (cut == std::string::npos) return failModule(ERROR_BAD_NETPATH);
    std::size_t shareEnd = name.find('\\', cut + 1);
    // For "\\SRV\C$\WINDOWS\x.dll" the host is "\\SRV", the share "C$" and the resulting path
    // "C:\WINDOWS\x.dll". Only a drive letter followed by "$" is accepted as a share.
    std::string share = name.substr(cut + 1, shareEnd == std::string::npos ? std::string::npos
                                                                            : shareEnd - cut - 1);
    if (share.size() != 2 || share[1] != '$' || !std::isalpha(static_cast<unsigned char>(share[0])))
      return failModule(ERROR_BAD_NET_NAME);
    Target target;
    if (DWORD rc = openTarget(name.substr(0, cut), Family::Net, Level::Admin, target))
      return failModule(rc);
    // A UNC name that leads back to this machine keeps the local section chosen above.
    if (!target.local()) {
      if (!target.host->server) return failModule(ERROR_BAD_NETPATH);
      raw = target.host->raw;
    }
    path = std::string(1, share[0]) + ":" +
           (shareEnd == std::string::npos ? std::string("\\") : name.substr(shareEnd));
  }
  auto file = fileOf(raw, path);
  if (!file) return failModule(ERROR_MOD_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HMODULE>(handles::add(HandleKind::DataModule, file));
}

DWORD GetWindowsDirectoryA(char* buffer, DWORD size) {
  ModelPtr model = model::current();
  std::string dir = "C:\\WINDOWS";
  if (model->local.raw && model->local.raw->is_object()) {
    auto it = model->local.raw->find("windows_directory");
    if (it != model->local.raw->end() && it->is_string()) dir = it->get<std::string>();
  }
  // The two results differ by the NUL: for "C:\WINDOWS" a null buffer or a size of 10 returns 11,
  // the size needed, while a size of 11 copies the text and returns its length, 10.
  if (!buffer || size < dir.size() + 1) {
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(dir.size() + 1);
  }
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(dir.size());
}

namespace messages {

// An unknown handle and an unknown id give different codes, and text is left untouched in both
// cases.
DWORD moduleText(HMODULE module, DWORD id, std::string& text) {
  auto file = handles::get<MessageFile>(reinterpret_cast<std::uintptr_t>(module),
                                        HandleKind::DataModule);
  if (!file) return ERROR_INVALID_HANDLE;
  auto it = file->texts.find(id);
  if (it == file->texts.end()) return ERROR_MR_MID_NOT_FOUND;
  text = it->second;
  return ERROR_SUCCESS;
}

bool release(HMODULE module) {
  // Naming the kind restricts the removal to handles that LoadLibraryExA registered as data
  // modules.
  return handles::remove(reinterpret_cast<std::uintptr_t>(module), HandleKind::DataModule);
}

}  // namespace messages
}  // namespace winapi
