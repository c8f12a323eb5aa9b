// The schema upgrade of a case database. Every case is brought to the current
// layout each time it is opened, before anything else reads it: the groups of
// upgrade steps newer than the version recorded in SimulationControl run in
// order, each group's stamp is recorded after its steps, and the steps of the
// newest group run at every open.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app {
class Prompt;
}
namespace tq::db {
class Connection;
}

namespace tq::schema {

// What the upgrade needs from the application around it.
struct UpgradeHost {
    app::Prompt* prompt = nullptr;  // required: messages and questions
    std::string caseFolder;         // folder of the case database (logs, Shape_None.dat)
    std::string projectFolder;      // <ProjectLocation>/<ProjectName>; empty: the case folder's parent
    // The per-user data folder: the system database "TQ System.mdb", the
    // comparison work database "Compare.mdb" and an update database
    // "TQ System_Update.mdb" live here (the install folder is read-only).
    // Empty: the steps that work on these files leave them alone.
    std::string dataFolder;
    std::string currentUser;        // author of a new revision-history row
    // The third panel of the main window's status bar; either may be empty.
    std::function<void(const std::string&)> setStatusText;
    std::function<void(bool)> showStatus;
    // Opens a text file for the user to read; empty: logs are not offered.
    std::function<void(const std::string&)> openInNotepad;
    // Told the stamp of each group as its steps begin; may be empty.
    std::function<void(long)> groupStarted;
};

enum class UpgradeOutcome {
    Completed,          // every due group ran and stamp 20160501 is recorded
    Declined,           // the user answered No to "Update Case"
    VersionUnreadable,  // neither version row could be read
    Failed,             // a step failed; the driver showed its message
    Stopped,            // the temporal-data check ended the upgrade
    Incomplete,         // all groups ran, but a step that reports its own failure failed:
                        // the stamp of its group was not recorded
};

// Mode 1 also brings the revision history of the project's scenario databases
// up to date; 2 works on the case alone. Shows its own messages and never
// throws for what happens inside; the result is for callers that want it.
UpgradeOutcome UpdateCaseDatabase(db::Connection& caseDb, const UpgradeHost& host, int mode);

// The upgrade without a window, for tools and tests: opens the case file,
// answers the "Update Case" question with answerUpdate and every other
// question with No, and collects the texts of the boxes shown.
struct HeadlessUpgradeResult {
    UpgradeOutcome outcome = UpgradeOutcome::Failed;
    std::vector<std::string> messages;
    std::vector<long> groups;  // stamps of the groups that ran, in order
};
HeadlessUpgradeResult UpgradeCaseFile(const std::string& caseDatabasePath, int mode, bool answerUpdate = true,
                                      const std::string& currentUser = {});
// The same with the per-user data folder and the project folder (either may
// be empty, as in UpgradeHost).
struct UpgradeFolders {
    std::string dataFolder;
    std::string projectFolder;
};
HeadlessUpgradeResult UpgradeCaseFile(const std::string& caseDatabasePath, int mode, const UpgradeFolders& folders,
                                      bool answerUpdate = true, const std::string& currentUser = {});

// The six post-contingency tables, each created (or given its missing
// columns) when needed; the post-contingency forms call it on their own.
// A table that fails is reported through the host's prompt and the next one
// follows; false when one failed.
bool CreatePostContingencyTables(db::Connection& caseDb, const UpgradeHost& host);

// The pricing-zone table with its zone 1 "Entire System", created when
// missing; the pricing-zone editor calls it when it opens. A probe that fails
// otherwise is reported through the host's prompt; false then.
bool CreatePricingZoneTable(db::Connection& caseDb, const UpgradeHost& host);

// The version stamps of the thirteen groups, oldest first.
const std::vector<long>& UpgradeStamps();
// The stamp from which on a case needs only the every-open group (older
// cases run the groups of 20030510 to 20141001 first).
inline constexpr long kLegacyUpgradeLimit = 20141001;

// Short text of an outcome ("completed", "declined", ...).
const char* UpgradeOutcomeText(UpgradeOutcome outcome);

}  // namespace tq::schema
