// The PSS/E subsystem and contingency readers on the six-bus case
// (branches 1: 101-102, 2: 102-103, 3: 103-101, 4: 102-104, 5: 104-201,
// 6: 201-202) with buses 101-103 in PSS/E area 1.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/postcont/PSSEContingencyImport.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

using namespace tq;
using namespace tq::app;
namespace fs = std::filesystem;

namespace {

// Feeds small subsystem and contingency texts to the PSS/E readers and compares what they leave in
// the database, the log file and the message prompt. Write puts a text in the case folder, Import
// hands both files to ImportPSSEContingencies, and Count or a direct query then reads the
// PostContingency tables. Database, prompt and folder are shared by the helpers, so a test that
// imports several times must clear rows and shown messages between imports wherever it compares
// totals. The expected branch and unit numbers rest on the six-bus case as SetUp changes it.
class PSSEImportTest : public tq::test::NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        // The order of the two updates matters: the first puts 104 in area 1 with the other buses
        // below 200, the second moves it to area 2. The old generators are deleted so that bus 102
        // has exactly units 21 and 22 (100 and 50 MW) and buses 201 and 202 have one 10 MW unit
        // each; the expected MW changes below are worked out from these capacities.
        m_db.ExecuteScript(
            "UPDATE Bus SET PSSEAreaID = CASE WHEN BusID < 200 THEN 1 ELSE 2 END, PSSEZoneID = 7, Owner = 3;"
            "UPDATE Bus SET PSSEAreaID = 2 WHERE BusID = 104;"
            "DELETE FROM Generator;"
            "INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, ServiceStatus, PSSEMaxCap) VALUES "
            "(21, 102, '1', -1, 100), (22, 102, '2', -1, 50), (23, 201, '1', -1, 10), (24, 202, '1', -1, 10);");
    }
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = m_folder / name;
        // Binary mode keeps the line ends as the test wrote them. The stream is a temporary, so
        // the file is flushed and closed at the end of this statement, before a reader opens it. A
        // file of the same name is replaced.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Uses the same two file names each time, so a second import in one test overwrites the first
    // one's input. The rows already in the database stay.
    std::string Import(const std::string& sub, const std::string& con, bool* partial = nullptr) {
        return ImportPSSEContingencies(m_db, m_prompt, m_folder.string(), Write("t.sub", sub), Write("t.con", con),
                                       partial);
    }
    // Reads the log from the folder that Import passes on. Binary mode keeps "\r\n" intact for
    // tests that compare line ends, and a log that does not exist reads as an empty string.
    std::string LogText() {
        std::ifstream in(m_folder / "ImportContingency_Log.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Gives the first value of any query as an integer, so it also serves to read a single branch
    // number instead of a row count.
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    double Mw(long long key) {
        return m_db.Scalar("SELECT CapChangeInMW FROM PostContingencyUnits WHERE TQGenID = ?1", {key}).AsDouble();
    }
    // Collects the messages shown. GoogleTest builds a new fixture for each test, so messages pile
    // up within one test but never carry over to the next.
    ScriptedPrompt m_prompt;
};

// Works on the reader itself, without an import, because the term lists, log and messages it
// checks are members of the reader.
TEST_F(PSSEImportTest, SubsystemFileAsTermLists) {
    const std::string sub =
        "COM subsystems\n"
        "SUBSYSTEM 'ONE'\n BUS 101\n BUSES 103 104\n AREA 1\n AREAS 1 2\n ZONE 7\n ZONES 7 8\n OWNER 3\n"
        " OWNERS 3 4\n KV 230\n KVRANGE 100 200\nEND\n"
        "SUBSYSTEM\n BUS 101\nEND\n"
        "SYSTEM\n JOIN\n  BUS 102\n  AREA 2\n END\n BUS 103\nEND\n"
        "SUBSYSTEM 'ONE'\n BUS \"202\"\n BUS 202\nEND\n"
        "PARTICIPATE\n BUS 101 1\nEND\n"
        "SUBSYSTEM EMPTY\nEND\n"
        "SUBSYSTEM LATE\n BUS 1\nEND\n"
        "END\n";
    PSSEContingencyReader reader(m_db);
    const std::string path = Write("t.sub", sub);
    reader.ReadSubsystemFile(path);
    // The four are the first ONE, the two without a name and the second ONE. The PARTICIPATE block
    // adds no entry, and neither does EMPTY. The assertion must stop the test on a wrong size,
    // because the lines below index into the list.
    ASSERT_EQ(reader.subsystems.size(), 4u);
    const auto& one = reader.subsystems[0];
    EXPECT_EQ(one.name, "ONE");
    ASSERT_EQ(one.terms.size(), 10u);
    // One entry per record of the first ONE, in file order. The singular keywords give a single
    // value, while the plural ones and KVRANGE give a range over the same column.
    const std::pair<std::string, bool> expected[] = {
        {"BusID", false},  {"BusID", true},  {"PSSEAreaID", false}, {"PSSEAreaID", true}, {"PSSEZoneID", false},
        {"PSSEZoneID", true}, {"Owner", false}, {"Owner", true},     {"BaseKV", false},    {"BaseKV", true}};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(one.terms[i].column, expected[i].first) << i;
        EXPECT_EQ(one.terms[i].range, expected[i].second) << i;
    }
    EXPECT_EQ(one.terms[1].low, 103);
    EXPECT_EQ(one.terms[1].high, 104);
    // The number in a made-up name is the definition's position in the file's list, counting named
    // ones too: this is the second definition, so no "UNNAMED 1" appears.
    EXPECT_EQ(reader.subsystems[1].name, "UNNAMED 2");
    EXPECT_EQ(reader.subsystems[2].name, "UNNAMED 3");
    // The terms are BUS 102, AREA 2 and BUS 103. The first END closes the JOIN alone, so BUS 103
    // still belongs to the subsystem.
    EXPECT_EQ(reader.subsystems[2].terms.size(), 3u);  // JOIN adds its buses
    // The later definition of a name wins; its quoted bus is logged.
    ASSERT_NE(reader.FindSubsystem("ONE"), nullptr);
    // The count tells the two definitions apart: the first ONE has ten terms, the later one keeps
    // just the unquoted BUS 202.
    EXPECT_EQ(reader.FindSubsystem("ONE")->terms.size(), 1u);
    ASSERT_EQ(reader.log.size(), 1u);
    EXPECT_EQ(reader.log[0], path + " line 25: the value '202' is not a number; the record is skipped.");
    // A subsystem without selection stops the reading; those before stay.
    ASSERT_EQ(reader.messages.size(), 1u);
    EXPECT_NE(reader.messages[0].find("subsystem 'EMPTY' selects no bus."), std::string::npos) << reader.messages[0];
    EXPECT_EQ(reader.FindSubsystem("LATE"), nullptr);
}

