/*
 * Turns command-line arguments into a Request and then carries that Request out on a grid.
 * ParseOptions finds each argument's row in OptionTable and calls its take function, which checks
 * the form of the value and records a setting, a load or a flag without touching the grid.
 * ApplyRequest later sets the published properties and then runs the loads, closures that read
 * files, install event handlers or change formats. Take functions and loads report errors as
 * strings, an empty one meaning success, and the first error stops the work. Usage prints from the
 * same table that ParseOptions searches.
 */
#include "apps/grid_view/grid_view_options.h"

#include <algorithm>

#include "apps/grid_view/grid_text.h"
#include "grid/gif_frames.h"
#include "grid/grid_editors.h"
#include "grid/smart_grid.h"
#include "kits/property_saver.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/core/prop_access.h"

namespace grid_view {

namespace {

// Outside files are read whole, up to this size; the grid is bounded too.
constexpr size_t kMostFileBytes = 16 * 1024 * 1024;
constexpr size_t kMostColumns = 1000;

// Splits at the first '=', so the value may hold more of them: "A.B=x=y" gives path "A.B" and
// value "x=y". An empty value is accepted, an empty path is not. Whether the property exists is
// found out only in SetPublished.
std::string takeSet(Request& request, const std::string& value) {
  const size_t eq = value.find('=');
  if (eq == std::string::npos || eq == 0) return "--set takes PATH=VALUE, not \"" + value + "\"";
  request.settings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
  return {};
}

std::string takeTsv(Request& request, const std::string& path) {
  // The path is captured by copy because the closure runs in ApplyRequest, after the argument
  // string it came from has gone. The file is not opened while parsing.
  request.loads.push_back([path](grid::TSmartGrid& g) { return LoadTsv(g, path); });
  return {};
}

// A grid error (a file that cannot be opened, no spreadsheet server) as
// the load's error text.
std::string gridLoad(grid::TSmartGrid& g, const std::function<void(grid::TSmartGrid&)>& load) {
  // Only rtl::Exception becomes an error text; an exception of another type passes through to the
  // caller of ApplyRequest.
  try {
    load(g);
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return {};
}

std::string takeCsv(Request& request, const std::string& path) {
  request.loads.push_back(
      [path](grid::TSmartGrid& g) { return gridLoad(g, [&](grid::TSmartGrid& x) { x.LoadFromCSV(path); }); });
  return {};
}

std::string takeXls(Request& request, const std::string& path) {
  request.loads.push_back(
      [path](grid::TSmartGrid& g) { return gridLoad(g, [&](grid::TSmartGrid& x) { x.LoadFromXLS(path); }); });
  return {};
}

std::string takeDelimiter(Request& request, const std::string& value) {
  char delimiter;
  if (value.size() == 1)
    delimiter = value[0];
  else if (value == "TAB")
    delimiter = '\t';
  else
    return "--delimiter takes one character or TAB, not \"" + value + "\"";
  // Setting the delimiter is itself a load, so it keeps its place among the files: in "--csv a
  // --delimiter ; --csv b" only b is read with the semicolon set here.
  request.loads.push_back([delimiter](grid::TSmartGrid& g) {
    g.Delimiter = delimiter;
    return std::string();
  });
  return {};
}

// The editor kinds by their names.
constexpr std::string_view kEditorNames[] = {
    "edNormal",         "edSpinEdit",       "edComboEdit",    "edComboList",
    "edEditBtn",        "edCheckBox",       "edDateEdit",     "edDateEditUpDown",
    "edTimeEdit",       "edButton",         "edDataCheckBox", "edNumeric",
    "edPositiveNumeric", "edFloat",         "edCapital",      "edMixedCase",
    "edPassword",       "edUnitEditBtn",    "edLowerCase",    "edUpperCase",
    "edFloatSpinEdit",  "edTimeSpinEdit",   "edDateSpinEdit", "edNumericEditBtn",
    "edFloatEditBtn",   "edCustom",         "edRichEdit"};

// COL=REST: the column and the rest; false for a bad column.
bool columnAndRest(const std::string& value, int& col, std::string& rest) {
  // The first '=' ends the column, so the rest may contain others: "2=a=b" gives column 2 and
  // "a=b". "=x", "x=y" and "-1=y" are all refused; for the last, col has already been written when
  // false is returned.
  const size_t eq = value.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  int32_t parsed = 0;
  if (!rtl::TryStrToInt(value.substr(0, eq), parsed)) return false;
  col = parsed;
  rest = value.substr(eq + 1);
  return col >= 0;
}

std::string takeEditor(Request& request, const std::string& value) {
  int col = 0;
  std::string name;
  if (!columnAndRest(value, col, name)) return "--editor takes COL=KIND, not \"" + value + "\"";
  const auto* found = std::find(std::begin(kEditorNames), std::end(kEditorNames), name);
  if (found == std::end(kEditorNames)) return "--editor: no editor kind \"" + name + "\"";
  // The position in kEditorNames becomes the enum value, "edNormal" being 0 and "edComboList" 3.
  // The names must therefore stay in the order of grid::TEditorType; one inserted or moved in only
  // one of the two would select the wrong editors.
  const auto kind = static_cast<grid::TEditorType>(found - std::begin(kEditorNames));
  request.loads.push_back([col, kind](grid::TSmartGrid& g) {
    // The handler already installed is kept and called first, so several --editor and --items
    // options work together. For two --editor options on the same column the later one wins, as it
    // writes editor last.
    grid::TGetEditorTypeEvent before = g.OnGetEditorType;
    g.OnGetEditorType = [before, col, kind](vcl::TObject* sender, int c, int r,
                                            grid::TEditorType& editor) {
      if (before) before(sender, c, r, editor);
      if (c == col) editor = kind;
    };
    return std::string();
  });
  return {};
}

std::string takeItems(Request& request, const std::string& value) {
  int col = 0;
  std::string list;
  if (!columnAndRest(value, col, list)) return "--items takes COL=a,b,c, not \"" + value + "\"";
  std::vector<std::string> items;
  // For "a,b" the first turn takes "a" and moves start to 2; the second finds no comma, and substr
  // cuts the oversized count at the end of the text, giving "b". Empty items are kept, so an empty
  // list gives one empty item.
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    items.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  request.loads.push_back([col, items](grid::TSmartGrid& g) {
    grid::TGetEditorTypeEvent before = g.OnGetEditorType;
    grid::TSmartGrid* grid = &g;
    g.OnGetEditorType = [before, col, items, grid](vcl::TObject* sender, int c, int r,
                                                   grid::TEditorType& editor) {
      // Earlier handlers run for every column, before the test that leaves this one. The combo is
      // refilled each time the grid asks for the editor of a cell in the column, so columns with
      // different lists can share the one EditCombo. The editor kind is not changed here; --editor
      // does that.
      if (before) before(sender, c, r, editor);
      if (c != col) return;
      vcl::TStrings* list = grid->EditCombo()->Items();
      list->Clear();
      for (const std::string& item : items) list->Add(item);
    };
    return std::string();
  });
  return {};
}

std::string takeRefuse(Request& request, const std::string& value) {
  int col = 0;
  std::string refused;
  if (!columnAndRest(value, col, refused)) return "--refuse takes COL=TEXT, not \"" + value + "\"";
  request.loads.push_back([col, refused](grid::TSmartGrid& g) {
    grid::TCellValidateEvent before = g.OnCellValidate;
    g.OnCellValidate = [before, col, refused](vcl::TObject* sender, int c, int r, std::string& text,
                                              bool& valid) {
      if (before) before(sender, c, r, text, valid);
      // valid is only ever cleared, never set to true, so a refusal by an earlier handler stands
      // and repeated --refuse options add up. The text must match exactly; "3=" refuses an empty
      // edit in column 3.
      if (c == col && text == refused) valid = false;
    };
    return std::string();
  });
  return {};
}

std::string takeDecimal(Request& request, const std::string& value) {
  if (value.size() != 1) return "--decimal takes one character, not \"" + value + "\"";
  const char separator = value[0];
  // The separator belongs to the runtime's FormatSettings, not to the grid, hence the unnamed
  // parameter. As a load it takes effect after every --set, wherever it stands on the command
  // line.
  request.loads.push_back([separator](grid::TSmartGrid&) {
    rtl::FormatSettings.DecimalSeparator = separator;
    return std::string();
  });
  return {};
}

std::string takeDump(Request& request, const std::string& path) {
  request.dumpPath = path;
  return {};
}

// Only noted here: main still applies the settings and loads, and writes the dump, before it ends.
std::string takeExit(Request& request, const std::string&) {
  request.exitAtOnce = true;
  return {};
}

// Parsing goes on after --help, so a bad option further along is still reported as an error; main
// looks at this flag only once ParseOptions has succeeded.
std::string takeHelp(Request& request, const std::string&) {
  request.help = true;
  return {};
}

// The grid makes its editors at their first use: a setting of one
// ("EditSpin.EditorEnabled=False") makes it first.
void makeEditorOf(grid::TSmartGrid& grid, const std::string& path) {
  // A path without a dot is taken whole, since substr accepts npos as its count. A first name that
  // is not in the table makes nothing, and SetPublished then decides whether the path is valid.
  const std::string first = path.substr(0, path.find('.'));
  static const std::pair<std::string_view, void (*)(grid::TSmartGrid&)> editors[] = {
      {"EditSpin", [](grid::TSmartGrid& g) { g.EditSpin(); }},
      {"EditDate", [](grid::TSmartGrid& g) { g.EditDate(); }},
      {"EditCombo", [](grid::TSmartGrid& g) { g.EditCombo(); }},
      {"EditCheck", [](grid::TSmartGrid& g) { g.EditCheck(); }},
      {"EditBtn", [](grid::TSmartGrid& g) { g.EditBtn(); }},
      {"UnitEditBtn", [](grid::TSmartGrid& g) { g.UnitEditBtn(); }},
      {"GridButton", [](grid::TSmartGrid& g) { g.GridButton(); }},
  };
  for (const auto& [name, make] : editors)
    if (first == name) make(grid);
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
  // The rows hold views of string literals, which last for the whole run. Their order is the order
  // of the help text.
  static const std::vector<OptionRow> rows = {
      {"--set", "PATH=VALUE",
       "a published property of the grid (or of an editor of\n"
       "its own) by its path, set before anything else\n"
       "(repeatable): Options=[goColSizing],\n"
       "MouseActions.RowSelect=True, EditSpin.ReadOnly=True",
       takeSet},
      {"--tsv", "FILE", "the counts and cells from lines (LF) of fields (TAB)", takeTsv},
      {"--delimiter", "C",
       "the delimiter of the --csv files after it (one character,\n"
       "or TAB); without it the first two lines tell",
       takeDelimiter},
      {"--csv", "FILE", "the cells of a delimited text file (LoadFromCSV)", takeCsv},
      {"--xls", "FILE", "the cells of a spreadsheet file (LoadFromXLS)", takeXls},
      {"--editor", "COL=KIND",
       "the editor kind of a column's cells (edNumeric, edComboList...);\n"
       "editing itself: --set Options=[...,goEditing]",
       takeEditor},
      {"--items", "COL=a,b,c", "the items of a column's combo editor", takeItems},
      {"--refuse", "COL=TEXT",
       "the validation of an edit (OnCellValidate) refuses TEXT\n"
       "in the column (repeatable)",
       takeRefuse},
      {"--decimal", "C", "the decimal separator of numbers", takeDecimal},
      {"--dump", "FILE",
       "at the end, the counts, the current cell, the sizes\n"
       "and the cells are written there",
       takeDump},
      {"--exit", "", "ends at once, without showing the window", takeExit},
      {"--help", "", "prints this text", takeHelp},
  };
  return rows;
}

std::string Usage() {
  std::string text =
      "Usage: GridView [options]\n"
      "\n"
      "One grid of the lists in a window titled \"GridView\", for tests and\n"
      "demonstrations. Once shown it prints \"ready X Y\" (the grid's top-left on the\n"
      "screen); it ends when closed, on SIGTERM, SIGINT or SIGHUP, or at once with\n"
      "--exit.\n"
      "\n";
  for (const OptionRow& row : OptionTable()) {
    std::string head = "  " + std::string(row.name);
    if (!row.value.empty()) head += " " + std::string(row.value);
    std::string help(row.help);
    // Continuation lines are indented to the help column, 22. The search resumes just after each
    // line break, and the inserted spaces hold none, so the loop ends.
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += 1)
      help.insert(at + 1, std::string(22, ' '));
    // Pads the head to 22 characters: "  --tsv FILE" has 12 and gets 10 spaces. A head of 22 or
    // more still gets one space, so it never runs into its help.
    text += head + std::string(head.size() < 22 ? 22 - head.size() : 1, ' ') + help + "\n";
  }
  return text;
}

bool ParseOptions(const std::vector<std::string>& args, Request& request, std::string& error) {
  const std::vector<OptionRow>& table = OptionTable();
  for (size_t i = 0; i < args.size(); ++i) {
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const OptionRow& r) { return r.name == args[i]; });
    if (row == table.end()) {
      error = "unknown option \"" + args[i] + "\"";
      return false;
    }
    std::string value;
    if (!row->value.empty()) {
      if (i + 1 == args.size()) {
        error = std::string(row->name) + " needs " + std::string(row->value);
        return false;
      }
      // The next argument is taken whatever it looks like: "--dump --exit" names a file "--exit"
      // and does not set the flag.
      value = args[++i];
    }
    error = row->take(request, value);
    if (!error.empty()) return false;
  }
  return true;
}

