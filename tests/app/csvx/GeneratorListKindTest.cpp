// The generator list: update by key, new units, the completion of the unit
// tables by type, and the stop at the first record that fails.
#include "CsvxFixture.h"

#include "app/core/csvx/ExchangeFile.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using csvx::Outcome;

class GeneratorListExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Generator; DELETE FROM Bus;"
            "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'North', 0);"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'A4', 1), (5, 'A5', 1);"
            "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (101, 'B1', 230, 4), (102, 'B2', 115, 5);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID,"
            " DevStatus, PSSEMinCap, PSSEMaxCap, FOR, OutageDuration, ServiceStatus, MustRun, CommissionDate, FuelID,"
            " StartupCost) VALUES"
            " (10, 'U10', 101, '1', 1, 4, 0, 20, 100, 0.05, 24, -1, 0, '2001-06-30 00:00:00', 1, 500),"
            " (20, 'H20', 102, '1', 2, 5, 0, 0, 50, 0, 1, -1, 0, NULL, 1, 0);");
    }
    // A record of the file (33 fields) with the given key, type, capacities and area.
    static std::string Record(int key, int type, const std::string& minCap, const std::string& maxCap,
                              const std::string& area = "A4", const std::string& outage = "24") {
        const std::string dev = "\"" + std::string("Existing") + "\"";
        return std::to_string(key) + ",\"N" + std::to_string(key) + "\",101,\"B1\",230,\"1\"," + std::to_string(type) +
               ",\"\",\"No\",\"\",\"\",#2001-06-30#,#NULL#,\"DEV\",0.05," + outage + ",#TRUE#,0," + minCap + "," +
               maxCap + ",#FALSE#,1,1,\"" + area + "\",\"North\",\"Yes\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\"";
    }
    std::string File(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"GENERATORLIST\"", "header"};
        const std::string dev = m_db.Scalar("SELECT DevDefinition FROM GenDevStatus WHERE ID = 0").AsText();
        for (auto r : records) {
            const auto at = r.find("\"DEV\"");
            if (at != std::string::npos) r.replace(at, 5, "\"" + dev + "\"");
            lines.push_back(r);
        }
        return WriteFile("g.csv", lines);
    }
};

