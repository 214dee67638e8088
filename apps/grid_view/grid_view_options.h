#pragma once
// GridView's command line: one table of options, a row each (its name,
// the name of its value, its help and what it asks for). A new option is
// one more row; what fills the grid joins the loads, which run after the
// settings in the order given.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {
class TObject;
}
namespace grid {
class TSmartGrid;
}

namespace grid_view {

// What a run was asked for.
struct Request {
  // --set PATH=VALUE in the order given, applied before anything else.
  std::vector<std::pair<std::string, std::string>> settings;
  // What fills the grid, in the order given; each answers an error text,
  // empty when it worked.
  std::vector<std::function<std::string(grid::TSmartGrid&)>> loads;
  std::string dumpPath;
  bool exitAtOnce = false;
  bool help = false;
};

struct OptionRow {
  std::string_view name;   // "--tsv"
  std::string_view value;  // the value's name in the help ("FILE"); empty for a flag
  std::string_view help;
  // Takes the option (value empty for a flag); an error text, empty when fine.
  std::string (*take)(Request& request, const std::string& value);
};

const std::vector<OptionRow>& OptionTable();
std::string Usage();
// The arguments after the program's name. False with error for an option
// that is not in the table or lacks its value, or that its row refuses.
bool ParseOptions(const std::vector<std::string>& args, Request& request, std::string& error);
// The settings, then the loads; false with error at the first that fails.
bool ApplyRequest(grid::TSmartGrid& grid, const Request& request, std::string& error);

// A published property by its dotted path from root, resolved as the
// property saver resolves its lines ("MouseActions.RowSelect"), set from
// its text form ("True", "[goColSizing]", "12"); an error text, empty when
// it was set.
std::string SetPublished(vcl::TObject* root, const std::string& path, const std::string& value);
// The counts and cells from a file of tab-separated lines.
std::string LoadTsv(grid::TSmartGrid& grid, const std::string& path);

}  // namespace grid_view
