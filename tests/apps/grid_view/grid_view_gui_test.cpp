// GridView's form as it shows: a list of traps loaded from tab-separated
// text, a row selected, rendered and looked at.

#include <gtest/gtest.h>

#include <fstream>

#include "apps/grid_view/grid_view_form.h"
#include "apps/grid_view/grid_view_options.h"
#include "platform/vcl/application.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds the form inside the test's own process instead of starting the program. Option words
// become a Request through ParseOptions, ApplyRequest puts that into the form's grid, and the
// shown form is checked by its caption and one cell before it is rendered to a picture.
class GridViewForm : public vcl_testing::GuiTest {};

TEST_F(GridViewForm, RendersALoadedList) {
  testing_support::TempDir dir;
  const std::string tsv = dir.str() + "/traps.tsv";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the request that names it is applied.
  std::ofstream(tsv)
      << "\tDate & Time\tSource Addr.\tCommunity\tTrap\n"
         "1\t12/05/2024 10:00:01\t10.0.0.7\tpublic\tlinkDown <b>eth0</b>\n"
         "2\t12/05/2024 10:00:05\t10.0.0.9\tprivate\tcoldStart\n"
         "3\t12/05/2024 10:01:17\t10.0.0.7\tpublic\t<a href=\"https://example.org\">details</a>\n";
  auto* form = new grid_view::TGridViewForm(vcl::Application);
  grid_view::Request request;
  std::string error;
  ASSERT_TRUE(grid_view::ParseOptions(
      {"--set", "MouseActions.RowSelect=True", "--set", "FixedColWidth=24", "--tsv", tsv}, request,
      error))
      << error;
  ASSERT_TRUE(grid_view::ApplyRequest(*form->SmartGrid1, request, error)) << error;
  form->SmartGrid1->AutoSizeColumns(false, 10);
  form->SmartGrid1->SetRow(2);
  form->Show();
  EXPECT_EQ(form->Caption(), "GridView");
  // Column first, then row: row 0 holds the headings and column 0 the numbers, so (2, 1) is the
  // first trap's source address.
  EXPECT_EQ(form->SmartGrid1->GetCellEx(2, 1), "10.0.0.7");
  RenderToPng(*form, "grid_view");
  form->Free();
}

}  // namespace
