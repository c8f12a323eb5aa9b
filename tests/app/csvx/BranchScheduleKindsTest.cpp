// Branch schedules with substation outages, transmission forced outages,
// branch groups and DC loss functions.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeProtocol.h"
#include "common/db/Statement.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgIcon;
using app::MsgResult;
using csvx::Outcome;

class BranchScheduleExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM Branch; DELETE FROM LoadArea; DELETE FROM PSSEArea; DELETE FROM BranchMER;"
            "DELETE FROM ForcedOutage_Trans; DELETE FROM ForcedOutage_Trans_Branches; DELETE FROM BranchGroup;"
            "DELETE FROM TwoTerminalDCLossFunction;"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'North');"
            "INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (4, 'PA4');"
            "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID, PSSEAreaID) VALUES (1, 'A', 138, 1, 4),"
            " (2, 'B', 138, 1, 4), (3, 'C', 230, NULL, NULL);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 1, 2, '1'), (2, 2, 3, '1'), (3, 1, 3, 'A'),"
            " (4, 1, 2, '2');"
            "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES"
            " (1, 1, 1, '2020-03-01 00:00:00', 5, '2020-03-04 00:00:00', 20),"
            " (2, 2, 2, '2021-01-01 00:00:00', 1, '2099-01-01 00:00:00', 24),"
            " (3, 3, 3, '2022-06-30 00:00:00', 12, '2099-01-01 00:00:00', 24);"
            "INSERT INTO ForcedOutage_Trans (ID, Name, Frequency, Duration) VALUES (1, 'Ev1', 0.5, 10), (2, 'Ev2', 2, 4.5);"
            "INSERT INTO ForcedOutage_Trans_Branches (FO_Trans_ID, BranchID, Action) VALUES (1, 1, 0), (1, 2, 1),"
            " (2, 3, 0);"
            "INSERT INTO BranchGroup (ID, Name, BranchID) VALUES (1, 'G1', 1), (1, 'G1', 2), (1, 'G1', 3), (2, 'G2', 4);"
            "INSERT INTO TwoTerminalDCLossFunction (BranchID, QuadCoeff, LinearCoeff, Constant) VALUES (2, 0.001, 0.02, 1.5);");
    }
};