// Nothing is rolled back on failure: the settings and loads that ran before the failing one keep
// their effect on the grid.
bool ApplyRequest(grid::TSmartGrid& grid, const Request& request, std::string& error) {
  for (const auto& [path, value] : request.settings) {
    // Must come before SetPublished, which can only resolve a path through an editor that already
    // exists.
    makeEditorOf(grid, path);
    error = SetPublished(&grid, path, value);
    if (!error.empty()) return false;
  }
  for (const auto& load : request.loads) {
    error = load(grid);
    if (!error.empty()) return false;
  }
  return true;
}

std::string SetPublished(vcl::TObject* root, const std::string& path, const std::string& value) {
  vcl::TObject* instance = root;
  std::string name = path;
  kits::TpsPropSaver resolver(nullptr);
  const vcl::TPropInfo* info = nullptr;
  // FindInstance works on both variables, so the lookup and the setters below use instance and
  // name as it leaves them, while the error texts quote the path as the user gave it.
  if (resolver.FindInstance(instance, name) && !name.empty())
    info = vcl::GetPropInfo(instance, name);
  if (!info) return "no published property \"" + path + "\"";
  // A value can be refused in two ways: the number conversions throw, which the catch below turns
  // into a text with the reason, while the other kinds clear this flag and give the text without
  // one.
  bool set = true;
  try {
    switch (info->Kind) {
      case vcl::TTypeKind::tkInteger:
        vcl::SetOrdProp(instance, name, rtl::StrToInt(value));
        break;
      case vcl::TTypeKind::tkInt64:
        vcl::SetInt64Prop(instance, name, rtl::StrToInt64(value));
        break;
      case vcl::TTypeKind::tkChar:
        set = value.size() == 1;
        // Through unsigned char, a byte above 127 gives an ordinal from 128 to 255 rather than a
        // negative one where char is signed.
        if (set) vcl::SetOrdProp(instance, name, static_cast<unsigned char>(value[0]));
        break;
      case vcl::TTypeKind::tkEnumeration:
        set = vcl::SetEnumProp(instance, name, value);
        break;
      case vcl::TTypeKind::tkSet:
        set = vcl::SetSetProp(instance, name, value);
        break;
      case vcl::TTypeKind::tkFloat:
        vcl::SetFloatProp(instance, name, rtl::StrToFloat(value));
        break;
      case vcl::TTypeKind::tkString:
        vcl::SetStrProp(instance, name, value);
        break;
      default:
        set = false;
        break;
    }
  } catch (const std::exception& e) {
    return "\"" + path + "\" cannot take \"" + value + "\": " + e.what();
  }
  if (!set) return "\"" + path + "\" cannot take \"" + value + "\"";
  return {};
}

