// Table objects on one thread: layout, fields, walking, locating, filters,
// editing and where the cursor stands afterwards.

#include <gmock/gmock.h>

#include <unordered_set>

#include "platform/runtime/exceptions.h"
#include "tests/platform/db/db_test_util.h"

namespace db_test {
namespace {

using db::EDatabaseError;
using db::TDataSetState;
using db::TLocateOption;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TableTest : public DbTest {};

TEST_F(TableTest, TablesAreCreatedAsDefined) {
  TTable knock;
  openTable(knock, "DoubleKnock.DB");  // the ".DB" the old table files had is ignored
  ASSERT_EQ(knock.FieldCount(), 6);
  EXPECT_EQ(knock.Fields[0].DataType(), TFieldType::ftAutoInc);
  EXPECT_EQ(knock.Fields[4].FieldName(), "MonitorRef");
  EXPECT_EQ(knock.FieldByName("knockcount").DataType(), TFieldType::ftInteger);
  EXPECT_EQ(knock.Fields[1].DataType(), TFieldType::ftString);

  // What another program sees in the file.
  std::string file = database_.FileName();
  EXPECT_EQ(fs::path(file), folder_ / "Vantorel.db");
  EXPECT_EQ(sqliteTool(file,
                       "SELECT name || ':' || type || ':' || pk FROM pragma_table_info("
                       "'DoubleKnock');"),
            "TableRef:INTEGER:1\nKnockDomainServer:TEXT:0\nKnockServer:TEXT:0\n"
            "KnockDomain:TEXT:0\nMonitorRef:TEXT:0\nKnockCount:INTEGER:0\n");
  EXPECT_THAT(sqliteTool(file, ".schema DoubleKnock"), HasSubstr("AUTOINCREMENT"));
  EXPECT_EQ(sqliteTool(file, "PRAGMA journal_mode;"), "wal\n");
  EXPECT_EQ(sqliteTool(file,
                       "SELECT name FROM pragma_index_info('CurrentMonitoringItems."
                       "ByServerType');"),
            "ServerDomainName\nMonitorType\n");

  // Made once; a second call changes nothing.
  EXPECT_FALSE(database_.CreateTable(knockDef()));
  EXPECT_TRUE(database_.TableExists("doubleknock"));

  // References are never reused, even after the last row is deleted.
  addRow(knock, {"D\\\\A", "\\\\A", "D", "7", "1"});
  knock.Delete();
  addRow(knock, {"D\\\\A", "\\\\A", "D", "7", "1"});
  EXPECT_EQ(knock.Fields[0].AsString(), "2");
}

TEST_F(TableTest, BadTableDefinitionsAreRefused) {
  struct Case {
    TTableDef def;
    const char* why;
  };
  const Case cases[] = {
      {{"T", {{"A", TFieldType::ftString}}, {}}, "field 0 must be the row reference"},
      {{"T", {{"R", TFieldType::ftAutoInc}, {"A", TFieldType::ftAutoInc}}, {}},
       "only field 0 can be the row reference"},
      {{"T",
        {{"R", TFieldType::ftAutoInc}, {"A", TFieldType::ftString}, {"a", TFieldType::ftString}},
        {}},
       "field \"a\" twice"},
      {{"T", {{"R", TFieldType::ftAutoInc}}, {{"ByX", "X"}}}, "names no field \"X\""},
  };
  for (const auto& c : cases) {
    try {
      database_.CreateTable(c.def);
      ADD_FAILURE() << c.why;
    } catch (const EDatabaseError& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.why));
    }
  }
  EXPECT_FALSE(database_.TableExists("T"));
}

TEST_F(TableTest, FieldsByNameAndPositionWithConversions) {
  TTable knock;
  openTable(knock, "DoubleKnock");
  knock.Insert();
  EXPECT_EQ(knock.State(), TDataSetState::dsInsert);
  knock.FieldByName("KnockDomainServer").SetAsString("WORKGROUP\\\\PC1");
  knock.Fields[4].SetAsInteger(42);                                // an integer into a text field
  knock.FieldByName("KnockCount").SetAsString("3");                // a text into an integer field
  EXPECT_THROW(knock.Fields[0].SetAsString("9"), EDatabaseError);  // the reference is the table's
  EXPECT_THROW(knock.FieldByName("KnockCount").SetAsString("three"), rtl::EConvertError);
  knock.Post();
  EXPECT_EQ(knock.State(), TDataSetState::dsBrowse);

  EXPECT_EQ(knock.Fields[1].AsString(), "WORKGROUP\\\\PC1");
  EXPECT_EQ(knock.FieldByName("monitorref").AsInteger(), 42);
  EXPECT_EQ(knock.Fields[5].AsInteger(), 3);
  EXPECT_EQ(knock.Fields[5].AsString(), "3");
  EXPECT_EQ(knock.Fields[0].AsLargeInt(), 1);
  EXPECT_TRUE(knock.Fields[2].IsNull());  // never set
  EXPECT_EQ(knock.Fields[2].AsString(), "");

  // A text that is not a number raises the conversion error in the reader.
  try {
    (void)knock.Fields[1].AsInteger();
    ADD_FAILURE() << "no conversion error";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'WORKGROUP\\\\PC1' is not a valid integer value");
  }
  EXPECT_THROW((void)knock.Fields[2].AsInteger(), rtl::EConvertError);  // "" is no number either

  EXPECT_THROW(knock.Fields[1].SetAsString("x"), EDatabaseError);  // not editing
  EXPECT_THROW(knock.FieldByName("Nope"), EDatabaseError);
  EXPECT_FALSE(knock.FindField("Nope").has_value());
  EXPECT_THROW((void)knock.Fields[6].AsString(), EDatabaseError);
  EXPECT_THAT(knock.FieldNames(), ElementsAre("TableRef", "KnockDomainServer", "KnockServer",
                                              "KnockDomain", "MonitorRef", "KnockCount"));

  // An integer field emptied again.
  knock.Edit();
  knock.Fields[5].Clear();
  knock.Post();
  EXPECT_TRUE(knock.Fields[5].IsNull());
  EXPECT_EQ(knock.Fields[5].AsString(), "");
  EXPECT_EQ(knock.Fields[5].AsInteger(), 0);
}

