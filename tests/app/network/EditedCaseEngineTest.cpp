// An edited case stays whole: the engine loads it with no dangling reference.
#include "app/core/network/GridEditors.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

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
        const std::string connected = ConnectedComponentsText(c.Db(), 102);
        ASSERT_FALSE(connected.empty());
        prompt.QueueAnswer(MsgResult::Yes);
        ASSERT_TRUE(prompt.Question(connected + "Are you sure to delete the selected bus?"));
        DeleteBus(c.Db(), 102);
        editor.MarkChanged();
        EXPECT_TRUE(editor.Update());
        editor.Close(prompt, "Save updates?");
    }
    EXPECT_EQ(c.Db().Scalar("SELECT GROUP_CONCAT(BranchID) FROM Branch").AsText(), "3");
    std::string console;
    const std::string log = EngineLog(c, &console);
    EXPECT_NE(log.find("Data extraction on network branch successful."), std::string::npos) << log;
    EXPECT_NE(log.find("including 2 buses"), std::string::npos) << log;
    EXPECT_EQ(log.find("the row is skipped"), std::string::npos) << log;
    EXPECT_EQ(log.find("Out of bound Bus ID"), std::string::npos) << log;
    EXPECT_EQ(console.find("the row is skipped"), std::string::npos) << console;
}

TEST(EditedCaseEngine, UndoLeavesTheCaseAsItWas) {
    CaseBuilder c(CaseLayout::Network);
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