// Covers explicit blocks with circuit, generation and load records; the three blocks become events
// 5, 6 and 7.
TEST_F(PSSEImportTest, ContingencyBlocks) {
    // Takes ID 4 beforehand, so that numbering after the highest ID can be told from numbering
    // that starts at 1.
    m_db.Execute("INSERT INTO PostContingency (ID, Name, Active) VALUES (4, 'Existing', -1)");
    // Starts as true so that the check below proves the import itself sets it to false.
    bool partial = true;
    const std::string message = Import("END\n",
                                       "CONTINGENCY LINE_A/first\n"
                                       " OPEN BRANCH FROM BUS 101 TO BUS 102\n"
                                       " close line from bus 103 to bus 102 circuit 1\n"
                                       "END\n"
                                       "CONTINGENCY GEN\n"
                                       " SET BUS 102 GENERATION TO 60 MW DISPATCH\n"
                                       "  BUS 201 1\n"
                                       "  BUS 202 -3\n"
                                       " END\n"
                                       " MOVE 50 MW LOAD FROM BUS 101 TO BUS 102\n"
                                       " MOVE 30 PERCENT LOAD FROM BUS 103 TO BUS 104\n"
                                       "END\n"
                                       "CONTINGENCY NEG\n"
                                       " SET BUS 201 LOAD TO -20 MW\n"
                                       " REMOVE MACHINE 1 FROM BUS 202\n"
                                       " DISCONNECT BUS 104\n"
                                       "END\n"
                                       "END\n",
                                       &partial);
    EXPECT_EQ(message, "Data has been successfully imported.");
    EXPECT_FALSE(partial);
    EXPECT_TRUE(m_prompt.Messages().empty());
    // Events take IDs after the existing ones.
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM PostContingency WHERE ID = 5").AsText(), "LINE_A");
    // The record names no circuit, and '1' is stored for it. Operation 0 stands for opening, and
    // -1, checked next, for closing.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 5 AND TQBranchID = 1 "
                    "AND FromBus = 101 AND ToBus = 102 AND CktID = '1' AND Operation = 0"),
              1);
    // Reversed buses are found and stored in file order.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 5 AND TQBranchID = 2 "
                    "AND FromBus = 103 AND ToBus = 102 AND Operation = -1"),
              1);
    // SET 60 MW over units of 100 and 50: -70 and -20 (T = -90); the
    // dispatch list of factors 1 and -3 gives +22.5 and +67.5.
    EXPECT_FLOAT_EQ(static_cast<float>(m_db.Scalar("SELECT CapChangeInMW FROM PostContingencyUnits WHERE "
                                                   "ContingencyID = 6 AND TQGenID = 21").AsDouble()),
                    -70.0f);
    // The 60 MW target is shared equally by the two units of bus 102, 30 MW each: 30 - 100 = -70
    // for unit 21 and 30 - 50 = -20 here.
    EXPECT_FLOAT_EQ(static_cast<float>(m_db.Scalar("SELECT CapChangeInMW FROM PostContingencyUnits WHERE "
                                                   "ContingencyID = 6 AND TQGenID = 22").AsDouble()),
                    -20.0f);
    // The 90 MW taken from bus 102 is spread by the size of the factors, ignoring their sign: 1 +
    // 3 = 4, so unit 23 gets 90 x 1 / 4 = 22.5 and unit 24 gets 90 x 3 / 4 = 67.5.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits WHERE ContingencyID = 6 AND TQGenID = 23 AND "
                    "CapChangeInMW = 22.5 AND CapChangeUnit = 2"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits WHERE ContingencyID = 6 AND TQGenID = 24 AND "
                    "CapChangeInMW = 67.5"),
              1);
    // A load transfer is one row holding both buses, with the amount that does not apply left at
    // 0. The unit codes differ between the tables: here 1 means MW and 2 percent, while in
    // PostContingencyUnits 2 goes with MW and 1 with percent.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyLoads WHERE ContingencyID = 6 AND BusID = 101 AND "
                    "ToBusID = 102 AND LoadChangeUnit = 1 AND LoadChangeInMW = 50 AND LoadChangeInPer = 0"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyLoads WHERE ContingencyID = 6 AND BusID = 103 AND "
                    "LoadChangeUnit = 2 AND LoadChangeInPer = 30"),
              1);
    // SET ... LOAD TO -20 MW is SET ... GENERATION TO 20 MW: 20 - 10.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits WHERE ContingencyID = 7 AND TQGenID = 23 AND "
                    "CapChangeInMW = 10"),
              1);
    // Removing a machine is stored as a change of -100 percent, not as a MW amount.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits WHERE ContingencyID = 7 AND TQGenID = 24 AND "
                    "CapChangeUnit = 1 AND CapChangeInPer = -100"),
              1);
    // Disconnecting bus 104 opens the branches that touch it, 102-104 and 104-201, with a row for
    // each.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 7"), 2);  // 4 and 5
}

