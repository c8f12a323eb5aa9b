// The case history and the macro that rebuilds its chain of cases.
#include <sstream>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/scenario/ScenarioHistory.h"
#include "common/db/Connection.h"

namespace tq::app::testing {
namespace {

// The build supplies this directory as a macro.
const std::string kGolden = TQ_SCENARIO_GOLDEN_DIR;

// Scen and Ref make the two kinds of history row. Both hold a path as the name; the comment
// "Reference Case" is what marks a reference.
HistoryRow Scen(const std::string& n) { return {"/w/P/Scenario/" + n + ".mdb", "", "tester", ""}; }
HistoryRow Ref(const std::string& c) { return {"/w/P/" + c + "/TQ Case Template.mdb", "", "tester", "Reference Case"}; }

// Every value is fixed, the time included, so the text can be compared with the golden file byte
// for byte.
const HistoryMacroCase kCaseC{"C", "/w/P/C", "/w", "P", "tester", "1/2/2020 3:04:05 PM"};

std::string Macro(const std::vector<HistoryRow>& rows, int* blocks = nullptr) {
    std::ostringstream out;
    const int n = WriteHistoryMacro(out, rows, kCaseC);
    if (blocks) *blocks = n;
    return out.str();
}

// A reference closes the block before it and starts the next. Here s1 and s2 are applied to A, B
// is made from A with s3, and C is made from B with s4, which gives three blocks.
TEST(ScenarioHistoryMacro, ChainOfReferencesMatchesGoldenFile) {
    int blocks = 0;
    const std::string text =
        Macro({Scen("s1"), Scen("s2"), Ref("A"), Scen("s3"), Ref("B"), Scen("s4")}, &blocks);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(text, ReadText(kGolden + "/history_chain_macro.txt"));
}

// The number of blocks is the number of references, plus one if scenarios come before the first of
// them. Two references in a row give 2, and scenarios alone give 1 on the case itself.
TEST(ScenarioHistoryMacro, BlocksForEdgeHistories) {
    struct Case {
        const char* what;
        std::vector<HistoryRow> rows;
        int blocks;
        std::vector<std::string> present, absent;
    };
    // A reference path written with "\" names its case all the same.
    HistoryRow windowsRef{"c:\\w\\P\\A\\TQ Case Template.mdb", "", "u", " Reference Case "};
    const Case cases[] = {
        {"no rows", {}, 0, {}, {"<scenario append start>", "<case creation start>"}},
        {"scenarios only", {Scen("s1")}, 1, {"\t\t/w/P/C/TQ Case Template.mdb\r\n", "s1.mdb"}, {"<case creation"}},
        {"reference first, no scenarios", {Ref("A")}, 1, {"\t\tC\r\n"}, {"@scenario path list:"}},
        {"two references in a row", {Ref("A"), Ref("B")}, 2, {"\t\tB\r\n\t@project path:"}, {"@scenario path list:"}},
        {"backslash reference", {Ref("B"), windowsRef, Scen("s5")}, 2,
         {"\t\tA\r\n", "\t\tc:/w/P/TQ Project.mdb\r\n", "\t\tc:/w/P/A/TQ Case Template.mdb\r\n"}, {"\\"}},
    };
    for (const Case& c : cases) {
        int blocks = -1;
        const std::string text = Macro(c.rows, &blocks);
        EXPECT_EQ(blocks, c.blocks) << c.what;
        for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.what << ": " << p;
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.what << ": " << a;
    }
}

// Reads the same golden file that the writer is compared with, so writer and reader are held to
// one format.
TEST(ScenarioHistoryMacro, ReadBackGivesTheChainAsTasks) {
    const auto tasks = ReadCaseMngtMacro(kGolden + "/history_chain_macro.txt");
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].TaskKind, "SCENARIO_APPEND");
    EXPECT_EQ(tasks[0].TargetCaseDbPath, "/w/P/A/TQ Case Template.mdb");
    EXPECT_EQ(tasks[0].ScenarioPaths, (std::vector<std::string>{"/w/P/Scenario/s1.mdb", "/w/P/Scenario/s2.mdb"}));
    EXPECT_EQ(tasks[1].TaskKind, "CASE_CREATION");
    EXPECT_EQ(tasks[1].TargetCaseName, "B");
    EXPECT_EQ(tasks[1].ReferenceCaseDbPath, "/w/P/A/TQ Case Template.mdb");
    // A creation task names a case and not its database, so the path has to be worked out from the
    // task.
    EXPECT_EQ(NewCaseDatabasePath(tasks[2]), "/w/P/C/TQ Case Template.mdb");
    EXPECT_EQ(tasks[2].ScenarioPaths, (std::vector<std::string>{"/w/P/Scenario/s4.mdb"}));
}

class ScenarioHistoryRead : public ScenarioFixture {};

// The times are text and must be compared as times. Sorted as text they would come out as late,
// middle, early, the exact reverse, because "12/" sorts before "2/" and "1:00:00 PM" before
// "9:00:00 AM".
TEST_F(ScenarioHistoryRead, RowsComeInAppendTimeOrderNotStoredOrder) {
    db::Connection& c = context.CaseConnection;
    for (const auto& [name, time] : std::vector<std::pair<std::string, std::string>>{
             {"late", "12/1/2020 1:00:00 PM"}, {"early", "2/3/2019"}, {"middle", "12/1/2020 9:00:00 AM"}})
        c.Execute("INSERT INTO ScenarioHistory (Name, AppendTime, Author, Comment) VALUES (?1, ?2, 'u', '')",
                  {name, time});
    const auto rows = ReadScenarioHistory(c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "early");
    EXPECT_EQ(rows[1].name, "middle");
    EXPECT_EQ(rows[2].name, "late");
}

}  // namespace
}  // namespace tq::app::testing
