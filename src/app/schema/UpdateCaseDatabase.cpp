/*
 * Brings a case database up to date by running ordered groups of steps against one UpgradeContext.
 * UpdateCaseDatabase picks the first group from the stored version, RunStep wraps each step in a
 * transaction level and turns its result or exception into a StepEnd, and the group loop decides
 * from that whether to go on, withhold stamps or leave. Two single steps can also run alone
 * through RunStepOnItsOwn. UpgradeCaseFile drives the same loop without a window by supplying a
 * HeadlessPrompt.
 */
#include "app/schema/UpdateCaseDatabase.h"

#include <algorithm>
#include <filesystem>

#include "app/prompt/Prompt.h"
#include "app/schema/UpgradeSteps.h"
#include "app/schema/UpgradeVersion.h"
#include "common/db/Connection.h"

namespace tq::schema {

using namespace upgrade;

namespace {

constexpr const char* kCheckingText = "Checking and running automatic updates...";
constexpr const char* kCrLf = "\r\n";

std::string UpdateQuestion() {
    return std::string("The data of this case must be updated to run simulation. You may consider to create a back-up") +
           kCrLf + "case of the current one. Do you want to continue without backing up your current case?" + kCrLf +
           " *** Click 'Yes' to update the case immediately;" + kCrLf + " *** Click 'No'  to update the case later. ";
}

// Builds the box text by the step's report kind. With error number 13 and description "x",
// NumberSpace gives the step's message and "13 x", DescriptionOnly the message and "x", and
// NumberDirect "13x" without the message. RunStep deals with Driver before it calls this, so the
// last return is a fallback.
std::string OwnMessage(const UpgradeStep& step, const std::exception& e) {
    switch (step.report) {
        case Report::NumberSpace:
            return std::string(step.message) + std::to_string(ErrorNumber(e)) + " " + ErrorDescription(e);
        case Report::DescriptionOnly:
            return std::string(step.message) + ErrorDescription(e);
        case Report::NumberDirect:
            return std::to_string(ErrorNumber(e)) + ErrorDescription(e);
        case Report::Driver:
            break;
    }
    return ErrorDescription(e);
}

// GoOn and Failed both let the next step run, though Failed costs the group its stamp; Stop and
// Abort end the whole upgrade.
enum class StepEnd { GoOn, Failed, Stop, Abort };

// Runs one step inside a savepoint of its own: whatever the step changed is
// undone when it fails, so a failed step leaves the case as it found it.
StepEnd RunStep(UpgradeContext& ctx, const UpgradeStep& step) {
    db::Connection& db = ctx.Db();
    // Marks the step's own transaction level; a greater depth later means the step opened a level
    // and did not close it.
    const int level = db.BeginTrans();
    try {
        const bool goOn = step.run(ctx);
        while (db.TransDepth() > level) db.RollbackTrans();  // a level the step left open
        // Commits before goOn is looked at, so a step that stops the upgrade keeps what it wrote.
        db.CommitTrans();
        if (!goOn) return StepEnd::Stop;
        // A step can report a failure itself through MarkIncomplete and still return normally. The
        // commit above then keeps its work, yet the group counts as failed.
        return ctx.TakeIncomplete() ? StepEnd::Failed : StepEnd::GoOn;
    } catch (const std::exception& e) {
        while (db.TransDepth() >= level) db.RollbackTrans();
        // Both kinds of box come after the rollback, so the step's level is no longer open while
        // the user reads.
        if (step.report == Report::Driver) {
            ctx.SetStatusText("Error!");
            ctx.Prompt().MessageBox(
                std::string("Error has been detected while updating your data. Please contact the support department.") +
                kCrLf + "Err: " + ErrorDescription(e));
            return StepEnd::Abort;
        }
        ctx.Prompt().MessageBox(OwnMessage(step, e), app::MsgButtons::OK);
        return StepEnd::Failed;
    }
}

}  // namespace

namespace {

// One upgrade step run on its own (a form makes sure of its tables), in a
// transaction of its own; false when the step reported a failure of its own.
bool RunStepOnItsOwn(db::Connection& caseDb, const UpgradeHost& host, const char* name, upgrade::StepFn step) {
    if (!host.prompt) throw std::invalid_argument(std::string(name) + " needs a prompt");
    UpgradeContext ctx(caseDb, host, 2);
    db::Transaction tr(caseDb);
    // The step's return value is not used: a failure it reported is read from the context after
    // the commit, so the tables it did manage to create are kept. An exception leaves before
    // Commit and goes on to the caller.
    step(ctx);
    tr.Commit();
    return !ctx.TakeIncomplete();
}

}  // namespace

bool CreatePostContingencyTables(db::Connection& caseDb, const UpgradeHost& host) {
    return RunStepOnItsOwn(caseDb, host, "CreatePostContingencyTables", upgrade::CreatePostContingencyTables);
}

bool CreatePricingZoneTable(db::Connection& caseDb, const UpgradeHost& host) {
    return RunStepOnItsOwn(caseDb, host, "CreatePricingZoneTable", upgrade::CreatePricingZoneTable);
}

const std::vector<long>& UpgradeStamps() {
    static const std::vector<long> stamps = [] {
        std::vector<long> s;
        for (const auto& g : UpgradeGroups()) s.push_back(g.stamp);
        return s;
    }();
    return stamps;
}

const char* UpgradeOutcomeText(UpgradeOutcome outcome) {
    switch (outcome) {
        case UpgradeOutcome::Completed: return "completed";
        case UpgradeOutcome::Declined: return "declined";
        case UpgradeOutcome::VersionUnreadable: return "version unreadable";
        case UpgradeOutcome::Failed: return "failed";
        case UpgradeOutcome::Stopped: return "stopped";
        case UpgradeOutcome::Incomplete: return "incomplete";
    }
    return "unknown";
}

UpgradeOutcome UpdateCaseDatabase(db::Connection& caseDb, const UpgradeHost& host, int mode) {
    if (!host.prompt) throw std::invalid_argument("UpdateCaseDatabase needs a prompt");
    UpgradeContext ctx(caseDb, host, mode);
    ctx.ShowStatus(true);
    ctx.SetStatusText(kCheckingText);

    try {
        const long current = ReadCurrentVersion(ctx);
        const long previous = ReadPreviousVersion(ctx);
        // One readable version is enough, since the larger one counts: -1 and 20100101 give
        // 20100101. The case is given up only when both are negative.
        const long stored = std::max(current, previous);
        if (stored < 0) {
            ctx.Prompt().MessageBox("Error Occured. Data is not updated. Please contact the support department.",
                                    app::MsgButtons::OK, app::MsgIcon::Critical);
            return UpgradeOutcome::VersionUnreadable;
        }
        const auto& groups = UpgradeGroups();
        // Only a case at or below the oldest stamp is asked about; a newer one is updated without
        // a question. No step has run yet when the user declines.
        if (stored <= groups.front().stamp) {
            if (!ctx.Prompt().Question(UpdateQuestion(), app::MsgIcon::Critical, "Update Case"))
                return UpgradeOutcome::Declined;
        }
        // Starts from the last group alone. Below 20141001 the loop looks for the first group
        // whose stamp is greater than the stored one, so a recorded group is not repeated; at
        // 20141001 the search is skipped. It leaves out the last group, which is the fallback
        // already.
        std::size_t first = groups.size() - 1;
        if (stored < kLegacyUpgradeLimit)
            for (std::size_t k = 0; k + 1 < groups.size(); ++k)
                if (groups[k].stamp > stored) {
                    first = k;
                    break;
                }
        bool incomplete = false;
        for (std::size_t k = first; k < groups.size(); ++k) {
            if (host.groupStarted) host.groupStarted(groups[k].stamp);
            bool groupFailed = false;
            for (const auto& step : groups[k].steps) {
                // Skipping does not fail the group, so a run in mode 2 still records its stamp.
                if (step.mode1Only && mode != 1) continue;
                switch (RunStep(ctx, step)) {
                    case StepEnd::GoOn: break;
                    case StepEnd::Failed: groupFailed = true; break;
                    // Stamps of earlier groups stay recorded but this group's is not, so its
                    // finished steps run again at the next upgrade and must cope with their own
                    // results.
                    case StepEnd::Stop: return UpgradeOutcome::Stopped;
                    case StepEnd::Abort: return UpgradeOutcome::Failed;
                }
            }
            // A step that reported its own failure is retried at the next
            // open: its group's stamp is not recorded.
            if (groupFailed) {
                incomplete = true;
                continue;
            }
            // After one failed group no later stamp is recorded either. The next run starts above
            // the stored stamp, so a newer one would pass over the failed group.
            if (!incomplete) RecordVersionStamp(ctx, groups[k].stamp);
        }
        ctx.ShowStatus(false);
        ctx.SetStatusText("");
        return incomplete ? UpgradeOutcome::Incomplete : UpgradeOutcome::Completed;
    } catch (const std::exception& e) {
        // Takes what RunStep does not catch, such as an exception from reading the versions,
        // recording a stamp or the host's groupStarted callback.
        ctx.SetStatusText("Error!");
        ctx.Prompt().MessageBox(
            std::string("Error has been detected while updating your data. Please contact the support department.") +
            kCrLf + "Err: " + ErrorDescription(e));
        return UpgradeOutcome::Failed;
    }
}

namespace {

// Answers the "Update Case" question as told and every other question with
// No; keeps the texts of all boxes.
class HeadlessPrompt : public app::Prompt {
public:
    explicit HeadlessPrompt(bool answerUpdate) : m_answerUpdate(answerUpdate) {}
    std::vector<std::string> messages;

    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon,
                              const std::string& title) override {
        messages.push_back(text);
        if (buttons == app::MsgButtons::OK) return app::MsgResult::OK;
        // The title must stay equal to the one UpdateCaseDatabase gives its question, or
        // answerUpdate loses its effect.
        if (title == "Update Case") return m_answerUpdate ? app::MsgResult::Yes : app::MsgResult::No;
        return buttons == app::MsgButtons::OKCancel || buttons == app::MsgButtons::OKCancelDefaultCancel
                   ? app::MsgResult::Cancel
                   : app::MsgResult::No;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }

private:
    bool m_answerUpdate;
};

}  // namespace