TEST_F(TableTest, WalksInOrderWithBofAndEof) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  EXPECT_TRUE(items.Bof());
  EXPECT_TRUE(items.Eof());  // empty
  EXPECT_TRUE(items.IsEmpty());
  EXPECT_THROW(items.Delete(), EDatabaseError);
  EXPECT_THROW(items.Edit(), EDatabaseError);

  addRow(items, {"B", "", "", "PING"});
  addRow(items, {"A", "", "", "URL"});
  addRow(items, {"A", "", "", "Disk"});
  EXPECT_EQ(items.RecordCount(), 3);

  EXPECT_THAT(walk(items, "MonitorRef"), ElementsAre("1", "2", "3"));
  EXPECT_TRUE(items.Eof());
  EXPECT_EQ(current(items, "MonitorRef"), "3");  // Next at the end stays on the last row
  items.Prior();
  EXPECT_EQ(current(items, "MonitorRef"), "2");
  items.First();
  EXPECT_TRUE(items.Bof());
  items.Prior();
  EXPECT_TRUE(items.Bof());
  EXPECT_EQ(current(items, "MonitorRef"), "1");
  items.Last();
  EXPECT_TRUE(items.Eof());
  EXPECT_FALSE(items.Bof());

  // The order of an index: system, then check type, then reference.
  items.SetIndexName("ByServerType");
  EXPECT_EQ(current(items, "MonitorRef"), "3");  // the caller's cursor is on the first row
  EXPECT_THAT(walk(items, "MonitorType"), ElementsAre("Disk", "URL", "PING"));
  items.Last();
  items.Prior();
  EXPECT_EQ(current(items, "MonitorType"), "URL");
  EXPECT_THROW(items.SetIndexName("NoSuchIndex"), EDatabaseError);
  EXPECT_EQ(items.IndexName(), "ByServerType");

  // Selected while closed, the index applies from the next Open.
  items.Close();
  EXPECT_THROW(items.First(), EDatabaseError);
  EXPECT_TRUE(items.Eof());
  items.SetIndexName("");
  items.Open();
  EXPECT_THAT(walk(items, "MonitorRef"), ElementsAre("1", "2", "3"));
}

TEST_F(TableTest, LocateOnOneOrTwoFieldsWithAndWithoutCase) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  addRow(items, {"Domain\\\\PC1", "\\\\PC1", "Domain", "PING"});
  addRow(items, {"Domain\\\\PC1", "\\\\PC1", "Domain", "TCP/IP"});
  addRow(items, {"DOMAIN\\\\pc2", "\\\\pc2", "DOMAIN", "Service"});

  struct Case {
    const char* keys;
    std::vector<std::string> values;
    bool caseInsensitive;
    const char* found;  // MonitorRef, or nullptr
  };
  const Case cases[] = {
      {"serverdomainname;MonitorType", {"Domain\\\\PC1", "TCP/IP"}, false, "2"},
      {"ServerDomainName;MonitorType", {"domain\\\\pc1", "tcp/ip"}, false, nullptr},
      {"ServerDomainName;MonitorType", {"domain\\\\pc1", "tcp/ip"}, true, "2"},
      {"ServerDomainName; MonitorType", {"Domain\\\\PC1", "Disk"}, true, nullptr},
      {"ServerName", {"\\\\PC2"}, false, nullptr},
      {"ServerName", {"\\\\PC2"}, true, "3"},
      {"ServerDomainName", {"Domain\\\\PC1"}, false, "1"},  // the first in order
      {"MonitorRef", {"3"}, false, "3"},                    // the reference, given as text
      {"MonitorRef", {"x"}, false, nullptr},
  };
  for (const auto& c : cases) {
    items.Last();  // a failed locate leaves the cursor here
    db::TLocateOptions options;
    if (c.caseInsensitive) options.Include(TLocateOption::loCaseInsensitive);
    bool found = items.Locate(c.keys, c.values, options);
    SCOPED_TRACE(std::string(c.keys) + " " + c.values[0]);
    EXPECT_EQ(found, c.found != nullptr);
    EXPECT_EQ(current(items, "MonitorRef"), c.found ? c.found : "3");
  }
  EXPECT_TRUE(items.Locate("ServerName", "\\\\PC1"));
  EXPECT_THROW(items.Locate("ServerName;MonitorType", "\\\\PC1"), EDatabaseError);
  EXPECT_THROW(items.Locate("NoField", "x"), EDatabaseError);
}

