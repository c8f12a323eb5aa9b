/*
 * Builds a real-time companion of the open case, makes it the open case and opens the
 * configuration form on it. Refusals that can be foreseen are tested first, while the day-ahead
 * case is still open. From CloseCase until the build ends, a failure is undone in steps: the new
 * folder, the added project row, then the previous case is reopened.
 */
#include "app/core/market/VirtualBidModule.h"

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseUsers.h"
#include "app/core/shell/CreateRT.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

#include <exception>
#include <filesystem>

namespace tq::app::market {

bool VirtualBidModule::CreateRTCase(Tarvolen& window) {
    AppContext& context = window.Context();
    Prompt& prompt = window.GetPrompt();
    RTCompanionPlan plan;
    plan.rtName = context.CaseName + "_RT";
    plan.dayAheadFolder = context.CasePath;
    // A case in /cases/Base gets /cases/Base_RT, a sibling folder.
    plan.rtFolder = context.CasePath + "_RT";
    plan.copyAllDatabases = false;
    const auto refuse = [&](const std::string& step, const std::string& why) {
        prompt.MessageBox("The real-time case " + plan.rtName + " cannot be created (" + step + "): " + why);
        return false;
    };
    // Everything that can refuse is tested before anything is written.
    try {
        ReadDayAheadCase(plan, window.Openers().services);
    } catch (const std::exception& e) {
        return refuse("read the day-ahead case", e.what());
    }
    const std::string rtDatabase = plan.rtFolder + "/" + kCaseDBName;
    if (const auto users = ReadCaseUsers(rtDatabase); !users.empty())
        return refuse("replace the companion database",
                      rtDatabase + " is open in another TQ (" + DistinctUserLines(users) + ")");

    const std::string previousCase = context.CasePath;
    // Recorded before the build, because the undo may remove only a folder that this call created;
    // one that was there already is kept.
    const bool newFolder = !std::filesystem::exists(plan.rtFolder);
    bool addedRow = false;
    try {
        window.CloseCase();
        BuildRTCompanion(plan, context.ProjectDatabasePath(), window.Openers().services, addedRow);
    } catch (const std::exception& e) {
        if (newFolder) {
            std::error_code ec;
            // The error_code form reports a failed removal without throwing, so the rest of the
            // undo still runs.
            std::filesystem::remove_all(plan.rtFolder, ec);
        }
        // A project row added for the companion goes with it.
        if (addedRow) {
            // Has its own try: a failure here is shown, and the day-ahead case is still reopened
            // below.
            try {
                tq::db::Connection projectDb(context.ProjectDatabasePath(), tq::db::OpenMode::ReadWrite);
                projectDb.Execute("DELETE FROM Cases WHERE CaseName = ?1", {plan.rtName});
            } catch (const std::exception& undo) {
                prompt.MessageBox(undo.what());
            }
        }
        context.CasePath = previousCase;
        try {
            window.OpenCase();
        } catch (const std::exception& reopen) {
            prompt.MessageBox(reopen.what());
        }
        prompt.MessageBox("The real-time case " + plan.rtName + " cannot be created. " + e.what());
        return false;
    }
    // Runs outside the try above, so trouble from here on no longer removes the finished
    // companion.
    window.SelectCase(context.WorkspaceName, context.ProjectName, plan.rtName);
    // Selecting the case tells its own failures; the companion is opened all
    // the same, so that the configuration form works on it.
    if (!window.CaseIsOpen() || context.CasePath != plan.rtFolder) {
        window.CloseCase();
        context.CasePath = plan.rtFolder;
        try {
            window.OpenCase();
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what());
        }
    }
    window.Openers().Open(FormRequest{"SimulationControl", "Start Simulation", {{"cmdUpdate", "Go"}}}, prompt);
    return true;
}

}  // namespace tq::app::market