TEST_F(GeneratorListExchange, NewUnitsGetTheDefaultRowsOfTheirType) {
    // Cogen and Save To Binary are YES in any case, blanks counting; any other text is No.
    // ServiceStatus is in service when its text holds TRUE in any case; -1 or any other text is not.
    std::string second = Record(9002, 1, "50", "50.02");
    second.replace(second.find("\"No\""), 4, "\"yes\"");
    second.replace(second.find("\"Yes\""), 5, "\" Yes\"");
    second.replace(second.find("#TRUE#"), 6, "\"is true\"");
    std::string third = Record(9003, 1, "50", "50");
    third.replace(third.find("#TRUE#"), 6, "-1");
    std::string fourth = Record(9004, 1, "50", "50");
    fourth.replace(fourth.find("#TRUE#"), 6, "\"maybe\"");
    ASSERT_EQ(Import("GeneratorListCsv", File({Record(9001, 1, "50", "50", "A4", "0.5"), second, third, fourth})),
              Outcome::Imported)
        << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT group_concat((Cogen != 0) || '' || (SaveToBinary != 0) || (ServiceStatus != 0), ' ') "
                          "FROM (SELECT * FROM Generator WHERE GeneratorKey IN (9001, 9002, 9003, 9004) "
                          "ORDER BY GeneratorKey)")
                  .AsText(),
              "011 101 010 010");
    EXPECT_EQ(m_prompt.Shown().front().proposedName, "");  // the question comes first
    EXPECT_EQ(m_prompt.Shown()[1].proposedName, "GeneratorList");
    EXPECT_EQ(m_db.Scalar("SELECT FuelID FROM Generator WHERE GeneratorKey = 9001").AsInt64(),
              m_db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid LIMIT 1").AsInt64());
    EXPECT_EQ(m_db.Scalar("SELECT NumBlock || '/' || MinCap || '/' || MinInput || '/' || ifnull(IncCap2, 'null') "
                          "FROM IOCurve WHERE GeneratorKey = 9001")
                  .AsText(),
              "1/50.0/500.0/null");
    EXPECT_EQ(m_db.Scalar("SELECT NumBlock FROM IOCurve WHERE GeneratorKey = 9002").AsInt64(), 2);
    EXPECT_NEAR(m_db.Scalar("SELECT IncCap2 FROM IOCurve WHERE GeneratorKey = 9002").AsDouble(), 0.02, 1e-5);
    EXPECT_EQ(m_db.Scalar("SELECT IncHR2 FROM IOCurve WHERE GeneratorKey = 9002").AsDouble(), 11.0);
    // Outage 0.5 h is stored as 1; empty SubType, Long ID and Long Name as "NA".
    EXPECT_EQ(m_db.Scalar("SELECT OutageDuration || SubType || LongID || LongName FROM Generator WHERE GeneratorKey = 9001")
                  .AsText(),
              "1NANANA");
    for (const char* table : {"BidCurve", "GenStartupCost", "FuelSwitch", "FuelAssignment"})
        EXPECT_EQ(m_db.Scalar(std::string("SELECT count(*) FROM ") + table + " WHERE GeneratorKey IN (9001, 10)").AsInt64(), 2)
            << table;
    EXPECT_GT(m_db.Scalar("SELECT count(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = 9001").AsInt64(), 0);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Hydro WHERE GeneratorKey = 20").AsInt64(), 1);
}

// A unit whose type changes loses its monthly rows and the rows of its old
// type, and gets the default rows of its new type.
TEST_F(GeneratorListExchange, ATypeChangeMovesTheUnitToTheRowsOfItsNewType) {
    m_db.ExecuteScript(
        "INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES (7, 'System CO2', 1), (8, 'Local', 1);");
    ASSERT_EQ(Import("GeneratorListCsv", File({})), Outcome::Imported);  // completes the case
    m_db.Execute("UPDATE MonthlyVariableSchedule SET Year = 2020 WHERE GeneratorKey = 20");
    ASSERT_EQ(m_db.Scalar("SELECT count(*) FROM Hydro WHERE GeneratorKey = 20").AsInt64(), 1);
    ASSERT_EQ(Import("GeneratorListCsv", File({Record(20, 1, "0", "50")})), Outcome::Imported) << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT GeneratorType FROM Generator WHERE GeneratorKey = 20").AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Hydro WHERE GeneratorKey = 20").AsInt64(), 0);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = 20 AND Year = 2020").AsInt64(),
              0);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = 20").AsInt64(),
              m_db.Scalar("SELECT count(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = 1").AsInt64());
    for (const char* table : {"BidCurve", "GenStartupCost", "IOCurve", "FuelSwitch", "FuelAssignment"})
        EXPECT_EQ(m_db.Scalar(std::string("SELECT count(*) FROM ") + table + " WHERE GeneratorKey = 20").AsInt64(), 1)
            << table;
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM EmissionGroup WHERE GeneratorKey = 20 AND EmGroupID = 7").AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM EmissionGroup WHERE GeneratorKey = 20").AsInt64(),
              m_db.Scalar("SELECT count(*) FROM EmissionGroupDef WHERE instr(upper(EmGroupName), 'SYSTEM') > 0").AsInt64());
    // And back: the thermal rows go, the unit gets its Hydro row again.
    ASSERT_EQ(Import("GeneratorListCsv", File({Record(20, 2, "0", "50")})), Outcome::Imported) << LogText();
    for (const char* table : {"BidCurve", "GenStartupCost", "IOCurve", "FuelSwitch", "FuelAssignment", "EmissionGroup"})
        EXPECT_EQ(m_db.Scalar(std::string("SELECT count(*) FROM ") + table + " WHERE GeneratorKey = 20").AsInt64(), 0)
            << table;
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Hydro WHERE GeneratorKey = 20").AsInt64(), 1);
}