// Covers the records outside blocks, which make one event per branch or pair. Events are numbered
// on from record to record: 1 from PARALLEL, 2 to 7 from DOUBLE and 8 from the tie.
TEST_F(PSSEImportTest, AutomaticEvents) {
    // A second circuit between 101 and 102, stored in the opposite direction. It gives PARALLEL a
    // pair to find and raises the branches inside area 1 from three to four, hence 4 x 3 / 2 = 6
    // pairs for DOUBLE.
    m_db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7, 102, 101, '2', -1)");
    Import("SUBSYSTEM NORTH\n AREA 1\nEND\nEND\n",
           "PARALLEL BRANCH FROM BUS 101\n"
           "DOUBLE BRANCH IN SUBSYSTEM NORTH\n"
           "SINGLE BRANCH IN SUBSYSTEM NOWHERE\n"
           "SINGLE TIE FROM AREA 1\n"
           "END\n");
    // PARALLEL over 1, 3, 7: the pair 1-7 (7 stored reversed).
    EXPECT_EQ(m_db.Scalar("SELECT GROUP_CONCAT(TQBranchID) FROM PostContingencyCircuits WHERE ContingencyID = 1")
                  .AsText(),
              "1,7");
    // DOUBLE over the 4 branches inside area 1: 6 events.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE ID BETWEEN 2 AND 7 AND Name = 'Contingency_' || ID"),
              6);
    // SINGLE in an unknown subsystem adds nothing; the tie of area 1 is 102-104.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 8);
    // Reads the branch number itself, not a count: event 8 must hold branch 4.
    EXPECT_EQ(Count("SELECT TQBranchID FROM PostContingencyCircuits WHERE ContingencyID = 8"), 4);
    EXPECT_NE(LogText().find("subsystem 'NOWHERE' is not defined."), std::string::npos);
    // The selection's error is shown; the reading goes on.
    const auto shown = m_prompt.Messages();
    ASSERT_EQ(shown.size(), 1u);
    // Finding the text at position 0 means the message starts with it. The lower-case "occured"
    // sets this message apart from "Error Occured. Error=", which ends a block, and "Error Occured
    // outer loop. Error=", which ends the reading.
    EXPECT_EQ(shown[0].rfind("Error occured. Error=", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("subsystem 'NOWHERE' is not defined."), std::string::npos) << shown[0];
}