std::string LoadTsv(grid::TSmartGrid& grid, const std::string& path) {
  std::string data;
  // main compares the start of this text, "cannot read", to end with status 1 instead of 2, so the
  // wording must change in both places.
  if (!grid::ReadRegularFile(path, kMostFileBytes, data))
    return "cannot read \"" + path + "\" (a regular file of at most 16 MiB)";
  const TsvRows rows = SplitTsv(data);
  // Starts at 1 so that an empty file, which has no rows, still gives a grid of one column and one
  // row. The widest line decides: "a\tb\nc" makes two columns. The limit is checked before the
  // grid is touched.
  size_t columns = 1;
  for (const auto& fields : rows) columns = std::max(columns, fields.size());
  if (columns > kMostColumns)
    return "\"" + path + "\" has " + std::to_string(columns) + " columns; at most " +
           std::to_string(kMostColumns) + " are shown";
  grid.BeginUpdate();
  grid.SetColCount(static_cast<int>(columns));
  // The cast fits: each row but the last uses up at least its LF, so 16 MiB of text gives at most
  // 16,777,216 rows.
  grid.SetRowCount(std::max<int>(1, static_cast<int>(rows.size())));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      grid.SetCellEx(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  grid.EndUpdate();
  return {};
}

}  // namespace grid_view
