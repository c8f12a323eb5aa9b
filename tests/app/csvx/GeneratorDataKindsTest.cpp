// Development status, generation and reserve distributions, capacity
// deration and transition rates.
#include "CsvxFixture.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Runs five kinds of generator CSV files through Import and Export on a small case with known
// rows, and compares tables, log, message boxes and pointer changes with exact values. SetUp
// reseeds the case for each test, so keys, row counts and line numbers in the expectations depend
// on its script. Good files are checked by querying the target table; failing files are checked
// against a Dump() taken beforehand, because a failed import must leave the database as it was.
// The tests on the hourglass replace the callback in m_env and use the count of boxes shown, or of
// rows left, as a clock for the order of steps.
class GeneratorDataExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // Later expectations count on these rows: one deration row and two transition rows are the
        // numbers HourglassAndTheEmptiedTable looks for. U12, U99, A9, Nowhere and South must stay
        // out of the script, since the tests use them as unknown names.
        m_db.ExecuteScript(
            "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Generator; DELETE FROM Bus;"
            "DELETE FROM GenerationDistribution; DELETE FROM GenerationReserveDistribution;"
            "DELETE FROM GenCapacityDeration; DELETE FROM GenTransitionRate;"
            "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'North', 0);"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'A4', 1), (5, 'A5', 1);"
            "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (1203, 'B', 230, 4);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, BusID, GeneratorID) VALUES"
            " (10, 'U10', 1, 1203, '1'), (11, 'U11', 1, 1203, '2');"
            "INSERT INTO GenerationDistribution (GeneratorName, GeneratorID, Type, Name, Percentage, GeneratorKey)"
            " VALUES ('U10', '1', 'AREA', 'A4', 0.25, 10), ('U10', '1', 'BUS', '1203', 0.75, 10);"
            "INSERT INTO GenerationReserveDistribution (GeneratorName, Type, Name, Percentage, IfExempt, GeneratorKey, ID)"
            " VALUES ('U11', 'AREA', 'A5', 0.5, -1, 11, 5), ('U11', 'REGION', 'North', 0.5, 0, 11, 1);"
            "INSERT INTO GenCapacityDeration (UnitName, AreaName, L1, M1, L2, M2, L3, M3, L4, M4, L5, M5)"
            " VALUES ('U10', 'A4', 100, 1, 200, 0.9, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4, B5, B6, B7)"
            " VALUES (10, 1, 0.1, 0.2, 0, 0, 0, 0, 0), (10, 2, 0.3, 0, 0, 0, 0, 0, 0.5);");
    }
};

