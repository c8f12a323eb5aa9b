// Change tracking: names, Start and End Track, the backup, Review, Delete and
// a scenario made from a change.
#include <filesystem>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/TrackChange.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// Runs a TrackChange on the base fixture's context and prompt. A test queues the replies first, in
// the order the dialogs ask for them, then calls the tracker and reads the messages shown, the
// rows and the files on disk.
class TrackChangeTest : public ScenarioFixture {
protected:
    // The base set-up goes first, so that the tracker is built on the context and prompt as that
    // set-up leaves them.
    void SetUp() override {
        ScenarioFixture::SetUp();
        track = std::make_unique<TrackChange>(context, prompt, [this](const std::string& p) { opened.push_back(p); });
    }
    // Builds a comparison that compares nothing: it notes its four string arguments joined by "|",
    // so a test can check what was compared, or that an empty calls list means the comparison
    // never ran.
    DiffEngineFn Engine(int result) {
        return [this, result](const std::string& a, const std::string& b, const std::string& diff, const std::string& role,
                              const std::function<void(const std::string&)>&) {
            calls.push_back(a + "|" + b + "|" + diff + "|" + role);
            // Results 0 and 1 leave a file at the change path, as a run that built something
            // would; 2 leaves none, which the test of a change that was not saved relies on.
            if (result < 2) WriteText(diff, "diff");
            return result;
        };
    }
    // The name has to be queued before the call, because StartTrack asks for it while it runs.
    void Start(const std::string& name) {
        prompt.QueueText(name);
        track->StartTrack();
    }
    std::unique_ptr<TrackChange> track;
    std::vector<std::string> calls, opened;
};

TEST_F(TrackChangeTest, StartProposesTheFreeNumberAndTakesTheCopy) {
    track->Rows() = {{"Change_1", "1/1/2020", "1/2/2020", "u", "N/A", "N/A", ""},
                     {"Change_3", "1/3/2020", "1/4/2020", "u", "N/A", "N/A", ""}};
    // An empty reply stands for a name prompt that was dismissed; the two rows must stay as they
    // are.
    prompt.QueueText(std::nullopt);
    track->StartTrack();
    EXPECT_EQ(prompt.Shown().back().text, "Enter change name:");
    EXPECT_EQ(track->Rows().size(), 2u);
    Start("change_1");  // names compare exactly
    // Stops the test if the row is missing, since the next line indexes Rows()[2].
    ASSERT_EQ(track->Rows().size(), 3u);
    EXPECT_EQ(track->Rows()[2].periodEnd, "Tracking");
    // The open change is the row whose periodEnd reads "Tracking"; its index counts from zero, so
    // the third row gives 2.
    EXPECT_EQ(track->TrackingRow(), std::optional<std::size_t>(2));
    EXPECT_TRUE(fs::exists(CaseFolder("A") + "/" + kTrackCopyName));
    // An exact match of the second row, so the name is refused.
    Start("Change_3");
    EXPECT_EQ(Messages().back(), "The given change name exists in the change list.\r\nPlease provide an unique one.");
}

// Number 1 is taken and 2 is free, so the gap is filled. Counting the names and adding one would
// give Change_3, which exists.
TEST_F(TrackChangeTest, ProposalSkipsTakenNames) {
    EXPECT_EQ(ProposeName("Change_", {"Change_1", "Change_3"}), "Change_2");
}

TEST_F(TrackChangeTest, BackupUnderTheCaseDatabaseNameKeepsTracking) {
    Start("C1");
    prompt.QueueAnswer(MsgResult::Yes);
    // The name of the case's own database: a backup written here would overwrite the data being
    // tracked.
    prompt.QueuePath(CaseFolder("A") + "/TQ Case Template.mdb");
    track->EndTrack(Engine(0));
    EXPECT_EQ(Messages().back(), "Database 'TQ Case Template.mdb' is exclusively used by TarvolenPlease use another name.");
    EXPECT_EQ(track->Rows()[0].periodEnd, "Tracking");
    // The refusal comes before the comparison, so nothing may have been recorded. The change is
    // still open, and the second attempt below needs no new Start.
    EXPECT_TRUE(calls.empty());
    // A backup outside the case folder is refused as well.
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueuePath(work + "/elsewhere.mdb");
    track->EndTrack(Engine(0));
    EXPECT_EQ(track->Rows()[0].periodEnd, "Tracking");
    EXPECT_FALSE(fs::exists(work + "/elsewhere.mdb"));
}

// A backup named as the tracking copy is refused with its error: the copy
// keeps the state at the start and the change stays tracked.
TEST_F(TrackChangeTest, BackupOntoTheTrackingCopyIsAnErrorThatKeepsTheCopy) {
    Start("C1");
    const std::string copy = CaseFolder("A") + "/" + kTrackCopyName;
    const std::string before = ReadText(copy);
    // With an empty copy the later comparison of contents would also hold for a file that had been
    // emptied, and would prove nothing.
    ASSERT_FALSE(before.empty());
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueuePath(copy);
    track->EndTrack(Engine(0));
    EXPECT_EQ(Messages().back(), "The tracking copy '" + copy + "' cannot be copied onto itself.");
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::Critical);
    EXPECT_EQ(ReadText(copy), before);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(track->Rows()[0].periodEnd, "Tracking");
    // A refused backup leaves no trace in the row: originalDb keeps its "N/A".
    EXPECT_EQ(track->Rows()[0].originalDb, "N/A");
}