// A block that ends early (an unknown record) is passed over up to its END;
// the blocks after it are read.
TEST_F(PSSEImportTest, BadRecordsAreLoggedAndTheNextBlockRead) {
    bool partial = false;
    // Block ONE shows that a branch that is not found (bus 109) is logged without ending the
    // block, since the records after it are stored. Block TWO shows the opposite for an unknown
    // record, whose line number 8 appears in the log.
    const std::string message = Import("END\n",
                                       "CONTINGENCY ONE\n"
                                       " OPEN BRANCH FROM BUS 101 TO BUS 109 CIRCUIT 1\n"
                                       " OPEN BRANCH FROM BUS 101 TO BUS 102\n"
                                       " OPEN BRANCH FROM BUS 102 TO BUS 101 CIRCUIT 1\n"
                                       " OPEN BRANCH FROM BUS 102 TO BUS 103\n"
                                       "END\n"
                                       "CONTINGENCY TWO\n"
                                       " FLY BRANCH\n"
                                       " OPEN BRANCH FROM BUS 201 TO BUS 202\n"
                                       "END\n"
                                       "CONTINGENCY THREE\n"
                                       " OPEN BRANCH FROM BUS 201 TO BUS 202\n"
                                       "END\n"
                                       "END\n",
                                       &partial);
    EXPECT_TRUE(partial);
    // A partial import returns a question, so the caller can offer to open the log.
    EXPECT_EQ(message,
              "Data has been partially imported. Please refer the import log file.\r\nDo you want to open the log "
              "file?");
    const std::string log = LogText();
    // Position 0 means the unfound branch is the first thing in the log. It is logged only; the
    // prompt shows just the unknown record.
    EXPECT_EQ(log.find("\"Unfound line: FROM BUS 101 TO BUS 109 CIRCUIT 1\"\r\n"), 0u) << log;
    EXPECT_NE(log.find("t.con line 8: Unknown parameter. Line input =FLY BRANCH"), std::string::npos) << log;
    // The unknown record is shown; the rest of its block is skipped.
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Unknown parameter. Line input =FLY BRANCH"});
    // The circuit named from 102 to 101 is a row of its own beside 101 to 102.
    EXPECT_EQ(m_db.Scalar("SELECT GROUP_CONCAT(FromBus || '-' || ToBus || ':' || TQBranchID, ' ') FROM "
                          "(SELECT * FROM PostContingencyCircuits WHERE ContingencyID = 1 ORDER BY rowid)")
                  .AsText(),
              "101-102:1 102-101:1 102-103:2");
    // The valid 201-202 record after FLY BRANCH is not stored. The event's own row remains, so the
    // next check still counts three events.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 2"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 3 AND TQBranchID = 6"), 1);
}

