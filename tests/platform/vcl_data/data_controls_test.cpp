// The data-aware controls without widgets: what they show of the cursor,
// what they write, and how they refresh.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/data/data_controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vcl;
using ::testing::ElementsAre;

// Answers boxes in order and keeps their texts.
class ScriptedBoxes : public TMessageBoxService {
 public:
  // Each box shown takes one answer from the front, so a test lists them in the order the boxes
  // will come up.
  std::deque<int> answers;
  std::vector<std::string> texts;
  int Show(const TMessageBoxRequest& r) override {
    texts.push_back(r.Text);
    // With no answer left the box closes with its default button, so an unexpected box cannot
    // block the test; it still leaves its text in texts.
    if (answers.empty()) return r.DefaultButton;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Gives each test a fresh database with three rows, a data source on a form, and scripted message
// boxes. The controls under test are added by place().
class DataControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory has to exist before the database that lives in it is opened.
    fs::create_directories(dir_.path() / "db");
    database_.SetDatabaseName(dir_.str() + "/db/");
    database_.Open();
    database_.CreateTable({"Items",
                           {{"ItemRef", db::TFieldType::ftAutoInc},
                            {"Name", db::TFieldType::ftString},
                            {"Kind", db::TFieldType::ftString},
                            {"Note", db::TFieldType::ftString}},
                           {}});
    items_.SetDatabase(&database_);
    items_.SetTableName("Items");
    items_.Open();
    // The first element spells out the tuple type and the other braces take it over. Two of the
    // three rows are of kind A, which the filter test relies on.
    for (auto [name, kind, note] : {std::tuple{"alpha", "A", "first\r\nline two"},
                                    {"beta", "B", "second"},
                                    {"gamma", "A", "third"}})
      add(items_, name, kind, note);
    // Appending moved the cursor; the tests expect to start on "alpha".
    items_.First();
    // Without an owner, the form has to be freed by TearDown; the data source and the placed
    // controls are owned by the form and go with it.
    form_ = new TForm(nullptr);
    source_ = new TDataSource(form_);
    source_->SetDataSet(&items_);
    // Kept here as well as in the service, so a test can script answers and read the texts
    // afterwards.
    boxes_ = std::make_shared<ScriptedBoxes>();
    SetMessageBoxService(boxes_);
  }
  // Runs before the members are destroyed, so the controls are freed while the table and database
  // they look at still exist.
  void TearDown() override {
    SetMessageBoxService(nullptr);
    form_->Free();
  }

  // Takes the table as a parameter so that a second table object can write too. Field 0 is the
  // automatic number and is left to the table; 1 to 3 follow the order in CreateTable.
  static void add(db::TTable& t, const std::string& name, const std::string& kind,
                  const std::string& note) {
    t.Append();
    t.Fields[1].SetAsString(name);
    t.Fields[2].SetAsString(kind);
    t.Fields[3].SetAsString(note);
    t.Post();
  }
  // Runs what the controls posted to the message loop.
  static void pump() { Application->ProcessMessages(); }

  // Creates a control on the form and ties it to the shared data source. The control belongs to
  // the form, so callers never free it.
  template <class T>
  T* place(const std::string& field = "") {
    auto* control = new T(form_);
    control->SetParent(form_);
    control->SetDataSource(source_);
    // Grids and navigators work on the whole data set and have no single field. The check is made
    // at compile time, so those types need not offer SetDataField at all.
    if constexpr (!std::is_same_v<T, TDBGrid> && !std::is_same_v<T, TDBNavigator>)
      control->SetDataField(field);
    return control;
  }

  // Returns one column's text from top to bottom, as the grid holds it now; call pump() first if a
  // refresh is pending.
  std::vector<std::string> column(TDBGrid* grid, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < grid->RowCount(); ++r) out.push_back(grid->CellText(c, r));
    return out;
  }

  // Members are destroyed in reverse order, so the table and the database go before the directory
  // that holds their files.
  testing_support::TempDir dir_;
  db::TDatabase database_;
  db::TTable items_;
  TForm* form_ = nullptr;
  TDataSource* source_ = nullptr;
  std::shared_ptr<ScriptedBoxes> boxes_;
};

