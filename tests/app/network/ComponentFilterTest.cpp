/*
 * Runs the filter dialog's logic against a small network database: a filter is opened with a mode
 * number and often an owner or territory key, loads what is stored into its selection, lists
 * candidates through Search, moves items between the two lists and writes the selection back on
 * Ok. The tests read the tables afterwards to see what each mode wrote and what it left alone. The
 * list's own sorting and the CSV export and import of buses are checked as well.
 */
#include "app/core/network/ComponentFilter.h"
#include "app/core/network/FilterQuery.h"
#include "app/network/NetworkFixture.h"
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class ComponentFilterTest : public tq::test::NetworkCase {
protected:
    // Returns the first cell of the first row as an integer, so it also serves for MAX, for a
    // plain column and for a comparison that yields 0 or 1.
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    // Keys in list order, so the comparisons below pin the sorting as well as the content.
    static std::vector<long long> Keys(const FilterList& l) {
        std::vector<long long> k;
        for (const FilterItem& i : l.Items()) k.push_back(i.key);
        return k;
    }
};

TEST_F(ComponentFilterTest, LineMonitoringWithAnEmptySelectionClearsEveryFlag) {
    m_db.Execute("UPDATE Branch SET LineFlowMonitored = -1 WHERE BranchID IN (1, 6)");
    ComponentFilter f(m_db, 2);
    EXPECT_EQ(Keys(f.selection), (std::vector<long long>{1, 6}));
    EXPECT_EQ(f.SelectedLabel(), "Selected:  2");
    f.MoveAllToCandidates();
    EXPECT_EQ(f.CandidatesLabel(), "Candidates:  2");
    f.Ok();
    EXPECT_FALSE(f.IsOpen());
    // Ok has to close each transaction level the filter opened, or later edits would land in a
    // transaction nobody commits.
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE LineFlowMonitored <> 0"), 0);
}

TEST_F(ComponentFilterTest, SearchMovesAndOwnerWriters) {
    // Two owners share bus 101, so the filter for owner 7 must load and rewrite its own row and
    // leave owner 8's alone.
    m_db.ExecuteScript("INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (7, 101, 50), (8, 101, 50);");
    {
        ComponentFilter f(m_db, 7, 7);
        EXPECT_EQ(Keys(f.selection), std::vector<long long>{101});
        f.Search("(Region='North')AND (VoltageLevel>=230)");
        EXPECT_EQ(Keys(f.candidates), (std::vector<long long>{101, 102, 104}));
        EXPECT_EQ(f.candidates.Items()[2].subs, (std::vector<std::string>{"D", "345"}));
        // 101 is already selected: it is not listed twice.
        f.MoveAllToSelection();
        EXPECT_EQ(Keys(f.selection), (std::vector<long long>{101, 102, 104}));
        // Moving everything empties the candidates even of bus 101, which the selection already
        // held. Moving marked items one by one behaves differently, as the territory case further
        // down shows.
        EXPECT_EQ(f.candidates.Size(), 0u);
        f.Search("(VoltageLevel>=230)");
        ASSERT_GT(f.candidates.Size(), 0u);
        // A refused query leaves the candidate list empty, not the last result.
        EXPECT_THROW(f.Search("'); DELETE FROM Bus; --"), FilterQueryError);
        EXPECT_EQ(f.candidates.Size(), 0u);
        // Item 1 of the sorted selection is bus 102, so 101 and 104 remain to be written.
        f.selection.Items()[1].selected = true;
        f.MoveSelectedToCandidates();
        EXPECT_EQ(Keys(f.candidates), std::vector<long long>{102});
        f.Ok();
    }
    // Ok replaces the owner's rows rather than adding to them: the 50 % stored for bus 101 is now
    // 100 %, and bus 104 has joined it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Bus WHERE OwnerID = 7 AND Percentage = 100"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Bus WHERE OwnerID = 8"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus"), 6);
    {
        // The selection is loaded from the two rows just written; an empty one on Ok must delete
        // them, not leave them as they were.
        ComponentFilter f(m_db, 7, 7);
        f.MoveAllToCandidates();
        f.Ok();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Bus WHERE OwnerID = 7"), 0);
    {
        ComponentFilter f(m_db, 8, 7);
        f.Search("(IsDCLine=1)");
        f.MoveAllToSelection();
        f.Ok();
    }
    // Reads a BranchID, not a count: the DC line found by the search is branch 4.
    EXPECT_EQ(Count("SELECT BranchID FROM Ownership_Branch WHERE OwnerID = 7"), 4);
}

// Every listed branch gets one more row, the ones already scheduled too.
TEST_F(ComponentFilterTest, ScheduledLinesAppendARowForEveryListedBranch) {
    {
        ComponentFilter f(m_db, 5);
        f.Search("(FromArea='N1')");
        f.MoveAllToSelection();
        f.Ok();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER WHERE Mode = 1 AND Date1 = '2099-12-31 00:00:00' "
                    "AND Date2 = '2099-12-31 00:00:00'"),
              4);
    // Rows in the selection list's order: sorted by the from bus (branch 4's is below branch 3's).
    EXPECT_EQ(Count("SELECT GROUP_CONCAT(p) = '1:1,2:2,3:4,4:3' FROM (SELECT ID || ':' || BranchID AS p FROM "
                    "BranchMER ORDER BY ID)"),
              1);
    {
        ComponentFilter f(m_db, 5);
        // Each scheduled branch is listed once, in the list's order.
        EXPECT_EQ(Keys(f.selection), (std::vector<long long>{1, 2, 4, 3}));
        f.Search("(ToArea='S1')");  // 5 and 6 are new
        f.MoveAllToSelection();
        f.Ok();
    }
    // The second Ok writes a row for each of the six listed branches on top of the four already
    // there: 4 + 6 = 10. Branch 1 therefore has two.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER"), 10);
    EXPECT_EQ(Count("SELECT MAX(ID) FROM BranchMER"), 10);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BranchMER WHERE BranchID = 1"), 2);
}