// A second row of one circuit or one unit in an event is refused by the
// table's key: inside a block the refusal ends the block (the next block is
// read); in an automatic event it ends the reading at once.
TEST_F(PSSEImportTest, ARefusedRowEndsItsBlockOrTheReading) {
    // Has the same buses and circuit as branch 1 but another branch number, so PARALLEL pairs the
    // two. The pair's second row is refused although its branch number differs.
    m_db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7, 101, 102, '1', -1)");
    // In the first case A keeps branch 2, loses everything from the repeated circuit on, and B is
    // still read. In the second, unit 23 keeps its removal row and the reduction is refused. In
    // the third, event 2 keeps its first row and the last SINGLE record is not read, so two events
    // remain.
    struct Case {
        const char* con;
        const char* shown;     // the message shown
        const char* circuits;  // event:branch of every circuit row
        const char* units;     // event:unit of every unit row
        long long events;
    } const cases[] = {
        {"CONTINGENCY A\n OPEN BRANCH FROM BUS 102 TO BUS 103\n OPEN LINE FROM BUS 102 TO BUS 103 CIRCUIT 1\n"
         " OPEN BRANCH FROM BUS 201 TO BUS 202\nEND\nCONTINGENCY B\n OPEN BRANCH FROM BUS 201 TO BUS 202\nEND\nEND\n",
         "Error Occured. Error=", "1:2 2:6", "", 2},
        {"CONTINGENCY A\n REMOVE MACHINE 1 FROM BUS 201\n REDUCE BUS 201 GENERATION BY 5 MW\n"
         " OPEN BRANCH FROM BUS 201 TO BUS 202\nEND\nEND\n",
         "Error Occured. Error=", "", "1:23", 1},
        // Branches 1 and 7 are both 101-102 circuit 1: their pair's second row.
        {"SINGLE BRANCH FROM BUS 202\nPARALLEL BRANCH FROM BUS 101\nSINGLE BRANCH FROM BUS 202\nEND\n",
         "Error Occured outer loop. Error=", "1:6 2:1", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.con);
        // Emptying the tables makes event IDs start at 1 again, which the expected "event:branch"
        // texts rely on.
        DeleteAllPostContRows(m_db);
        m_prompt.ClearShown();
        bool partial = false;
        Import("END\n", c.con, &partial);
        EXPECT_TRUE(partial);
        const auto shown = m_prompt.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.shown, 0), 0u) << shown[0];
        // The inner ORDER BY rowid lists the rows in the order they were stored. GROUP_CONCAT over
        // no rows gives NULL, which COALESCE turns into the empty string used in the table of
        // cases.
        EXPECT_EQ(m_db.Scalar("SELECT COALESCE(GROUP_CONCAT(ContingencyID || ':' || TQBranchID, ' '), '') FROM "
                              "(SELECT * FROM PostContingencyCircuits ORDER BY rowid)")
                      .AsText(),
                  c.circuits);
        EXPECT_EQ(m_db.Scalar("SELECT COALESCE(GROUP_CONCAT(ContingencyID || ':' || TQGenID, ' '), '') FROM "
                              "(SELECT * FROM PostContingencyUnits ORDER BY rowid)")
                      .AsText(),
                  c.units);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), c.events);
    }
}