// Moves, enabling, closing and reopening must show at once, without pump(); only a write by
// another table object waits for the message loop.
TEST_F(DataControls, FieldControlsShowTheCurrentRowAndNothingWhenInactive) {
  auto* edit = place<TDBEdit>("Name");
  auto* text = place<TDBText>("Kind");
  auto* memo = place<TDBMemo>("Note");
  // A field name the table lacks gives an empty control, not an exception, in every state checked
  // below.
  auto* unknown = place<TDBEdit>("NoSuchField");
  auto shown = [&] {
    return std::vector<std::string>{edit->Text(), text->Caption(), memo->Text(), unknown->Text()};
  };
  EXPECT_THAT(shown(), ElementsAre("alpha", "A", "first\r\nline two", ""));
  EXPECT_THAT(memo->Lines()->Count(), 2);

  // The second row is shown after enabling the source again too, so switching it off does not move
  // the cursor.
  items_.Next();
  EXPECT_THAT(shown(), ElementsAre("beta", "B", "second", ""));

  source_->SetEnabled(false);
  EXPECT_THAT(shown(), ElementsAre("", "", "", ""));
  source_->SetEnabled(true);
  EXPECT_THAT(shown(), ElementsAre("beta", "B", "second", ""));

  items_.Close();
  EXPECT_THAT(shown(), ElementsAre("", "", "", ""));
  items_.Open();
  EXPECT_THAT(shown(), ElementsAre("alpha", "A", "first\r\nline two", ""));

  // Another table object on the same table writes the row: shown once the
  // loop has run.
  db::TTable other;
  other.SetDatabase(&database_);
  other.SetTableName("Items");
  other.Open();
  // A newly opened table stands on its first row, so this edits "alpha", the same row the controls
  // show.
  other.Edit();
  other.Fields[1].SetAsString("ALPHA");
  other.Post();
  // The change arrives as a message posted to the loop, so the edit shows it only after this.
  pump();
  EXPECT_EQ(edit->Text(), "ALPHA");
}

// Uses a table of its own on the heap, because the fixture's items_ is a member and cannot be
// freed halfway through a test.
TEST_F(DataControls, FreeingTheTableObjectEmptiesTheControls) {
  auto* table = new db::TTable(nullptr);
  table->SetDatabase(&database_);
  table->SetTableName("Items");
  table->Open();
  source_->SetDataSet(table);
  auto* grid = place<TDBGrid>();
  auto* edit = place<TDBEdit>("Name");
  pump();
  // Makes sure the controls were filled, otherwise finding them empty later would prove nothing.
  ASSERT_EQ(grid->RowCount(), 3);
  ASSERT_EQ(edit->Text(), "alpha");

  table->Free();
  pump();
  // The source has let go of the freed table, so nothing is left pointing at it.
  EXPECT_EQ(source_->DataSet(), nullptr);
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(edit->Text(), "");
  // Writes to the table reach nobody any more.
  add(items_, "delta", "D", "fourth");
  // Lets any posted refresh run before checking, so that a late one could not go unnoticed.
  pump();
  EXPECT_EQ(grid->RowCount(), 0);
}