TEST_F(TableTest, FilterTextWithDoubledQuote) {
  TTable alerts;
  openTable(alerts, "AlertingServers");
  addRow(alerts, {"O'Hara\\\\PC1", "\\\\PC1", "O'Hara"});
  addRow(alerts, {"O'Hara\\\\PC2", "\\\\PC2", "O'Hara"});
  addRow(alerts, {"O'Hara\\\\PC1", "\\\\PC1", "O'Hara"});
  addRow(alerts, {"o'hara\\\\pc1", "\\\\pc1", "o'hara"});

  // How the history window writes it: the key in quotes, its quotes doubled.
  alerts.SetFilter("ConectDomainServer = 'O''Hara\\\\PC1'");
  EXPECT_EQ(alerts.RecordCount(), 4);  // not in force yet
  alerts.SetFiltered(true);
  EXPECT_EQ(alerts.RecordCount(), 2);  // compared exactly
  EXPECT_THAT(walk(alerts, "AlertRef"), ElementsAre("1", "3"));
  EXPECT_FALSE(alerts.Locate("ConectServer", "\\\\PC2"));
  alerts.SetFiltered(false);
  EXPECT_EQ(alerts.Filter(), "ConectDomainServer = 'O''Hara\\\\PC1'");  // kept, not in force
  EXPECT_EQ(alerts.RecordCount(), 4);

  for (const char* bad : {"ConectDomainServer = 'open", "ConectDomainServer 'x'",
                          "ConectDomainServer = 'a' and Accepted = 'b'", "= 'x'"})
    EXPECT_THROW(alerts.SetFilter(bad), EDatabaseError) << bad;
  alerts.SetFilter("NoSuchField = 'x'");
  EXPECT_THROW(alerts.SetFiltered(true), EDatabaseError);
}

// Whether a mark reads as anything but "accepted" (T or Y first, either
// case): asked as ranges, alike with and without an index on the field, and
// within the filter.
TEST_F(TableTest, ARowNotStartingWithGivenBytesIsFoundByRanges) {
  TTable alerts;
  openTable(alerts, "AlertingServers");
  auto accepted = [&](std::vector<std::string> marks) {
    alerts.EmptyTable();
    alerts.Open();
    for (const std::string& mark : marks)
      addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", mark});
  };
  const struct {
    std::vector<std::string> marks;
    bool open;
  } cases[] = {
      {{}, false},
      {{"True", "true", "Yes", "y", "T"}, false},
      {{"True", "False"}, true},
      {{""}, true},  // no first letter
      {{"no"}, true},
      {{"S"}, true},  // just below "T"
      {{"U"}, true},  // just above "T"
      {{"Z"}, true},
      {{"t\x7f"}, false},
      {{"\xc3\x9c"
        "ber"},
       true},  // a first byte past ASCII
      {{"{"}, true},
  };
  for (bool indexed : {false, true}) {
    if (indexed)
      sqliteTool(database_.FileName(), "CREATE INDEX marks ON AlertingServers(Accepted);");
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.marks) + (indexed ? " indexed" : ""));
      accepted(c.marks);
      EXPECT_EQ(alerts.HasRowNotStartingWith("Accepted", "TtYy"), c.open);
    }
  }
  accepted({"True", "False"});
  EXPECT_TRUE(alerts.HasRowNotStartingWith("Accepted", ""));  // every text but none
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_FALSE(alerts.HasRowNotStartingWith("accepted", all));
  // Within the filter only.
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "", "", "", "", "True"});
  alerts.SetFilter("ConectDomainServer = 'D\\\\B'");
  alerts.SetFiltered(true);
  EXPECT_FALSE(alerts.HasRowNotStartingWith("Accepted", "TtYy"));
  alerts.SetFiltered(false);
  EXPECT_THROW(alerts.HasRowNotStartingWith("NoField", "T"), EDatabaseError);
}

