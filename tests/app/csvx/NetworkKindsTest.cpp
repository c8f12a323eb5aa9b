// Buses and branches: the bus list with its area and zone names, bus
// coordinates, branch data with new branches numbered by the reader, and
// branch ratings with their derating factors.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgIcon;
using app::MsgResult;
using csvx::Outcome;

class NetworkExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM Branch; DELETE FROM LoadArea; DELETE FROM PSSEArea; DELETE FROM PSSEZone;"
            "DELETE FROM PricingZone;"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'North'), (2, 'South');"
            "INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'PA1');"
            "INSERT INTO PSSEZone (PSSEZoneID, PSSEZoneName) VALUES (3, 'Zone,East');"
            "INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (1, 'Entire System'), (2, 'Hub');"
            "INSERT INTO Bus (BusID, Name, BaseKV, Type, VM, VA, Latitude, Longitude, ClearingPriceMonitored,"
            " LoadAreaID, PSSEAreaID, PSSEZoneID, PricingZoneID, PZLMPWeight) VALUES"
            " (1, 'A', 138, 1, 1.02, -3.5, 40.12346, -105.9877, -1, 1, 1, 3, 2, 0.5),"
            " (2, 'B', 138, 2, 1, 0, NULL, NULL, 0, 2, NULL, 0, 1, 1),"
            " (3, 'C', 230, 3, 1, 0.25, 41.5, -104, 0, 0, 1, 3, 1, 1);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, R, X, RateA, RateB, RateC, Ratio, Angle,"
            " LineFlowMonitored, LineFlowRecorded, PhaseShiftUB, PhaseShiftLB, PhaseShiftMWUB, PhaseShiftMWLB,"
            " DCLineNumber, DCLineMWLevel, TariffFrom, TariffTo, Penalty, Cost, DerateA, DerateB, DerateC) VALUES"
            " (5, 1, 2, '1', -1, 0.01, 0.1, 100, 110, 120, 1, 0, -1, 0, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0,"
            "  0.9, 1, 0.3),"
            " (7, 2, 3, '2', 0, 0.02, 0.2, 200, 0, 250, 1.05, 30, 0, -1, 60, -60, 500, -500, 1, 50, 1.5, 2.5, 3, 4,"
            "  NULL, 0.95, 1),"
            " (6, 1, 99, '1', -1, 0.03, 0.3, 50, 50, 50, 1, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 1, 1, 1);");
    }
};

TEST_F(NetworkExchange, BusAndBranchKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"BusGeneralCsv", "BusCoordinateCsv", "BranchXABCCsv", "BranchRatingCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported)
            << kind << ": " << m_prompt.Messages().back() << "\n" << ReadFile(file);
        EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // Names by identifier; "N/A" for an identifier no row carries, empty for a
    // null one; zone commas become blanks.
    EXPECT_EQ(FileLines(Path("BusGeneralCsv.csv")),
              (std::vector<std::string>{
                  "BUS_GENERAL",
                  "BusID,Name,BaseKV,Type,VM,VA,Latitude,Longitude,Monitored,LoadArea,PSSEArea,PSSEZone,PricingZone,"
                  "PZLMPWeight",
                  "1,A,138,1,1.02,-3.5,40.12346,-105.9877,True,North,PA1,Zone East,Hub,0.5",
                  "2,B,138,2,1,0,,,False,South,,N/A,Entire System,1",
                  "3,C,230,3,1,0.25,41.5,-104,False,N/A,PA1,Zone East,Entire System,1"}));
    EXPECT_EQ(FileLines(Path("BusCoordinateCsv.csv"))[1], "\"BusID\",\"BusName\",\"BasekV\",\"Latitude\",\"Longitude\"");
    EXPECT_EQ(FileLines(Path("BusCoordinateCsv.csv"))[4], "3,\"C\",230,41.5,-104");
    // The branch to a missing bus is written by neither branch writer.
    const auto branch = FileLines(Path("BranchXABCCsv.csv"));
    ASSERT_EQ(branch.size(), 4u);
    EXPECT_EQ(branch[0], "\"BRANCH\"");
    EXPECT_EQ(branch[2], "5,1,\"A\",2,\"B\",\"1\",#TRUE#,0.01,0.1,100,110,120,1,0,#TRUE#,#FALSE#,#NULL#,#NULL#,#NULL#,"
                         "#NULL#,0,0,0,0,0,0,0.9,1,0.3");
    EXPECT_EQ(FileLines(Path("BranchRatingCsv.csv")),
              (std::vector<std::string>{"BRANCH_RATING",
                                        "Fr Bus ID, From Bus Name, From KV, To Bus ID, To Bus Name, To KV, CKT, Winter A, "
                                        "Winter B, Winter C, Summer A, Summer B, Summer C",
                                        "1,A,138,2,B,138,1,100,110,120,90,110,36,",
                                        "2,B,138,3,C,230,2,200,0,250,,0,250,"}));
}

