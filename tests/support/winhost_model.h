#pragma once
// A simulated Windows network for tests: builds a host model, writes it to
// the process's $VANTOREL_WINHOST (see test_main.cpp) and reads back the
// journal the layer appends to it.
//
// The model starts with this computer "TESTPC" (user "tester", an
// administrator, no domain) whose every facility uses the model rather than
// the Linux facts, so a test sees only what it wrote. Tests that do not use
// it see the real facts of this computer.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

class WinHostModel {
 public:
  using Json = nlohmann::json;

  WinHostModel() {
    doc_ = Json{
        {"local",
         {{"name", "TESTPC"}, {"user", "tester"}, {"admin", true}, {"backends", {{"*", "model"}}}}},
        {"network", {{"providers", Json::array()}, {"domains", Json::array()}}},
        {"hosts", Json::array()},
        {"journal", Json::array()}};
  }

  Json& doc() { return doc_; }
  Json& local() { return doc_["local"]; }

  // A reachable host with the given accounts ({name, password, admin}).
  Json& addHost(const std::string& name, const std::string& domain = "") {
    doc_["hosts"].push_back(
        Json{{"name", name}, {"domain", domain}, {"reachable", true}, {"accounts", Json::array()}});
    return doc_["hosts"].back();
  }
  Json& host(const std::string& name) {
    for (Json& h : doc_["hosts"])
      if (h["name"] == name) return h;
    return addHost(name);
  }
  static void addAccount(Json& host, const std::string& name, const std::string& password,
                         bool admin, const std::string& sid = "") {
    Json a{{"name", name}, {"password", password}, {"admin", admin}};
    if (!sid.empty()) a["sid"] = sid;
    host["accounts"].push_back(a);
  }
  void addDomain(const std::string& name, const std::string& pdc) {
    doc_["network"]["domains"].push_back(Json{
        {"name", name}, {"provider", "Microsoft Windows Network"}, {"comment", ""}, {"pdc", pdc}});
  }

  static std::string path() {
    const char* p = std::getenv("VANTOREL_WINHOST");
    return p ? p : "";
  }

  // Replaces the file (a new inode, so every reader sees the change).
  void write() const { writeText(doc_.dump(2)); }
  static void writeText(const std::string& text) {
    std::string tmp = path() + ".fixture";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text;
    }
    std::filesystem::rename(tmp, path());
  }
  static void remove() {
    std::error_code ec;
    std::filesystem::remove(path(), ec);
  }

  // The file as it is now.
  static std::string text() {
    std::ifstream in(path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static Json read() {
    Json j = Json::parse(text(), nullptr, false);
    return j;
  }
  static std::vector<Json> journal() {
    std::vector<Json> out;
    Json j = read();
    if (j.is_object() && j.contains("journal") && j["journal"].is_array())
      for (const Json& e : j["journal"]) out.push_back(e);
    return out;
  }

 private:
  Json doc_;
};

}  // namespace testing_support