// The rows whose field holds one of the values: exactly (case and a
// quote kept), in order, within the filter, none for no values, however
// many values.
TEST_F(TableTest, RowsWhereAFieldHoldsOneOfTheValues) {
  TTable alerts;
  openTable(alerts, "AlertingServers");
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", "1"});
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "", "", "", "", "2"});
  addRow(alerts, {"d\\\\a", "\\\\a", "d", "", "", "", "", "3"});
  addRow(alerts, {"D\\\\A", "\\\\A", "E", "", "", "", "", "4"});
  addRow(alerts, {"D'Q", "'Q", "D", "", "", "", "", "5"});
  const auto marks = [&](std::vector<std::string> values) {
    std::vector<std::string> out;
    for (const auto& row : alerts.RowsWhere({8}, "ConectDomainServer", values))
      out.push_back(row[0]);
    return out;
  };
  EXPECT_THAT(marks({"D\\\\A"}), ElementsAre("1", "4"));
  EXPECT_THAT(marks({"D'Q", "D\\\\B"}), ElementsAre("2", "5"));
  EXPECT_THAT(marks({}), ElementsAre());
  EXPECT_THAT(marks({"none"}), ElementsAre());
  // Thousands of values, as a refresh of the systems of a large network asks.
  std::vector<std::string> many(3000, "none");
  many.push_back("D\\\\B");
  EXPECT_THAT(marks(many), ElementsAre("2"));
  std::vector<std::string> byReference;
  for (const auto& row : alerts.RowsWhere({8}, "AlertRef", {"5", "", "2", "x"}))
    byReference.push_back(row[0]);
  EXPECT_THAT(byReference, ElementsAre("2", "5"));
  alerts.SetFilter("ConnectDomain = 'E'");
  alerts.SetFiltered(true);
  EXPECT_THAT(marks({"D\\\\A"}), ElementsAre("4"));
  alerts.SetFiltered(false);
  EXPECT_THROW(alerts.RowsWhere({8}, "NoField", {"x"}), EDatabaseError);
  EXPECT_THROW(alerts.RowsWhere({8}, "NoField", {}), EDatabaseError);
}

// Rows written or deleted by many keys at once are those SetFieldOfRow and
// DeleteRow reach: the first in order passing the filter (in SQL and in
// code) for each key, a row already holding the value left alone; a key
// given twice to DeleteRows deletes its first two rows. Subscribers hear
// once per transaction.
TEST_F(TableTest, RowsWrittenByManyKeysAreThoseLocateFinds) {
  TTable alerts, view;
  openTable(alerts, "AlertingServers");
  for (const char* accepted : {"False", "True", "False", "False"})
    addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", accepted, "7"});
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "", "", "", "", "False", "8"});
  view.SetFilter("Accepted = 'False'");
  view.SetFiltered(true);
  view.SetOnFilterRecord(
      [&](TTable* t, bool& accept) { accept = t->FieldByName("AlertRef").AsString() != "1"; });
  openTable(view, "AlertingServers");
  int heard = 0;
  auto sub =
      database_.SubscribeTableChanges("AlertingServers", [&](const std::string&) { ++heard; });
  using Set = std::unordered_set<std::string>;

  database_.StartTransaction();
  EXPECT_EQ(view.SetFieldOfRows("AlertMonitorRef", {"7", "9", "7"}, "Accepted", "True"), Set{"7"});
  EXPECT_EQ(alerts.SetFieldOfRows("AlertRef", {"2", "4"}, "Accepted", "True"), Set{"4"});
  EXPECT_EQ(view.SetFieldOfRows("AlertRef", {}, "Accepted", "True"), Set{});
  EXPECT_EQ(view.DeleteRows("ConectServer", {"\\\\B", "\\\\B", "\\\\C"}), 1u);
  EXPECT_EQ(heard, 0);
  database_.Commit();
  EXPECT_EQ(heard, 1);
  EXPECT_THAT(walk(alerts, "Accepted"), ElementsAre("False", "True", "True", "True"));

  for (int i = 0; i < 3; ++i) addRow(alerts, {"D\\\\C", "\\\\C", "D", "", "", "", "", "False"});
  EXPECT_EQ(alerts.DeleteRows("ConectServer", {"\\\\C", "\\\\C"}), 2u);
  EXPECT_THAT(walk(alerts, "ConectServer"),
              ElementsAre("\\\\A", "\\\\A", "\\\\A", "\\\\A", "\\\\C"));
  EXPECT_EQ(alerts.DeleteRows("ConectServer", {}), 0u);
  EXPECT_THROW(view.SetFieldOfRows("AlertRef", {"1"}, "NoField", "x"), EDatabaseError);
  EXPECT_THROW(view.SetFieldOfRows("AlertMonitorRef", {"7"}, "AlertRef", "5"), EDatabaseError);
  EXPECT_THROW(view.DeleteRows("NoField", {"x"}), EDatabaseError);
}

