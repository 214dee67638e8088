// What GridView's cell editors take from text another program offers
// (xclip, on the clipboard or the primary selection), pasted at the end of
// the cell's text by Ctrl+V, the middle button or the editor's context
// menu: each editor kind takes what typing could have put there, all of it
// or nothing, a text cell takes anything; a spin editor that may not be
// typed in, or is read-only, takes nothing and lets nothing be cut.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/apps/grid_view/grid_view_on_x.h"

namespace {

using namespace std::chrono_literals;
using grid_view_testing::GridViewProgram;

enum class Path { CtrlV, ShiftInsert, CtrlX, MiddleButton, ContextMenu };

class GridViewPastes : public GridViewProgram {
 protected:
  // Text offered by another program (xclip, the owner until another
  // program takes the selection), once it can be read back.
  void offer(const std::string& selection, const std::string& text) {
    owner.reset();
    const std::string file = dir.write("offered.txt", text).string();
    owner = desktop.start({"/usr/bin/xclip", "-quiet", "-selection", selection, file},
                          dir.str() + "/xclip.txt");
    for (int i = 0; i < 100; ++i) {
      if (desktop.tool({"/usr/bin/xclip", "-o", "-selection", selection}).output == text) return;
      pause(100ms);
    }
    FAIL() << "xclip does not offer \"" << text << "\" on " << selection;
  }
  // The editor of the cell opened by F2 with the caret put at the end by
  // the key toEnd (End; a spin editor takes End for its smallest value,
  // Right ends its selection there), text offered where the path takes it
  // from, the path, Enter.
  void pasteInto(int col, int row, const std::string& offered, Path path,
                 const std::string& toEnd = "End") {
    click(col, row);
    key("F2");
    key(toEnd);
    // Offered after the editor opened: an editor's selection becomes the
    // primary selection of the display.
    offer(path == Path::MiddleButton ? "primary" : "clipboard", offered);
    switch (path) {
      case Path::CtrlV:
        key("ctrl+v");
        break;
      case Path::ShiftInsert:
        key("shift+Insert");
        break;
      case Path::CtrlX:
        key("ctrl+a");
        key("ctrl+x");
        break;
      case Path::MiddleButton:
        click(col, row, 2);
        break;
      case Path::ContextMenu: {
        click(col, row, 3);
        const auto menu = desktop.waitPopupMenu();
        ASSERT_NE(menu, 0u) << "no context menu";
        key("p");  // "&Paste"
        // A read-only field's menu has no Paste: it stays open.
        if (desktop.mapped(menu)) key("Escape");
        break;
      }
    }
    key("Return");
  }

  std::unique_ptr<testing_support::PeerProcess> owner;
};

struct PathName {
  Path path;
  const char* name;
};
void PrintTo(const PathName& p, std::ostream* os) {
  *os << p.name;
}

class GridViewPastesBy : public GridViewPastes, public ::testing::WithParamInterface<PathName> {};

// Columns of six kinds (the spin editors from 4 on); each case is a cell,
// the text offered and what the cell holds after the paste. The edit-with-button
// kinds refuse Ctrl+V whatever it would bring (Ctrl+V types a control
// character, which their typing rule refuses).
TEST_P(GridViewPastesBy, TheEditorsOwnPastePathsObeyTheCellKind) {
  const Path path = GetParam().path;
  const bool ctrlV = path == Path::CtrlV;
  struct Case {
    int col, row;
    const char* offered;
    std::string stored;
  };
  const std::vector<Case> cases = {
      // A text cell takes anything: the path ran.
      {0, 1, "abc", "12abc"},
      {1, 1, "abc", "12"},
      {1, 2, "-5", "12"},  // typing puts "-" first only
      {1, 3, "-5", "-5"},
      {2, 1, "abc", "12"},
      {2, 2, "34", ctrlV ? "12" : "1234"},
      {2, 3, "-5", "12"},
      {3, 1, "abc", "1.5"},
      {3, 2, "25", ctrlV ? "1.5" : "1.525"},
      {4, 1, "abc", "1"},
      {4, 2, "2", "12"},
      {5, 1, "abc", "1.5"},
      {5, 2, "2", "1.52"},
  };
  start(
      "edNormal\tedNumeric\tedNumericEditBtn\tedFloatEditBtn\tedSpinEdit\tedFloatSpinEdit\n"
      "12\t12\t12\t1.5\t1\t1.5\n"
      "x\t12\t12\t1.5\t1\t1.5\n"
      "x\t\t12\t1.5\t1\t1.5\n",
      {"--set", "FixedCols=0", "--set", "FixedRows=1", "--set", "Options=[goEditing]", "--editor",
       "1=edNumeric", "--editor", "2=edNumericEditBtn", "--editor", "3=edFloatEditBtn", "--editor",
       "4=edSpinEdit", "--editor", "5=edFloatSpinEdit"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row) + " offered " + c.offered);
    pasteInto(c.col, c.row, c.offered, path, c.col >= 4 ? "Right" : "End");
  }
  const auto d = end();
  ASSERT_EQ(d.cells.size(), 4u);
  for (const Case& c : cases)
    EXPECT_EQ(d.cells[c.row].at(c.col), c.stored)
        << "cell " << c.col << "," << c.row << " offered " << c.offered;
}

INSTANTIATE_TEST_SUITE_P(Paths, GridViewPastesBy,
                         ::testing::Values(PathName{Path::CtrlV, "CtrlV"},
                                           PathName{Path::MiddleButton, "MiddleButton"},
                                           PathName{Path::ContextMenu, "ContextMenu"}),
                         [](const ::testing::TestParamInfo<PathName>& info) {
                           return std::string(info.param.name);
                         });

// A spin cell holding 5, "7" offered; Ctrl+X after Ctrl+A.
TEST_F(GridViewPastes, ASpinEditorNotToBeTypedInTakesNoPasteOrCut) {
  const std::vector<Path> paths = {Path::CtrlV, Path::ShiftInsert, Path::CtrlX, Path::MiddleButton,
                                   Path::ContextMenu};
  struct Spin {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::string> stored;  // one a path
  };
  const std::vector<Spin> spins = {
      // The paths run: a spin editor to be typed in takes the text.
      {"to be typed in", {}, {"57", "57", "", "57", "57"}},
      {"EditorEnabled off", {"--set", "EditSpin.EditorEnabled=False"}, {"5", "5", "5", "5", "5"}},
      {"read-only", {"--set", "EditSpin.ReadOnly=True"}, {"5", "5", "5", "5", "5"}},
  };
  for (const Spin& s : spins) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> options{"--set", "FixedCols=0",         "--set",    "FixedRows=1",
                                     "--set", "Options=[goEditing]", "--editor", "0=edSpinEdit"};
    options.insert(options.end(), s.settings.begin(), s.settings.end());
    start("h\n5\n5\n5\n5\n5\n", options);
    for (size_t i = 0; i < paths.size(); ++i)
      pasteInto(0, static_cast<int>(i) + 1, "7", paths[i], "Right");
    const auto d = end();
    ASSERT_EQ(d.cells.size(), paths.size() + 1);
    for (size_t i = 0; i < paths.size(); ++i)
      EXPECT_EQ(d.cells[i + 1].at(0), s.stored[i]) << "path " << i;
  }
}

}  // namespace
