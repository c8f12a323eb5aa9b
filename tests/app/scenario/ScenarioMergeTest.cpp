// Merging scenarios: the lower scenario in the list wins an identity, tables
// of one scenario only are copied, removal keeps the merged file, a failing
// merge leaves no file and no row.
#include <filesystem>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/ScenarioMerge.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// Describes the columns of a table, asked for without the trailing underscore it has in a scenario
// file. The empty answer for other names means no identity, which is harmless for Fuel, found in
// one scenario only, but stops a merge when two scenarios hold the table.
CompareColumns RegionMeta(const std::string& table) {
    if (table == "Region") return {{"RegionName"}, {"TEXT"}, {"Description"}};
    return {};
}

class ScenarioMergeTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        // S1 and S2 share the identities North/A and North/B, while West/A is in S1 alone.
        // File_name belongs to the identity, so the two North rows of one scenario stay apart.
        Scenario("S1", "('North', 'from S1', 'A'), ('North', 'old', 'B'), ('West', 'only S1', 'A')");
        Scenario("S2", "('North', 'from S2', 'A'), ('North', 'older', 'B')");
        db::Connection(ScenarioDir() + "/S2.mdb")
            .ExecuteScript("CREATE TABLE Fuel_ (FuelName TEXT, File_name TEXT); INSERT INTO Fuel_ VALUES ('Gas', 'A');");
        merge = std::make_unique<ScenarioMerge>(context, prompt, RegionMeta);
    }
    // Creates the scenario's file with its rows and then registers it in the project. The calls in
    // SetUp therefore set the list order: S1, then S2.
    void Scenario(const std::string& name, const std::string& rows) {
        db::Connection(MakeScenarioFile(name)).Execute("INSERT INTO Region_ VALUES " + rows);
        db::Connection p(ProjectFolder() + "/" + kProjectDBName);
        p.Execute("INSERT INTO Scenario (Name, CreatedDate, CaseSource, Author, Comment) VALUES (?1, 'd', 's', 'u', 'N/A')",
                  {name});
    }
    std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
        db::Connection c(path, db::OpenMode::ReadOnly);
        std::vector<std::string> rows;
        db::Statement st = c.Prepare(sql);
        while (st.Step()) rows.push_back(st.GetText(0));
        return rows;
    }
    void CheckAll() {
        for (auto& e : merge->Entries()) e.checked = true;
    }
    // Each hourglass call as "on"/"off" and the number of messages shown by then.
    void NoteHourglass() {
        merge->hourglass = [this](bool on) {
            hourglassCalls.push_back((on ? "on@" : "off@") + std::to_string(Messages().size()));
        };
    }
    std::unique_ptr<ScenarioMerge> merge;
    std::vector<std::string> hourglassCalls;
};

// S2 stands below S1, so both North rows come from S2 and West is kept from S1. The second merge
// swaps the two and expects the North rows of S1.
TEST_F(ScenarioMergeTest, LowerScenarioWinsAnIdentity) {
    merge->Load();
    CheckAll();
    NoteHourglass();
    ASSERT_TRUE(merge->Merge()) << Messages().back();
    // The success message comes under the hourglass.
    EXPECT_EQ(hourglassCalls, (std::vector<std::string>{"on@0", "off@1"}));
    // No name was set, so this is the form's default.
    const std::string merged = ScenarioDir() + "/ScenarioMerger.mdb";
    EXPECT_EQ(Rows(merged, "SELECT RegionName || ':' || Description || ':' || File_name FROM Region_ ORDER BY 1"),
              (std::vector<std::string>{"North:from S2:A", "North:older:B", "West:only S1:A"}));
    EXPECT_EQ(Rows(merged, "SELECT FuelName FROM Fuel_"), (std::vector<std::string>{"Gas"}));
    // Both sources have a revision row, but the merged file holds one and not two.
    EXPECT_EQ(Rows(merged, "SELECT Description FROM _Info_RevisionHistory"), (std::vector<std::string>{"Scenario"}));
    // The creation date in the middle of the row varies, so the name before it and the fields
    // after it are matched separately.
    bool registered = false;
    for (const auto& r : ScenarioTable())
        registered = registered || (r.rfind("ScenarioMerger|", 0) == 0 && r.find("|Merged scenario|tester|N/A") != std::string::npos);
    EXPECT_TRUE(registered);
    EXPECT_EQ(Messages().back(), "The scenarios have been successfully merged.");

    // After Move Up of S2, S1's rows win.
    merge->Load();
    // The first merge registered ScenarioMerger, and a name already in the list is refused.
    merge->mergedName = "Second";
    EXPECT_EQ(merge->MoveUp(1), 0u);  // S2 above S1
    EXPECT_EQ(merge->MoveUp(0), 0u);
    ASSERT_EQ(merge->Entries()[1].row.name, "S1");
    // The two sources are checked by hand because CheckAll would also take the merged scenario
    // that is now in the list.
    merge->Entries()[0].checked = merge->Entries()[1].checked = true;
    ASSERT_TRUE(merge->Merge());
    EXPECT_EQ(Rows(ScenarioDir() + "/Second.mdb", "SELECT Description FROM Region_ WHERE RegionName = 'North' ORDER BY 1"),
              (std::vector<std::string>{"from S1", "old"}));
}

