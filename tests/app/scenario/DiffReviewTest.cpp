// The review of a difference database: grouping, summary, differing cells,
// Modify, Delete Record, Delete Table, Delete Tiny Diff and the export.
#include <filesystem>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/DiffReview.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// Checks the review of a difference database, from the progress figure to listing, editing,
// deleting and exporting records. Each fixture test gets a fresh file in which a change table's
// File_name column tells the new side, A, from the old side, B. Open comes first, then List yields
// a listing whose entry positions are what Modify and DeleteRecords take. Results are mostly
// checked through a second connection to the same file, so that what was stored is tested and not
// just what the listing shows.
TEST(ReviewProgress, PercentDropsItsLastDigit) {
    struct Case {
        long current, total;
        int percent;
    };
    // The percentage is cut down to a multiple of ten: 1 of 3 is 33 and gives 30, and 5 of 8 is
    // 62.5 and gives 60.
    const Case cases[] = {{27, 100, 20}, {100, 100, 100}, {1, 3, 30}, {1, 8, 10}, {5, 8, 60}, {0, 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.current, c.total), c.percent) << c.current << "/" << c.total;
}

// Returns the identity columns, their types and the columns to compare. Missing names a column
// that Bus_ does not have and the empty names stand for none, so listings must skip both. A table
// not known here throws, which the tests use as the case of absent metadata.
CompareColumns BusMeta(const std::string& table) {
    if (table == "Line") return {{"FromBus", "ToBus"}, {"TEXT", "TEXT"}, {"Rating", ""}};
    if (table == "Region") return {{"RegionName"}, {"TEXT"}, {""}};
    if (table != "Bus") throw std::runtime_error("no metadata for " + table);
    return {{"BusName"}, {"TEXT"}, {"BaseKV", "Zone", "Missing", ""}};
}

class DiffReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("tq_review_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "Change.mdb").string();
        db::Connection c(path, db::OpenMode::Create);
        // new1 and new2 have an A row alone and count as added; m1, m2 and m3 have a row on each
        // side and count as modified. The pairs differ by half a percent in m1, by a step from
        // zero in m2, and in the text column Zone alone in m3.
        c.ExecuteScript(
            "CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY, Description TEXT);"
            "CREATE TABLE Bus_ (BusName TEXT, BaseKV REAL, Zone TEXT, File_name TEXT);"
            "INSERT INTO Bus_ VALUES ('new1', 230, 'z', 'A'), ('new2', 115, NULL, 'A'),"
            "('m1', 100, 'z', 'A'), ('m1', 100.5, 'z', 'B'),"
            "('m2', 0, 'z', 'A'), ('m2', 0.001, 'z', 'B'),"
            "('m3', 345, 'y', 'A'), ('m3', 345, 'x', 'B');"
            "CREATE TABLE Region_ (RegionName TEXT, File_name TEXT);"
            "CREATE TABLE Fuel_ (FuelName TEXT, File_name TEXT);");
    }
    void TearDown() override {
        // The review lets go of the file before its folder is deleted.
        review.Close();
        fs::remove_all(folder);
    }
    fs::path folder;
    std::string path;
    DiffReview review{BusMeta};
};

TEST_F(DiffReviewTest, ListingGroupsRecordsAndMarksDifferingCells) {
    EXPECT_FALSE(review.Open((folder / "none.mdb").string()));
    ASSERT_TRUE(review.Open(path));
    // Names lose their final underscore, and the revision history table is not offered.
    EXPECT_EQ(review.ChangeTables(), (std::vector<std::string>{"Bus", "Region", "Fuel"}));
    std::vector<std::string> status;
    const ReviewListing l = review.List("Bus", true, true, true, [&](const std::string& s) { status.push_back(s); });
    EXPECT_EQ(l.summary, "Changed Record: 'Bus' ADD - 2, RMV - 0, MDF - 3");
    // The star marks an identity column. Missing and the empty name from the metadata give no
    // column.
    EXPECT_EQ(l.headers, (std::vector<std::string>{"Index", "Action", "BusName*", "BaseKV", "Zone"}));
    // The empty group of removed records adds no separator, so the count is 2 + 1 + 6.
    ASSERT_EQ(l.entries.size(), 9u);  // 2 added, separator, 3 pairs
    EXPECT_EQ(l.entries[0].action, "ADD");
    // The Null Zone of new2 is shown as an empty text.
    EXPECT_EQ(l.entries[1].cells, (std::vector<std::string>{"new2", "115", ""}));
    EXPECT_EQ(l.entries[2].text, " ");
    EXPECT_TRUE(l.entries[2].IsSeparator());
    EXPECT_EQ(l.entries[3].action, "MDF-NEW");
    EXPECT_EQ(l.entries[4].action, "MDF-OLD");
    // The positions count within cells, where 0 is BusName and 1 is BaseKV; Index and Action are
    // not counted.
    EXPECT_EQ(l.entries[3].red, (std::set<std::size_t>{1}));  // BaseKV of m1
    EXPECT_EQ(l.entries[4].red, (std::set<std::size_t>{1}));
    // Pairs take two entries each from entry 3 on, so m2 is at 5 and 6 and the new side of m3 is
    // at 7.
    EXPECT_EQ(l.entries[7].red, (std::set<std::size_t>{2}));  // Zone of m3
    EXPECT_NE(std::find(status.begin(), status.end(), "Reading Added Record ... 100 %"), status.end());
    // Unticked groups leave their part out of the summary.
    EXPECT_EQ(review.List("Bus", true, false, true).summary, "Changed Record: 'Bus' ADD - 2, MDF - 3");
    EXPECT_TRUE(review.List("Region", true, true, true).entries.empty());
}