TEST_F(ComponentFilterTest, OtherWritersAndRollback) {
    m_db.ExecuteScript(
        "INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID) VALUES (4, 6), (5, 6);");
    {
        ComponentFilter f(m_db, 3, 4);
        // Territory 5 holds the same branch, but only the rows of the territory asked for are
        // loaded.
        EXPECT_EQ(Keys(f.selection), std::vector<long long>{6});
        f.Search("");  // mode 3 lists branches in service only
        EXPECT_EQ(Keys(f.candidates), (std::vector<long long>{1, 2, 4, 3, 6}));  // sorted by the from bus
        f.candidates.Items()[2].selected = true;  // branch 4
        f.MoveSelectedToSelection();
        f.Ok();
    }
    // A branch picked from the candidates gets its bus numbers and circuit filled in from the
    // network.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerrDetails WHERE MonTerrID = 4 AND TQBranchID = 4 "
                    "AND FromBusID = 102 AND ToBusID = 104 AND CKT = '1'"),
              1);
    // Branches 6 and 4 for territory 4, and the untouched row of territory 5.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerrDetails"), 3);
    // A territory lists its rows as stored (bus numbers and circuit), and OK
    // keeps them; a single move leaves an element the other list holds.
    m_db.Execute("INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID, FromBusID, ToBusID, CKT) "
                 "VALUES (7, 1, 999, 998, 'Z')");
    {
        ComponentFilter f(m_db, 3, 7);
        ASSERT_EQ(f.selection.Size(), 1u);
        EXPECT_EQ(f.selection.Items()[0].text, "999");
        EXPECT_EQ(f.selection.Items()[0].subs[1], "998");
        EXPECT_EQ(f.selection.Items()[0].subs[3], "Z");
        f.Search("");
        ASSERT_TRUE(f.candidates.Contains(1));
        // Sets the mark on branch 1 and clears it on the others, so exactly one item is asked to
        // move.
        for (FilterItem& i : f.candidates.Items()) i.selected = i.key == 1;
        f.MoveSelectedToSelection();
        EXPECT_TRUE(f.candidates.Contains(1));
        f.Ok();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerrDetails WHERE MonTerrID = 7 AND TQBranchID = 1 "
                    "AND FromBusID = 999 AND ToBusID = 998 AND CKT = 'Z'"),
              1);

    {
        ComponentFilter f(m_db, 1, 0, true);  // bus selection: nothing stored is loaded
        f.Ok();
        // No bus chosen comes back as a list holding a single 0, not as an empty list, so a caller
        // can't test for emptiness.
        EXPECT_EQ(f.SelectedBusIDs(), std::vector<std::int32_t>{0});
    }
    {
        // Mode 4 stores the key on the bus itself: both buses of load area S1 get pricing zone 9.
        ComponentFilter f(m_db, 4, 9);
        f.Search("(LoadArea='S1')");
        f.MoveAllToSelection();
        f.Ok();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 9"), 2);

    // A filter nested in an editor's level: the editor's rollback undoes it.
    m_db.BeginTrans();
    {
        ComponentFilter f(m_db, 6);
        f.Search("");
        f.MoveAllToSelection();
        // Ok inside an open transaction must end only the filter's own level; if it committed the
        // outer one, the rollback below would have nothing to undo.
        f.Ok();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE LineFlowRecorded <> 0"), 6);
    m_db.RollbackTrans();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE LineFlowRecorded <> 0"), 0);
    {
        ComponentFilter f(m_db, 6);
        f.Search("");
        f.MoveAllToSelection();
        f.Cancel();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch WHERE LineFlowRecorded <> 0"), 0);
    EXPECT_EQ(ComponentFilter::CancelQuestion(), "You will lose all the changes you have made!\r\nAre you sure to continue?");
}

TEST(FilterList, SortDirectionTogglesPerListAndCellsCompareAsText) {
    FilterList l;
    l.Add({1, "10", {"b", "230"}});
    l.Add({2, "9", {"a", "115"}});
    l.Add({3, "100", {"C", "345"}});
    const auto keys = [&l] {
        std::vector<long long> k;
        for (const FilterItem& i : l.Items()) k.push_back(i.key);
        return k;
    };
    // Column 0 is the item's text and column n is subs[n - 1], so 2 is the voltage. The direction
    // flips on each call whatever the column: up, down, up, down, up over the five calls here.
    l.SortByColumn(2);  // BaseKV ascending
    EXPECT_EQ(keys(), (std::vector<long long>{2, 1, 3}));
    l.SortByColumn(2);  // descending
    EXPECT_EQ(keys(), (std::vector<long long>{3, 1, 2}));
    l.SortByColumn(1);  // another column: ascending again, letter case aside
    EXPECT_EQ(keys(), (std::vector<long long>{2, 1, 3}));
    l.SortByColumn(0);  // descending; bus numbers compare as texts ("9" after "100")
    EXPECT_EQ(keys(), (std::vector<long long>{2, 3, 1}));
    l.SortByColumn(0);  // ascending
    EXPECT_EQ(keys(), (std::vector<long long>{1, 3, 2}));
    // The key alone decides what is a duplicate: key 1 is refused although its text differs.
    EXPECT_FALSE(l.Add({1, "x", {}}));
    EXPECT_EQ(BranchScope(true, false), "Crossing");
}

}  // namespace

namespace {

class BusListCsvTest : public tq::test::NetworkCase {};

TEST_F(BusListCsvTest, ExportInSelectionOrderAndImportLineByLine) {
    using namespace tq::app;
    // Bus 102 gets a comma in its name to show how the export and the import treat it, and bus 103
    // loses its load area, which keeps it out of the export.
    m_db.ExecuteScript(
        "UPDATE Bus SET Name = 'B,x', Type = 1 WHERE BusID = 102; UPDATE Bus SET LoadAreaID = 0 WHERE BusID = 103;");
    ComponentFilter f(m_db, 1);
    f.selection.Clear();
    for (long long id : {201, 103, 102})
        f.selection.Add(FilterItem{id, std::to_string(id), {"", ""}, false});
    const std::string path = (m_folder / "Bus_List.csv").string();
    f.ExportBusList(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The heading and its line end take 33 characters, so the 34th is the first digit of bus 201,
    // the first one selected.
    EXPECT_EQ(ss.str().substr(0, 34), "ID,Name,BaseKV,Type,Area,Region\r\n2");
    // Fields as they stand: the comma of the name is not quoted.
    EXPECT_NE(ss.str().find("\r\n102,B,x,230,1,N1,North\r\n"), std::string::npos);
    EXPECT_EQ(ss.str().find("\r\n103,"), std::string::npos);  // no load area
    EXPECT_LT(ss.str().find("201,"), ss.str().find("102,"));

    // Import splits at every comma and keeps the first three fields.
    f.ImportBusList(path);
    ASSERT_EQ(f.selection.Size(), 2u);
    EXPECT_EQ(f.selection.Items()[0].text, "102");  // the list stays sorted by its first column
    EXPECT_EQ(f.selection.Items()[0].subs, (std::vector<std::string>{"B", "x"}));
    // The selection is emptied after the header; a bad line stops the import
    // with the buses read before it listed.
    const auto write = [&](const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the import opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    struct Case {
        const char* text;
        const char* badLine;  // nullptr: imported whole
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"ID,Name,BaseKV\r\n5,a,230\r\n12,abc\r\n", "line 3", {"5"}},
        {"h\r\n7,a,230\r\n5,b,115\r\n7,c,115\r\n", "line 4", {"5", "7"}},  // an ID twice
        {"h\r\nx5,a,230\r\n", "line 2", {}},
        {"h\r\n5,a,230\r\n\r\n", "line 3", {"5"}},  // an empty last line
        {"h\r\n\r\n5,a,230\r\n", "line 2", {}},
        {"h\r\n-5,a,230,x\r\n", nullptr, {"-5"}},
        {"h\r\n", nullptr, {}},
    };
    for (const Case& c : cases) {
        write(c.text);
        // A leftover item shows that the import clears the selection even when it fails on the
        // first bus line.
        f.selection.Add(FilterItem{999, "999", {"", ""}, false});  // replaced in every case
        try {
            f.ImportBusList(path);
            EXPECT_EQ(c.badLine, nullptr) << c.text;
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.badLine, nullptr) << c.text << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("Bus_List.csv ") + c.badLine), std::string::npos) << e.what();
        }
        std::vector<std::string> listed;
        for (const FilterItem& i : f.selection.Items()) listed.push_back(i.text);
        // Buses are listed in sorted order, not the file's: 7 is read before 5 in the second case
        // but listed after it.
        EXPECT_EQ(listed, c.listed) << c.text;
    }
    EXPECT_THROW(f.ExportBusList((m_folder / "no" / "x.csv").string()), std::runtime_error);
}

}  // namespace
