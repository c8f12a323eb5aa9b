// An edited case stays whole: the engine loads it with no dangling reference.
#include "app/core/network/GridEditors.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace tq::app;

// The case is closed before the program starts, so a test makes its last use of c.Db() before this
// call. A missing log comes back as an empty string: a search for an expected phrase then fails,
// but a search for an unwanted one passes, so a caller needs at least one expected phrase.
std::string EngineLog(CaseBuilder& c, std::string* console = nullptr) {
    c.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    if (console) *console = run.console;
    return c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
}

TEST(EditedCaseEngine, DeletedBusLeavesALoadableCase) {
    CaseBuilder c(CaseLayout::Network);
    tq::test::MakeNetworkCaseLoadable(c);
    ScriptedPrompt prompt;
    {
        GridEditorSession editor(c.Db());
        // Taken while bus 102 still exists, as the delete below removes the connections that the
        // text lists.
        const std::string connected = ConnectedComponentsText(c.Db(), 102);
        ASSERT_FALSE(connected.empty());
        prompt.QueueAnswer(MsgResult::Yes);
        ASSERT_TRUE(prompt.Question(connected + "Are you sure to delete the selected bus?"));
        DeleteBus(c.Db(), 102);
        editor.MarkChanged();
        EXPECT_TRUE(editor.Update());
        editor.Close(prompt, "Save updates?");
    }
    // GROUP_CONCAT gives exactly "3" only when one branch is left, so the branches that touched
    // bus 102 must have gone with it.
    EXPECT_EQ(c.Db().Scalar("SELECT GROUP_CONCAT(BranchID) FROM Branch").AsText(), "3");
    std::string console;
    const std::string log = EngineLog(c, &console);
    EXPECT_NE(log.find("Data extraction on network branch successful."), std::string::npos) << log;
    EXPECT_NE(log.find("including 2 buses"), std::string::npos) << log;
    // These absences count because the two phrases found above have shown that a log was written.
    EXPECT_EQ(log.find("the row is skipped"), std::string::npos) << log;
    EXPECT_EQ(log.find("Out of bound Bus ID"), std::string::npos) << log;
    EXPECT_EQ(console.find("the row is skipped"), std::string::npos) << console;
}

TEST(EditedCaseEngine, UndoLeavesTheCaseAsItWas) {
    CaseBuilder c(CaseLayout::Network);
    // Dumped before the session opens, so the last comparison covers the bus row and also the
    // branches deleted with it.
    const std::string before = tq::schema::DumpDatabase(c.Db());
    {
        GridEditorSession editor(c.Db());
        DeleteBus(c.Db(), 102);
        editor.MarkChanged();
        EXPECT_TRUE(editor.Undo());
        ScriptedPrompt prompt;
        editor.Close(prompt, "Save updates?");
        EXPECT_TRUE(prompt.Shown().empty());  // nothing left to save
    }
    EXPECT_EQ(tq::schema::DumpDatabase(c.Db()), before);
}

}  // namespace

#include "app/core/network/LoadAreaEditor.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/network/ReserveRequirements.h"

namespace {

// Reserve shapes, a spinning requirement and a new area with its load file,
// made as the editors make them, are read by the engine.
TEST(EditedCaseEngine, ReserveRequirementsAndANewAreaLoad) {
    CaseBuilder c(CaseLayout::Network);
    tq::test::MakeNetworkCaseLoadable(c);
    const std::string folder = c.Folder();
    const long long north = c.Db().Scalar("SELECT RegionID FROM Region WHERE RegionName = 'NORTH'").AsInt64();
    const long long south = c.Db().Scalar("SELECT RegionID FROM Region WHERE RegionName = 'SOUTH'").AsInt64();
    {
        ReserveRequirements region(ReserveOwner::Region);
        ASSERT_TRUE(region.Load(c.Db(), north));
        ASSERT_TRUE(region.NewShape(c.Db(), folder, 0, "Peak").empty());
        // These fields change only the object in memory; Check has to pass on them before the
        // three Save calls write them to the case.
        region.total.shapeFlag = true;
        region.services[3].enforce = true;
        region.services[3].baseLoad = "5";
        ASSERT_EQ(region.Check(), "");
        std::vector<PanelMessage> messages;
        region.SaveOwnerColumns(c.Db());
        region.SaveTotalShape(c.Db(), messages);
        region.SaveServices(c.Db(), messages);
        EXPECT_TRUE(messages.empty());
    }
    {
        LoadAreaEditor areas;
        areas.FillTree(c.Db());
        ASSERT_TRUE(areas.NewArea(c.Db(), "EAST").text.empty());
        // The region is set in the table behind the editor's back, so the tree is filled again to
        // read the changed row.
        c.Db().Execute("UPDATE LoadArea SET RegionID = ?1 WHERE LoadAreaName = 'EAST'", {south});
        areas.FillTree(c.Db());
        // Stays -1 when no node is named EAST, and the assertion then stops the test before Select
        // is given a bad index.
        int east = -1;
        for (std::size_t i = 0; i < areas.nodes.size(); ++i)
            if (areas.nodes[i].name == "EAST") east = static_cast<int>(i);
        ASSERT_GE(east, 0);
        areas.Select(c.Db(), east);
        const std::string year = std::to_string(tq::app::GetStartYear(c.Db()));
        ASSERT_TRUE(areas.NewYear(c.Db(), folder, year).text.empty());
        areas.Select(c.Db(), -1);
    }
    std::string console;
    const std::string log = EngineLog(c, &console);
    EXPECT_NE(log.find("Data extraction on region and area definition successful."), std::string::npos) << log;
    // No error line of the edited data (the unit's missing FOM cost is the
    // fixture's own).
    std::istringstream lines(log);
    // "rror" catches both "Error" and "error" but not "ERROR", which needs its own search. A line
    // that matches either must be the FOM cost one, or the test fails and prints it.
    for (std::string line; std::getline(lines, line);)
        if (line.find("rror") != std::string::npos || line.find("ERROR") != std::string::npos)
            EXPECT_NE(line.find("No FOM cost defined"), std::string::npos) << line;
}

}  // namespace