TEST_F(DiffReviewTest, ModifyTypesTheValueAndNeverTouchesTheOldSide) {
    ASSERT_TRUE(review.Open(path));
    struct Case {
        const char* value;
        const char* column;
        const char* stored;  // typeof and value as SQLite holds them
    };
    // The stored form depends on the value and the column: 12 becomes a real in BaseKV, a date is
    // rewritten with year first and a time, and other text is kept as typed.
    const Case cases[] = {{"12", "BaseKV", "real:12.0"}, {"1/1/2020", "Zone", "text:2020-01-01 00:00:00"}, {"abc", "Zone", "text:abc"}};
    for (const Case& c : cases) {
        ReviewListing l = review.List("Bus", true, true, true);
        // Entry 4 is the old side of m1. It is passed on purpose and must be skipped without an
        // error, as the 100.5/z check below confirms.
        review.Modify(l, {0, 3, 4}, c.column, c.value);  // ADD new1, MDF-NEW m1, MDF-OLD m1
        db::Connection check(path, db::OpenMode::ReadOnly);
        const std::string col = c.column;
        EXPECT_EQ(check.Scalar("SELECT typeof(" + col + ") || ':' || " + col + " FROM Bus_ WHERE BusName = 'new1'").AsText(),
                  c.stored);
        EXPECT_EQ(check.Scalar("SELECT typeof(" + col + ") || ':' || " + col +
                               " FROM Bus_ WHERE BusName = 'm1' AND File_name = 'A'")
                      .AsText(),
                  c.stored);
        EXPECT_EQ(check.Scalar("SELECT BaseKV || '/' || Zone FROM Bus_ WHERE BusName = 'm1' AND File_name = 'B'").AsText(),
                  "100.5/z");
        // The listing keeps the value as the user typed it, so the date still reads 1/1/2020 here
        // while the file holds the rewritten form.
        EXPECT_EQ(l.entries[0].cells[col == "BaseKV" ? 1 : 2], c.value);
    }
    ReviewListing l = review.List("Bus", true, true, true);
    // File_name decides which side a record belongs to, so it is refused as a column to modify.
    EXPECT_THROW(review.Modify(l, {0}, "File_name", "x"), std::runtime_error);
}

TEST_F(DiffReviewTest, DeleteTinyDiffRemovesOnlyNegligibleNumericChanges) {
    ASSERT_TRUE(review.Open(path));
    // The result counts pairs, not rows. BaseKV is equal in m3, so its differing Zone does not
    // save it from deletion.
    EXPECT_EQ(review.DeleteTinyDiff("Bus"), 2);  // m1 (0.5 %) and m3 (text ignored)
    db::Connection check(path, db::OpenMode::ReadOnly);
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Bus_ WHERE BusName = 'm1'").AsInt64(), 0);
    // A change between 0 and 0.001 is tiny in size but not relative to zero, so both rows of m2
    // stay.
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Bus_ WHERE BusName = 'm2'").AsInt64(), 2);
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Bus_ WHERE BusName = 'm3'").AsInt64(), 0);
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Bus_ WHERE File_name = 'A' AND BusName LIKE 'new%'").AsInt64(), 2);
}

// The modified records are paired only when the new and the old selection
// hold as many rows; otherwise none are listed and none are deleted as tiny.
// With several identity columns an identity held twice counts as on both
// sides, and the added and removed rows come in the table's own order.
TEST_F(DiffReviewTest, UnevenModifiedSelectionsListAndDeleteNothing) {
    {
        // m4 has two new rows against one old, which makes five new rows against four old ones for
        // the whole table. The block closes this connection before the review opens the file.
        db::Connection c(path, db::OpenMode::ReadWrite);
        c.ExecuteScript(
            "INSERT INTO Bus_ VALUES ('m4', 1, 'z', 'A'), ('m4', 1, 'z', 'A'), ('m4', 1, 'z', 'B');"
            "CREATE TABLE Line_ (FromBus TEXT, ToBus TEXT, Rating REAL, File_name TEXT);"
            "INSERT INTO Line_ VALUES ('b', 'x', 1, 'A'), ('a', 'y', 2, 'A'), ('c', 'z', 3, 'A'), ('c', 'z', 3, 'A'),"
            "('d', 'w', 4, 'B');");
    }
    ASSERT_TRUE(review.Open(path));
    const ReviewListing bus = review.List("Bus", true, true, true);
    // The summary still says 5, the number of new-side rows, even though no pair can be listed.
    EXPECT_EQ(bus.summary, "Changed Record: 'Bus' ADD - 2, RMV - 0, MDF - 5");
    ASSERT_EQ(bus.entries.size(), 3u);  // the added records and their separator only
    EXPECT_EQ(review.DeleteTinyDiff("Bus"), 0);
    db::Connection check(path, db::OpenMode::ReadOnly);
    // The 8 rows from SetUp and the 3 added here are all still present.
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Bus_").AsInt64(), 11);

    const ReviewListing line = review.List("Line", true, true, true);
    // The identity (c, z) stands twice on the new side and never on the old, yet counts as
    // modified with its 2 rows. That leaves b and a as added and d as removed.
    EXPECT_EQ(line.summary, "Changed Record: 'Line' ADD - 2, RMV - 1, MDF - 2");
    // Two added records, a separator, one removed record and another separator; the modified rows
    // are uneven, 2 against 0, and are not listed.
    ASSERT_EQ(line.entries.size(), 5u);
    EXPECT_EQ(line.entries[0].cells[0], "b");
    EXPECT_EQ(line.entries[1].cells[0], "a");
    EXPECT_EQ(line.entries[3].action, "RMV");
}