TEST_F(GeneratorDataExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    for (const char* kind : {"GeneratorTransitionRateCsv", "GeneratorCapacityDerationCsv", "GenerationDistributionCsv",
                             "ReserveCapacityDistributionCsv", "GenDevDefinitionCsv"}) {
        // Taken again for each kind, so that a difference is reported under the kind that caused
        // it.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        // An ASSERT, because the import below needs the file this export writes.
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // This kind has one header line, so index 1 is the first record. The fourth field is the block
    // key and the last seven are B1 to B7.
    EXPECT_EQ(FileLines(Path("GeneratorTransitionRateCsv.csv"))[1], "U10,1203,1,1,0.1,0.2,0,0,0,0,0");
    // Two lines, the kind's tag and the header, come before the records here, so index 2 is the
    // first one. The stored -1 is written as True and the 0 of the next record as False.
    EXPECT_EQ(FileLines(Path("ReserveCapacityDistributionCsv.csv"))[2], "U11,AREA,A5,0.5,True");
    EXPECT_EQ(FileLines(Path("ReserveCapacityDistributionCsv.csv"))[3], "U11,REGION,North,0.5,False");
}

TEST_F(GeneratorDataExchange, DistributionChecksEveryLineBeforeStoring) {
    // The share is the number at the start of its text (0 when there is none),
    // kept as a single-precision value.
    for (const auto& [text, stored] : std::vector<std::pair<std::string, std::string>>{
             {"0.5x", "0.5"}, {" 12abc", "12.0"}, {"", "0.0"}, {"abc", "0.0"}, {"0.123456789", "0.1234568"}}) {
        // U11 has the GeneratorID '2' in the case, yet the 3 in the second field is accepted: the
        // unit is found by its name alone.
        EXPECT_EQ(Import("GenerationDistributionCsv",
                         WriteFile("x.csv", {"GENERATION_DISTRIBUTION", "h", "U11,3,AREA,A4," + text})),
                  Outcome::Imported)
            << text;
        // The result is a single number only because each import replaces the whole table; rows
        // left from SetUp or from the previous round would add further values to the list.
        // 0.123456789 comes back as 0.1234568, seven significant digits.
        EXPECT_EQ(m_db.Scalar("SELECT group_concat(Percentage) FROM GenerationDistribution").AsText(), stored) << text;
    }
    // " bus " / " 1203 " passes and is stored as BUS/1203.
    const std::string good = WriteFile("g.csv", {"GENERATION_DISTRIBUTION", "h", " U11 ,3, bus , 1203 ,0.5"});
    EXPECT_EQ(Import("GenerationDistributionCsv", good), Outcome::Imported);
    // The file holds no generator key: the 11 is looked up from the name U11 once its blanks are
    // removed.
    EXPECT_EQ(m_db.Scalar("SELECT GeneratorName || '/' || Type || '/' || Name || '/' || Percentage || '/' || GeneratorKey"
                          " FROM GenerationDistribution")
                  .AsText(),
              "U11/BUS/1203/0.5/11");
    // The bus is looked up after its conversion to a 32-bit integer: 1203.4 names bus 1203.
    EXPECT_EQ(Import("GenerationDistributionCsv",
                     WriteFile("g.csv", {"GENERATION_DISTRIBUTION", "h", "U11,3,BUS,1203.4,0.5"})),
              Outcome::Imported);

    const std::string before = Dump();
    const std::string bad = WriteFile(
        "b.csv", {"GENERATION_DISTRIBUTION", "h", "U10,1,BUS,12a,1", "U99,1,AREA,A4,1", "U10,1,AREA,Nowhere,1", "U10,1,X,Y,1"});
    // The Yes answers the question whether to open the log, which is why one notepad call is
    // expected below.
    EXPECT_EQ(Import("GenerationDistributionCsv", bad, {MsgResult::Yes}), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found from import file.\r\nOpen log file?");
    EXPECT_EQ(m_notepad.size(), 1u);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"b.csv line 3, column 4: Invalid name: U10,1,BUS,12a,1",
                                        "b.csv line 4, column 1: Invalid generator name: U99,1,AREA,A4,1",
                                        "b.csv line 5, column 4: Invalid name: U10,1,AREA,Nowhere,1"}));
    // The old distribution rows are still there, so a file that does not pass the check costs the
    // case nothing.
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // Reserve: an unknown region is logged; SYSTEM passes the check and fails when stored.
    EXPECT_EQ(Import("ReserveCapacityDistributionCsv",
                     WriteFile("r.csv", {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,Region,South,1,0"}), {MsgResult::No}),
              Outcome::Failed);
    // The whole log is compared: the three lines of the earlier failed import must be gone, so
    // each failing import starts its log afresh.
    EXPECT_EQ(LogText(), "r.csv line 3, column 3: Invalid name: U10,Region,South,1,0\r\n");
    EXPECT_EQ(Import("ReserveCapacityDistributionCsv",
                     WriteFile("s.csv", {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,AREA,A4,1,0", "U10,SYSTEM,All,1,0"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:s.csv line 4, 'All' is no region of the case");
    // The first record of s.csv is good and only the second fails. The equal dump shows that
    // neither that good row nor the emptying of the table remains.
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // IfExempt is stored as the database takes a Yes/No text: the words and any number.
    EXPECT_EQ(Import("ReserveCapacityDistributionCsv",
                     WriteFile("e.csv", {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,AREA,A4,1,Yes", "U10,REGION,North,1,2",
                                         "U11,AREA,A5,1, false ", "U11,REGION,North,1,#TRUE#", "U10,AREA,A5,1,0"})),
              Outcome::Imported)
        << LogText();
    // Rows are read in the order they were stored, which is the order of the file: Yes, 2 and
    // #TRUE# give -1, while false between blanks and 0 give 0.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(IfExempt, ' ') FROM (SELECT IfExempt FROM GenerationReserveDistribution "
                          "ORDER BY rowid)")
                  .AsText(),
              "-1 -1 0 -1 0");
    // A new baseline is needed, because the successful import just above has changed the table.
    const std::string imported = Dump();
    EXPECT_EQ(Import("ReserveCapacityDistributionCsv",
                     WriteFile("m.csv", {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,AREA,A4,1,maybe"})),
              Outcome::Failed);
    EXPECT_EQ(DumpDifference(imported, Dump()), "");
}

TEST_F(GeneratorDataExchange, DerationAndTransitionRatesStopAtAnUnknownName) {
    const std::string before = Dump();
    // The first two records are good, the third names the unknown area A9 and the fourth the
    // unknown unit U12. The last message is about A9, so the reader stops there, and the two good
    // records must not stay stored.
    const std::string file = WriteFile(
        "d.csv", {"h", "U10,A4,1,1,2,2,3,3,4,4,5,5", "U11,A5,1,1,2,2,3,3,4,4,5,5", "U11,A9,1,1,2,2,3,3,4,4,5,5",
                  "U12,A4,1,1,2,2,3,3,4,4,5,5"});
    EXPECT_EQ(Import("GeneratorCapacityDerationCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "No found load area: A9");
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    EXPECT_EQ(Import("GeneratorTransitionRateCsv", WriteFile("t.csv", {"h", "U12,1,1,1,0,0,0,0,0,0,0"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "No found generator: U12");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(GeneratorDataExchange, NumbersAreWrittenAndReadAsTheirColumnsHoldThem) {
    // Single-precision shares with seven significant digits; the block key is
    // a 16-bit integer (halves to even, beyond the range the import fails).
    m_db.ExecuteScript("UPDATE GenerationDistribution SET Percentage = 0.30000001192092896 WHERE Type = 'AREA';");
    // The value set above is the single-precision neighbour of 0.3. Seven significant digits bring
    // it back to 0.3 in the file, without the stray digits behind it.
    const std::string distribution = Path("g.csv");
    ASSERT_EQ(Export("GenerationDistributionCsv", distribution), Outcome::Exported);
    EXPECT_EQ(FileLines(distribution)[2], "U10,1,AREA,A4,0.3");
    // 2.5 and 3.5 both lie halfway and go to the even neighbours 2 and 4; plain rounding up would
    // give 3 and 4. Blanks around the number do no harm.
    for (const auto& [text, stored] : std::vector<std::pair<std::string, std::string>>{
             {"2.5", "2"}, {"3.5", "4"}, {"-1.5", "-2"}, {" 7 ", "7"}}) {
        EXPECT_EQ(Import("GeneratorTransitionRateCsv", WriteFile("t.csv", {"h", "U10,1,1," + text + ",0,0,0,0,0,0,0"})),
                  Outcome::Imported)
            << text;
        EXPECT_EQ(m_db.Scalar("SELECT BlockKey FROM GenTransitionRate").AsText(), stored) << text;
    }
    // 32767 is the largest 16-bit value, so 32768 is the first that does not fit. Text without a
    // number fails here, whereas a distribution share takes it as 0.
    for (const char* text : {"32768", "x"}) {
        EXPECT_EQ(Import("GeneratorTransitionRateCsv", WriteFile("t.csv", {"h", std::string("U10,1,1,") + text + ",0,0,0,0,0,0,0"})),
                  Outcome::Failed)
            << text;
        EXPECT_NE(m_prompt.Messages().back().find("t.csv line 2, Block Key"), std::string::npos)
            << m_prompt.Messages().back();
    }
    // A development status ID is stored as a Long column takes it: halves to even.
    EXPECT_EQ(Import("GenDevDefinitionCsv", WriteFile("s.csv", {"GENERATOR_DEV_DEFINITION", "h", "2.5,Planned", "3.5,Built"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || ':' || DevDefinition) FROM GenDevStatus").AsText(), "2:Planned,4:Built");
}

TEST_F(GeneratorDataExchange, DevStatusDefinitionKeepsTheTextBeforeAComma) {
    EXPECT_EQ(Import("GenDevDefinitionCsv", WriteFile("s.csv", {"GENERATOR_DEV_DEFINITION", "h", "3,Planned, not built"})),
              Outcome::Imported);
    // The comma after Planned ends the field, and the rest of the line is dropped without failing
    // the import.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || ':' || DevDefinition) FROM GenDevStatus").AsText(), "3:Planned");
}

// The main window's pointer around the readers' boxes: the deration and
// transition-rate readers show "Importing successful!" and their message on
// an unknown name under the hourglass, the others after it; every error box
// comes after the pointer is back.
TEST_F(GeneratorDataExchange, PointerAroundTheClosingAndErrorBoxes) {
    std::vector<std::string> events;
    // Each event carries the number of boxes shown so far. With the question and the file dialog
    // already shown, "off@3" means the closing box appeared under the hourglass, and "off@2" that
    // the pointer was back before it.
    m_env.hourglass = [&](bool on) { events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    struct Case {
        const char* kind;
        std::vector<std::string> lines;
        Outcome outcome;
        std::vector<std::string> pointer;  // boxes shown: the question and the open dialog, then the closing box
    };
    const Case cases[] = {
        {"GeneratorTransitionRateCsv", {"h", "U10,1,1,1,0,0,0,0,0,0,0"}, Outcome::Imported, {"on@2", "off@3"}},
        {"GeneratorCapacityDerationCsv", {"h", "U10,A4,1,1,2,2,3,3,4,4,5,5"}, Outcome::Imported, {"on@2", "off@3"}},
        {"GenDevDefinitionCsv", {"GENERATOR_DEV_DEFINITION", "h", "3,Planned"}, Outcome::Imported, {"on@2", "off@2"}},
        {"GeneratorTransitionRateCsv", {"h", "U10,1,1,x,0,0,0,0,0,0,0"}, Outcome::Failed, {"on@2", "off@2"}},
        // An unknown name's message comes before the pointer goes back.
        {"GeneratorTransitionRateCsv", {"h", "U12,1,1,1,0,0,0,0,0,0,0"}, Outcome::Failed, {"on@2", "off@3"}},
        {"GenDevDefinitionCsv", {"GENERATOR_DEV_DEFINITION", "h", "x,Planned"}, Outcome::Failed, {"on@2", "off@2"}},
        {"ReserveCapacityDistributionCsv", {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,SYSTEM,All,1,0"}, Outcome::Failed,
         {"on@2", "off@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.lines.back());
        const std::string file = WriteFile("p.csv", c.lines);
        events.clear();
        // The counts in the events start from zero only if the boxes of the previous case are
        // cleared before its import.
        m_prompt.ClearShown();
        EXPECT_EQ(Import(c.kind, file), c.outcome);
        EXPECT_EQ(events, c.pointer);
        // Every case ends with exactly one further box, whether it succeeds or fails. Without this
        // check "off@2" could also mean that no closing box came at all.
        EXPECT_EQ(m_prompt.Shown().size(), 3u);
    }
}

// The development-status and distribution readers empty their table and then
// show the hourglass; the deration and transition-rate readers show it first.
TEST_F(GeneratorDataExchange, HourglassAndTheEmptiedTable) {
    // Gives the status table a row to lose, since SetUp adds none; the expected 0 then shows that
    // the table was emptied before the hourglass came on.
    m_db.Execute("INSERT INTO GenDevStatus (ID, DevDefinition) VALUES (1, 'Old')");
    std::string table;
    std::vector<long long> rowsAtHourglass;
    // The lambda reads the table name by reference at the moment it is called, so the loop must
    // set it before each import.
    m_env.hourglass = [&](bool on) {
        if (on) rowsAtHourglass.push_back(m_db.Scalar("SELECT count(*) FROM " + table).AsInt64());
    };
    struct Case {
        const char* kind;
        const char* table;
        std::vector<std::string> lines;
        long long rows;  // rows of the table when the hourglass comes on
    };
    // Each case imports into a different table, so the earlier ones do not disturb the 1 and 2
    // rows that SetUp left for the last two.
    const Case cases[] = {
        {"GenDevDefinitionCsv", "GenDevStatus", {"GENERATOR_DEV_DEFINITION", "h", "3,Planned"}, 0},
        {"GenerationDistributionCsv", "GenerationDistribution", {"GENERATION_DISTRIBUTION", "h", "U11,3,AREA,A4,1"}, 0},
        {"ReserveCapacityDistributionCsv", "GenerationReserveDistribution",
         {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,AREA,A5,1,0"}, 0},
        {"GeneratorCapacityDerationCsv", "GenCapacityDeration", {"h", "U10,A4,1,1,2,2,3,3,4,4,5,5"}, 1},
        {"GeneratorTransitionRateCsv", "GenTransitionRate", {"h", "U10,1,1,1,0,0,0,0,0,0,0"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        table = c.table;
        rowsAtHourglass.clear();
        EXPECT_EQ(Import(c.kind, WriteFile("h.csv", c.lines)), Outcome::Imported) << LogText();
        // Comparing the whole vector also requires that the hourglass is switched on exactly once
        // per import.
        EXPECT_EQ(rowsAtHourglass, std::vector<long long>{c.rows});
    }
}

// A distribution of a case without units passes the check pass (no name can
// be tested) and fails when its first row is stored: nothing is stored.
TEST_F(GeneratorDataExchange, DistributionOfACaseWithoutUnitsFailsWhenStored) {
    m_db.Execute("DELETE FROM Generator");
    // Taken after the units are deleted, so that only changes made by the imports count.
    const std::string before = Dump();
    for (const auto& [kind, lines] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"GenerationDistributionCsv", {"GENERATION_DISTRIBUTION", "h", "U10,1,AREA,A4,1"}},
             {"ReserveCapacityDistributionCsv", {"RESERVECAPACITY_DISTRIBUTION", "h", "U10,AREA,A4,1,0"}}}) {
        EXPECT_EQ(Import(kind, WriteFile("n.csv", lines)), Outcome::Failed) << kind;
        // In a case with units an unknown name is logged by the check pass, as with U99 above.
        // Here the same kind of name gets as far as storing and ends in the system-error box, with
        // the file and line of the record.
        EXPECT_EQ(m_prompt.Messages().back(), "System error:n.csv line 3, no unit is named 'U10'") << kind;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }
}

}  // namespace
}  // namespace tq::test