HeadlessUpgradeResult UpgradeCaseFile(const std::string& caseDatabasePath, int mode, bool answerUpdate,
                                      const std::string& currentUser) {
    return UpgradeCaseFile(caseDatabasePath, mode, UpgradeFolders{}, answerUpdate, currentUser);
}

HeadlessUpgradeResult UpgradeCaseFile(const std::string& caseDatabasePath, int mode, const UpgradeFolders& folders,
                                      bool answerUpdate, const std::string& currentUser) {
    db::Connection db(caseDatabasePath, db::OpenMode::ReadWrite);
    HeadlessPrompt prompt(answerUpdate);
    UpgradeHost host;
    host.prompt = &prompt;
    // Made absolute first, so that a bare file name such as "case.mdb" yields the working
    // directory instead of an empty folder.
    host.caseFolder = std::filesystem::absolute(caseDatabasePath).parent_path().string();
    host.currentUser = currentUser;
    host.dataFolder = folders.dataFolder;
    host.projectFolder = folders.projectFolder;
    HeadlessUpgradeResult result;
    // The host refers to the local prompt and result, so both must outlive the upgrade call below.
    host.groupStarted = [&result](long stamp) { result.groups.push_back(stamp); };
    result.outcome = UpdateCaseDatabase(db, host, mode);
    result.messages = std::move(prompt.messages);
    return result;
}

}  // namespace tq::schema