// The verb, the kind and the unit of a modification and of a transfer count
// in any letter case, as the record keywords do.
TEST_F(PSSEImportTest, ModificationWordsCountInAnyCase) {
    // Pairs each record with a copy in another letter case and the same expected rows. A
    // generation transfer gives two unit rows, minus at the source and plus at the target, whereas
    // a load transfer gives a single load row.
    struct Case {
        const char* record;
        const char* units;  // TQGenID:CapChangeInMW of every unit row
        const char* loads;  // LoadChangeUnit:LoadChangeInPer:LoadChangeInMW of every load row
    } const cases[] = {
        {"SET BUS 201 GENERATION TO 20 MW", "23:10", ""},         // 20 - 10
        {"set BUS 201 GENERATION TO 20 MW", "23:10", ""},
        {"SET BUS 201 generation TO 20 mw", "23:10", ""},
        {"SET BUS 201 GENERATION TO 50 PERCENT", "23:-5", ""},    // 10 x (50 - 100) / 100
        {"SET BUS 201 GENERATION TO 50 percent", "23:-5", ""},
        {"DECREASE BUS 201 GENERATION BY 5 MW", "23:-5", ""},
        {"decrease BUS 201 GENERATION BY 5 MW", "23:-5", ""},
        {"MOVE 50 MW LOAD FROM BUS 101 TO BUS 102", "", "1:0:50"},
        {"MOVE 50 mw LOAD FROM BUS 101 TO BUS 102", "", "1:0:50"},
        {"move 50 MW load FROM BUS 101 TO BUS 102", "", "1:0:50"},
        {"MOVE 4 MW GENERATION FROM BUS 201 TO BUS 202", "23:-4 24:4", ""},
        {"MOVE 4 MW generation FROM BUS 201 TO BUS 202", "23:-4 24:4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        DeleteAllPostContRows(m_db);
        m_prompt.ClearShown();
        Import("END\n", std::string("CONTINGENCY A\n ") + c.record + "\nEND\nEND\n");
        EXPECT_TRUE(m_prompt.Messages().empty());
        // The cast drops the decimals, so that a stored 10.0 reads as "10" and can be compared as
        // text.
        EXPECT_EQ(m_db.Scalar("SELECT COALESCE(GROUP_CONCAT(TQGenID || ':' || CAST(CapChangeInMW AS INTEGER), ' '), '') "
                              "FROM (SELECT * FROM PostContingencyUnits ORDER BY rowid)")
                      .AsText(),
                  c.units);
        EXPECT_EQ(m_db.Scalar("SELECT COALESCE(GROUP_CONCAT(LoadChangeUnit || ':' || CAST(LoadChangeInPer AS INTEGER) "
                              "|| ':' || CAST(LoadChangeInMW AS INTEGER), ' '), '') FROM PostContingencyLoads")
                      .AsText(),
                  c.loads);
    }
}

// A token that is not the number a record needs is an error of that record:
// inside a block it ends the block ("Error Occured. Error="; the next block is
// read), in a branch selection it ends the reading ("Error Occured outer loop.
// Error="). Bus numbers with a fraction are taken to the nearest whole number.
TEST_F(PSSEImportTest, ANonNumberEndsItsBlockOrTheReading) {
    // In the first case A keeps 101-102, the record with X ends it, and B adds 201-202: two
    // events, two circuits. In the second the bad dispatch factor ends the block before its OPEN
    // record, so no circuit is stored. In the third B is never reached. In the last 201.4 becomes
    // 201 and 201.5 becomes 202, which is branch 6.
    struct Case {
        const char* con;
        const char* shown;        // start of the first message shown
        long long events;         // events stored
        long long circuits;       // circuit rows stored
    } const cases[] = {
        {"CONTINGENCY A\n OPEN BRANCH FROM BUS 101 TO BUS 102\n OPEN BRANCH FROM BUS X TO BUS 103\n"
         " OPEN BRANCH FROM BUS 102 TO BUS 103\nEND\nCONTINGENCY B\n OPEN BRANCH FROM BUS 201 TO BUS 202\nEND\nEND\n",
         "Error Occured. Error=", 2, 2},
        {"CONTINGENCY A\n SET BUS 102 GENERATION TO 5 MW DISPATCH\n BUS 201 X\n BUS 202 1\n END\n"
         " OPEN BRANCH FROM BUS 101 TO BUS 102\nEND\nEND\n",
         "Error Occured. Error=", 1, 0},
        {"CONTINGENCY A\n OPEN BRANCH FROM BUS 101 TO BUS 102\nEND\nSINGLE BRANCH FROM BUS ABC\n"
         "CONTINGENCY B\n OPEN BRANCH FROM BUS 201 TO BUS 202\nEND\nEND\n",
         "Error Occured outer loop. Error=", 1, 1},
        {"CONTINGENCY A\n OPEN BRANCH FROM BUS 201.4 TO BUS 201.5 CIRCUIT 1\nEND\nEND\n", nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.con);
        m_db.ExecuteScript("DELETE FROM PostContingency; DELETE FROM PostContingencyCircuits;"
                           "DELETE FROM PostContingencyUnits;");
        m_prompt.ClearShown();
        Import("END\n", c.con);
        const auto shown = m_prompt.Messages();
        // A null start marks a case that must show no message; it must not reach rfind, which
        // needs a valid string.
        if (c.shown) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown[0].rfind(c.shown, 0), 0u) << shown[0];
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), c.events);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), c.circuits);
    }
}