// Which values a field holds: compared exactly (case and a quote kept),
// within the filter in SQL and in code, an integer field by its text,
// thousands of values at once.
TEST_F(TableTest, ValuesPresentAreThoseSomeRowHolds) {
  TTable alerts;
  openTable(alerts, "AlertingServers");
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", "False"});
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "", "", "", "", "True"});
  addRow(alerts, {"D\\\\A", "\\\\A", "E", "", "", "", "", "True"});
  addRow(alerts, {"D'Q", "'Q", "D", "", "", "", "", "False"});
  using Set = std::unordered_set<std::string>;
  const auto present = [&](std::vector<std::string> values) {
    return alerts.ValuesPresent("ConectDomainServer", values);
  };
  EXPECT_EQ(present({"D\\\\A", "d\\\\a", "D'Q", "none", ""}), (Set{"D\\\\A", "D'Q"}));
  EXPECT_EQ(present({}), Set{});
  std::vector<std::string> many(3000, "none");
  many.push_back("D\\\\B");
  EXPECT_EQ(present(many), Set{"D\\\\B"});
  EXPECT_EQ(alerts.ValuesPresent("AlertRef", {"4", "", "9", "x"}), Set{"4"});
  alerts.SetFilter("Accepted = 'False'");
  alerts.SetFiltered(true);
  EXPECT_EQ(present({"D\\\\A", "D\\\\B"}), Set{"D\\\\A"});
  alerts.SetFilter("Accepted = 'True'");
  alerts.SetOnFilterRecord(
      [](TTable* t, bool& accept) { accept = t->FieldByName("ConnectDomain").AsString() == "E"; });
  EXPECT_EQ(present({"D\\\\A", "D\\\\B", "D'Q"}), Set{"D\\\\A"});
  alerts.SetFiltered(false);
  EXPECT_THROW(alerts.ValuesPresent("NoField", {"x"}), EDatabaseError);
}

// Each combination of the fields once, where its first row stands in the
// table's order, within the filter (in SQL and in code).
TEST_F(TableTest, DistinctRowsGiveEachCombinationOnceWhereItFirstStands) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  addRow(items, {"D\\\\B", "\\\\B", "D", "PING"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "PING"});
  addRow(items, {"D\\\\B", "\\\\B", "D", "Service"});
  addRow(items, {"D\\\\A", "\\\\A", "E", "Disk"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "Disk"});
  const auto systems = [&] {
    std::vector<std::string> out;
    for (const auto& row : items.DistinctRows({1, 3})) out.push_back(row[0] + "|" + row[1]);
    return out;
  };
  EXPECT_THAT(systems(), ElementsAre("D\\\\B|D", "D\\\\A|D", "D\\\\A|E"));
  items.SetFilter("MonitorType = 'Disk'");
  items.SetFiltered(true);
  EXPECT_THAT(systems(), ElementsAre("D\\\\A|E", "D\\\\A|D"));
  items.SetOnFilterRecord(
      [](TTable* t, bool& accept) { accept = t->FieldByName("DomainName").AsString() == "D"; });
  EXPECT_THAT(systems(), ElementsAre("D\\\\A|D"));
}

// A row written by its key without the cursor is the one Locate finds:
// the first in order that passes the filter (in SQL and in code). A row
// already holding the value, or none passing, is left alone. The cursor
// stays; subscribers hear once per transaction.
TEST_F(TableTest, ARowWrittenByItsKeyIsTheOneLocateFinds) {
  TTable alerts, view;
  openTable(alerts, "AlertingServers");
  for (const char* accepted : {"False", "True", "False", "False"})
    addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", accepted, "7"});
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "", "", "", "", "False", "8"});
  view.SetFilter("Accepted = 'False'");
  view.SetFiltered(true);
  bool skipThird = true;
  view.SetOnFilterRecord([&](TTable* t, bool& accept) {
    accept = !(skipThird && t->FieldByName("AlertRef").AsString() == "1");
  });
  openTable(view, "AlertingServers");
  ASSERT_EQ(current(view, "AlertRef"), "3");
  int heard = 0;
  auto sub =
      database_.SubscribeTableChanges("AlertingServers", [&](const std::string&) { ++heard; });

  database_.StartTransaction();
  // Row 1 fails the filter in code, row 2 the one in SQL: row 3 is the one.
  EXPECT_TRUE(view.SetFieldOfRow("AlertMonitorRef", "7", "Accepted", "True"));
  EXPECT_TRUE(view.SetFieldOfRow("AlertMonitorRef", "7", "Accepted", "True"));
  EXPECT_FALSE(view.SetFieldOfRow("AlertMonitorRef", "9", "Accepted", "True"));
  EXPECT_FALSE(alerts.SetFieldOfRow("AlertRef", "2", "Accepted", "True"));  // holds it already
  EXPECT_TRUE(view.DeleteRow("ConectServer", "\\\\B"));
  EXPECT_FALSE(view.DeleteRow("ConectServer", "\\\\B"));
  EXPECT_EQ(heard, 0);
  database_.Commit();
  EXPECT_EQ(heard, 1);

  EXPECT_EQ(current(view, "AlertRef"), "3");
  EXPECT_THAT(walk(alerts, "Accepted"), ElementsAre("False", "True", "True", "True"));
  skipThird = false;
  EXPECT_TRUE(view.SetFieldOfRow("AlertMonitorRef", "7", "Accepted", "True"));
  EXPECT_EQ(heard, 2);
  EXPECT_THAT(walk(alerts, "Accepted"), ElementsAre("True", "True", "True", "True"));
  EXPECT_THROW(view.SetFieldOfRow("AlertRef", "1", "NoField", "x"), EDatabaseError);
  EXPECT_THROW(view.SetFieldOfRow("AlertMonitorRef", "7", "AlertRef", "5"), EDatabaseError);
  EXPECT_THROW(view.DeleteRow("NoField", "x"), EDatabaseError);
}