// Follows one change through its whole life: start, backup, comparison, saving, reloading and
// deletion with its files.
TEST_F(TrackChangeTest, EndTrackSavesTheChangeAndTheBackupThenDeleteRemovesBoth) {
    Start("C1");
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueuePath(CaseFolder("A") + "/TQ Case Template_C1.mdb");
    track->EndTrack(Engine(0));
    ASSERT_EQ(calls.size(), 1u);
    // The order of the arguments matters: the current case database, then the copy taken at the
    // start, then the change file named after the change in the case folder, then the role.
    EXPECT_EQ(calls[0], CaseDb("A") + "|" + CaseFolder("A") + "/" + kTrackCopyName + "|" + CaseFolder("A") + "/C1.mdb|Change");
    EXPECT_EQ(Messages().back(), "The change is successfully saved.");
    EXPECT_NE(track->Rows()[0].periodEnd, "Tracking");
    // The row keeps the bare file name without its folder, although the full path was chosen.
    EXPECT_EQ(track->Rows()[0].originalDb, "TQ Case Template_C1.mdb");
    EXPECT_FALSE(track->TrackingRow());
    EXPECT_EQ(track->ReviewPath(0), std::optional<std::string>(CaseFolder("A") + "/C1.mdb"));
    track->WriteBack();
    // Load returns the index of a tracked change; this one is closed, so there is none, yet its
    // row must come back from the store.
    EXPECT_EQ(track->Load(), std::nullopt);
    ASSERT_EQ(track->Rows().size(), 1u);
    prompt.QueueAnswer(MsgResult::Yes);
    track->Delete(0);
    EXPECT_FALSE(fs::exists(CaseFolder("A") + "/C1.mdb"));
    EXPECT_FALSE(fs::exists(CaseFolder("A") + "/TQ Case Template_C1.mdb"));
    // Deleting removes the change file and its backup, while the case database beside them has to
    // survive.
    EXPECT_TRUE(fs::exists(CaseDb("A")));
    EXPECT_TRUE(track->Rows().empty());
}

// The hourglass comes after the backup question, its dialog and the backup
// copy and covers the comparison and its closing message; a refused backup
// name shows none.
TEST_F(TrackChangeTest, HourglassCoversTheComparisonAndItsMessageOnly) {
    Start("C1");
    std::vector<std::pair<bool, std::size_t>> hook;  // on/off, messages shown by then
    std::vector<bool> backupThere;                   // the backup written when the hourglass comes
    const auto hourglass = [&](bool on) {
        hook.emplace_back(on, Messages().size());
        if (on) backupThere.push_back(fs::exists(CaseFolder("A") + "/TQ Case Template_C1.mdb"));
    };
    // Taken after Start, so that messages shown by it do not shift the counts. If this were 1, the
    // hourglass would come on at 4 and go off at 5, the closing message being the one in between.
    const std::size_t before = Messages().size();
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueuePath(CaseFolder("A") + "/TQ Case Template.mdb");
    track->EndTrack(Engine(0), {}, hourglass);
    EXPECT_TRUE(hook.empty());
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueuePath(CaseFolder("A") + "/TQ Case Template_C1.mdb");
    track->EndTrack(Engine(0), {}, hourglass);
    EXPECT_EQ(Messages().back(), "The change is successfully saved.");
    // Shown before: the first question and refusal, then the second question.
    EXPECT_EQ(hook, (std::vector<std::pair<bool, std::size_t>>{{true, before + 3}, {false, before + 4}}));
    // One element that is true shows two things: the hourglass came on once, and the backup was
    // already on disk by then.
    EXPECT_EQ(backupThere, std::vector<bool>{true});
    EXPECT_FALSE(track->TrackingRow());
}

TEST_F(TrackChangeTest, EndTrackThatBuildsNothingKeepsTracking) {
    Start("C1");
    // The backup is declined, so no path is queued for this call.
    prompt.QueueAnswer(MsgResult::No);
    track->EndTrack(Engine(2));
    EXPECT_EQ(track->Rows()[0].periodEnd, "Tracking");
    EXPECT_EQ(Messages().back(), "The change 'C1' was not saved; it is still tracked.");
    // An error of End Track itself is shown alone and ends it; a backup
    // already written is the entry's.
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueuePath(CaseFolder("A") + "/TQ Case Template_C1.mdb");
    const std::size_t shown = Messages().size();
    track->EndTrack([](const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::function<void(const std::string&)>&) -> int {
        // Thrown out of the comparison, this must be caught inside EndTrack and shown as a
        // message; if it escaped, the test would fail here.
        throw std::runtime_error("table Bus failed");
    });
    EXPECT_EQ(Messages().size(), shown + 2);  // the backup question, then the error
    EXPECT_EQ(Messages().back(), "table Bus failed");
    EXPECT_EQ(track->Rows()[0].periodEnd, "Tracking");
    EXPECT_EQ(track->Rows()[0].originalDb, "TQ Case Template_C1.mdb");
    // Reviewing or making a scenario of a tracked change is refused.
    EXPECT_FALSE(track->ReviewPath(0));
    EXPECT_EQ(Messages().back(), "The selected change is being tracked. No change record can be listed.");
    track->CreateScenario(0);
    EXPECT_EQ(Messages().back(), "The selected change is being tracked. No scenario can be created.");
}