// Both controls are bound to the same field, which shows that typed text goes through the row
// buffer and out to every control on that field.
TEST_F(DataControls, TypingIntoAFieldEditsTheRowUntilItIsPostedOrCancelled) {
  auto* edit = place<TDBEdit>("Name");
  auto* text = place<TDBText>("Name");
  // Puts the caret behind the five letters of "alpha", so the typed character lands at the end.
  edit->SetSelStart(5);
  edit->SendKey(0, {}, '!');
  EXPECT_EQ(items_.State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(items_.Fields[1].AsString(), "alpha!");
  EXPECT_EQ(text->Caption(), "alpha!");
  // Nothing was posted yet, so cancelling brings back the stored value in both controls.
  items_.Cancel();
  EXPECT_EQ(edit->Text(), "alpha");
  EXPECT_EQ(text->Caption(), "alpha");

  edit->SetText("omega");  // code writes the same way
  items_.Post();
  pump();
  EXPECT_THAT(
      [&] {
        std::vector<std::string> names;
        // Walking the table moves its cursor to the end, which is why First is called again before
        // the read-only check.
        for (items_.First(); !items_.Eof(); items_.Next())
          names.push_back(items_.Fields[1].AsString());
        return names;
      }(),
      ElementsAre("omega", "beta", "gamma"));

  // A read-only edit types nothing.
  items_.First();
  edit->SetReadOnly(true);
  edit->SendKey(0, {}, 'x');
  // Still browsing: the key did not even start an edit.
  EXPECT_EQ(items_.State(), db::TDataSetState::dsBrowse);
}

TEST_F(DataControls, NavigatorMovesAndDeletesAfterConfirmation) {
  auto* nav = place<TDBNavigator>();
  // One digit per button in the order first, prior, next, last, delete. "00111" on the first row
  // means that only the two backward buttons are off.
  auto enabled = [&] {
    std::string s;
    for (auto b : {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                   TNavigateBtn::nbLast, TNavigateBtn::nbDelete})
      s += nav->ButtonEnabled(b) ? '1' : '0';
    return s;
  };
  items_.First();
  EXPECT_EQ(enabled(), "00111");
  nav->BtnClick(TNavigateBtn::nbNext);
  EXPECT_EQ(items_.Fields[1].AsString(), "beta");
  EXPECT_EQ(enabled(), "11111");
  nav->BtnClick(TNavigateBtn::nbLast);
  EXPECT_EQ(items_.Fields[1].AsString(), "gamma");
  // On the last row next and last are off, while delete still applies.
  EXPECT_EQ(enabled(), "11001");

  // The first click is cancelled and keeps three rows; the second is confirmed and leaves two.
  boxes_->answers = {mrCancel, mrOk};
  nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(items_.RecordCount(), 3);
  nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(items_.RecordCount(), 2);
  EXPECT_THAT(boxes_->texts, ElementsAre("Delete record?", "Delete record?"));

  // Without the button, or without confirmation.
  nav->SetVisibleButtons(
      {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast});
  // A button that is not visible does nothing even when clicked from code, so the count stays at
  // two and no box comes up.
  nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(items_.RecordCount(), 2);
  nav->SetVisibleButtons(nav->VisibleButtons() + TButtonSet{TNavigateBtn::nbDelete});
  nav->SetConfirmDelete(false);
  nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(items_.RecordCount(), 1);
  // Still the two texts from before: the last deletion went through without asking.
  EXPECT_EQ(boxes_->texts.size(), 2u);

  source_->SetEnabled(false);
  EXPECT_EQ(enabled(), "00000");
}

// Field controls follow the cursor at once, but the grid's list of rows and columns is rebuilt
// from the message loop, so pump() comes before each check of cells or titles.
TEST_F(DataControls, GridListsTheRowsItsTableObjectPassesAndFollowsTheCursor) {
  auto* grid = place<TDBGrid>();
  pump();
  // No columns: every field, titled by its name.
  EXPECT_EQ(grid->ColumnCount(), 4);
  EXPECT_EQ(grid->ColumnTitle(0), "ItemRef");
  EXPECT_THAT(column(grid, 1), ElementsAre("alpha", "beta", "gamma"));

  // The first column added replaces the automatic set of all fields. The second has no caption and
  // falls back to its field name.
  TColumn* name = grid->Columns()->Add();
  name->SetFieldName("Name");
  name->Title()->SetCaption("Item");
  grid->Columns()->Add()->SetFieldName("Note");
  pump();
  EXPECT_EQ(grid->ColumnCount(), 2);
  EXPECT_EQ(grid->ColumnTitle(0), "Item");
  EXPECT_EQ(grid->ColumnTitle(1), "Note");
  EXPECT_EQ(grid->Row(), 0);

  items_.Next();
  // Cursor and grid row stay in step both ways: here the table moves the grid, and below a choice
  // in the grid moves the table.
  EXPECT_EQ(grid->Row(), 1);
  grid->ViewRowChosen(2);
  EXPECT_EQ(items_.Fields[1].AsString(), "gamma");
  EXPECT_EQ(grid->Row(), 2);

  // Reading the rows leaves the cursor where it stood.
  items_.SetFilter("Kind = 'A'");
  items_.SetFiltered(true);
  // With the filter on, the last row is "gamma". It is record three of the table but row 1 in the
  // grid, which counts only the rows that pass.
  items_.Last();
  pump();
  EXPECT_THAT(column(grid, 0), ElementsAre("alpha", "gamma"));
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(items_.Fields[1].AsString(), "gamma");
  // The grid had to read all rows to list them, yet even the end-of-table state is as Last left
  // it.
  EXPECT_TRUE(items_.Eof());

  // The current row leaves the filter: the cursor goes to the first row.
  db::TTable other;
  other.SetDatabase(&database_);
  other.SetTableName("Items");
  other.Open();
  ASSERT_TRUE(other.Locate("Name", "gamma"));
  other.Edit();
  // Changing the kind from A to B takes the row out of items_'s filter while items_ still stands
  // on it.
  other.Fields[2].SetAsString("B");
  other.Post();
  // Run twice, so that work posted during the first round is done as well.
  pump();
  pump();
  EXPECT_THAT(column(grid, 0), ElementsAre("alpha"));
  EXPECT_EQ(items_.Fields[1].AsString(), "alpha");
}

// Column 1 is Kind and row 1 is "beta", so the edit below has to change that row and no other.
TEST_F(DataControls, GridWritesEditedCellsAndDeletesWithConfirmation) {
  auto* grid = place<TDBGrid>();
  grid->Columns()->Add()->SetFieldName("Name");
  grid->Columns()->Add()->SetFieldName("Kind");
  pump();

  grid->ViewCellEdited(1, 1, "Z");
  pump();
  // Puts the cursor on "beta", which the later read-only check and the deletion rely on.
  ASSERT_TRUE(items_.Locate("Name", "beta"));
  EXPECT_EQ(items_.Fields[2].AsString(), "Z");
  EXPECT_EQ(grid->CellText(1, 1), "Z");

  grid->SetReadOnly(true);
  grid->ViewCellEdited(1, 1, "Y");
  EXPECT_EQ(items_.Fields[2].AsString(), "Z");
  // An answer is ready in case a box comes up; the row would then be deleted and the count below
  // would drop.
  boxes_->answers = {mrOk};
  grid->SendKey(VK_DELETE, {TShiftStateItem::ssCtrl});
  EXPECT_EQ(items_.RecordCount(), 3);  // read-only: nothing asked, nothing deleted
  EXPECT_TRUE(boxes_->texts.empty());

  grid->SetReadOnly(false);
  // Replaces the unused answer from above: the first Ctrl+Delete is refused, the second removes
  // "beta".
  boxes_->answers = {mrCancel, mrOk};
  grid->SendKey(VK_DELETE, {TShiftStateItem::ssCtrl});
  EXPECT_EQ(items_.RecordCount(), 3);
  grid->SendKey(VK_DELETE, {TShiftStateItem::ssCtrl});
  pump();
  EXPECT_THAT(column(grid, 0), ElementsAre("alpha", "gamma"));
  EXPECT_EQ(boxes_->texts.size(), 2u);
}

// A refresh during an edit could throw away what the user typed, so a write by someone else has to
// wait until the row is posted.
TEST_F(DataControls, ARowBeingEditedIsLeftAloneUntilItIsPosted) {
  auto* grid = place<TDBGrid>();
  auto* edit = place<TDBEdit>("Name");
  pump();
  edit->SetText("alpha2");
  ASSERT_EQ(items_.State(), db::TDataSetState::dsEdit);

  db::TTable other;
  other.SetDatabase(&database_);
  other.SetTableName("Items");
  other.Open();
  add(other, "delta", "D", "fourth");
  pump();
  EXPECT_EQ(items_.State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(items_.Fields[1].AsString(), "alpha2");
  EXPECT_EQ(edit->Text(), "alpha2");
  // Still the old three rows: "delta" is in the table but the grid has not read it yet.
  EXPECT_EQ(grid->RowCount(), 3);

  // Ends the edit, so the delayed refresh can run and show the user's change and the new row
  // together.
  items_.Post();
  pump();
  pump();
  EXPECT_THAT(column(grid, 1), ElementsAre("alpha2", "beta", "gamma", "delta"));
  // The reload keeps the cursor on the row that was just edited.
  EXPECT_EQ(grid->Row(), 0);
}

}  // namespace