TEST_F(TableTest, FilterEventReadsALiveValueAtEveryRow) {
  TTable items, view;
  openTable(items, "CurrentMonitoringItems");
  addRow(items, {"D\\\\A", "\\\\A", "D", "PING"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "Service"});
  addRow(items, {"D\\\\B", "\\\\B", "D", "Service"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "Service"});

  // As the items manager's views: the type, and the system its labels show.
  std::string domainLabel = "D", systemLabel = "\\\\A";
  view.SetOnFilterRecord([&](TTable* ds, bool& accept) {
    accept = ds->FieldByName("MonitorType").AsString() == "Service" &&
             ds->FieldByName("ServerDomainName").AsString() == domainLabel + systemLabel;
  });
  openTable(view, "CurrentMonitoringItems");
  EXPECT_EQ(view.RecordCount(), 4);  // not filtered yet
  view.SetFiltered(true);
  EXPECT_EQ(view.RecordCount(), 2);
  EXPECT_THAT(walk(view, "MonitorRef"), ElementsAre("2", "4"));
  view.Last();
  view.Prior();
  EXPECT_EQ(current(view, "MonitorRef"), "2");

  systemLabel = "\\\\B";
  view.Refresh();  // the current row no longer passes: the cursor moves on
  EXPECT_EQ(current(view, "MonitorRef"), "3");
  EXPECT_THAT(walk(view, "MonitorRef"), ElementsAre("3"));
  EXPECT_TRUE(view.Locate("MonitorType", "Service"));
  EXPECT_EQ(current(view, "MonitorRef"), "3");
  EXPECT_FALSE(view.Locate("MonitorType", "PING"));

  // A row posted elsewhere is seen at the next move.
  addRow(items, {"D\\\\B", "\\\\B", "D", "Service"});
  EXPECT_THAT(walk(view, "MonitorRef"), ElementsAre("3", "5"));
}

// The items manager's views since: the type as the filter, the system as
// a filter key the database compares, read live at every read.
TEST_F(TableTest, FilterKeyReadsALiveValueAtEveryRead) {
  TTable items, view;
  openTable(items, "CurrentMonitoringItems");
  addRow(items, {"D\\\\A", "\\\\A", "D", "PING"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "Service"});
  addRow(items, {"D\\\\B", "\\\\B", "D", "Service"});
  addRow(items, {"D\\\\A", "\\\\A", "D", "Service"});

  std::string domainLabel = "D", systemLabel = "\\\\A";
  view.SetFilter("MonitorType = 'Service'");
  view.SetFilterKey("ServerDomainName", [&] { return domainLabel + systemLabel; });
  EXPECT_EQ(view.FilterKeyField(), "ServerDomainName");
  openTable(view, "CurrentMonitoringItems");
  EXPECT_EQ(view.RecordCount(), 4);  // not filtered yet
  view.SetFiltered(true);
  EXPECT_EQ(view.RecordCount(), 2);
  EXPECT_THAT(walk(view, "MonitorRef"), ElementsAre("2", "4"));
  view.Last();
  view.Prior();
  EXPECT_EQ(current(view, "MonitorRef"), "2");

  systemLabel = "\\\\B";
  view.Refresh();  // the current row no longer passes: the cursor moves on
  EXPECT_EQ(current(view, "MonitorRef"), "3");
  EXPECT_THAT(walk(view, "MonitorRef"), ElementsAre("3"));
  EXPECT_FALSE(view.Locate("MonitorType", "PING"));
  std::vector<std::string> refs;
  for (const auto& row : view.Rows({0})) refs.push_back(row[0]);
  EXPECT_THAT(refs, ElementsAre("3"));
  EXPECT_TRUE(view.HasRowNotStartingWith("MonitorType", "P"));

  // A row posted elsewhere is seen at the next move.
  addRow(items, {"D\\\\B", "\\\\B", "D", "Service"});
  EXPECT_THAT(walk(view, "MonitorRef"), ElementsAre("3", "5"));

  // A key of no system shows nothing; "" removes the key.
  systemLabel = "\\\\C";
  EXPECT_TRUE(view.IsEmpty());
  view.SetFilterKey("", nullptr);
  EXPECT_EQ(view.RecordCount(), 4);
  EXPECT_THROW(view.SetFilterKey("NoField", [] { return std::string("x"); }), EDatabaseError);
}

