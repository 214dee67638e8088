// Column widths kept in the registry or an INI file between runs.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "grid/ini_file.h"
#include "tests/grid/grid_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace grid;
using grid_test::GridPtr;

// Saves from one grid and loads into another. The first is gone before the second exists, so the
// widths can only come from the registry or the file that key names. Column 0 is never set and
// must come back with the default of 64.
void saveAndLoad(TColumnSizeLocation location, const std::string& key) {
  {
    GridPtr g;
    g->ColumnSize()->Location = location;
    g->ColumnSize()->Key = key;
    g->ColumnSize()->Section = "TrapList";
    g->SetColWidths(1, 120);
    g->SetColWidths(4, 33);
    g->SaveColSizes();
  }
  GridPtr g;
  g->ColumnSize()->Location = location;
  g->ColumnSize()->Key = key;
  g->ColumnSize()->Section = "TrapList";
  g->LoadColSizes();
  EXPECT_EQ(g->ColWidths(0), 64);
  EXPECT_EQ(g->ColWidths(1), 120);
  EXPECT_EQ(g->ColWidths(4), 33);
}

TEST(ColumnSizes, SavedAndLoadedThroughTheRegistry) {
  saveAndLoad(TColumnSizeLocation::clRegistry, "Software\\Ombrelec\\Vantorel\\Grids");
}

TEST(ColumnSizes, SavedAndLoadedThroughAnIniFileKeepingItsOtherLines) {
  testing_support::TempDir dir;
  std::string path = (dir.path() / "grids.ini").string();
  {
    std::ofstream out(path);
    out << "; kept\n[Other]\nCol1=7\n";
  }
  saveAndLoad(TColumnSizeLocation::clIniFile, path);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The file was written with bare line feeds and comes back with CR LF throughout. The comment
  // and the foreign section stay in front, its Col1=7 untouched, and the new section follows at
  // the end.
  EXPECT_NE(text.str().find("; kept\r\n[Other]\r\nCol1=7\r\n[TrapList]\r\nCol0=64\r\nCol1=120"),
            std::string::npos)
      << text.str();
}

TEST(ColumnSizes, WithoutKeyOrSectionNothingIsReadOrWritten) {
  testing_support::TempDir dir;
  std::string path = (dir.path() / "none.ini").string();
  GridPtr g;
  g->ColumnSize()->Location = TColumnSizeLocation::clIniFile;
  g->ColumnSize()->Key = path;
  // The key is set but the section is not, so saving must not even create the file.
  g->SaveColSizes();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(IniText, ReadsNumbersOnlyAndWritesInPlace) {
  IniText ini("[Grid]\r\ncol0 = 80\r\nCol1=wide\r\n\r\n[Next]\r\nCol0=1\r\n");
  int w = 5;
  // Section and key names match in any case, and spaces around the equals sign are skipped.
  EXPECT_TRUE(ini.ReadInteger("grid", "Col0", w));
  EXPECT_EQ(w, 80);
  // A value that is no number counts as missing and leaves w alone, so a caller can preset its
  // default.
  EXPECT_FALSE(ini.ReadInteger("Grid", "Col1", w));
  EXPECT_EQ(w, 80);
  EXPECT_FALSE(ini.ReadInteger("Grid", "Col2", w));
  ini.WriteInteger("Grid", "Col1", 90);
  // A new key goes after the last one of its section, before the blank line, and so does not end
  // up under [Next].
  ini.WriteInteger("Grid", "Col2", 91);
  EXPECT_EQ(ini.Text(), "[Grid]\r\ncol0 = 80\r\nCol1=90\r\nCol2=91\r\n\r\n[Next]\r\nCol0=1\r\n");
}

}  // namespace
