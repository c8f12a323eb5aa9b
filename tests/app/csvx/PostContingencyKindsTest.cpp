// Post-contingency events: a round trip with the keys looked up anew and the
// units set to a full outage, and the refusals that change nothing.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Runs post-contingency events through export and import, where an event line is followed by the
// circuit and unit lines that belong to it. The fixture seeds two events with one branch and one
// generator, and File wraps the records of a test in the head lines the reader expects. Elements
// that are not in the case are logged but still stored, while a malformed record stops the import
// and leaves the tables alone. The tests tell these apart by the outcomes Rejected and Failed, the
// start of the message, the log and a comparison of dumps.
class PostContingencyExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // Event E1 has one circuit and one unit, E4 has neither and an empty description, so both
        // shapes are exported. The unit is seeded at -100 percent because the import sets that
        // value itself; any other value would not survive the round trip, as the unit line leaves
        // its last two fields empty.
        m_db.ExecuteScript(
            "DELETE FROM PostContingency; DELETE FROM PostContingencyCircuits; DELETE FROM PostContingencyUnits;"
            "DELETE FROM Branch; DELETE FROM Generator;"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (7, 10, 20, '1');"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID) VALUES (30, 'G', 10, '1');"
            "INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active) VALUES"
            " (1, 'E1', 'first', 0.5, 2, -1), (4, 'E4', '', 1, 1, 0);"
            "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES"
            " (1, 7, 10, 20, '1', 0);"
            "INSERT INTO PostContingencyUnits (ContingencyID, TQGenID, Bus, UnitID, CapChangeUnit, CapChangeInPer,"
            " CapChangeInMW) VALUES (1, 30, 10, '1', 1, -100, 0);");
    }
    std::string File(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"POSTCONTEVENT\",\"x\"", "\"h\"", "\"h\"", "\"h\""};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("events.csv", lines);
    }
};

TEST_F(PostContingencyExchange, EventsReadBackTheirOwnFileUnchanged) {
    const std::string before = Dump();
    const std::string file = Path("PostContingencyEvents.csv");
    ASSERT_EQ(Export("PostContingencyEventsCsv", file), Outcome::Exported);
    ASSERT_EQ(Import("PostContingencyEventsCsv", file), Outcome::Imported) << ReadFile(file) << LogText();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // Operation 0 is written as OPEN. The keys 7 and 30 do not appear in the file, so the
    // unchanged dump shows that they are found again from the bus numbers and the circuit or unit
    // identifier.
    EXPECT_EQ(FileLines(file), (std::vector<std::string>{
                                   "\"POSTCONTEVENT\",\"Please don't change these first four (4) rows, or this file "
                                   "may not be valid anymore!\"",
                                   "\"ID#\",\"Name\",\"Description\",\"Frequency\",\"Duration\",\"Active\"",
                                   "\"\",\"CKT\",\"FromBus\",\"ToBus\",\"CktID\",\"Operation\"",
                                   "\"\",\"GEN\",\"Bus\",\"UnitID\"", "1,\"E1\",\"first\",0.5,2,1",
                                   "\"\",\"CKT\",10,20,\"1\",\"OPEN\"", "\"\",\"GEN\",10,\"1\",\"\",\"\"",
                                   "4,\"E4\",\"\",1,1,0"}));
}