TEST_F(BranchScheduleExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    m_db.Execute("UPDATE Bus SET LoadAreaID = 1, PSSEAreaID = 4 WHERE BusID = 3");
    WriteFile("SubStationOutage.DAT", {"3,1,5/1/2020,5/2/2020", "77,1,5/1/2020,5/2/2020"});
    for (const char* kind : {"TransmissionSchedulingCsv", "TransmissionForcedOutageCsv", "BranchGroupDefinitionCsv",
                             "DCLossFunctionCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported)
            << kind << ": " << m_prompt.Messages().back() << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    const auto schedule = FileLines(Path("TransmissionSchedulingCsv.csv"));
    ASSERT_EQ(schedule.size(), 11u) << ReadFile(Path("TransmissionSchedulingCsv.csv"));
    EXPECT_EQ(schedule[6], "1,\"A\",1,138,\"North\",\"B\",2,138,\"North\",\"1\",1,\"3/1/2020\",5,\"3/4/2020\",20");
    EXPECT_EQ(schedule[7], "2,\"B\",2,138,\"North\",\"C\",3,230,\"North\",\"1\",2,\"1/1/2021\",1,\"NA\",\"NA\"");
    EXPECT_EQ(schedule[9], "4,\"A\",1,138,\"North\",\"B\",2,138,\"North\",\"2\",0,\"NA\",\"NA\",\"NA\",\"NA\"");
    // Substation rows after the branches without schedule; a missing bus gives none.
    EXPECT_EQ(schedule[10], "\"\",\"C\",\"3\",\"230\",\"PA4\",\"\",\"\",\"\",\"\",\"\",1,\"5/1/2020\",\"\",\"5/2/2020\",\"\"");
    EXPECT_EQ(ReadFile(Path("SubStationOutage.DAT")), "3,1,5/1/2020,5/2/2020\r\n");
    EXPECT_EQ(FileLines(Path("TransmissionForcedOutageCsv.csv"))[6],
              "\"Ev1\",0.5,10,1,\"A\",138,2,\"B\",138,\"1\",\"OPEN\"");
    EXPECT_EQ(FileLines(Path("BranchGroupDefinitionCsv.csv"))[2], "1,G1,1,A,138,2,B,138,1");
    EXPECT_EQ(FileLines(Path("DCLossFunctionCsv.csv")),
              (std::vector<std::string>{"DC_LOSS_FUNCTION", "DC Branch ID,Quad Coeff, Linear Coeff, Constant",
                                        "2,0.001,0.02,1.5"}));
}

// The substation file cannot be written (a folder stands at its name, or a
// link points outside the case folder): the rows are rolled back, the files
// are as they were, no success is shown and the message says that nothing
// was imported.
TEST_F(BranchScheduleExchange, ASubstationFileThatCannotBeWrittenImportsNothing) {
    namespace fs = std::filesystem;
    const std::string file = Path("TransmissionSchedulingCsv.csv");
    WriteFile("SubStationOutage.DAT", {"3,1,5/1/2020,5/2/2020"});
    ASSERT_EQ(Export("TransmissionSchedulingCsv", file), Outcome::Exported);
    m_db.ExecuteScript("DELETE FROM BranchMER;");
    const std::string before = Dump();
    const fs::path outside = fs::temp_directory_path() / ("tq_sched_outside_" + std::to_string(::getpid()));
    fs::create_directories(outside);
    std::ofstream(outside / "victim.DAT") << "outside";
    for (const char* kind : {"folder", "link"}) {
        fs::remove_all(Path("SubStationOutage.DAT"));
        if (std::string(kind) == "folder") fs::create_directories(Path("SubStationOutage.DAT"));
        else fs::create_symlink(outside / "victim.DAT", Path("SubStationOutage.DAT"));
        const std::size_t shown = m_prompt.Messages().size();
        EXPECT_EQ(Import("TransmissionSchedulingCsv", file), Outcome::Failed) << kind;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
        const std::string message = m_prompt.Messages().back();
        EXPECT_NE(message.find("SubStationOutage.DAT"), std::string::npos) << message;
        EXPECT_NE(message.find("Nothing was imported."), std::string::npos) << message;
        for (std::size_t i = shown; i < m_prompt.Messages().size(); ++i)
            EXPECT_EQ(m_prompt.Messages()[i].find("Importing successful!"), std::string::npos);
        EXPECT_EQ(ReadFile((outside / "victim.DAT").string()), "outside");
    }
    EXPECT_TRUE(fs::is_symlink(Path("SubStationOutage.DAT")));
    fs::remove_all(outside);
}

// Base voltages are singles in branch and substation rows alike. A line of
// SubStationOutage.DAT is read from its bus: a missing bus gives no row
// whatever else the line holds; a found bus needs its mode and dates.
TEST_F(BranchScheduleExchange, ScheduleWriterBaseVoltagesAndSubstationLines) {
    m_db.Execute("UPDATE Bus SET BaseKV = 13.800000190734863 WHERE BusID = 1");
    const std::string file = Path("s.csv");
    const struct {
        const char* line;  // the second line of SubStationOutage.DAT
        const char* error;  // empty: exported
    } cases[] = {
        {"77", ""},
        {"77,,", ""},
        {"", "System error: SubStationOutage.DAT line 2: bus '': "},
        {"1,2", "System error: SubStationOutage.DAT line 2: '1,2' has no four values"},
        {"1,x,6/1/2020,6/1/2020", "System error: SubStationOutage.DAT line 2: mode 'x': "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile("SubStationOutage.DAT", {"1,2,6/1/2020,6/1/2020", c.line});
        std::filesystem::remove(file);
        if (*c.error != '\0') {
            EXPECT_EQ(Export("TransmissionSchedulingCsv", file), Outcome::Failed);
            EXPECT_EQ(m_prompt.Messages().back().rfind(c.error, 0), 0u) << m_prompt.Messages().back();
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        ASSERT_EQ(Export("TransmissionSchedulingCsv", file), Outcome::Exported);
        const auto lines = FileLines(file);
        ASSERT_EQ(lines.size(), 9u) << ReadFile(file);
        EXPECT_EQ(lines[6], "1,\"A\",1,13.8,\"North\",\"B\",2,138,\"North\",\"1\",1,\"3/1/2020\",5,\"3/4/2020\",20");
        EXPECT_EQ(lines[7], "4,\"A\",1,13.8,\"North\",\"B\",2,138,\"North\",\"2\",0,\"NA\",\"NA\",\"NA\",\"NA\"");
        EXPECT_EQ(lines[8], "\"\",\"A\",\"1\",\"13.8\",\"PA4\",\"\",\"\",\"\",\"\",\"\",2,\"6/1/2020\",\"\",\"6/1/2020\",\"\"");
    }
}

// A bus without a name is written #NULL# in the forced-outage file, and the
// file reads back unchanged.
TEST_F(BranchScheduleExchange, ForcedOutageFileWritesABusWithoutANameAsNull) {
    m_db.Execute("UPDATE Bus SET Name = NULL WHERE BusID = 2");
    const std::string before = Dump();
    const std::string file = Path("fo.csv");
    ASSERT_EQ(Export("TransmissionForcedOutageCsv", file), Outcome::Exported);
    EXPECT_EQ(FileLines(file)[6], "\"Ev1\",0.5,10,1,\"A\",138,2,#NULL#,138,\"1\",\"OPEN\"");
    ASSERT_EQ(Import("TransmissionForcedOutageCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The schedule writer joins every branch with its buses and their load
// areas, and a substation with its PSS/E area: what lacks one is not written.
// Substation rows follow the branches without schedule, and only when there
// are such branches. A schedule with a missing value fails the export.
TEST_F(BranchScheduleExchange, ScheduleWriterWritesWhatItsJoinsFind) {
    WriteFile("SubStationOutage.DAT", {"3,1,5/1/2020,5/2/2020", "1,2,6/1/2020,6/1/2020"});
    const std::string file = Path("s.csv");
    ASSERT_EQ(Export("TransmissionSchedulingCsv", file), Outcome::Exported);
    auto lines = FileLines(file);
    ASSERT_EQ(lines.size(), 9u) << ReadFile(file);
    // Bus C has no load area: the schedules of branches 2 and 3 are not written.
    EXPECT_EQ(lines[6].substr(0, 2), "1,");
    EXPECT_EQ(lines[7].substr(0, 2), "4,");
    // Bus C has no PSS/E area either: its substation gives no row.
    EXPECT_EQ(lines[8], "\"\",\"A\",\"1\",\"138\",\"PA4\",\"\",\"\",\"\",\"\",\"\",2,\"6/1/2020\",\"\",\"6/1/2020\",\"\"");

    // Every branch has a schedule: no substation row.
    m_db.Execute("INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES (4, 4, 3, "
                 "'2023-01-01 00:00:00', 1, '2099-01-01 00:00:00', 24)");
    ASSERT_EQ(Export("TransmissionSchedulingCsv", file), Outcome::Exported);
    lines = FileLines(file);
    ASSERT_EQ(lines.size(), 8u) << ReadFile(file);
    EXPECT_EQ(lines[7].substr(0, 2), "4,");

    // A Null the line would write fails the export; the file is not written.
    std::filesystem::remove(file);
    m_db.Execute("UPDATE Branch SET CKT = NULL WHERE BranchID = 4");
    EXPECT_EQ(Export("TransmissionSchedulingCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error: BranchMER: the schedule of branch 4 (mode 3) has no CKT");
    EXPECT_EQ(m_prompt.Shown().back().title, "Export Transmission Scheduling");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BranchScheduleExchange, SchedulingModesDatesAndDuplicates) {
    const std::string head = "\"TRANSMISSION_SCHEDULING\",\"x\"";
    const std::string file = WriteFile(
        "s.csv", {head, "a", "b", "c", "d", "h", "9,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",2,\"1/5/2020\",3,\"NA\",\"NA\"",
                  "9,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",1,\"2/5/2020\",3,\"2/1/2020\",4",
                  "9,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",7,\"2/5/2020\",3,\"2/1/2020\",4",
                  "8,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",1,\"2/5/2020\",3,\"2/5/2020\",1",
                  "8,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",1,\"2/5/2020\",3,\"2/5/2020\",1",
                  "8,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",0,\"NA\",\"NA\",\"NA\",\"NA\""});
    ASSERT_EQ(Import("TransmissionSchedulingCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText(),
              "s.csv line 8: If Mode=1(Maintenance), Date1 should be no later than Date2. At:      BranchID=9, Mode=1, "
              "Date1=2/5/2020, Date2=2/1/2020\r\n"
              "s.csv line 9: Invalid Mode! Range of Mode = {0,1,2,3}. At:            BranchID=9, Mode=7, Date1=2/5/2020, "
              "Date2=2/1/2020\r\n");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Transmission Scheduling");
    // Mode 2 gets Date2 1/1/2099; two equal rows leave one, with the later ID; mode 0 adds nothing.
    const auto rows = [&] {
        std::string out;
        db::Statement st = m_db.Prepare("SELECT ID, BranchID, Mode, Date1, Hour1, Date2, Hour2 FROM BranchMER ORDER BY ID");
        while (st.Step()) {
            for (int i = 0; i < 7; ++i) out += st.GetValue(i).AsText() + (i < 6 ? "|" : "\n");
        }
        return out;
    };
    EXPECT_EQ(rows(), "1|9|2|2020-01-05 00:00:00|3|2099-01-01 00:00:00|24\n"
                      "3|8|1|2020-02-05 00:00:00|3|2020-02-05 00:00:00|1\n");
    EXPECT_EQ(ReadFile(Path("SubStationOutage.DAT")), "");

    // A date that does not convert: the error names file, line and column; the
    // schedule and SubStationOutage.DAT stay as they were.
    WriteFile("SubStationOutage.DAT", {"1,1,1/1/2020,1/2/2020"});
    const std::string before = Dump();
    const std::string bad = WriteFile(
        "s2.csv", {head, "a", "b", "c", "d", "h", "\"\",\"A\",\"2\",\"138\",\"x\",\"\",\"\",\"\",\"\",\"\",1,\"3/1/2020\",\"\",\"3/2/2020\",\"\"",
                   "9,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",1,\"2/30/2020\",3,\"2/1/2020\",4"});
    EXPECT_EQ(Import("TransmissionSchedulingCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(),
              "ImportTransmissionScheduling:s2.csv line 8, Date1(=mm/dd/yyyy): '2/30/2020' is not a date");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    EXPECT_EQ(ReadFile(Path("SubStationOutage.DAT")), "1,1,1/1/2020,1/2/2020\r\n");
}

TEST_F(BranchScheduleExchange, ALaterEqualRowReplacesOnlyAnEarlierRowWhoseDatesHoldNoTime) {
    // An earlier row is replaced when its dates are the later row's days; a
    // row whose date holds a time of day is never replaced. Days are compared
    // without the time for the maintenance window's order.
    const std::string row7 = "7,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",1,";
    const std::string row6 = "6,\"\",1,1,\"\",\"\",2,1,\"\",\"1\",2,";
    const std::string file = WriteFile(
        "t.csv", {"\"TRANSMISSION_SCHEDULING\",\"x\"", "a", "b", "c", "d", "h",
                  row7 + "\"3/1/2020 10:00\",1,\"3/2/2020\",2",   // ID 1: kept
                  row7 + "\"3/1/2020 10:00\",1,\"3/2/2020\",2",   // ID 2: kept, ID 1 holds a time
                  row7 + "\"3/1/2020\",1,\"3/2/2020\",2",         // ID 3: replaced by ID 4
                  row7 + "\"3/1/2020 10:00\",1,\"3/2/2020\",2",   // ID 4
                  row6 + "\"4/1/2020 8:00\",3,\"NA\",\"NA\"",   // ID 5: kept
                  row6 + "\"4/1/2020 8:00\",3,\"NA\",\"NA\"",   // ID 6
                  row7 + "\"5/2/2020 18:00\",1,\"5/2/2020 6:00\",2"});  // ID 7: the same day
    ASSERT_EQ(Import("TransmissionSchedulingCsv", file), Outcome::Imported);
    std::string ids;
    db::Statement st = m_db.Prepare("SELECT ID FROM BranchMER ORDER BY ID");
    while (st.Step()) ids += st.GetValue(0).AsText() + " ";
    EXPECT_EQ(ids, "1 2 4 5 6 7 ");
}

TEST_F(BranchScheduleExchange, ForcedOutageEventsBranchesAndActions) {
    const std::string file = WriteFile(
        "fo.csv", {"\"TRANSMISSION_FORCED_OUTAGE\",\"x\"", "a", "b", "c", "d", "h",
                   "\" Z \",1,2,1,\"\",0,2,\"\",0,\" 1 \",\"open\"", "\"Y\",1,2,2,\"\",0,1,\"\",0,\"1\",\"OPEN\"",
                   "\"X\",3,4,1,\"\",0,3,\"\",0,\"A\",\"shut\"", "\"W\",1,1,1,\"\",0,3,\"\",0,\"A\",\"close\"",
                   "\"Z\",5,6,1,\"\",0,2,\"\",0,\"2\",\"Close\""});
    ASSERT_EQ(Import("TransmissionForcedOutageCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(LogText(), "fo.csv line 8: \"Branch 2_1_1 for Outage Event 'Y' doesn't exist in the case database.\"\r\n"
                         "fo.csv line 9: \"Action of Branch 1_3_A for Outage Event 'X' cannot be identified.\"\r\n");
    // A rejected row still adds its event (or gives it its frequency and
    // duration); events are numbered in order of their first row, and the
    // last row of an event decides its values.
    std::string events;
    db::Statement st = m_db.Prepare(
        "SELECT t.ID, t.Name, t.Frequency, t.Duration, b.BranchID, b.Action FROM ForcedOutage_Trans t "
        "LEFT JOIN ForcedOutage_Trans_Branches b ON b.FO_Trans_ID = t.ID ORDER BY t.ID, b.rowid");
    while (st.Step())
        for (int i = 0; i < 6; ++i) events += st.GetValue(i).AsText() + (i < 5 ? "|" : "\n");
    EXPECT_EQ(events, "1|Z|5|6|1|0\n1|Z|5|6|4|1\n2|Y|1|2||\n3|X|3|4||\n4|W|1|1|3|1\n");

    // The question comes after the file is chosen and the log made anew: No
    // leaves an empty log and the events as they were.
    {
        WriteFile("Import_Log.txt", {"the last log"});
        const std::string before = Dump();
        const auto* e = csvx::ExchangeCatalogue().FindKind("TransmissionForcedOutageCsv");
        ASSERT_NE(e, nullptr);
        m_prompt.QueuePath(file);
        m_prompt.QueueAnswer(MsgResult::No);
        EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Cancelled);
        EXPECT_EQ(m_prompt.Shown().back().title, "Import Transmission Forced Outage ");
        EXPECT_EQ(LogText(), "");
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }

    // Event names compare as names do: letter case aside.
    const std::string cased = WriteFile(
        "fo2.csv", {"\"TRANSMISSION_FORCED_OUTAGE\",\"x\"", "a", "b", "c", "d", "h",
                    "\"Ev\",1,2,1,\"\",0,2,\"\",0,\"1\",\"OPEN\"", "\"EV\",3,4,1,\"\",0,3,\"\",0,\"A\",\"CLOSE\""});
    ASSERT_EQ(Import("TransmissionForcedOutageCsv", cased), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || '|' || Name || '|' || Frequency) FROM ForcedOutage_Trans").AsText(),
              "1|Ev|3.0");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(FO_Trans_ID) FROM ForcedOutage_Trans_Branches").AsText(), "1,1");
}

TEST_F(BranchScheduleExchange, GroupAndLossFunctionFilesAreRefusedWholeOnAnUnknownBranch) {
    const std::string before = Dump();
    const std::string groups = WriteFile("g.csv", {"BRANCH_GROUP_DEFINITION", "h", "5,New,1,A,138,2,B,138, 1 ",
                                                   "5,New,2,B,138,1,A,138,1"});
    EXPECT_EQ(Import("BranchGroupDefinitionCsv", groups, {MsgResult::No}), Outcome::Failed);
    // The text and the first field make one item; the other fields follow at
    // the next print zones.
    EXPECT_EQ(LogText(), "g.csv line 4, column 3: Invalid branch: 5           New           2             B             138"
                         "           1             A             138           1\r\n");
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file.\r\nOpen log file?");
    const std::string loss = WriteFile("d.csv", {"DC_LOSS_FUNCTION", "h", "3,1,2,3", "12,1,2,3"});
    EXPECT_EQ(Import("DCLossFunctionCsv", loss, {MsgResult::No}), Outcome::Failed);
    EXPECT_EQ(LogText(), "d.csv line 4, column 1: Invalid branch ID: 12       1             2             3\r\n");
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // A field the insert holds as written must be a number: an empty one fails the import.
    for (const auto& [kind, lines, message] :
         {std::tuple{"DCLossFunctionCsv", std::vector<std::string>{"DC_LOSS_FUNCTION", "h", "2,1,2,3", "2,,2,3"},
                     "System error:e.csv line 4, Quad Coeff: '' is not a number"},
          std::tuple{"BranchGroupDefinitionCsv",
                     std::vector<std::string>{"BRANCH_GROUP_DEFINITION", "h", "#NULL#,New,1,A,138,2,B,138,1"},
                     "System error:e.csv line 3, GroupID: '#NULL#' is not a number"}}) {
        EXPECT_EQ(Import(kind, WriteFile("e.csv", lines)), Outcome::Failed) << kind;
        EXPECT_EQ(m_prompt.Messages().back(), message);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }

    // Both files are read line by line: an empty or blank line stops either
    // pass, the tables as they were.
    for (const auto& [kind, lines, message] :
         {std::tuple{"DCLossFunctionCsv", std::vector<std::string>{"DC_LOSS_FUNCTION", "h", "2,1,2,3", "", "2,1,2,3"},
                     "System error:e.csv line 4, the line is empty"},
          std::tuple{"DCLossFunctionCsv", std::vector<std::string>{"DC_LOSS_FUNCTION", "h", " "},
                     "System error:e.csv line 3, the line is empty"},
          std::tuple{"BranchGroupDefinitionCsv",
                     std::vector<std::string>{"BRANCH_GROUP_DEFINITION", "h", "5,New,1,A,138,2,B,138,1", ""},
                     "System error:e.csv line 4, the line is empty"}}) {
        EXPECT_EQ(Import(kind, WriteFile("e.csv", lines)), Outcome::Failed) << kind;
        EXPECT_EQ(m_prompt.Messages().back(), message);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }

    // A circuit with blanks around it matches; the table is replaced.
    const std::string ok = WriteFile("g2.csv", {"BRANCH_GROUP_DEFINITION", "h", "5,New,1,A,138,2,B,138, 1 "});
    ASSERT_EQ(Import("BranchGroupDefinitionCsv", ok), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || '|' || Name || '|' || BranchID) FROM BranchGroup").AsText(),
              "5|New|1");

    // The group writer reports group rows whose branch is gone.
    m_db.Execute("INSERT INTO BranchGroup (ID, Name, BranchID) VALUES (6, 'Gone', 40)");
    m_prompt.QueueAnswer(MsgResult::No);
    ASSERT_EQ(Export("BranchGroupDefinitionCsv", Path("out.csv")), Outcome::Exported);
    EXPECT_EQ(ReadFile(Path("export_Log.txt")), "BranchID is not valid: 40\r\n");
    EXPECT_EQ(FileLines(Path("out.csv")).size(), 3u);
}

// The group and loss-function readers (and the rating reader) find their
// keyword anywhere in line 1 and refuse another file before the log is made;
// a case without branches fails the first search.
TEST_F(BranchScheduleExchange, PlainReadersFindTheKeywordInLine1AndSearchTheBranches) {
    struct Case {
        const char* kind;
        const char* line1;
        const char* record;
    };
    const Case cases[] = {{"BranchGroupDefinitionCsv", "x BRANCH_GROUP_DEFINITION x", "5,New,1,A,138,2,B,138,1"},
                          {"DCLossFunctionCsv", "DC_LOSS_FUNCTION_V2", "2,1,2,3"},
                          {"BranchRatingCsv", "\"BRANCH_RATING\",\"x\"", "1,A,138,2,B,138,1,100,110,120,90,110,0,"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteFile("Import_Log.txt", {"the last log"});
        const std::string before = Dump();
        EXPECT_EQ(Import(c.kind, WriteFile("other.csv", {"branch_group_definition", "h", c.record})), Outcome::Failed);
        EXPECT_EQ(m_prompt.Shown().back().text, "The selected import file is not in proper format.");
        EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Exclamation);
        EXPECT_EQ(m_prompt.Shown().back().title, "");
        EXPECT_EQ(LogText(), "the last log\r\n");
        EXPECT_EQ(DumpDifference(before, Dump()), "");
        ASSERT_EQ(Import(c.kind, WriteFile("k.csv", {c.line1, "h", c.record})), Outcome::Imported)
            << m_prompt.Messages().back();
        EXPECT_EQ(LogText(), "");
    }
    m_db.ExecuteScript("DELETE FROM Branch;");
    const std::string before = Dump();
    for (const Case& c : cases) {
        EXPECT_EQ(Import(c.kind, WriteFile("k.csv", {c.line1, "h", c.record})), Outcome::Failed) << c.kind;
        EXPECT_EQ(m_prompt.Messages().back(), "System error:k.csv line 3, Branch: the table holds no branch to search")
            << c.kind;
    }
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The group writer searches the branches of the group rows: none fails it.
    EXPECT_EQ(Export("BranchGroupDefinitionCsv", Path("out.csv")), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(),
              "Export error: Branch: no branch with both buses in Bus to search for the group rows");
}

TEST(CsvxZonedText, ItemsStartAtTheNextPrintZone) {
    EXPECT_EQ(csvx::ZonedText({"ab", "c"}), "ab            c");
    EXPECT_EQ(csvx::ZonedText({std::string(14, 'x'), "c"}), std::string(14, 'x') + std::string(14, ' ') + "c");
    EXPECT_EQ(csvx::ZonedText({"", "", "d"}), std::string(28, ' ') + "d");
}

}  // namespace
}  // namespace tq::test
