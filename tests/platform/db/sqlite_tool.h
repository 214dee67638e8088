#pragma once
// The sqlite3 command-line tool, for tests that look at a database file as
// another program sees it.

#include <cstdio>
#include <string>

namespace db_test {

// Runs the tool on a database file; its output (standard error included).
inline std::string sqliteTool(const std::string& file, const std::string& sql,
                              int* status = nullptr) {
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string cmd = "sqlite3 " + quote(file) + " " + quote(sql) + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

}  // namespace db_test