TEST_F(PostContingencyExchange, UnknownElementsAreLoggedAndBadRecordsChangeNothing) {
    // The tag " ckt " and the word "close" are accepted in small letters, the tag also with blanks
    // around it. The only branch runs from 10 to 20, so 20 to 10 is not found: direction matters.
    // Unit 9 is missing too, as bus 10 has only unit 1.
    const std::string file = File({"2,\"E2\",\"d\",1,1,1", "\"\",\" ckt \",20,10,\"1\",\"close\"",
                                   "\"\",\"GEN\",10,\"9\",\"\",\"\""});
    // Rejected stands for an import that stored its events but logged something, as the two
    // queries below confirm.
    ASSERT_EQ(Import("PostContingencyEventsCsv", file, {MsgResult::No}), Outcome::Rejected);
    // Each logged line names its record's line, though the events are stored after the file is read.
    EXPECT_EQ(LogText(), "events.csv line 6: \"Tarvolen Branch not found for contingency # 1 (CKT 20 10 1)\"\r\n"
                         "events.csv line 7: \"Tarvolen Generator not found for contingency # 1 (GEN 10 9)\"\r\n");
    // The circuit is kept without a branch key, and "close" gives an Operation other than 0.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM PostContingencyCircuits WHERE ContingencyID = 2 AND Operation <> 0 "
                          "AND TQBranchID IS NULL").AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT CapChangeInPer FROM PostContingencyUnits WHERE ContingencyID = 2").AsDouble(), -100);

    // This state already includes event 2 from the import above, and the failures that follow must
    // preserve it.
    const std::string before = Dump();
    // In turn an unknown tag, an event number of 0 and a unit line with too few fields. Each
    // follows a good event 1, which must not be stored either.
    for (const auto& records : {std::vector<std::string>{"1,\"E\",\"\",1,1,1", "\"\",\"XYZ\",1,2,\"1\",\"OPEN\""},
                                std::vector<std::string>{"1,\"E\",\"\",1,1,1", "0,\"E\",\"\",1,1,1"},
                                std::vector<std::string>{"1,\"E\",\"\",1,1,1", "\"\",\"GEN\",10"}}) {
        EXPECT_EQ(Import("PostContingencyEventsCsv", File(records)), Outcome::Failed);
        EXPECT_NE(m_prompt.Messages().back().find("events.csv"), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
    // A circuit line before the first event is an error of the import.
    EXPECT_EQ(Import("PostContingencyEventsCsv", File({"\"\",\"CKT\",10,20,\"1\",\"OPEN\""})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Post-Contingency Events");
    EXPECT_EQ(m_prompt.Messages().back().rfind("Import error:events.csv line 5", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The event numbered 0 is refused before it counts as read, so the message says Contingency 0.
    // With the unknown tag below, one event has been read already and the message says Contingency
    // 1.
    EXPECT_EQ(Import("PostContingencyEventsCsv", File({"0,\"E\",\"\",1,1,1"})), Outcome::Failed);
    // The box says only what the file and the count of events read name.
    EXPECT_EQ(m_prompt.Messages().back(), "Error in import file " + Path("events.csv") + " in Contingency 0");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Critical);
    EXPECT_EQ(Import("PostContingencyEventsCsv", File({"1,\"E\",\"\",1,1,1", "\"\",\"XYZ\",1,2,\"1\",\"OPEN\""})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(),
              "Error in import file " + Path("events.csv") + " in Contingency 1. Incorrect event tag (CKT, GEN).");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(PostContingencyExchange, EventNumbersRoundHalvesToEven) {
    ASSERT_EQ(Import("PostContingencyEventsCsv", File({"2.5,\"A\",\"\",1,1,1", "3.5,\"B\",\"\",1,1,1"})),
              Outcome::Imported);
    // 2.5 goes down to 2 and 3.5 goes up to 4; rounding halves upward would give 3 and 4.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID) FROM (SELECT ID FROM PostContingency ORDER BY ID)").AsText(), "2,4");
    // Bus numbers of circuits and units go to the nearest whole number, a half to the even one.
    ASSERT_EQ(Import("PostContingencyEventsCsv",
                     File({"1,\"E\",\"\",1,1,1", "\"\",\"CKT\",10.5,20.5,\"1\",\"OPEN\"",
                           "\"\",\"GEN\",11.5,\"1\",\"\",\"\""}),
                     {MsgResult::No}),
              Outcome::Rejected);
    // 10.5 and 20.5 become 10 and 20, which is the seeded branch, so the circuit is found. The
    // unit's bus 11.5 becomes 12, where there is no generator, and that alone makes the import end
    // as Rejected.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(FromBus || ':' || ToBus) FROM PostContingencyCircuits").AsText(), "10:20");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Bus) FROM PostContingencyUnits").AsText(), "12");
    // Frequency and duration are single precision, stored as their seven significant digits.
    ASSERT_EQ(Import("PostContingencyEventsCsv", File({"1,\"A\",\"\",0.1,1.23456789,1"})), Outcome::Imported);
    // The exact comparison matters: the single-precision 0.1 widened directly to double would be
    // about 0.100000001490116 and would not equal 0.1. The duration 1.23456789 is cut to seven
    // digits as 1.234568.
    EXPECT_EQ(m_db.Scalar("SELECT Frequency FROM PostContingency").AsDouble(), 0.1);
    EXPECT_EQ(m_db.Scalar("SELECT Duration FROM PostContingency").AsDouble(), 1.234568);
}

TEST_F(PostContingencyExchange, ActiveIsTheTextOneAndTextsMustFitTheirColumns) {
    // Active is true for the text 1 as it stands; a quoted 1 with blanks, -1 or True is false.
    ASSERT_EQ(Import("PostContingencyEventsCsv", File({"1,\"A\",\"\",1,1,1", "2,\"B\",\"\",1,1,\" 1 \"",
                                                       "3,\"C\",\"\",1,1,-1", "4,\"D\",\"\",1,1,True"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Active <> 0) FROM (SELECT Active FROM PostContingency ORDER BY ID)")
                  .AsText(),
              "1,0,0,0");
    // A text longer than its column stops the import with nothing changed.
    const std::string before = Dump();
    // One character more than the 40 and 100 that are taken at the end of this test.
    const std::string name41(41, 'N'), description101(101, 'D');
    // Besides the name and the description, a circuit and a unit identifier of three characters
    // are tried. Both follow a good event, so the dump also shows that this event was not kept.
    for (const auto& records :
         {std::vector<std::string>{"1,\"" + name41 + "\",\"\",1,1,1"},
          std::vector<std::string>{"1,\"A\",\"" + description101 + "\",1,1,1"},
          std::vector<std::string>{"1,\"A\",\"\",1,1,1", "\"\",\"CKT\",10,20,\"123\",\"OPEN\""},
          std::vector<std::string>{"1,\"A\",\"\",1,1,1", "\"\",\"GEN\",10,\"ABC\",\"\",\"\""}}) {
        EXPECT_EQ(Import("PostContingencyEventsCsv", File(records)), Outcome::Failed) << records.back();
        EXPECT_EQ(m_prompt.Messages().back().rfind("Import error:", 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << records.back();
    }
    // Texts of the full width are taken.
    ASSERT_EQ(Import("PostContingencyEventsCsv", File({"1,\"" + std::string(40, 'N') + "\",\"" +
                                                       std::string(100, 'D') + "\",1,1,1",
                                                       "\"\",\"CKT\",10,20,\"12\",\"OPEN\""}),
                     {MsgResult::No}),
              Outcome::Rejected);
    // The outcome above is Rejected only because circuit 12 is not among the branches. The event
    // itself is stored, and the lengths show that neither text was shortened.
    EXPECT_EQ(m_db.Scalar("SELECT length(Name) || ',' || length(Description) FROM PostContingency").AsText(), "40,100");
}

}  // namespace
}  // namespace tq::test
