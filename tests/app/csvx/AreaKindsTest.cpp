// Load area settings and the assignment of buses to load areas.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgIcon;
using app::MsgResult;
using csvx::Outcome;

class AreaExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM LoadArea; DELETE FROM Region; DELETE FROM AreaRegionReserveShape;"
            "DELETE FROM Generator;"
            "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'East');"
            "INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (3, 'Flat', 'flat.dat');"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID, EnforceReserve, IfApplyUC, IfApplyED,"
            " CommitmentReserve, BaseLoadPercent, GenerationPercent, MWReserve, SpinPortion, MCVariation, MCPercentile,"
            " MCDistribution, Cost_UB, Cost_LB, Cost_Blocks, BaseLoadMW, LoadProfileScalar, LossPercentage,"
            " ShapeAdderFlag, ShapeAdderMultiplier, ShapeAdderID) VALUES"
            " (1, 'North', 1, -1, -1, 0, 0.07, 0.1, 0, 50, 0.15, 0.05, 0.9, 2, 2000, 100, 3, 12.5, 1, 0.02, -1, 1.1, 3),"
            " (2, 'South', 5, 0, -1, -1, 0.05, 0, 0.25, 0, 0.5, 0, 0, 0, 2000, 2000, 1, 0, 0.95, 0, 0, 1, 9);"
            "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (101, 'A', 138, 1), (205, 'B', 69, 2);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, LoadAreaID) VALUES (1, 'G1', 205, 2),"
            " (2, 'G2', 101, 1);");
    }
};