TEST_F(PSSEImportTest, MissingFilesAndEndlessFile) {
    // The missing file is told before the reading (and its hourglass) starts.
    int started = 0;
    // A missing source file gives an empty result and a message. The callback, which marks the
    // start of the reading, must not have run by then.
    EXPECT_EQ(ImportPSSEContingencies(m_db, m_prompt, m_folder.string(), (m_folder / "no.sub").string(),
                                      Write("t.con", "END\n"), nullptr, [&] { ++started; }),
              "");
    EXPECT_EQ(started, 0);
    EXPECT_EQ(m_prompt.Messages().back(), "The source file " + (m_folder / "no.sub").string() + " does not exist.");
    // With both files present the same callback runs exactly once, even though they hold nothing
    // but END.
    EXPECT_EQ(ImportPSSEContingencies(m_db, m_prompt, m_folder.string(), Write("t.sub", "END\n"),
                                      Write("t.con", "END\n"), nullptr, [&] { ++started; }),
              "Data has been successfully imported.");
    EXPECT_EQ(started, 1);
    bool partial = false;
    // The block is closed but the file's own END is absent, so the error belongs to the reading as
    // a whole and not to the block.
    Import("END\n", "CONTINGENCY A\n OPEN BRANCH FROM BUS 101 TO BUS 102\nEND\n", &partial);
    EXPECT_TRUE(partial);
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error Occured outer loop. Error=", 0), 0u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 1);  // what was read stays
    // A file that ends inside a block: the block's error, then the file's.
    const std::size_t before = m_prompt.Messages().size();
    // Messages from the earlier imports are still in the prompt, so the two new ones are found
    // from the size noted before this call.
    Import("END\n", "CONTINGENCY B\n OPEN BRANCH FROM BUS 101 TO BUS 102\n");
    const auto shown = m_prompt.Messages();
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_EQ(shown[before].rfind("Error Occured. Error=", 0), 0u) << shown[before];
    EXPECT_EQ(shown[before + 1].rfind("Error Occured outer loop. Error=", 0), 0u) << shown[before + 1];
    DeleteAllPostContRows(m_db);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 0);
}

}  // namespace

