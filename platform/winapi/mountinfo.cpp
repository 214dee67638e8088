/*
 * Turns mountinfo text into a list of mounts and tells which one holds a path. parse cuts the text
 * into lines and fields and unescapes the fields it keeps. find scans that list, and its result
 * points into the caller's vector, so it lasts only while the vector is unchanged.
 */
#include "platform/winapi/mountinfo.h"

namespace winapi::mountinfo {
namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // The pieces are views into line: no text is copied, and a run of spaces leaves no empty
    // field.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::string unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
        isOctal(field[i + 2]) && isOctal(field[i + 3])) {
      int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      // \040 gives 0*64 + 4*8 + 0 = 32, a space. Three digits can reach 511, so a value over 255
      // is no byte and its backslash is copied as text.
      if (v <= 0xFF) {
        out += static_cast<char>(v);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<Mount> parse(std::string_view text) {
  std::vector<Mount> out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> f = fields(line);
    if (f.size() < 7) continue;
    // The optional fields start at index 6 and vary in number, so the separator is searched for
    // from there.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 1 >= f.size()) continue;
    Mount m;
    m.mountPoint = unescape(f[4]);
    m.fsType = unescape(f[dash + 1]);
    if (dash + 2 < f.size()) m.source = unescape(f[dash + 2]);
    if (m.mountPoint.empty() || m.mountPoint[0] != '/') continue;
    out.push_back(std::move(m));
  }
  return out;
}

const Mount* find(const std::vector<Mount>& mounts, std::string_view path) {
  const Mount* best = nullptr;
  for (const Mount& m : mounts) {
    std::string_view mp = m.mountPoint;
    bool holds = false;
    if (mp == "/") {
      holds = !path.empty() && path[0] == '/';
    } else if (path.size() >= mp.size() && path.compare(0, mp.size(), mp) == 0) {
      // The next character must be a slash: "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
      holds = path.size() == mp.size() || path[mp.size()] == '/';
    }
    // ">=": of equal mount points the later line is the one on top.
    if (holds && (!best || mp.size() >= best->mountPoint.size())) best = &m;
  }
  return best;
}

}  // namespace winapi::mountinfo