TEST_F(DiffReviewTest, DeleteRecordAndTablesAndExport) {
    ASSERT_TRUE(review.Open(path));
    ReviewListing l = review.List("Bus", true, true, true);
    // Entry 2 has no record behind it. The other two are the pair of m1, so the listing shrinks
    // from 9 to 7 and keeps its separator.
    review.DeleteRecords(l, {2, 3, 4});  // separator skipped; both rows of m1 go
    EXPECT_EQ(l.entries.size(), 7u);
    db::Connection check(path, db::OpenMode::ReadOnly);
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Bus_ WHERE BusName = 'm1'").AsInt64(), 0);
    const std::string csv = (folder / "out.csv").string();
    DiffReview::ExportCsv(l, csv);
    const std::string text = ReadText(csv);
    // A comma follows each field, including the last. The separator is exported as well, as a
    // blank index and four empty fields.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Index,Action,BusName*,BaseKV,Zone,");
    EXPECT_NE(text.find("\r\n1,ADD,new1,230,z,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n ,,,,,\r\n"), std::string::npos);
    // Tables are named as in the list, without the underscore. Fuel has no metadata, so deleting
    // must not depend on it.
    review.DeleteTables({"Region", "Fuel"});
    EXPECT_EQ(review.ChangeTables(), (std::vector<std::string>{"Bus"}));
    EXPECT_THROW(review.DeleteTables({"Nope"}), std::runtime_error);
}

// Every table of the file but its revision row is offered, less its last
// character; Delete Tiny Diff on a table without modified records stops at
// its first status.
TEST_F(DiffReviewTest, TableListAndTinyDiffStatus) {
    db::Connection(path, db::OpenMode::ReadWrite)
        .ExecuteScript("CREATE TABLE Notes (X TEXT);"
                       "CREATE TABLE Line_ (FromBus TEXT, ToBus TEXT, Rating REAL, File_name TEXT);");
    ASSERT_TRUE(review.Open(path));
    // The last character is cut whatever it is, so Notes appears as Note.
    EXPECT_EQ(review.ChangeTables(), (std::vector<std::string>{"Bus", "Region", "Fuel", "Note", "Line"}));
    // The list starts over once the metadata is loaded: a table without
    // metadata fails before, a change table without its columns after.
    for (const auto& [table, clears] : {std::pair<const char*, bool>{"Note", false}, {"Line", true}}) {
        bool cleared = false;
        // Line has metadata, so with its identity columns dropped List gets past loading that and
        // fails later, after the callback has run.
        if (std::string(table) == "Line")
            db::Connection(path, db::OpenMode::ReadWrite).ExecuteScript("INSERT INTO Line_ (Rating) VALUES (1);"
                                                                        "ALTER TABLE Line_ DROP COLUMN FromBus;"
                                                                        "ALTER TABLE Line_ DROP COLUMN ToBus;");
        EXPECT_THROW(review.List(table, true, true, true, {}, [&] { cleared = true; }), std::runtime_error) << table;
        EXPECT_EQ(cleared, clears) << table;
    }
    // Restores the identity columns and leaves the table empty, so Delete Tiny Diff can run on it
    // and finds no modified records.
    db::Connection(path, db::OpenMode::ReadWrite)
        .ExecuteScript("DROP TABLE Line_; CREATE TABLE Line_ (FromBus TEXT, ToBus TEXT, Rating REAL, File_name TEXT);");
    struct Case {
        const char* table;
        long deleted;
        const char* lastStatus;
    };
    // Line has nothing to pair and ends at the processing text with 0 deleted. Bus loses m1 and m3
    // and reaches the closing text.
    const Case cases[] = {{"Line", 0, "Processing Modified Record ... "},
                          {"Bus", 2, "The delete process of tiny differences has been done."}};
    for (const Case& c : cases) {
        std::vector<std::string> status;
        EXPECT_EQ(review.DeleteTinyDiff(c.table, [&](const std::string& s) { status.push_back(s); }), c.deleted);
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(status.back(), c.lastStatus) << c.table;
    }
}

}  // namespace
}  // namespace tq::app::testing