TEST_F(AreaExchange, AreaKindsReadBackTheirOwnFilesUnchanged) {
    // An area without a shape is written "N/A", which names no shape when read
    // back: the area keeps shape 0, with an error line and the errors question.
    m_db.Execute("UPDATE LoadArea SET ShapeAdderID = 0 WHERE LoadAreaID = 2");
    for (const char* kind : {"AreaGeneralCsv", "LoadAreaBusAssignmentCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        const bool areas = std::string(kind) == "AreaGeneralCsv";
        const Outcome back = Import(kind, file, areas ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{});
        EXPECT_EQ(back, areas ? Outcome::Rejected : Outcome::Imported)
            << kind << ": " << m_prompt.Messages().back() << "\n" << LogText();
        if (areas) EXPECT_EQ(LogText().substr(0, 62), "AreaGeneralCsv.csv line 8: Error for Shape file name-- 2      ");
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto area = FileLines(Path("AreaGeneralCsv.csv"));
    ASSERT_EQ(area.size(), 8u);
    EXPECT_EQ(area[0], "\"Area_General\",\"Please don't change this row, otherwise this file may not be valid anymore!\"");
    EXPECT_EQ(area[4], "\"\"");
    // Percentages: SpinPortion 0.15 is written 15; a region or shape that is
    // not there is written "N/A".
    EXPECT_EQ(area[6], "1,\"North\",\"East\",\"YES\",\"YES\",\"NO\",7,10,0,50,15,0.05,0.9,2,2000,100,3,12.5,100,2,"
                       "#TRUE#,110,\"Flat\"");
    EXPECT_EQ(area[7], "2,\"South\",\"N/A\",\"NO\",\"YES\",\"YES\",5,0,25,0,50,0,0,0,2000,2000,1,0,95,0,#FALSE#,100,"
                       "\"N/A\"");
    EXPECT_EQ(m_prompt.Messages().back(), "Import Successful.");
    EXPECT_EQ(FileLines(Path("LoadAreaBusAssignmentCsv.csv")),
              (std::vector<std::string>{"\"LOADAREA_BUS_ASSIGNMENT\"",
                                        "\"BusID\",\"Name\",\"BaseKV\",\"LoadArea\",\"Region\"",
                                        "101,\"A\",138,\"North\",\"East\"", "205,\"B\",69,\"South\",\"N/A\""}));
}

// The area's numbers are singles: a percentage is written as the single
// 100 times the column and read back divided by 100, the others as their
// seven-digit singles; the distribution stays a whole number.
TEST_F(AreaExchange, AreaNumbersTravelAsSingles) {
    m_db.Execute("UPDATE LoadArea SET CommitmentReserve = 0.0333333333333, MCVariation = 0.123456789, "
                 "Cost_UB = 2000.123456, LoadProfileScalar = 1.0123456789 WHERE LoadAreaID = 1");
    const std::string file = Path("AreaGeneralCsv.csv");
    ASSERT_EQ(Export("AreaGeneralCsv", file), Outcome::Exported);
    EXPECT_EQ(FileLines(file)[6], "1,\"North\",\"East\",\"YES\",\"YES\",\"NO\",3.333333,10,0,50,15,0.1234568,0.9,2,"
                                  "2000.123,100,3,12.5,101.2346,2,#TRUE#,110,\"Flat\"");
    ASSERT_EQ(Import("AreaGeneralCsv", file, {MsgResult::No}), Outcome::Rejected) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT CommitmentReserve || '|' || MCVariation || '|' || Cost_UB || '|' || "
                          "LoadProfileScalar || '|' || MCDistribution FROM LoadArea WHERE LoadAreaID = 1").AsText(),
              "0.03333333|0.1234568|2000.123|1.012346|2");
    // A bus's BaseKV, a single, is written in its seven-digit form.
    m_db.Execute("UPDATE Bus SET BaseKV = ?1 WHERE BusID = 205", {static_cast<double>(13.8f)});
    ASSERT_EQ(Export("LoadAreaBusAssignmentCsv", Path("b.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("b.csv")).back(), "205,\"B\",13.8,\"South\",\"N/A\"");
}

// A name that is null is written as the quoted write writes a null value.
TEST_F(AreaExchange, NullNamesAreWrittenAsNull) {
    m_db.Execute("UPDATE Bus SET Name = NULL WHERE BusID = 205");
    ASSERT_EQ(Export("LoadAreaBusAssignmentCsv", Path("b.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("b.csv")).back(), "205,#NULL#,69,\"South\",\"N/A\"");
    m_db.Execute("UPDATE LoadArea SET LoadAreaName = NULL WHERE LoadAreaID = 2");
    ASSERT_EQ(Export("AreaGeneralCsv", Path("a.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("a.csv")).back().substr(0, 19), "2,#NULL#,\"N/A\",\"NO\"");
}

// An empty identifier that names the row to look up ends the export with
// the system error, and the file is not opened; with nothing to look up in,
// the name is "N/A" and the export goes on.
// (A load area's ShapeAdderID takes no Null in the case's schema.)
TEST_F(AreaExchange, EmptyLookupIdentifiersEndTheExport) {
    struct Case {
        const char* setup;
        const char* kind;
        const char* error;  // empty: exported
    };
    const Case cases[] = {
        {"UPDATE LoadArea SET RegionID = NULL WHERE LoadAreaID = 2", "AreaGeneralCsv",
         "System error: LoadArea 2 ('South'): its RegionID is empty, so its region cannot be looked up"},
        {"UPDATE LoadArea SET RegionID = NULL; DELETE FROM Region", "AreaGeneralCsv", ""},
        {"UPDATE Bus SET LoadAreaID = NULL WHERE BusID = 205", "LoadAreaBusAssignmentCsv",
         "System error: Bus 205: its LoadAreaID is empty, so its load area cannot be looked up"},
        {"UPDATE LoadArea SET RegionID = NULL WHERE LoadAreaID = 1", "LoadAreaBusAssignmentCsv",
         "System error: Bus 101: the RegionID of its load area 'North' is empty, so its region cannot be looked up"},
        {"UPDATE Bus SET LoadAreaID = NULL; DELETE FROM LoadArea", "LoadAreaBusAssignmentCsv", ""},
        {"UPDATE LoadArea SET RegionID = NULL; DELETE FROM Region", "LoadAreaBusAssignmentCsv", ""},
    };
    for (const Case& c : cases) {
        TearDown();  // a fresh case for each
        SetUp();
        m_db.ExecuteScript(c.setup);
        m_excel.clear();
        m_prompt.ClearShown();
        const Outcome outcome = Export(c.kind, Path("x.csv"));
        if (*c.error) {
            EXPECT_EQ(outcome, Outcome::Failed) << c.setup;
            ASSERT_FALSE(m_prompt.Shown().empty()) << c.setup;
            EXPECT_EQ(m_prompt.Shown().back().text, c.error) << c.setup;
            EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Information) << c.setup;
            EXPECT_TRUE(m_excel.empty()) << c.setup;
        } else {
            EXPECT_EQ(outcome, Outcome::Exported) << c.setup;
            EXPECT_NE(ReadFile(Path("x.csv")).find("\"N/A\""), std::string::npos) << c.setup;
        }
    }
}

TEST_F(AreaExchange, AreaGeneralAddsUnknownAreasAndLogsUnknownShapes) {
    const std::string tail = ",\"NO\",\"YES\",\"YES\",5,0,25,0,15,0,0,0,2000,2000,1,0,95,0,YES,100,";
    const std::string file = WriteFile(
        "a.csv", {"\"Area_General\",\"x\"", "a", "b", "c", "\"\"", "h", "7,\"Seven\",\"\"" + tail + "\"flat\"",
                  "2,\"South2\",\"x\"" + tail + "\"N/A\""});
    ASSERT_EQ(Import("AreaGeneralCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Area General");
    // The new area is logged without counting as an error; "flat" names Flat.
    EXPECT_EQ(LogText().rfind("\"LoadAreaID: 7 not found in the LoadArea table\"\r\na.csv line 8: Error for Shape file "
                              "name-- 2 ",
                              0),
              0u)
        << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT LoadAreaName || '|' || SpinPortion || '|' || ShapeAdderID || '|' || ShapeAdderFlag "
                          "|| '|' || IfApplyUC FROM LoadArea WHERE LoadAreaID = 7")
                  .AsText(),
              "Seven|0.15|3|-1|-1");
    // "N/A" names no shape: the area is read with shape 0.
    EXPECT_EQ(m_db.Scalar("SELECT LoadAreaName || '|' || ShapeAdderID FROM LoadArea WHERE LoadAreaID = 2").AsText(),
              "South2|0");

    // An unknown shape: the area is stored with shape 0, the errors question follows.
    const std::string shape = WriteFile("a2.csv", {"\"Area_General\",\"x\"", "a", "b", "c", "\"\"", "h",
                                                   "1,\"North\",\"\"" + tail + "\"Ramp\""});
    ASSERT_EQ(Import("AreaGeneralCsv", shape, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText().substr(0, 45), "a2.csv line 7: Error for Shape file name-- 1 ");
    EXPECT_EQ(m_db.Scalar("SELECT ShapeAdderID FROM LoadArea WHERE LoadAreaID = 1").AsInt64(), 0);

    // A line with fewer fields than a record: refused naming the line; nothing kept.
    const std::string before = Dump();
    const std::string cut = WriteFile("a3.csv", {"\"Area_General\",\"x\"", "a", "b", "c", "\"\"", "h",
                                                 "1,\"Renamed\",\"\"" + tail + "\"Flat\"", "2,\"X\",\"\",\"NO\""});
    ASSERT_EQ(Import("AreaGeneralCsv", cut), Outcome::Failed);
    EXPECT_NE(m_prompt.Shown().back().text.find("a3.csv line 8, the line has 4 fields, 23 needed"), std::string::npos)
        << m_prompt.Shown().back().text;
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The area is found by the value of its identifier field: one with a fraction
// finds none and adds an area under the nearest whole number, a half to the
// even one, unless the case has that area already.
TEST_F(AreaExchange, AreaGeneralIdentifierWithAFraction) {
    const std::string tail = ",\"NO\",\"YES\",\"YES\",5,0,25,0,15,0,0,0,2000,2000,1,0,95,0,YES,100,\"Flat\"";
    const struct {
        const char* id;
        const char* areas;  // LoadAreaID:LoadAreaName after the import; empty: refused, nothing changed
        const char* log;
    } cases[] = {
        {"7.5", "1:North 2:South 8:Eight", "\"LoadAreaID: 7.5 not found in the LoadArea table\"\r\n"},
        {"6.5", "1:North 2:South 6:Eight", "\"LoadAreaID: 6.5 not found in the LoadArea table\"\r\n"},
        {"2.0", "1:North 2:Eight", ""},
        {"2.5", "", "LoadAreaID: '2.5' adds 2, which the LoadArea table holds already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_db.BeginTrans();
        const std::string before = Dump();
        const std::string file = WriteFile("a.csv", {"\"Area_General\",\"x\"", "a", "b", "c", "\"\"", "h",
                                                     std::string(c.id) + ",\"Eight\",\"\"" + tail});
        const bool refused = *c.areas == '\0';
        const Outcome outcome = refused ? Import("AreaGeneralCsv", file, {MsgResult::No}) : Import("AreaGeneralCsv", file);
        if (!refused) {
            EXPECT_EQ(outcome, Outcome::Imported) << m_prompt.Shown().back().text;
            EXPECT_EQ(m_db.Scalar("SELECT group_concat(LoadAreaID || ':' || LoadAreaName, ' ') FROM "
                                  "(SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaID)").AsText(),
                      c.areas);
            EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM LoadArea WHERE typeof(LoadAreaID) <> 'integer'").AsInt64(), 0);
            EXPECT_EQ(LogText(), c.log);
        } else {
            EXPECT_EQ(outcome, Outcome::Failed);
            const auto& shown = m_prompt.Shown();
            ASSERT_GE(shown.size(), 2u);
            EXPECT_NE(shown[shown.size() - 2].text.find(c.log), std::string::npos) << shown[shown.size() - 2].text;
            EXPECT_EQ(DumpDifference(before, Dump()), "");
        }
        m_db.RollbackTrans();
    }
}

TEST_F(AreaExchange, BusAssignmentMovesBusesWithTheirUnits) {
    const std::string file = WriteFile(
        "b.csv", {"x LOADAREA_BUS_ASSIGNMENT x", "h", "205,\"B\",69,\" north \",\"\"", "206,\"C\",69,\"North\",\"\"",
                  "101,\"A\",138,\"West\",\"\""});
    ASSERT_EQ(Import("LoadAreaBusAssignmentCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text,
              "Import was partially successful. Please refer to the log file to get the warning.\r\nOpen the log file?");
    EXPECT_EQ(LogText(), "b.csv line 4: Invalid bus number: 206     C             69            North         \r\n"
                         "b.csv line 5: Invalid load area: 101      A             138           West          \r\n");
    EXPECT_EQ(m_db.Scalar("SELECT LoadAreaID FROM Bus WHERE BusID = 205").AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 1").AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT LoadAreaID FROM Bus WHERE BusID = 101").AsInt64(), 1);
}

// Each item of a log line starts at the next print zone of 14 characters; a
// label and the field it names are one item, so the later fields keep their zones.
TEST_F(AreaExchange, LogLinesPutEachItemInItsPrintZone) {
    const std::string head[] = {"\"Area_General\",\"x\"", "a", "b", "c", "\"\"", "h"};
    struct Case {
        const char* kind;
        std::vector<std::string> lines;
        const char* log;
    } const cases[] = {
        {"LoadAreaBusAssignmentCsv",
         {"x LOADAREA_BUS_ASSIGNMENT x", "h", "101,\"A\",138,\"Nowhere\",\"x\""},
         "z.csv line 3: Invalid load area: 101      A             138           Nowhere       x\r\n"},
        {"LoadAreaBusAssignmentCsv",
         {"x LOADAREA_BUS_ASSIGNMENT x", "h", "123456789,\"Q\",69,\"South\",\"\""},
         "z.csv line 3: Invalid bus number: 123456789             Q             69            South         \r\n"},
        // The shape's line holds the label and the record's first 20 fields.
        {"AreaGeneralCsv",
         {head[0], head[1], head[2], head[3], head[4], head[5],
          "2,\"South\",\"\",\"NO\",\"YES\",\"YES\",5,0,25,0,15,0,0,0,2000,2000,1,0,95,0,YES,100,\"Ramp\""},
         "z.csv line 7: Error for Shape file name-- 2             South                       NO            YE"
         "S           YES           5             0             25            0             15            0   "
         "          0             0             2000          2000          1             0             95            0\r\n"},
    };
    for (const Case& c : cases) {
        const std::string file = WriteFile("z.csv", c.lines);
        ASSERT_EQ(Import(c.kind, file, {MsgResult::No}), Outcome::Rejected) << c.kind << "\n" << LogText();
        const std::string log = LogText();
        const std::size_t last = log.rfind("z.csv line ");
        ASSERT_NE(last, std::string::npos) << log;
        EXPECT_EQ(log.substr(last), c.log) << c.kind;
    }
}

}  // namespace
}  // namespace tq::test

#include "app/core/fuels/LoadModule.h"

#include <fstream>

namespace tq::test {
namespace {

TEST_F(AreaExchange, LoadStatisticsOfLeapAndCommonYears) {
    for (int year : {2004, 2005}) {
        const int days = year == 2004 ? 366 : 365;
        std::ofstream(Path("load" + std::to_string(year) + ".dat"), std::ios::binary)
            << app::FormatEEIYear(year, std::vector<float>(24 * days, 1.0f), app::EEIWidthRule::Exchange);
    }
    m_db.ExecuteScript("DELETE FROM LoadAreaLoad; INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES"
                       " (1, 2004, 'load2004.dat'), (1, 2005, 'load2005.dat'), (1, 2006, 'missing.dat'),"
                       " (2, 2004, 'load2004.dat');");
    ASSERT_EQ(Export("AreaLoadStatisticsCsv", Path("s.csv")), Outcome::Exported) << m_prompt.Messages().back();
    const auto lines = FileLines(Path("s.csv"));
    // Area 2 has no region; the missing file is passed over.
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[1], "North,East,2004,Yearly,8784,1,1,1,1");
    EXPECT_EQ(lines[3], "North,East,2004,Feb,696,1,1,1,1");
    EXPECT_EQ(lines[14], "North,East,2005,Yearly,8760,1,1,1,1");
    EXPECT_EQ(lines[16], "North,East,2005,Feb,672,1,1,1,1");
}

TEST_F(AreaExchange, UncertaintyPatternsAndProbabilities) {
    const std::string months = ",1,1,1,1,1,1,1,1,1,1,1,1.5";
    ASSERT_EQ(Import("AreaLoadUncertaintyPatternCsv", WriteFile("p.csv", {"h", "North,High" + months, "South,Low" + months})),
              Outcome::Imported);
    const std::string before = Dump();
    ASSERT_EQ(Export("AreaLoadUncertaintyPatternCsv", Path("p2.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("p2.csv"))[1], "North,High,1,1,1,1,1,1,1,1,1,1,1,1.5");
    ASSERT_EQ(Import("AreaLoadUncertaintyPatternCsv", Path("p2.csv")), Outcome::Imported);
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // An unknown area in record 2: the message names it, the table is as before.
    EXPECT_EQ(Import("AreaLoadUncertaintyPatternCsv", WriteFile("p3.csv", {"h", "North,Mid" + months, "West,X" + months})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "No found load area: West");
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    ASSERT_EQ(Import("AreaLoadUncertaintyPatternProbabilityCsv", WriteFile("q.csv", {"h", "High,0.5", "Low,0.4"})),
              Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().text, "Total probability is not equal to 1.0.");
    EXPECT_EQ(m_prompt.Shown().back().title, "Warning");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM LoadAreaLoadPatternProb").AsInt64(), 2);
    ASSERT_EQ(Import("AreaLoadUncertaintyPatternProbabilityCsv", WriteFile("q2.csv", {"h", "High,0.5", "Low,0.3", "High,0.2"})),
              Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
    EXPECT_EQ(Import("AreaLoadUncertaintyPatternProbabilityCsv", WriteFile("q3.csv", {"h", "None,1"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "No found pattern: None");

    // Names are matched exactly as the file writes them: letter case counts
    // and a blank inside the quotes is part of the name.
    for (const auto& [kind, line, refused] :
         {std::tuple{"AreaLoadUncertaintyPatternCsv", "\"North\",High" + months, ""},
          std::tuple{"AreaLoadUncertaintyPatternCsv", "\"north\",High" + months, "No found load area: north"},
          std::tuple{"AreaLoadUncertaintyPatternCsv", "\" North\",High" + months, "No found load area:  North"},
          std::tuple{"AreaLoadUncertaintyPatternProbabilityCsv", std::string("\"High\",1"), ""},
          std::tuple{"AreaLoadUncertaintyPatternProbabilityCsv", std::string("\"HIGH\",1"), "No found pattern: HIGH"},
          std::tuple{"AreaLoadUncertaintyPatternProbabilityCsv", std::string("\"High \",1"), "No found pattern: High "}}) {
        const std::string file = WriteFile("n.csv", {"h", line});
        if (std::string(refused).empty()) {
            EXPECT_EQ(Import(kind, file), Outcome::Imported) << line << ": " << m_prompt.Messages().back();
        } else {
            EXPECT_EQ(Import(kind, file), Outcome::Failed) << line;
            EXPECT_EQ(m_prompt.Messages().back(), refused);
        }
    }
}

}  // namespace
}  // namespace tq::test