TEST_F(TrackChangeTest, StoredNameOfNoFileIsNotWritten) {
    // The row is set directly, as a stored list could hold it, so the name has not passed through
    // StartTrack.
    track->Rows() = {{"../escape", "1/1/2020", "Tracking", "u", "N/A", "N/A", ""}};
    // StartTrack did not run, so the tracking copy is put in place by hand; otherwise its absence
    // could be what stops EndTrack.
    WriteText(CaseFolder("A") + "/" + kTrackCopyName, "copy");
    track->EndTrack(Engine(0));
    EXPECT_EQ(Messages().back(), "The name \"../escape\" holds \"/\", which a folder name cannot hold.");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(track->Rows()[0].periodEnd, "Tracking");
}

TEST_F(TrackChangeTest, DeleteNeverTouchesFilesOutsideTheCaseFolder) {
    WriteText(work + "/precious.mdb", "keep");
    // Two backup names that must not be followed: the first climbs out of the case folder, the
    // second lies inside it but is the case database itself.
    track->Rows() = {{"C1", "1/1/2020", "1/2/2020", "u", "N/A", "../../precious.mdb", ""},
                     {"C2", "1/1/2020", "1/2/2020", "u", "N/A", "TQ Case Template.mdb", ""}};
    prompt.QueueAnswer(MsgResult::Yes);
    track->Delete(0);
    prompt.QueueAnswer(MsgResult::Yes);
    // Index 0 again: the first Delete removed C1, so C2 has moved up. Both rows go even though the
    // files they name stay.
    track->Delete(0);
    EXPECT_TRUE(fs::exists(work + "/precious.mdb"));
    EXPECT_TRUE(fs::exists(CaseDb("A")));
    EXPECT_TRUE(track->Rows().empty());
}

TEST_F(TrackChangeTest, CreateScenarioCopiesTheChangeAndRegistersIt) {
    track->Rows() = {{"C1", "1/1/2020", "1/2/2020", "u", "N/A", "N/A", ""}};
    WriteText(CaseFolder("A") + "/C1.mdb", "change");
    prompt.QueueText("FromChange");
    track->CreateScenario(0);
    EXPECT_EQ(Messages().back(), "The scenario is created.");
    EXPECT_EQ(ReadText(ScenarioDir() + "/FromChange.mdb"), "change");
    ASSERT_EQ(ScenarioTable().size(), 1u);
    // rfind from position 0 returning 0 is a prefix test: the row must begin with the scenario
    // name, and the fields after it are left open.
    EXPECT_EQ(ScenarioTable()[0].rfind("FromChange|", 0), 0u);
    prompt.QueueText("FromChange");
    track->CreateScenario(0);
    EXPECT_EQ(Messages().back(), "Scenario name 'FromChange' exists in the project scenario list.\r\nPlease redo.");
    EXPECT_EQ(ScenarioTable().size(), 1u);
    // Without the project's Scenario folder the copy fails: its error, and
    // nothing registered.
    fs::remove_all(ScenarioDir());
    // A name not yet used gets past the duplicate check, so the missing folder is what makes this
    // call fail.
    prompt.QueueText("Other");
    track->CreateScenario(0);
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::Critical);
    EXPECT_NE(Messages().back().find("Other.mdb"), std::string::npos) << Messages().back();
    EXPECT_FALSE(fs::exists(ScenarioDir()));
    // Still one row: a failed copy must not leave a scenario registered without its file.
    EXPECT_EQ(ScenarioTable().size(), 1u);
}

TEST_F(TrackChangeTest, ReopeningSelectsTheTrackedChange) {
    track->Rows() = {{"Later", "3/1/2020", "Tracking", "u", "N/A", "N/A", "it's"},
                     {"Earlier", "1/1/2020", "1/2/2020", "u", "N/A", "N/A", ""}};
    track->WriteBack();
    // A second object shares no rows with the first, so what it shows has come from the store.
    TrackChange again(context, prompt);
    // The tracked change was written first but loads second, after the one that started earlier.
    // The index must follow the loaded order, 1 and not 0.
    EXPECT_EQ(again.Load(), std::optional<std::size_t>(1));
    EXPECT_EQ(again.Rows()[0].name, "Earlier");
    // An apostrophe would end an SQL text literal early, so it must survive writing and reading
    // unchanged.
    EXPECT_EQ(again.Rows()[1].comment, "it's");
}

}  // namespace
}  // namespace tq::app::testing