TEST_F(TableTest, DeleteLeavesTheCursorOnTheFollowingRow) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  for (const char* t : {"1", "2", "3", "4", "5"}) addRow(items, {"S", "", "", t});
  ASSERT_TRUE(items.Locate("MonitorType", "3"));
  items.Delete();
  EXPECT_EQ(current(items, "MonitorType"), "4");
  EXPECT_FALSE(items.Eof());
  items.Last();
  items.Delete();  // the last row: the cursor is on the new last one, at the end
  EXPECT_EQ(current(items, "MonitorType"), "4");
  EXPECT_TRUE(items.Eof());
  EXPECT_THAT(walk(items, "MonitorType"), ElementsAre("1", "2", "4"));

  // The trap filler's loop: keep the user's rows, delete the others.
  TTable snmp;
  database_.CreateTable({"SNMPData",
                         {{"TableRef", TFieldType::ftAutoInc},
                          {"Manu", TFieldType::ftString},
                          {"UserAdded", TFieldType::ftString}},
                         {}});
  openTable(snmp, "SNMPData");
  for (const char* u : {"", "True", "", "", "true", "True", ""}) addRow(snmp, {"M", u});
  snmp.First();
  int steps = 0;
  while (!snmp.Eof() && ++steps < 100) {
    if (snmp.Fields[2].AsString() == "True")
      snmp.Next();
    else
      snmp.Delete();
  }
  EXPECT_THAT(walk(snmp, "TableRef"), ElementsAre("2", "6"));

  // Deleting what is left leaves an empty table.
  snmp.First();
  snmp.Delete();
  snmp.Delete();
  EXPECT_TRUE(snmp.Eof());
  EXPECT_TRUE(snmp.Bof());
  EXPECT_TRUE(snmp.IsEmpty());
}

TEST_F(TableTest, PostedRowLeavingTheFilterMovesToTheNextPassingRow) {
  TTable alerts, open;
  openTable(alerts, "AlertingServers");
  const char* accepted[] = {"False", "True", "False", "False", "True", "False"};
  for (const char* a : accepted) addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", a});

  open.SetFilter("Accepted = 'False'");
  open.SetFiltered(true);
  openTable(open, "AlertingServers");
  ASSERT_TRUE(open.Locate("AlertRef", "3"));
  open.Edit();
  open.FieldByName("Accepted").SetAsString("True");
  open.Post();
  EXPECT_EQ(current(open, "AlertRef"), "4");  // 3 has left the view

  // "Dismiss all": no step to the next row, the post moves the cursor.
  std::vector<std::string> dismissed;
  int steps = 0;
  for (open.First(); !open.Eof() && ++steps < 100;) {
    dismissed.push_back(current(open, "AlertRef"));
    open.Edit();
    open.Fields[8].SetAsString("True");
    open.Post();
  }
  EXPECT_THAT(dismissed, ElementsAre("1", "4", "6"));
  EXPECT_EQ(open.RecordCount(), 0);
  EXPECT_EQ(alerts.RecordCount(), 6);

  // A row inserted into a view that it does not pass.
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", "False"});
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", "False"});
  open.First();
  EXPECT_EQ(current(open, "AlertRef"), "7");
  open.Insert();
  open.Fields[8].SetAsString("True");
  open.Post();
  EXPECT_EQ(current(open, "AlertRef"), "8");
  EXPECT_TRUE(open.Eof());  // no passing row follows the new one
}

TEST_F(TableTest, EditInsertCancelAndTheEvents) {
  TTable knock;
  int inserts = 0, edits = 0, posts = 0, deletes = 0;
  knock.SetAfterInsert([&](TTable*) { ++inserts; });
  knock.SetAfterEdit([&](TTable*) { ++edits; });
  knock.SetAfterPost([&](TTable* ds) {
    ++posts;
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  });
  knock.SetAfterDelete([&](TTable*) { ++deletes; });
  openTable(knock, "DoubleKnock");
  addRow(knock, {"A", "", "", "1"});
  addRow(knock, {"B", "", "", "2"});
  EXPECT_EQ(inserts, 2);
  EXPECT_EQ(posts, 2);

  // Cancel drops the edit; the cursor stays where it was.
  knock.First();
  knock.Insert();
  knock.Fields[1].SetAsString("C");
  knock.Cancel();
  EXPECT_EQ(current(knock, "KnockDomainServer"), "A");
  knock.Edit();
  knock.Fields[1].SetAsString("changed");
  EXPECT_TRUE(knock.Modified());
  knock.Cancel();
  EXPECT_EQ(current(knock, "KnockDomainServer"), "A");
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(posts, 2);

  // Moving on posts a modified buffer and drops an unmodified one.
  knock.Edit();
  knock.Fields[1].SetAsString("A2");
  knock.Next();
  EXPECT_EQ(posts, 3);
  EXPECT_EQ(current(knock, "KnockDomainServer"), "B");
  knock.Edit();
  knock.Prior();
  EXPECT_EQ(posts, 3);
  EXPECT_EQ(current(knock, "KnockDomainServer"), "A2");
  knock.Delete();
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(knock.RecordCount(), 1);
  EXPECT_THROW(knock.Post(), EDatabaseError);  // not editing

  // A row deleted elsewhere cannot be edited.
  TTable other;
  openTable(other, "DoubleKnock");
  knock.First();
  other.First();
  other.Delete();
  EXPECT_EQ(current(knock, "KnockDomainServer"), "B");  // the values read stay
  EXPECT_THROW(knock.Edit(), EDatabaseError);
  knock.Refresh();
  EXPECT_TRUE(knock.IsEmpty());
  EXPECT_TRUE(knock.Eof());
}