// Single-precision columns: a value of more digits is written with seven
// significant digits and read back as that value; a derating factor is the
// single-precision quotient of the two ratings.
TEST_F(NetworkExchange, SingleColumnsTravelWithSevenDigits) {
    m_db.ExecuteScript(
        "UPDATE Bus SET BaseKV = 138.123456789, VM = 1.0123456789, VA = -3.123456789, PZLMPWeight = 0.123456789 "
        "WHERE BusID = 1;"
        "UPDATE Branch SET R = 0.0123456789, RateA = 100.123456789, Cost = 4.123456789, DerateC = 0.333333333333, "
        "DCLineNumber = 3 WHERE BranchID = 5;");
    const Travel cases[] = {
        {"BusGeneralCsv", "1,A,138.1235,1,1.012346,-3.123457,", "SELECT BaseKV || '|' || VM || '|' || VA || '|' || "
         "PZLMPWeight FROM Bus WHERE BusID = 1", "138.1235|1.012346|-3.123457|0.1234568"},
        {"BusCoordinateCsv", "1,\"A\",138.1235,40.12346", "SELECT Latitude FROM Bus WHERE BusID = 1", "40.12346"},
        {"BranchXABCCsv", ",0.01234568,0.1,100.1235,", "SELECT R || '|' || RateA || '|' || Cost || '|' || DerateC || "
         "'|' || DCLineNumber FROM Branch WHERE BranchID = 5", "0.01234568|100.1235|4.123457|0.3333333|3"},
        {"PricingZoneLMPWeightCsv", ",0.1234568", "SELECT PZLMPWeight FROM Bus WHERE BusID = 1", "0.1234568"},
    };
    for (const Travel& c : cases) ExpectTravel(c);
    // The ratings file: ratings as singles, each factor the single quotient
    // (1 / 3 is 0.3333333), and a factor that overflows a single refused.
    const std::string file = WriteFile("Branch_Rating.csv", {"BRANCH_RATING", "h",
                                                             "1,A,138,2,B,138,1,3,110.123456789,120,1,110,0,"});
    ASSERT_EQ(Import("BranchRatingCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT RateA || '|' || RateB || '|' || DerateA || '|' || DerateB FROM Branch "
                          "WHERE BranchID = 5").AsText(),
              "3.0|110.1235|0.3333333|0.9988789");
    const std::string before = Dump();
    const std::string huge = WriteFile("Branch_Rating2.csv", {"BRANCH_RATING", "h", "1,A,138,2,B,138,1,1e-37,1,1,100,1,1,"});
    EXPECT_EQ(Import("BranchRatingCsv", huge), Outcome::Failed);
    EXPECT_NE(m_prompt.Messages().back().find("out of range"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(NetworkExchange, BusGeneralNotAssignedNamesNewBusesAndRefusedNames) {
    const std::string ok = WriteFile(
        "Bus.csv", {"BUS_GENERAL", "header", "2,B2,69,2.5,1,0,1.5,2.5,True,N/A,N/A,N/A,N/A,1",
                    "50,New,345,3.5,1,0,,,False,south,PA1,Zone East,hub,0.25"});
    ASSERT_EQ(Import("BusGeneralCsv", ok), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Data");
    const auto row = [&](int id) {
        return m_db.Scalar("SELECT Name || '|' || LoadAreaID || '|' || PSSEAreaID || '|' || PSSEZoneID || '|' || "
                           "PricingZoneID || '|' || ClearingPriceMonitored FROM Bus WHERE BusID = ?1",
                           {id})
            .AsText();
    };
    EXPECT_EQ(row(2), "B2|0|0|0|1|-1");
    EXPECT_EQ(row(50), "New|2|1|3|2|0");
    // The bus type goes into its Integer column rounded half to even.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(typeof(Type) || ':' || Type, ' ') FROM "
                          "(SELECT Type FROM Bus WHERE BusID IN (2, 50) ORDER BY BusID)").AsText(),
              "integer:2 integer:4");
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Bus").AsInt64(), 4);

    // One unknown name refuses the whole file: logged, E2, nothing stored.
    const std::string before = Dump();
    const std::string bad = WriteFile(
        "Bus2.csv", {"x bus_general", "header", "1,A,138,1,1,0,0,0,True,North,PA1,N/A,N/A,1",
                     "60,D,138,1,1,0,0,0,True,West,PA9,N/A,Hub,1"});
    // Line 1 must hold the keyword somewhere, letter case counting.
    EXPECT_EQ(Import("BusGeneralCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    const std::string bad2 = WriteFile(
        "Bus3.csv", {"x BUS_GENERAL_2", "header", "1,A,138,1,1,0,0,0,True,North,PA1,N/A,N/A,1",
                     "60,D,138,1,1,0,0,0,True,West,PA9,N/A,Hub,1"});
    EXPECT_EQ(Import("BusGeneralCsv", bad2, {MsgResult::No}), Outcome::Failed);
    EXPECT_EQ(LogText(), "Bus3.csv line 4, column 10: 60,D,138,1,1,0,0,0,True,West,PA9,N/A,Hub,1: Invalid LoadArea, Invalid PSSEArea, \r\n");
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file.\r\nOpen log file?");
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Exclamation);
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // A value that does not convert names file, line and column; nothing stays.
    const std::string notNumber = WriteFile(
        "Bus4.csv", {"BUS_GENERAL", "header", "70,E,138,1,1,0,0,0,True,North,PA1,N/A,N/A,1",
                     "1,A,138,1,1,abc,0,0,True,North,PA1,N/A,N/A,1"});
    EXPECT_EQ(Import("BusGeneralCsv", notNumber), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:Bus4.csv line 4, VA: 'abc' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// A bus number is found as written: with a fraction it finds no bus and adds
// one numbered by the nearest whole number, a half to the even one, unless
// that number is a bus already. 0 and negative numbers are bus numbers too;
// a text is refused.
TEST_F(NetworkExchange, BusGeneralBusNumberWithAFractionAddsTheNearestWholeBus) {
    const struct {
        const char* busId;
        const char* buses;  // BusID:Name after the import; empty: refused, nothing changed
        const char* message;
    } cases[] = {
        {"4.5", "1:A 2:B 3:C 4:New", ""},
        {"5.5", "1:A 2:B 3:C 6:New", ""},
        {"2.0", "1:A 2:New 3:C", ""},
        {"0", "0:New 1:A 2:B 3:C", ""},
        {"-7", "-7:New 1:A 2:B 3:C", ""},
        {"2.5", "", "System error:Bus.csv line 3, BusID: '2.5' adds 2, which the Bus table holds already"},
        {"1.4", "", "System error:Bus.csv line 3, BusID: '1.4' adds 1, which the Bus table holds already"},
        {"abc", "", "Bus.csv line 3, column 1 (BusID)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busId);
        m_db.BeginTrans();
        const std::string before = Dump();
        const std::string file =
            WriteFile("Bus.csv", {"BUS_GENERAL", "header", std::string(c.busId) + ",New,138,1,1,0,0,0,False,N/A,N/A,N/A,N/A,1"});
        const Outcome outcome = Import("BusGeneralCsv", file);
        if (*c.buses != '\0') {
            EXPECT_EQ(outcome, Outcome::Imported) << m_prompt.Messages().back();
            EXPECT_EQ(m_db.Scalar("SELECT group_concat(BusID || ':' || Name, ' ') FROM "
                                  "(SELECT BusID, Name FROM Bus ORDER BY BusID)").AsText(),
                      c.buses);
            EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM Bus WHERE typeof(BusID) <> 'integer'").AsInt64(), 0);
        } else {
            EXPECT_EQ(outcome, Outcome::Failed);
            EXPECT_NE(m_prompt.Messages().back().find(c.message), std::string::npos) << m_prompt.Messages().back();
            EXPECT_EQ(DumpDifference(before, Dump()), "");
        }
        m_db.RollbackTrans();
    }
}

// The name check reads fields 9 to 12 of every line: a line that stops
// before the weight in field 13 passes it, so unknown names on later lines
// are still logged; alone it fails when the buses are stored.
TEST_F(NetworkExchange, BusGeneralNameCheckNeedsTheNamesOnly) {
    const std::string noWeight = "60,D,138,1,1,0,0,0,True,North,PA1,N/A,N/A";
    const struct {
        std::vector<std::string> lines;
        Outcome outcome;
        const char* message;  // the last box
        const char* log;      // a text of the log; empty: none asked for
    } cases[] = {
        {{noWeight, "61,E,138,1,1,0,0,0,True,West,PA1,N/A,N/A,1"}, Outcome::Failed,
         "Error was found from import file.\r\nOpen log file?", "61,E,138,1,1,0,0,0,True,West,PA1,N/A,N/A,1: Invalid LoadArea, "},
        {{noWeight}, Outcome::Failed, "System error:Bus.csv line 3, the line has 13 fields, 14 expected", ""},
        {{"62,F,138,1,1,0,0,0,True,North,PA1,N/A"}, Outcome::Failed,
         "System error:Bus.csv line 3, the line has 12 fields, 13 expected", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> lines{"BUS_GENERAL", "header"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        const std::string before = Dump();
        const bool asks = *c.log != '\0';  // the question that offers the log
        EXPECT_EQ(Import("BusGeneralCsv", WriteFile("Bus.csv", lines),
                         asks ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{}),
                  c.outcome);
        EXPECT_EQ(m_prompt.Shown().back().text, c.message);
        if (*c.log != '\0') EXPECT_NE(LogText().find(c.log), std::string::npos) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
}

// The bus file writes numbers in the runtime's form, exponent in capitals.
TEST_F(NetworkExchange, BusGeneralWritesNumbersInTheRuntimeForm) {
    m_db.Execute("UPDATE Bus SET Latitude = 1e-9, Longitude = 1.5e20, VA = 2.5e-7 WHERE BusID = 1");
    ASSERT_EQ(Export("BusGeneralCsv", Path("b.csv")), Outcome::Exported);
    const auto lines = FileLines(Path("b.csv"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "1,A,138,1,1.02,2.5E-07,1E-09,1.5E+20,True,North,PA1,Zone East,Hub,0.5");
}

// A bus without a name is written #NULL# in Branch.csv, as any Null of the
// quoted form; the reader passes the name columns over.
TEST_F(NetworkExchange, BranchFileWritesABusWithoutANameAsNull) {
    m_db.Execute("UPDATE Bus SET Name = NULL WHERE BusID = 2");
    const std::string before = Dump();
    const std::string file = Path("br.csv");
    ASSERT_EQ(Export("BranchXABCCsv", file), Outcome::Exported);
    const auto lines = FileLines(file);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("5,1,\"A\",2,#NULL#,\"1\",", 0), 0u) << lines[2];
    ASSERT_EQ(Import("BranchXABCCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(NetworkExchange, YesNoColumnsTakeTheWordsOrAnyNumber) {
    // The column's own conversion: True/False, #TRUE#/#FALSE# or a number,
    // 0 is No and any other number Yes.
    const struct {
        const char* text;
        long long stored;
    } cases[] = {{"True", -1}, {"#FALSE#", 0}, {"2", -1}, {"-1", -1}, {"0.5", -1}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bus = WriteFile(
            "Bus.csv", {"BUS_GENERAL", "header", std::string("2,B,138,1,1,0,0,0,") + c.text + ",N/A,N/A,N/A,N/A,1"});
        ASSERT_EQ(Import("BusGeneralCsv", bus), Outcome::Imported);
        EXPECT_EQ(m_db.Scalar("SELECT ClearingPriceMonitored FROM Bus WHERE BusID = 2").AsInt64(), c.stored);
        const std::string t = c.text;
        const std::string branch = WriteFile(
            "Branch.csv", {"\"BRANCH\"", "h",
                           "5,1,\"\",2,\"\",\"1\"," + t + ",0.5,0,10,20,30,1,0," + t + "," + t + ",,,,,0,0,0,0,0,0,1,1,1"});
        ASSERT_EQ(Import("BranchXABCCsv", branch), Outcome::Imported);
        EXPECT_EQ(m_db.Scalar("SELECT Status || '|' || LineFlowMonitored || '|' || LineFlowRecorded FROM Branch "
                              "WHERE BranchID = 5").AsText(),
                  std::to_string(c.stored) + "|" + std::to_string(c.stored) + "|" + std::to_string(c.stored));
    }
    // A text that is neither refuses the file.
    const std::string before = Dump();
    const std::string bad =
        WriteFile("Bus.csv", {"BUS_GENERAL", "header", "2,B,138,1,1,0,0,0,Maybe,N/A,N/A,N/A,N/A,1"});
    EXPECT_EQ(Import("BusGeneralCsv", bad), Outcome::Failed);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The coordinate export's bar shows each row's number from 0 as the row is
// written, then the row count; a bus without a name is written #NULL#. A bus
// number with a fraction reads as the nearest whole number, a half to the even one.
TEST_F(NetworkExchange, BusCoordinateExportCountsRowsFromZeroAndWritesANullNameAsNull) {
    m_db.Execute("UPDATE Bus SET Name = NULL WHERE BusID = 3");
    const long long buses = m_db.Scalar("SELECT count(*) FROM Bus").AsInt64();
    m_progress.clear();
    ASSERT_EQ(Export("BusCoordinateCsv", Path("gis.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("gis.csv"))[4], "3,#NULL#,230,41.5,-104");
    std::vector<int> shown;
    for (const auto& state : m_progress)
        if (state.visible) {
            EXPECT_EQ(state.maximum, buses);
            if (shown.empty() || shown.back() != state.value) shown.push_back(state.value);
        }
    std::vector<int> expected;
    for (int i = 0; i <= buses; ++i) expected.push_back(i);
    EXPECT_EQ(shown, expected);
    ASSERT_FALSE(m_progress.empty());
    EXPECT_FALSE(m_progress.back().visible);

    for (const auto& [field, bus] : {std::pair{"2.5", 2}, std::pair{"0.6", 1}}) {
        const std::string file =
            WriteFile("Bus_GIS.csv", {"\"BUS_GIS\",\"x\"", "h", std::string(field) + ",\"B\",138,7,8"});
        ASSERT_EQ(Import("BusCoordinateCsv", file), Outcome::Imported) << field << ": " << m_prompt.Messages().back();
        EXPECT_EQ(m_db.Scalar("SELECT Latitude FROM Bus WHERE BusID = " + std::to_string(bus)).AsDouble(), 7.0) << field;
    }
}

// A coordinate line needs its coordinates only for a bus that exists: a
// short line of a missing bus is logged, one of a bus found is the error
// report.
TEST_F(NetworkExchange, BusCoordinateLinesNeedTheirCoordinatesOnlyForABusFound) {
    const struct {
        const char* line;
        Outcome outcome;
        const char* message;
    } cases[] = {
        {"42", Outcome::Rejected,
         "Importing was partially complete. Please refer message in log file.\r\nDo you want to open log file?"},
        {"42,\"X\"", Outcome::Rejected,
         "Importing was partially complete. Please refer message in log file.\r\nDo you want to open log file?"},
        {"3,\"C\",230", Outcome::Failed, "ImportBusCoordinate error:Bus_GIS.csv line 3, the line has 3 fields, 5 expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string before = Dump();
        const bool asks = c.outcome == Outcome::Rejected;
        EXPECT_EQ(Import("BusCoordinateCsv", WriteFile("Bus_GIS.csv", {"\"BUS_GIS\",\"x\"", "h", c.line}),
                         asks ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{}),
                  c.outcome);
        EXPECT_EQ(m_prompt.Shown().back().text, c.message);
        if (asks) EXPECT_EQ(LogText(), "Bus_GIS.csv line 3: \"Bus 42 cannot be found in exsiting database.\"\r\n");
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
}

TEST_F(NetworkExchange, BusCoordinatesOfMissingBusesAreLogged) {
    const std::string file = WriteFile("Bus_GIS.csv", {"\"BUS_GIS\",\"x\"", "h", "42,\"X\",138,1,2",
                                                       "3,\"C\",230,45.000000123456,-100.25"});
    m_progress.clear();
    ASSERT_EQ(Import("BusCoordinateCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_TRUE(m_progress.empty());  // the coordinates' reader shows no progress bar
    EXPECT_EQ(LogText(), "Bus_GIS.csv line 3: \"Bus 42 cannot be found in exsiting database.\"\r\n");
    EXPECT_EQ(m_prompt.Shown().back().text,
              "Importing was partially complete. Please refer message in log file.\r\nDo you want to open log file?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Data");
    // Single precision: seven significant digits survive.
    EXPECT_EQ(m_db.Scalar("SELECT Latitude FROM Bus WHERE BusID = 3").AsDouble(), 45.0);
    EXPECT_EQ(m_db.Scalar("SELECT Longitude FROM Bus WHERE BusID = 3").AsDouble(), -100.25);

    const std::string before = Dump();
    const std::string bad = WriteFile("Bus_GIS2.csv", {"\"BUS_GIS\",\"x\"", "h", "1,\"A\",138,1,2", "2,\"B\",138,x,2"});
    EXPECT_EQ(Import("BusCoordinateCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(),
              "ImportBusCoordinate error:Bus_GIS2.csv line 4, Latitude: 'x' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    const std::string other = WriteFile("Other.csv", {"\"BUS_GENERAL\",\"x\"", "h"});
    EXPECT_EQ(Import("BusCoordinateCsv", other), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Selected file is not in the proper format!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Data");
}

// Bus_GIS.csv of an empty Bus table holds its two head lines and is not
// handed to the spreadsheet; Bus.csv is shown even then.
TEST_F(NetworkExchange, EmptyBusTableGivesHeadLinesAndNoSpreadsheetForCoordinates) {
    m_db.ExecuteScript("DELETE FROM Branch; DELETE FROM Bus;");
    ASSERT_EQ(Export("BusCoordinateCsv", Path("Bus_GIS.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("Bus_GIS.csv")).size(), 2u);
    EXPECT_TRUE(m_excel.empty());
    ASSERT_EQ(Export("BusGeneralCsv", Path("Bus.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("Bus.csv")).size(), 2u);
    EXPECT_EQ(m_excel, std::vector<std::string>{Path("Bus.csv")});
    // With rows the coordinates are shown.
    m_db.ExecuteScript("INSERT INTO Bus (BusID, Name, BaseKV) VALUES (1, 'A', 138);");
    ASSERT_EQ(Export("BusCoordinateCsv", Path("Bus_GIS.csv")), Outcome::Exported);
    EXPECT_EQ(m_excel.back(), Path("Bus_GIS.csv"));
}

TEST_F(NetworkExchange, BranchXABCNumbersNewBranchesAndLogsUnknownOnes) {
    const std::string tail = ",#TRUE#,0.5,0,10,20,30,1,0,#FALSE#,#FALSE#,,,,,0,0,0,0,0,0,1,1,1";
    const std::string file =
        WriteFile("Branch.csv", {"\"BRANCH\"", "h", "0,3,\"C\",1,\"A\",\" 4 \"" + tail, "99,1,\"\",2,\"\",\"1\"" + tail,
                                 "0,2,\"B\",1,\"A\",\"5\"" + tail, "5,8,\"\",9,\"\",\"z\"" + tail});
    ASSERT_EQ(Import("BranchXABCCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText(), "Branch.csv line 4: \"BranchID: 99 not found in the Branch table\"\r\n");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Branch XABC Data");
    EXPECT_EQ(m_prompt.Shown().back().text, "Errors in importing! Do you want to see what went wrong?");
    // New branches take 8 and 9 (the highest was 7); an existing branch keeps its buses.
    const auto branch = [&](int id) {
        return m_db.Scalar("SELECT FromBus || '|' || ToBus || '|' || CKT || '|' || X || '|' || RateC FROM Branch "
                           "WHERE BranchID = ?1",
                           {id})
            .AsText();
    };
    EXPECT_EQ(branch(8), "3|1|4|0.0|30.0");
    EXPECT_EQ(branch(9), "2|1|5|0.0|30.0");
    EXPECT_EQ(branch(5), "1|2|z|0.0|30.0");

    // A BranchID that is no number: the message names the re-export menu, the
    // record's 27 fields go to the log, and nothing of the file stays.
    const std::string before = Dump();
    const std::string bad = WriteFile("Branch2.csv", {"\"BRANCH\"", "h", "0,3,\"C\",1,\"A\",\"6\"" + tail,
                                                      "x5,1,\"\",2,\"\",\"1\"" + tail});
    EXPECT_EQ(Import("BranchXABCCsv", bad, {MsgResult::No}), Outcome::Failed);
    const auto& shown = m_prompt.Shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2].text,
              "System error: Branch2.csv line 4, column 1: Type mismatch: 'x5' is not a number.\r\nYou may re-export data using "
              "the menu of Export|BranchXABC.");
    EXPECT_EQ(shown[shown.size() - 2].title, "Import BranchXABC Data");
    EXPECT_EQ(shown.back().title, "Import Branch XABC Data");
    EXPECT_EQ(LogText(), "Branch2.csv line 4: \"x5\",\"1\",\"\",\"2\",\"\",\"1\",\"#TRUE#\",\"0.5\",\"0\",\"10\",\"20\",\"30\",\"1\","
                         "\"0\",\"#FALSE#\",\"#FALSE#\",\"\",\"\",\"\",\"\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"1\"\r\n"
                         "Branch2.csv line 4, column 1: Type mismatch: 'x5' is not a number\r\n");
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // A text where a column-converted number stands refuses the file, naming the column.
    for (const auto& [record, named] :
         {std::pair{std::string("0,3,\"C\",1,\"A\",\"6\",#TRUE#,0.5,0,10,20,30,abc,0,#FALSE#,#FALSE#,,,,,0,0,0,0,0,0,1,1,1"),
                    std::string("Branch3.csv line 3, Ratio: 'abc' is not a number")}}) {
        const std::string file3 = WriteFile("Branch3.csv", {"\"BRANCH\"", "h", record});
        EXPECT_EQ(Import("BranchXABCCsv", file3, {MsgResult::No}), Outcome::Failed);
        EXPECT_NE(m_prompt.Shown()[m_prompt.Shown().size() - 2].text.find(named), std::string::npos)
            << m_prompt.Shown()[m_prompt.Shown().size() - 2].text;
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }

    // Line 1 must contain the keyword.
    const std::string other = WriteFile("Other.csv", {"\"BUS_GIS\"", "h"});
    EXPECT_EQ(Import("BranchXABCCsv", other), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Selected file is not in the proper format!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Branch Data");
}

// The BranchID marks a new branch when it is 0 as a Long takes it (a half to
// the even one); any other number names the branch of exactly that value, so
// a fraction names none and is logged.
TEST_F(NetworkExchange, BranchXABCBranchIdWithAFraction) {
    const std::string tail = ",#TRUE#,0.5,0,10,20,30,1,0,#FALSE#,#FALSE#,,,,,0,0,0,0,0,0,1,1,1";
    const struct {
        const char* id;
        Outcome outcome;
        const char* branches;  // BranchID:CKT of every branch after the import
        const char* log;
    } cases[] = {
        {"0.4", Outcome::Imported, "5:1 6:1 7:2 8:x", ""},
        {"-0.5", Outcome::Imported, "5:1 6:1 7:2 8:x", ""},
        {"7.0", Outcome::Imported, "5:1 6:1 7:x", ""},
        {"7.5", Outcome::Rejected, "5:1 6:1 7:2", "Branch.csv line 3: \"BranchID: 7.5 not found in the Branch table\"\r\n"},
        {"0.6", Outcome::Rejected, "5:1 6:1 7:2", "Branch.csv line 3: \"BranchID: 0.6 not found in the Branch table\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_db.BeginTrans();
        const std::string file =
            WriteFile("Branch.csv", {"\"BRANCH\"", "h", std::string(c.id) + ",1,\"\",2,\"\",\"x\"" + tail});
        EXPECT_EQ(c.outcome == Outcome::Imported ? Import("BranchXABCCsv", file)
                                                 : Import("BranchXABCCsv", file, {MsgResult::No}),
                  c.outcome);
        EXPECT_EQ(m_db.Scalar("SELECT group_concat(BranchID || ':' || CKT, ' ') FROM "
                              "(SELECT BranchID, CKT FROM Branch ORDER BY BranchID)").AsText(),
                  c.branches);
        if (*c.log != '\0') EXPECT_EQ(LogText(), c.log);
        m_db.RollbackTrans();
    }
}

// Impedances and ratings are leading-number fields: an empty field is 0,
// #NULL# (the writer's null) stays null, other columns keep an empty field null.
TEST_F(NetworkExchange, BranchXABCEmptyImpedancesAndRatingsAreZero) {
    struct Case {
        std::string fields;  // R, X, RateA, RateB, RateC
        std::string stored;
    };
    const Case cases[] = {
        {",,,,", "0.0|0.0|0.0|0.0|0.0|null"},
        {" ,#NULL#,#null#,  ,0.5", "0.0|null|null|0.0|0.5|null"},
        {"0.01,0.1,100,110,120", "0.01|0.1|100.0|110.0|120.0|null"},
        // The number a text begins with, blanks anywhere left out; none is 0.
        {"abc,0.5pu,1 000,12.5MW, -3", "0.0|0.5|1000.0|12.5|-3.0|null"},
    };
    for (const Case& c : cases) {
        const std::string file = WriteFile("Branch4.csv", {"\"BRANCH\"", "h",
                                                           "5,1,\"\",2,\"\",\"1\",#TRUE#," + c.fields +
                                                               ",1,0,#FALSE#,#FALSE#,,,,,0,0,0,0,0,0,1,1,1"});
        ASSERT_EQ(Import("BranchXABCCsv", file), Outcome::Imported) << c.fields;
        EXPECT_EQ(m_db.Scalar("SELECT ifnull(R, 'null') || '|' || ifnull(X, 'null') || '|' || ifnull(RateA, 'null') || "
                              "'|' || ifnull(RateB, 'null') || '|' || ifnull(RateC, 'null') || '|' || "
                              "ifnull(PhaseShiftUB, 'null') FROM Branch WHERE BranchID = 5")
                      .AsText(),
                  c.stored)
            << c.fields;
    }
}

TEST_F(NetworkExchange, BranchRatingsBecomeRatingsAndFactors) {
    const std::string file = WriteFile("Branch_Rating.csv", {"BRANCH_RATING", "h", "1,A,138,2,B,138,1,100,110,120,90,110,0,",
                                                             "2,B,138,3,C,230,2,0,10,20,50,5,40,",
                                                             "2,B,138,3,C,230,9,1,1,1,1,1,1,"});
    ASSERT_EQ(Import("BranchRatingCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText(), "Branch_Rating.csv line 5: Branch cannot be found: 2,B,138,3,C,230,9,1,1,1,1,1,1,\r\n");
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file.\r\nOpen log file?");
    const auto row = [&](int id) {
        return m_db.Scalar("SELECT RateA || '|' || RateB || '|' || RateC || '|' || DerateA || '|' || DerateB || '|' || "
                           "DerateC FROM Branch WHERE BranchID = ?1",
                           {id})
            .AsText();
    };
    EXPECT_EQ(row(5), "100.0|110.0|120.0|0.9|1.0|0.0");
    // A winter rating of 0 gives the factor 1.
    EXPECT_EQ(row(7), "0.0|10.0|20.0|1.0|0.5|2.0");

    const std::string before = Dump();
    const std::string bad = WriteFile("Branch_Rating2.csv", {"BRANCH_RATING", "h", "1,A,138,2,B,138,1,1,1,1,1,1,1,",
                                                             "2,B,138,3,C,230,2,1,1,x,1,1,1,"});
    EXPECT_EQ(Import("BranchRatingCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:Branch_Rating2.csv line 4, Winter C: 'x' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // An empty branch table fails the first search with the error box (no title), not the log question.
    m_db.Execute("DELETE FROM Branch");
    const std::string empty = Dump();
    EXPECT_EQ(Import("BranchRatingCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:Branch_Rating.csv line 3", 0), 0u)
        << m_prompt.Shown().back().text;
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Information);
    EXPECT_EQ(DumpDifference(empty, Dump()), "");
}

// A rating line is matched by fields 0, 3 and 6 first: a short line whose
// branch is not there is logged like any other; the ratings of a branch found
// must be there.
// The bus, coordinate and rating files are read line by line: an empty or
// blank line is a line without its fields and stops the import, wherever it
// stands, with the case as it was.
TEST_F(NetworkExchange, AnEmptyLineStopsTheBusCoordinateAndRatingImports) {
    const std::string bus = "1,A,138,1,1.02,-3.5,40.5,-105,True,North,PA1,Zone East,Hub,0.5";
    const std::string gis = "3,\"C\",230,45.5,-100.25";
    const std::string rating = "1,A,138,2,B,138,1,50,60,70,45,60,70,";
    const struct {
        const char* kind;
        const char* file;
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {"BusGeneralCsv", "Bus.csv", {"BUS_GENERAL", "h", bus, "", bus}, "System error:Bus.csv line 4, the line is empty"},
        {"BusGeneralCsv", "Bus.csv", {"BUS_GENERAL", "h", bus, "  "}, "System error:Bus.csv line 4, the line is empty"},
        // The empty line stops the name check before its findings are offered.
        {"BusGeneralCsv", "Bus.csv", {"BUS_GENERAL", "h", "9,Z,138,1,1,0,0,0,True,West,PA1,N/A,N/A,1", ""},
         "System error:Bus.csv line 4, the line is empty"},
        {"BusCoordinateCsv", "Bus_GIS.csv", {"\"BUS_GIS\",\"x\"", "h", gis, ""},
         "ImportBusCoordinate error:Bus_GIS.csv line 4, the line is empty"},
        {"BusCoordinateCsv", "Bus_GIS.csv", {"\"BUS_GIS\",\"x\"", "h", "", gis},
         "ImportBusCoordinate error:Bus_GIS.csv line 3, the line is empty"},
        {"BranchRatingCsv", "r.csv", {"BRANCH_RATING", "h", rating, "", rating},
         "System error:r.csv line 4, the line is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.message);
        const std::string before = Dump();
        EXPECT_EQ(Import(c.kind, WriteFile(c.file, c.lines)), Outcome::Failed);
        EXPECT_EQ(m_prompt.Shown().back().text, c.message);
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
}

TEST_F(NetworkExchange, BranchRatingLinesNeedTheirRatingsOnlyForABranchFound) {
    const std::string file = WriteFile("r.csv", {"BRANCH_RATING", "h", "9,X,1,8,Y,1,1", "1,A,138,2,B,138,1,50,60,70,,,,"});
    ASSERT_EQ(Import("BranchRatingCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText(), "r.csv line 3: Branch cannot be found: 9,X,1,8,Y,1,1\r\n");
    EXPECT_EQ(m_db.Scalar("SELECT RateA || '|' || RateC FROM Branch WHERE BranchID = 5").AsText(), "50.0|70.0");

    const std::string before = Dump();
    EXPECT_EQ(Import("BranchRatingCsv", WriteFile("s.csv", {"BRANCH_RATING", "h", "1,A,138,2,B,138,1,50,60"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:s.csv line 3, the line has 9 fields, 13 expected");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

TEST_F(NetworkExchange, PricingZoneWeightsRoundTripAndMissingBusesStillAddTheirZone) {
    const std::string before = Dump();
    ASSERT_EQ(Export("PricingZoneLMPWeightCsv", Path("pz.csv")), Outcome::Exported);
    ASSERT_EQ(Import("PricingZoneLMPWeightCsv", Path("pz.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    EXPECT_EQ(FileLines(Path("pz.csv"))[3], "2,\"Hub\",1,\"A\",0.5");

    const std::string file = WriteFile("z.csv", {"\"LMP_WEIGHT_PRIZINGZONE\",\"x\"", "n", "h", "7,\"Seven \",2,\"B\",0.25",
                                                 "8,\"Eight\",42,\"X\",1", "\"\",\"\",\"\",\"\",\"\""});
    ASSERT_EQ(Import("PricingZoneLMPWeightCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText(), "z.csv line 5: Bus '42' cannot be found in present case.\r\n");
    EXPECT_EQ(m_db.Scalar("SELECT PricingZoneID || '|' || PZLMPWeight FROM Bus WHERE BusID = 2").AsText(), "7|0.25");
    // Bus 42 is missing: its record's zone is added all the same.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(PricingZoneID || ':' || PricingZoneName) FROM PricingZone").AsText(),
              "1:Entire System,2:Hub,7:Seven ,8:Eight");

    // The log is made anew once the chosen file is open: a file that cannot
    // be opened leaves the earlier log as it was.
    WriteFile("Import_Log.txt", {"earlier"});
    const std::string earlier = LogText();
    EXPECT_EQ(Import("PricingZoneLMPWeightCsv", Path("missing.csv")), Outcome::Failed);
    EXPECT_EQ(LogText(), earlier);
    ASSERT_EQ(Import("PricingZoneLMPWeightCsv", Path("pz.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(LogText(), "");

    // The weight is a strict single: an empty field stops the import naming
    // file, line and column; the writer's #NULL# reads back null.
    const std::vector<std::pair<std::string, std::string>> weights{
        {"1E-09", "1e-09"}, {" 0.3 ", "0.3"}, {"#NULL#", "null"},
        {"", "System error:w.csv line 4, LMP-Weight: Type mismatch: '' is not a number"},
        {"abc", "System error:w.csv line 4, LMP-Weight: Type mismatch: 'abc' is not a number"}};
    for (const auto& [text, result] : weights) {
        const std::string w = WriteFile("w.csv", {"\"LMP_WEIGHT_PRIZINGZONE\",\"x\"", "n", "h", "7,\"Seven \",2,\"B\"," + text});
        const std::string unchanged = Dump();
        const Outcome got = Import("PricingZoneLMPWeightCsv", w);
        if (result.starts_with("System error:")) {
            EXPECT_EQ(got, Outcome::Failed) << text;
            EXPECT_EQ(m_prompt.Messages().back(), result);
            EXPECT_EQ(DumpDifference(unchanged, Dump()), "");
        } else {
            ASSERT_EQ(got, Outcome::Imported) << text << ": " << m_prompt.Messages().back();
            EXPECT_EQ(m_db.Scalar("SELECT coalesce(PZLMPWeight, 'null') FROM Bus WHERE BusID = 2").AsText(), result);
        }
    }
}

// A zone's name is read only for a zone the case lacks: a record of a known
// zone may carry any name. A new zone may not take the name of another zone
// as names compare (blanks around and case aside), neither one of the case
// nor one the file added before; a name that only looks like another's is a
// name of its own.
TEST_F(NetworkExchange, PricingZoneNamesAreReadOnlyForNewZones) {
    const std::string head = "\"LMP_WEIGHT_PRIZINGZONE\",\"x\"";
    const struct {
        std::vector<std::string> records;
        const char* refusal;  // null: imported
        const char* zones;
    } cases[] = {
        {{"2,\"Entire System\",1,\"A\",0.5", "1,\"Hub\",2,\"B\",1"}, nullptr, "1:Entire System,2:Hub"},
        {{"2,\"#NULL#\",1,\"A\",0.5"}, nullptr, "1:Entire System,2:Hub"},
        {{"9,\"Hub\xD0\xB0\",1,\"A\",0.5"}, nullptr, "1:Entire System,2:Hub,9:Hub\xD0\xB0"},
        {{"9,\" hub \",1,\"A\",0.5"}, "System error:p.csv line 4, column 2: ' hub ' is the name of the pricing zone of PricingZoneID 2",
         nullptr},
        {{"9,\"North\",1,\"A\",0.5", "10,\"NORTH\",2,\"B\",1"},
         "System error:p.csv line 5, column 2: 'NORTH' is the name of the pricing zone of PricingZoneID 9", nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines{head, "n", "h"};
        lines.insert(lines.end(), c.records.begin(), c.records.end());
        const std::string before = Dump();
        const Outcome got = Import("PricingZoneLMPWeightCsv", WriteFile("p.csv", lines));
        if (c.refusal) {
            EXPECT_EQ(got, Outcome::Failed) << c.records.back();
            EXPECT_EQ(m_prompt.Messages().back(), c.refusal);
            EXPECT_EQ(DumpDifference(before, Dump()), "");
            continue;
        }
        ASSERT_EQ(got, Outcome::Imported) << c.records.back() << ": " << m_prompt.Messages().back();
        EXPECT_EQ(m_db.Scalar("SELECT group_concat(PricingZoneID || ':' || PricingZoneName) FROM "
                              "(SELECT * FROM PricingZone ORDER BY PricingZoneID)").AsText(),
                  c.zones);
        m_db.Execute("DELETE FROM PricingZone WHERE PricingZoneID > 2");
    }
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(BusID || ':' || PricingZoneID) FROM Bus").AsText(), "1:9,2:1,3:1");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

TEST(CsvxProgressRules, FloorAndDoubling) {
    std::vector<csvx::ProgressState> seen;
    const std::function<void(const csvx::ProgressState&)> sink = [&](const csvx::ProgressState& s) { seen.push_back(s); };
    csvx::Progress p(sink);
    p.StartFloor(2500, 2000);
    for (int i = 0; i < 2500; ++i) p.Step();
    EXPECT_EQ(seen.back().maximum, 2500);
    EXPECT_EQ(seen.back().value, 2500);
    p.Step();  // at the maximum: the floor, half of it, then the step
    EXPECT_EQ(seen.back().maximum, 2000);
    EXPECT_EQ(seen.back().value, 1001);
    p.StartFloor(0, 200);
    for (int i = 0; i < 201; ++i) p.Step();
    EXPECT_EQ(seen.back().maximum, 200);
    EXPECT_EQ(seen.back().value, 101);
    p.StartDoubling(3);
    for (int i = 0; i < 4; ++i) p.Step();
    EXPECT_EQ(seen.back().maximum, 6);
    EXPECT_EQ(seen.back().value, 4);
}

TEST_F(NetworkExchange, ABranchFileOfManyRecordsKeepsTheBarMoving) {
    std::vector<std::string> lines{"\"BRANCH\"", "h"};
    const std::string tail = ",\"1\",#TRUE#,0.01,0.1,100,110,120,1,0,#TRUE#,#FALSE#,,,,,0,0,0,0,0,0,1,1,1";
    for (int i = 0; i < 2500; ++i) lines.push_back("5,1,\"A\",2,\"B\"" + tail);
    const std::string file = WriteFile("many.csv", lines);
    m_env.progress = [this](const csvx::ProgressState& s) { m_progress.push_back(s); };
    ASSERT_EQ(Import("BranchXABCCsv", file), Outcome::Imported);
    // 2,000 steps fill the bar; the next goes back to 1,000 of 2,000.
    EXPECT_EQ(m_progress[2000].maximum, 2000);
    EXPECT_EQ(m_progress[2000].value, 2000);
    EXPECT_EQ(m_progress[2001].value, 1001);
    EXPECT_FALSE(m_progress.back().visible);
}

// The bar's maximum counts the rows of Branch, each row once, whatever
// their identifiers.
TEST_F(NetworkExchange, TheBranchBarCountsEveryBranchRow) {
    m_db.ExecuteScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
                       "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) "
                       "SELECT CASE WHEN i % 2 = 0 THEN 5 ELSE NULL END, 1, 2, '9' FROM n;");
    const std::string file = WriteFile(
        "one.csv", {"\"BRANCH\"", "h",
                    "5,1,\"A\",2,\"B\",\"1\",#TRUE#,0.01,0.1,100,110,120,1,0,#TRUE#,#FALSE#,,,,,0,0,0,0,0,0,1,1,1"});
    m_env.progress = [this](const csvx::ProgressState& s) { m_progress.push_back(s); };
    ASSERT_EQ(Import("BranchXABCCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(m_progress.front().maximum, 2103);
}

}  // namespace
}  // namespace tq::test

#include "engine/fixtures/ProgramRun.h"

namespace tq::test {
namespace {

TEST_F(NetworkExchange, CommandLineReachesTheNetworkKinds) {
    m_db.Close();
    const std::string folder = m_folder.string() + "/";
    const auto run = [&](const std::vector<std::string>& args) { return RunProgram(TQEXCHANGE_PATH, folder, args); };
    EXPECT_EQ(run({"csv-export", m_folder.string(), "Bus", "General", Path("b.csv")}).exitCode, 0);
    EXPECT_EQ(FileLines(Path("b.csv"))[0], "BUS_GENERAL");
    EXPECT_EQ(run({"csv-import", m_folder.string(), "Bus", "General", Path("b.csv")}).exitCode, 0);
    WriteFile("t.csv", {"TEMPORAL_DATA", "h", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2001,1,1/1/2001,24,1.1"});
    EXPECT_EQ(run({"csv-import", m_folder.string(), "Temporal Data", "Area", Path("t.csv")}).exitCode, 0);
    db::Connection db(Path("TQ Case Template.mdb"));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM Temporal_Data WHERE Type = 'AREA'").AsInt64(), 25);
}

// The bus file's reader looks a name up as the file writes it (blanks
// count, case aside). Bus_GIS.csv: coordinates pass through single
// precision; a coordinate that is no number ends the import.
TEST_F(NetworkExchange, BusNamesAsWrittenAndSingleCoordinates) {
    struct Case {
        const char* loadArea;
        const char* logged;  // the log line's reasons; null: stored
    };
    const Case cases[] = {{"north", nullptr}, {" North", "Invalid LoadArea, "}, {"North ", "Invalid LoadArea, "},
                          {"Nord", "Invalid LoadArea, "}, {" N/A ", nullptr}};
    for (const Case& c : cases) {
        const std::string before = Dump();
        const std::string line = std::string("2,B,138,1,1,0,0,0,True,") + c.loadArea + ",PA1,N/A,Hub,1";
        const Outcome o = Import("BusGeneralCsv", WriteFile("b.csv", {"BUS_GENERAL", "h", line}),
                                 c.logged ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{});
        EXPECT_EQ(o, c.logged ? Outcome::Failed : Outcome::Imported) << c.loadArea;
        if (c.logged) {
            EXPECT_EQ(LogText(), "b.csv line 3, column 10: " + line + ": " + c.logged + "\r\n") << c.loadArea;
            EXPECT_EQ(DumpDifference(before, Dump()), "") << c.loadArea;
        }
    }
    EXPECT_EQ(m_db.Scalar("SELECT LoadAreaID FROM Bus WHERE BusID = 2").AsInt64(), 0);
    ASSERT_EQ(Import("BusCoordinateCsv",
                     WriteFile("g.csv", {"\"BUS_GIS\",\"x\"", "h", "1,\"A\",138,40.123456789,-105.987654321"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT Latitude || '|' || Longitude FROM Bus WHERE BusID = 1").AsText(), "40.12346|-105.9877");
    const std::string before = Dump();
    EXPECT_EQ(Import("BusCoordinateCsv", WriteFile("g.csv", {"\"BUS_GIS\",\"x\"", "h", "1,\"A\",138,x,2"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "ImportBusCoordinate error:g.csv line 3, Latitude: 'x' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

}  // namespace
}  // namespace tq::test
