// An edit still open when GridView's window goes (Alt+F4, SIGTERM, or
// SIGTERM after a click into another program) ends as leaving the cell
// ends it: what was typed is validated and stored; a value the validation
// refuses goes with the editor, as Escape would take it back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/apps/grid_view/grid_view_on_x.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using grid_view_testing::Dump;

enum class Way { AltF4, Sigterm, ElsewhereThenSigterm };

// Three editor kinds in a row under a header: the in-place editor ("x"),
// the spin editor ("5") and the edit-with-button editor ("e").
class GridViewCloses : public grid_view_testing::GridViewProgram {
 protected:
  struct Kind {
    const char* name;
    int col;
    const char* toEnd;  // the key that puts the caret at the end
    const char* typed;
    const char* stored;  // what typing made
  };
  static std::vector<Kind> kinds() {
    return {{"in-place", 0, "End", "b", "xb"},
            {"spin", 1, "Right", "7", "57"},  // End takes a spin to its smallest value
            {"edit with button", 2, "End", "b", "eb"}};
  }
  // GridView with the kinds' row, the edit of kind k left open with text
  // typed, the window gone the way asked for; the dump.
  Dump editThenGo(const Kind& k, Way way, std::vector<std::string> more = {}) {
    std::vector<std::string> options{"--set",    "FixedCols=0",         "--set",    "FixedRows=1",
                                     "--set",    "Options=[goEditing]", "--editor", "1=edSpinEdit",
                                     "--editor", "2=edEditBtn"};
    options.insert(options.end(), more.begin(), more.end());
    start("in-place\tspin\tedit button\nx\t5\te\n", options);
    click(k.col, 1);
    key("F2");
    key(k.toEnd);
    type(k.typed);
    switch (way) {
      case Way::AltF4:
        key("alt+F4");
        EXPECT_EQ(program->waitExit(10s), 0) << program->output();
        return grid_view_testing::readDump(dir.str() + "/dump.txt");
      case Way::ElsewhereThenSigterm: {
        // Another program's window, clicked into.
        auto other = desktop.start(
            {"/usr/bin/python3",
             (testing_support::sourceRoot() / "tests/peers/gtk_drag_window.py").string(), "target"},
            dir.str() + "/gtk.txt");
        EXPECT_TRUE(other->waitForOutput("ready ", 20s)) << other->output();
        const auto gtk = desktop.waitWindow(testing_support::X11Desktop::exactly("drag peer"));
        EXPECT_TRUE(desktop.waitOnTop(gtk));
        EXPECT_TRUE(desktop.click(gtk, 20, 20));
        EXPECT_TRUE(hasFocus(gtk));
        const Dump d = end();
        other->stop();
        return d;
      }
      case Way::Sigterm:
        break;
    }
    return end();
  }
};

TEST_F(GridViewCloses, AnEditOpenWhenTheWindowGoesIsStored) {
  const struct {
    const char* name;
    Way way;
  } ways[] = {{"Alt+F4", Way::AltF4},
              {"SIGTERM", Way::Sigterm},
              {"a click into another program, then SIGTERM", Way::ElsewhereThenSigterm}};
  for (const auto& w : ways)
    for (const Kind& k : kinds()) {
      SCOPED_TRACE(std::string(w.name) + ", " + k.name);
      const Dump d = editThenGo(k, w.way);
      ASSERT_EQ(d.cells.size(), 2u);
      std::vector<std::string> row{"x", "5", "e"};
      row[k.col] = k.stored;
      EXPECT_EQ(d.cells[1], row);
    }
}

// The validation refuses what typing made: the cell keeps its text.
TEST_F(GridViewCloses, AnEditTheValidationRefusesGoesWithTheWindow) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    const Dump d = editThenGo(k, Way::AltF4, {"--refuse", std::to_string(k.col) + "=" + k.stored});
    ASSERT_EQ(d.cells.size(), 2u);
    EXPECT_EQ(d.cells[1], (std::vector<std::string>{"x", "5", "e"}));
  }
}

}  // namespace