TEST_F(TableTest, EmptyTableDeleteTableAndOpenFailures) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  addRow(items, {"A"});
  addRow(items, {"B"});
  items.EmptyTable();
  EXPECT_TRUE(items.IsEmpty());
  addRow(items, {"C"});
  EXPECT_EQ(items.Fields[0].AsString(), "3");  // references are not reused

  EXPECT_THROW(items.DeleteTable(), EDatabaseError);  // open
  EXPECT_THROW(items.SetTableName("Other"), EDatabaseError);
  items.Close();
  items.DeleteTable();
  EXPECT_FALSE(items.Exists());
  try {
    items.Open();
    ADD_FAILURE() << "opened a missing table";
  } catch (const EDatabaseError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("\"CurrentMonitoringItems\" does not exist"));
  }
  EXPECT_FALSE(items.Active());
  EXPECT_TRUE(database_.CreateTable(itemsDef()));
  items.Open();
  EXPECT_TRUE(items.IsEmpty());
}

TEST_F(TableTest, TableWithOnlyAFolderNameFindsTheDatabaseObject) {
  TTable own;  // as the item-details dialog's own table object
  own.SetDatabaseName(folder_.string() + "/");
  own.SetTableName("CurrentMonitoringItems.DB");
  own.Open();
  EXPECT_EQ(own.Database(), &database_);

  // Closing the database closes its tables.
  database_.Close();
  EXPECT_FALSE(own.Active());
}

TEST_F(TableTest, ChangeSignalReachesSubscribersAfterCommit) {
  TTable alerts, other;
  openTable(alerts, "AlertingServers");
  openTable(other, "alertingservers");
  std::vector<std::string> heard;
  auto sub = database_.SubscribeTableChanges("ALERTINGSERVERS",
                                             [&](const std::string& t) { heard.push_back(t); });
  addRow(other, {"X"});
  ASSERT_EQ(heard.size(), 1u);
  other.Edit();
  other.Fields[1].SetAsString("Y");
  other.Post();
  other.Delete();
  EXPECT_EQ(heard.size(), 3u);

  database_.StartTransaction();
  addRow(alerts, {"Z"});
  addRow(alerts, {"Z"});
  EXPECT_EQ(heard.size(), 3u);
  database_.Commit();
  EXPECT_EQ(heard.size(), 4u);  // once per table at commit

  database_.StartTransaction();
  addRow(alerts, {"Z"});
  database_.Rollback();
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(alerts.RecordCount(), 2);

  sub.Reset();
  addRow(alerts, {"Z"});
  EXPECT_EQ(heard.size(), 4u);
}

// Setting fields to the values they hold changes nothing: no write, no
// change signal; a row deleted meanwhile is still an error.
TEST_F(TableTest, PostingAnEditThatChangesNothingWritesNothing) {
  TTable alerts, other;
  openTable(alerts, "AlertingServers");
  openTable(other, "AlertingServers");
  addRow(alerts, {"X", "Y"});
  int heard = 0;
  auto sub =
      database_.SubscribeTableChanges("AlertingServers", [&](const std::string&) { ++heard; });
  int posts = 0;
  alerts.SetAfterPost([&](TTable*) { ++posts; });

  alerts.Edit();
  alerts.Fields[1].SetAsString("X");
  alerts.Fields[2].SetAsString("Y");
  alerts.Post();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(alerts.State(), TDataSetState::dsBrowse);

  alerts.Edit();
  alerts.Fields[1].SetAsString("X");
  alerts.Fields[2].SetAsString("Z");
  alerts.Post();
  EXPECT_EQ(heard, 1);
  alerts.Refresh();
  EXPECT_EQ(alerts.Fields[1].AsString(), "X");
  EXPECT_EQ(alerts.Fields[2].AsString(), "Z");

  alerts.Edit();
  alerts.Fields[1].SetAsString("X");
  ASSERT_TRUE(other.Locate("AlertRef", alerts.Fields[0].AsString()));
  other.Delete();
  EXPECT_THROW(alerts.Post(), EDatabaseError);
}

TEST_F(TableTest, DataEventsTellTheControlsWhatMoved) {
  TTable knock;
  openTable(knock, "DoubleKnock");
  addRow(knock, {"A"});
  addRow(knock, {"B"});
  std::vector<db::TDataEvent> events;
  int id = knock.AddDataEventHandler([&](TTable*, db::TDataEvent e) { events.push_back(e); });
  knock.First();
  knock.Next();
  knock.Next();  // at the end: no move
  knock.Edit();
  knock.Fields[1].SetAsString("b");
  knock.Cancel();
  knock.RemoveDataEventHandler(id);
  knock.First();
  using db::TDataEvent;
  EXPECT_THAT(events,
              ElementsAre(TDataEvent::deScroll, TDataEvent::deScroll, TDataEvent::deStateChange,
                          TDataEvent::deFieldChange, TDataEvent::deStateChange));
}

}  // namespace
}  // namespace db_test
