// The items manager's process and event log tabs on this computer: a
// process that runs now is listed by its name, and an event appended with
// the model tool shows with its source and id and its message.

#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "grid/smart_grid.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program. The child started below inherits the environment
// through it.
extern char** environ;

namespace console_testing {
namespace {

using console::TForm2;
using ::testing::Contains;
using ::testing::HasSubstr;

class ThisComputer : public ItemsManagerProgram {
 protected:
  console::TForm2& openThisComputer() { return openSystem("\\\\TESTPC", ""); }
  // Starts at row 1 because row 0 is the header; a grid with no entries gives an empty list. Cells
  // takes the column first.
  static std::vector<std::string> column(grid::TSmartGrid& g, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < g.RowCount(); ++r) out.push_back(g.Cells(col, r));
    return out;
  }
};

TEST_F(ThisComputer, AProcessRunningNowIsListed) {
  model.local()["backends"]["performance"] = "linux";
  model.write();
  testing_support::TempDir dir;
  // The process id makes the name unlike any other process's. Cut to five digits, 1234567 gives
  // "vsleep34567", within the 15 characters Linux keeps of a process name.
  const std::string name = "vsleep" + std::to_string(getpid() % 100000);
  const std::filesystem::path copy = dir.path() / name;
  std::filesystem::copy_file("/bin/sleep", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  // posix_spawn wants writable char pointers, hence named strings rather than literals.
  std::string program = copy.string(), seconds = "30";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);

  TForm2& f = openThisComputer();
  f.pagecontrol1->SetActivePage(f.Tabs[console::kProcesses].Sheet);
  ProcessMessages();
  // EXPECT, not ASSERT: the child must still be killed and reaped when the name is missing.
  EXPECT_THAT(column(*f.SmartGrid3, 1), Contains(name));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(ThisComputer, AnAppendedEventShowsWithItsMessage) {
  const testing_support::ProgramRun append = testing_support::runProgram(
      {WINHOST_PROGRAM, "event", ".", "Application", "EVT_ERROR", "VantorelProbe", "4242",
       "disk is almost full"},
      testing_support::environmentWithout({}), std::chrono::seconds(20));
  ASSERT_EQ(append.status, 0) << append.output;
  TForm2& f = openThisComputer();
  f.pagecontrol1->SetActivePage(f.Tabs[console::kEventLog].Sheet);
  ProcessMessages();
  f.EventLogCombi->SetItemIndex(0);
  // Setting the index in code only selects the log, so the reading is asked for here.
  f.RereadEventLog();
  grid::TSmartGrid& g = *f.SmartGrid5;
  int found = -1;
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.Cells(4, r) == "VantorelProbe") found = r;
  // Above 0 rules out both "not found" (-1) and the header row.
  ASSERT_GT(found, 0);
  EXPECT_EQ(g.Cells(5, found), "4242");
  EXPECT_EQ(g.Cells(1, found), " Error");
  const vcl::TRect cell = g.CellRect(4, found);
  // The message appears only for a selected event, so the row is clicked, four pixels inside the
  // cell.
  ClickAt(g, cell.Left + 4, cell.Top + 4);
  ProcessMessages();
  EXPECT_THAT(f.Memo2->Text(), HasSubstr("disk is almost full"));
}

}  // namespace
}  // namespace console_testing