// S1 is refused here because removeOld is false; the next test accepts the same name when the
// sources are removed.
TEST_F(ScenarioMergeTest, ValidationNamesWhatIsWrong) {
    merge->Load();
    struct Case {
        std::vector<bool> checked;
        std::string name;
        bool remove;
        const char* message;
    };
    const Case cases[] = {
        {{true, false}, "M", false, "More than one scenarios need to be checked to merge."},
        {{true, true}, "  ", false, "Please provide a valid scenario name."},
        {{true, true}, "a/b", false, "Please provide a valid scenario name."},
        {{true, true}, "S1", false, "The name exists in scenario list. Please provide a valid scenario name."},
    };
    for (const Case& c : cases) {
        // The entries are set anew for every row, as the form keeps its checks from one row to the
        // next.
        for (std::size_t i = 0; i < c.checked.size(); ++i) merge->Entries()[i].checked = c.checked[i];
        merge->mergedName = c.name;
        merge->removeOld = c.remove;
        EXPECT_FALSE(merge->Validate()) << c.name;
        EXPECT_EQ(Messages().back(), c.message) << c.name;
    }
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/M.mdb"));
}

// The merged scenario takes the name of one of its sources, so removing the sources must not take
// the new file or its row with them.
TEST_F(ScenarioMergeTest, RemovalDeletesSourcesAndKeepsTheMergedFileUnderASourceName) {
    merge->Load();
    CheckAll();
    merge->mergedName = "S1";
    merge->removeOld = true;
    prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(merge->Merge());
    EXPECT_TRUE(fs::exists(ScenarioDir() + "/S1.mdb"));
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/S2.mdb"));
    ASSERT_EQ(ScenarioTable().size(), 1u);
    EXPECT_EQ(ScenarioTable()[0].rfind("S1|", 0), 0u);
    // The file name alone could still mean the old S1. A row from S2 beside one from S1 proves
    // that this is the merged content.
    EXPECT_EQ(Rows(ScenarioDir() + "/S1.mdb", "SELECT Description FROM Region_ WHERE File_name = 'A' ORDER BY 1"),
              (std::vector<std::string>{"from S2", "only S1"}));
}

// Bus_ is in both scenarios and RegionMeta gives no identity for it, so the merge fails after it
// has started.
TEST_F(ScenarioMergeTest, FailingMergeLeavesNoFileAndNoRow) {
    db::Connection(ScenarioDir() + "/S2.mdb").ExecuteScript("CREATE TABLE Bus_ (BusName TEXT, File_name TEXT);");
    db::Connection(ScenarioDir() + "/S1.mdb").ExecuteScript("CREATE TABLE Bus_ (BusName TEXT, File_name TEXT);");
    merge->Load();
    CheckAll();
    NoteHourglass();
    EXPECT_FALSE(merge->Merge());
    EXPECT_EQ(Messages().back(), "The table 'Bus' has no identity columns to merge by.");
    EXPECT_EQ(hourglassCalls, (std::vector<std::string>{"on@0", "off@0"}));  // the error after the pointer
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/ScenarioMerger.mdb"));
    // Neither the final file nor the one with the .merging ending may stay behind.
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/ScenarioMerger.mdb.merging"));
    // The two rows are the sources, so the failed merge registered nothing.
    EXPECT_EQ(ScenarioTable().size(), 2u);
}

}  // namespace
}  // namespace tq::app::testing