// The capacities, FOR and minimum times go to Single columns: they hold the
// value to 7 significant digits, and an export writes that value.
TEST_F(GeneratorListExchange, SingleColumnsHoldSevenDigits) {
    const struct {
        const char* field;
        double held;
    } cases[] = {{"12.3456789", 12.34568}, {"0.1", 0.1}, {"1234567.89", 1234568.0}, {"1.00000005", 1.0}};
    std::vector<std::string> records;
    int key = 9100;
    for (const auto& c : cases) {
        std::string r = Record(++key, 1, c.field, c.field);
        r.replace(r.find(",0.05,"), 6, std::string(",") + c.field + ",");
        records.push_back(r);
    }
    ASSERT_EQ(Import("GeneratorListCsv", File(records)), Outcome::Imported) << LogText();
    key = 9100;
    for (const auto& c : cases) {
        ++key;
        for (const char* column : {"FOR", "PSSEMinCap", "PSSEMaxCap"})
            EXPECT_EQ(m_db.Scalar(std::string("SELECT ") + column + " FROM Generator WHERE GeneratorKey = " +
                                  std::to_string(key))
                          .AsDouble(),
                      c.held)
                << c.field << " " << column;
    }
    // Values stored at full single precision (as a network import stores them)
    // are written with 7 significant digits too.
    m_db.ExecuteScript("UPDATE Bus SET BaseKV = 230.100006103516 WHERE BusID = 101;"
                       "UPDATE Generator SET FOR = 0.0500000007450581, MinimumUpTime = 0.100000001490116 "
                       "WHERE GeneratorKey = 10;");
    ASSERT_EQ(Export("GeneratorListCsv", Path("out.csv")), Outcome::Exported);
    const auto lines = FileLines(Path("out.csv"));
    EXPECT_NE(lines[4].find(",12.34568,"), std::string::npos) << lines[4];
    EXPECT_NE(lines[2].find(",230.1,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(",0.05,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(",0.1,"), std::string::npos) << lines[2];
}

TEST_F(GeneratorListExchange, ExportReadsBackUnchanged) {
    ASSERT_EQ(Import("GeneratorListCsv", File({})), Outcome::Imported);
    const std::string before = Dump();
    ASSERT_EQ(Export("GeneratorListCsv", Path("out.csv")), Outcome::Exported);
    const auto lines = FileLines(Path("out.csv"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\"GENERATORLIST\"");
    EXPECT_EQ(lines[2].substr(0, 63), "10,\"U10\",101,\"B1\",230,\"1\",1,\"N/A\",\"No\",\"N/A\",\"N/A\",#2001-06-30#");
    ASSERT_EQ(Import("GeneratorListCsv", Path("out.csv")), Outcome::Imported) << LogText();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A unit given twice is added by its first line and updated by the later one.
    ASSERT_EQ(Import("GeneratorListCsv", File({Record(9001, 1, "50", "50"), Record(9001, 1, "40", "60")})),
              Outcome::Imported)
        << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT count(*) || ':' || max(PSSEMaxCap) FROM Generator WHERE GeneratorKey = 9001").AsText(),
              "1:60.0");
}

TEST_F(GeneratorListExchange, FailuresChangeNothing) {
    const std::string before = Dump();
    // An unknown area: the record and its error in the log, which opens at once.
    EXPECT_EQ(Import("GeneratorListCsv", File({Record(10, 1, "20", "100"), Record(9001, 1, "1", "2", "Nowhere")})),
              Outcome::Failed);
    const auto log = FileLines(Path("Import_Log.txt"));
    ASSERT_EQ(log.size(), 1u);
    // The log line names the record's file, line and column first, then its fields and the error.
    EXPECT_EQ(log[0].rfind("g.csv line 4, column 24", 0), 0u) << log[0];
    const std::string tail = ",\"Error description: Area Name: no load area is named 'Nowhere'\"";
    EXPECT_EQ(log[0].substr(log[0].size() - tail.size()), tail) << log[0];
    // The log is the only word: no box follows the file dialog.
    EXPECT_EQ(m_prompt.Shown().back().kind, app::ShownPrompt::Kind::OpenFile);
    EXPECT_EQ(m_notepad, std::vector<std::string>{Path("Import_Log.txt")});
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    m_db.Execute("DELETE FROM Generator");
    const std::string empty = Dump();
    EXPECT_EQ(Import("GeneratorListCsv", File({Record(10, 1, "20", "100")})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Network Data Not Imported!");
    EXPECT_EQ(DumpDifference(empty, Dump()), "");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// The list writer joins its rows in memory: the file must hold what the
// joined query gives, leaving out units whose bus, area, region or status is
// missing or Null, in key order.
// An empty lookup table stops nothing before the records: an empty area list
// fails the first record (the log opens), an empty status list fails only new
// units, and an empty fuel list fails a new unit's record or, when only known
// units are updated, the fuel-switch defaults with the system-error box.
TEST_F(GeneratorListExchange, EmptyLookupTablesFailWhereTheirRowIsNeeded) {
    m_db.Execute("UPDATE Generator SET LoadAreaID = 4");
    struct Case {
        const char* emptied;  // the table emptied
        int key;
        Outcome outcome;
        const char* logTail;  // the log's error ("" when no log line)
    };
    const Case cases[] = {
        {"LoadArea", 10, Outcome::Failed, "\"Error description: Area Name: no load area is named 'A4'\""},
        {"GenDevStatus", 10, Outcome::Imported, ""},
        {"GenDevStatus", 9001, Outcome::Failed, "DevStatus: no development status is named"},
        {"Fuel", 9001, Outcome::Failed, "\"Error description: FuelID: the Fuel table holds no fuel\""},
        {"Fuel", 10, Outcome::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.emptied) + ", key " + std::to_string(c.key));
        // The record is built before the status list goes.
        const std::string file = File({Record(c.key, 1, "20", "100")});
        m_db.Execute(std::string("CREATE TEMP TABLE saved AS SELECT * FROM ") + c.emptied);
        m_db.Execute(std::string("DELETE FROM ") + c.emptied);
        const std::size_t shown = m_prompt.Shown().size();
        m_notepad.clear();
        // The last text panel 3 showed before the import's last box.
        std::string panelAtBox;
        m_env.statusPanel = [&](const std::string& text, bool visible) {
            if (visible && m_prompt.Shown().size() == shown + 2) panelAtBox = text;
        };
        EXPECT_EQ(Import("GeneratorListCsv", file), c.outcome) << LogText();
        m_env.statusPanel = nullptr;
        const auto& last = m_prompt.Shown().back();
        if (c.outcome == Outcome::Imported) {
            EXPECT_EQ(last.text, "Importing successful!");
            EXPECT_EQ(m_db.Scalar("SELECT DevStatus FROM Generator WHERE GeneratorKey = 10").AsInt64(), 0);
        } else if (*c.logTail) {
            const auto log = FileLines(Path("Import_Log.txt"));
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find(c.logTail), std::string::npos) << log[0];
            EXPECT_EQ(m_notepad.size(), 1u);
            EXPECT_EQ(last.kind, app::ShownPrompt::Kind::OpenFile);
        } else {
            EXPECT_EQ(last.text.rfind("System error: ", 0), 0u) << last.text;
            EXPECT_EQ(last.title, "Import Generator General Info");
            EXPECT_EQ(last.icon, app::MsgIcon::Information);
            // The fuel-switch step had begun when the fuel list was found empty.
            EXPECT_EQ(panelAtBox, "Updating FuelSwitch Table...");
        }
        EXPECT_GT(m_prompt.Shown().size(), shown);
        m_db.Execute(std::string("INSERT INTO ") + c.emptied + " SELECT * FROM saved");
        m_db.Execute("DROP TABLE saved");
    }
}

TEST_F(GeneratorListExchange, RowsFollowTheJoinedQuery) {
    m_db.ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (6, 'A6', 9), (7, 'A7', NULL);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, DevStatus,"
        " Cogen, SaveToBinary, RetirementDate) VALUES (3, 'U3', 101, '2', 1, 5, 3, -1, 0, '2040-01-01 12:30:00'),"
        " (4, 'U4', 999, '1', 1, 4, 0, 0, 0, NULL), (5, 'U5', 101, '1', 1, 77, 0, 0, 0, NULL),"
        " (6, 'U6', 102, '1', 1, 6, 0, 0, 0, NULL), (7, 'U7', 102, '1', 1, 7, 0, 0, 0, NULL),"
        " (8, 'U8', 102, '1', 1, 4, NULL, 0, 0, NULL), (9, 'U9', NULL, '1', 1, 4, 0, 0, 0, NULL);");
    ASSERT_EQ(Export("GeneratorListCsv", Path("list.csv")), Outcome::Exported);
    const auto rows = csvx::QueryRows(
        m_db,
        "SELECT g.GeneratorKey, g.GeneratorName, g.BusID, b.Name, b.BaseKV, g.GeneratorID, "
        "g.GeneratorType, g.SubType, g.Cogen, g.LongID, g.LongName, g.CommissionDate, "
        "g.RetirementDate, d.DevDefinition, g.FOR, g.OutageDuration, g.ServiceStatus, "
        "g.InitialDispatch, g.PSSEMinCap, g.PSSEMaxCap, g.MustRun, g.MinimumUpTime, "
        "g.MinimumDownTime, a.LoadAreaName, r.RegionName, g.SaveToBinary, g.State, g.County, "
        "g.City, g.Zipcode, g.Technology, g.TurbineType, g.FuelType "
        "FROM Generator g INNER JOIN Bus b ON g.BusID = b.BusID "
        "INNER JOIN LoadArea a ON g.LoadAreaID = a.LoadAreaID "
        "INNER JOIN Region r ON a.RegionID = r.RegionID "
        "INNER JOIN GenDevStatus d ON g.DevStatus = d.ID ORDER BY g.GeneratorKey");
    ASSERT_EQ(rows.size(), 3u);  // 3, 10, 20
    auto lines = FileLines(Path("list.csv"));
    lines.erase(lines.begin(), lines.begin() + 2);
    ASSERT_EQ(lines.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(lines[k].substr(0, lines[k].find(',')), rows[k][0].AsText());
        EXPECT_NE(lines[k].find("\"" + rows[k][3].AsText() + "\""), std::string::npos) << lines[k];
        EXPECT_NE(lines[k].find("\"" + rows[k][13].AsText() + "\""), std::string::npos) << lines[k];
    }
    EXPECT_EQ(lines[0].substr(0, 38), "3,\"U3\",101,\"B1\",230,\"2\",1,\"N/A\",\"Yes\",");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// Panel 3 of the main window follows the import: the loading text, each
// completion step, the finished text before the success message, then it is
// hidden; a record that fails hides it too.
TEST_F(GeneratorListExchange, StatusPanelFollowsTheImport) {
    std::vector<std::pair<std::string, bool>> panel;
    std::vector<std::size_t> shownBefore;  // boxes shown when each text came
    m_env.statusPanel = [&](const std::string& text, bool visible) {
        panel.emplace_back(text, visible);
        shownBefore.push_back(m_prompt.Shown().size());
    };
    ASSERT_EQ(Import("GeneratorListCsv", File({Record(9001, 1, "50", "50")})), Outcome::Imported) << LogText();
    const std::vector<std::string> texts = {
        "Loading file and updating Generator Table...", "Updating BidCurve Table...",
        "Updating Startup Cost Table...",              "Updating IOCurve Table...",
        "Updating FuelSwitch Table...",                "Updating FuelAssignment Table...",
        "Updating EmissionGroup Table...",             "Updating GenMaint Table...",
        "Updating PumpedStorage Table...",             "Updating Hydro Table...",
        "Updating Hourly Resource Table...",           "Generator General Info Importing Finished!"};
    ASSERT_EQ(panel.size(), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(panel[i].first, texts[i]);
        EXPECT_TRUE(panel[i].second) << texts[i];
    }
    EXPECT_FALSE(panel.back().second);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_LT(shownBefore[texts.size() - 1], m_prompt.Shown().size());  // finished text before the message
    EXPECT_EQ(shownBefore.back(), m_prompt.Shown().size());             // hidden after it

    panel.clear();
    // A failed record: progress bar and panel are hidden before the log opens.
    std::size_t panelAtLog = 0;
    bool barAtLog = true;
    m_env.openInNotepad = [&](const std::string&) {
        panelAtLog = panel.size();
        barAtLog = m_progress.back().visible;
    };
    ASSERT_NE(Import("GeneratorListCsv", File({Record(9003, 1, "50", "50", "NoSuchArea")})), Outcome::Imported);
    ASSERT_FALSE(panel.empty());
    EXPECT_EQ(panel.front().first, "Loading file and updating Generator Table...");
    EXPECT_FALSE(panel.back().second);
    EXPECT_EQ(panel.size(), 2u);
    EXPECT_EQ(panelAtLog, 2u);
    EXPECT_FALSE(barAtLog);
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// The main window's pointer and the progress bar around the reader's boxes:
// the bar shows from the opening of the file; the hourglass comes on once the
// case has units and stays under the closing box; a failed record gives the
// pointer back before its log opens; an empty unit table is refused under the
// bar with the normal pointer, and the bar goes after the box.
TEST_F(GeneratorListExchange, PointerAndBarAroundTheBoxes) {
    std::vector<std::string> events;
    m_env.hourglass = [&](bool on) { events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    m_env.openInNotepad = [&](const std::string&) { events.push_back("log@" + std::to_string(m_prompt.Shown().size())); };
    std::vector<std::pair<bool, std::size_t>> bar;  // visible, boxes shown so far
    m_env.progress = [&](const csvx::ProgressState& st) { bar.emplace_back(st.visible, m_prompt.Shown().size()); };
    struct Case {
        const char* name;
        bool emptyCase;
        std::string record;
        Outcome outcome;
        std::vector<std::string> pointer;
    };
    const Case cases[] = {
        {"imported", false, Record(9001, 1, "50", "50"), Outcome::Imported, {"on@2", "off@3"}},
        {"failed record", false, Record(9001, 1, "50", "50", "Nowhere"), Outcome::Failed, {"on@2", "off@2", "log@2"}},
        {"no units", true, Record(9001, 1, "50", "50"), Outcome::Failed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.emptyCase) m_db.Execute("DELETE FROM Generator");
        const std::string file = File({c.record});
        events.clear();
        bar.clear();
        m_prompt.ClearShown();
        EXPECT_EQ(Import("GeneratorListCsv", file), c.outcome);
        EXPECT_EQ(events, c.pointer);
        ASSERT_FALSE(bar.empty());
        EXPECT_EQ(bar.front(), std::make_pair(true, std::size_t{2}));  // shown after the question and the dialog
        EXPECT_FALSE(bar.back().first);
        if (c.emptyCase) {
            EXPECT_EQ(m_prompt.Messages().back(), "Network Data Not Imported!");
            EXPECT_EQ(bar.back().second, 3u);  // hidden after the box
        }
    }
}

}  // namespace
}  // namespace tq::test