namespace {

// Branch selections as a table: each SINGLE line's branches, in ID order.
TEST_F(PSSEImportTest, BranchSelections) {
    // Areas: 101-103 in 1, 104, 201, 202 in 2; base kV 230 but 103, 202 (115) and 104 (345).
    const std::string sub =
        "SUBSYSTEM NORTH\n BUSES 101 103\nEND\n"
        "SUBSYSTEM SOUTH\n AREA 2\nEND\n"
        "SUBSYSTEM HV\n KVRANGE 300 400\nEND\n"
        "END\n";
    // FROM BUS takes branches with either end at the bus, and IN needs both ends inside: 230 kV
    // holds 101, 102 and 201, so 101-102 alone qualifies. A TIE needs one end on each side,
    // whichever way the branch is stored. BUSES 101 103 is a range that includes 102, and KV 230.4
    // still matches the 230 kV buses. Bus 104 is in both HV and SOUTH, so the tie between them is
    // 104-201.
    const std::pair<const char*, const char*> cases[] = {
        {"SINGLE BRANCH FROM BUS 102", "1,2,4"},
        {"SINGLE LINE IN AREA 1", "1,2,3"},
        {"SINGLE BRANCH IN KV 230", "1"},
        {"SINGLE BRANCH IN SUBSYSTEM SOUTH", "5,6"},
        {"SINGLE BRANCH IN SYSTEM HV", ""},
        {"SINGLE TIE FROM AREA 1", "4"},
        {"SINGLE TIE FROM AREA 2 TO AREA 1", "4"},
        {"SINGLE TIE FROM KV 230.4 TO KV 345", "4,5"},
        {"SINGLE TIE FROM SUBSYSTEM NORTH", "4"},
        {"SINGLE TIE FROM SUBSYSTEM NORTH TO SUBSYSTEM SOUTH", "4"},
        {"SINGLE TIE FROM SUBSYSTEM HV TO SUBSYSTEM SOUTH", "5"},
        {"SINGLE TIE AREA 1", ""},  // the word after TIE is skipped: "1" is no kind
        {"BUSDOUBLE BRANCH FROM BUS 102", "1,2|1,4|2,4"},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        m_db.ExecuteScript("DELETE FROM PostContingency; DELETE FROM PostContingencyCircuits;");
        bool partial = true;
        Import(sub, std::string(line) + "\nEND\n", &partial);
        // A selection that matches no branch, such as the HV one, is not an error, so partial must
        // be false for the empty results too.
        EXPECT_FALSE(partial) << LogText();
        std::string got;
        tq::db::Statement st(m_db, "SELECT GROUP_CONCAT(TQBranchID) FROM (SELECT ContingencyID, TQBranchID FROM "
                                   "PostContingencyCircuits ORDER BY ContingencyID, rowid) GROUP BY ContingencyID "
                                   "ORDER BY ContingencyID");
        // Each step gives one event's branches. SINGLE events hold one branch each and are joined
        // by commas; the pairs of BUSDOUBLE already contain a comma, so a bar separates the
        // events, as in "1,2|1,4|2,4".
        while (st.Step()) got += (got.empty() ? "" : (std::string(line).rfind("SINGLE", 0) == 0 ? "," : "|")) +
                                 st.GetText(0);
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
