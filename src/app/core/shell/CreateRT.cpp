/*
 * Makes a real-time case out of a day-ahead case that has been run, by copying its files,
 * registering the copy in the project and switching its parameters to replay the stored
 * commitment. CreateRTDialog::Create checks the input, has ReadDayAheadCase complete an
 * RTCompanionPlan, and only then lets BuildRTCompanion write. The writing runs as named steps, so
 * an error tells which one failed. BuildRTCompanion undoes nothing itself: Create removes a new
 * folder and a new Cases row and opens the earlier case again.
 */
#include "app/core/shell/CreateRT.h"

#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseNew.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app {

namespace {

// A Null result stands for a missing row, so a row whose Value is Null ends in the same error.
std::string ParameterText(db::Connection& caseDb, const std::string& name) {
    db::Value v = caseDb.Scalar("SELECT Value FROM SimulationControl WHERE Name = ?1", {name});
    if (v.IsNull()) throw std::runtime_error("SimulationControl has no row '" + name + "'");
    return v.AsText();
}

// Only changes a row that exists. Execute gives the number of rows matched, so writing the value
// already there is no error, but a name that is not in the table is.
void SetParameter(db::Connection& caseDb, const std::string& name, const std::string& value) {
    if (caseDb.Execute("UPDATE SimulationControl SET Value = ?1 WHERE Name = ?2", {value, name}) == 0)
        throw std::runtime_error("SimulationControl has no row '" + name + "'");
}

// A failed step of the creation, named.
struct StepError : std::runtime_error {
    StepError(const std::string& step, const std::exception& cause)
        : std::runtime_error(step + ": " + ErrorDescription(cause)) {}
};

// Puts the step's name before the error text, as in "Copy the case files: <cause>". A StepError
// from a step inside f passes unchanged, so the innermost name is kept and no text is prefixed
// twice.
template <class F>
void Step(const std::string& name, F&& f) {
    try {
        f();
    } catch (const StepError&) {
        throw;
    } catch (const std::exception& e) {
        throw StepError(name, e);
    }
}

}  // namespace

// The name must match the file found in the day-ahead folder to the letter, so day and month carry
// no leading zeros: 5 July 2024 to 6 July 2024 gives UC_5-7-2024_6-7-2024.SAV.
std::string CommitmentFileName(const std::string& startDate, const std::string& endDate) {
    const OleDateTime s = ParseDateText(startDate), e = ParseDateText(endDate);
    if (!s.IsValid() || !e.IsValid())
        throw std::invalid_argument("Type mismatch: \"" + startDate + "\" or \"" + endDate + "\" is not a date");
    auto part = [](const OleDateTime& d) {
        return std::to_string(d.GetDay()) + "-" + std::to_string(d.GetMonth()) + "-" + std::to_string(d.GetYear());
    };
    return "UC_" + part(s) + "_" + part(e) + ".SAV";
}

// Needs plan.dayAheadFolder set. The database is opened read-only and nothing is written, so a
// throw leaves the disk as it was, though the plan may be partly filled.
void ReadDayAheadCase(RTCompanionPlan& plan, const ShellServices& services) {
    db::Connection daDb(plan.dayAheadFolder + "/" + kCaseDBName, db::OpenMode::ReadOnly);
    plan.commitmentFile = CommitmentFileName(ParameterText(daDb, "Simulation Start Date"),
                                             ParameterText(daDb, "Simulation End Date"));
    if (!fs::exists(plan.dayAheadFolder + "/" + plan.commitmentFile))
        throw std::runtime_error("The commitment file " + plan.dayAheadFolder + "/" + plan.commitmentFile +
                                 " is missing.");
    plan.scenarios.clear();
    db::Recordset rs;
    // The order of "Index" is the order in which the scenarios are applied later, so where two
    // change the same value the later one wins. The column name is quoted because INDEX is an SQL
    // keyword.
    rs.Open(daDb, "SELECT * FROM _Info_CaseDefinition ORDER BY \"Index\"");
    for (; !rs.IsEOF(); rs.MoveNext())
        if (rs.GetText("Type") == "Scenario" && !rs.GetText("Value").empty()) {
            const std::string name = rs.GetText("Value");
            // The name becomes part of a file path in BuildRTCompanion; a slash or ".." could lead
            // out of the Scenario folder.
            if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
                throw std::runtime_error("The scenario name '" + name + "' cannot name a scenario database.");
            plan.scenarios.push_back(name);
        }
    // Tested here, before any copying, because BuildRTCompanion calls applyScenario without a test
    // of its own.
    if (!plan.scenarios.empty() && !services.applyScenario)
        throw std::runtime_error("The day-ahead case names scenarios, and applying scenarios is not available in "
                                 "this build.");
}

// The order of the steps matters: the scenarios need the copied database, and the parameters come
// after the scenarios. addedRow is a reference rather than a return value so that the caller still
// learns of a new row when a later step throws.
void BuildRTCompanion(const RTCompanionPlan& plan, const std::string& projectDatabasePath,
                      const ShellServices& services, bool& addedRow) {
    addedRow = false;
    const std::string& da = plan.dayAheadFolder;
    const std::string& rtFolder = plan.rtFolder;
    Step("Create the folder " + rtFolder, [&] { fs::create_directories(rtFolder); });
    // The commitment file ends in .SAV, which neither pattern of the next step matches, so it is
    // copied by itself.
    Step("Copy the commitment file", [&] {
        CopyFileContents(da + "/" + plan.commitmentFile, rtFolder + "/" + plan.commitmentFile);
    });
    Step("Copy the case files", [&] {
        for (const auto& entry : fs::directory_iterator(da)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file()) continue;
            const bool dat = fnmatch("*.dat", name.c_str(), FNM_CASEFOLD) == 0;
            // With copyAllDatabases any letter case of the extension counts, such as Load.mdb;
            // without it only the exact name kCaseDBName does. Subfolders are never entered.
            const bool database = plan.copyAllDatabases ? fnmatch("*.MDB", name.c_str(), FNM_CASEFOLD) == 0
                                                        : name == kCaseDBName;
            if (dat || database)
                CopyFileContents(entry.path(), rtFolder + "/" + name);
        }
    });
    Step("Register the case in the project", [&] {
        db::Connection projectDb(projectDatabasePath, db::OpenMode::ReadWrite);
        db::Value existing;
        db::Statement st = projectDb.Prepare("SELECT CaseName FROM Cases");
        while (st.Step())
            if (EqualsNoCase(st.GetText(0), plan.rtName)) {
                // Keeps the spelling stored in the table, because the UPDATE below compares
                // exactly: for rtName "rtcase" and a row "RTCase" it must search for "RTCase".
                existing = st.GetValue(0);
                break;
            }
        if (existing.IsNull()) {
            projectDb.Execute(
                "INSERT INTO Cases (CaseName, Author, DateOfCreation, Description) VALUES (?1, 'TQ', ?2, ?1)",
                {plan.rtName, Today()});
            existing = db::Value(plan.rtName);
            // Set only after the INSERT went through, so the caller deletes no row that was there
            // before.
            addedRow = true;
        }
        // Runs for new and reused rows alike; the INSERT fills in only the date of creation.
        projectDb.Execute("UPDATE Cases SET DateOfLastAccess = ?1, DateOfLastSimulation = ?1 WHERE CaseName = ?2",
                          {Today(), existing});
    });
    for (const std::string& name : plan.scenarios)
        Step("Apply the scenario " + name, [&] {
            // The Scenario folder lies beside the case folders: for /p/DA and the scenario Peak
            // the file is /p/Scenario/Peak.mdb.
            const std::string scenario = GetFilePath(plan.dayAheadFolder) + "Scenario/" + name + ".mdb";
            if (plan.scenarioLog.empty()) {
                // A stream without a buffer drops whatever is written to it, so applyScenario can
                // be called the same way with no log.
                std::ostream noLog(nullptr);
                services.applyScenario(rtFolder + "/" + kCaseDBName, scenario, noLog);
            } else {
                FileWriter log(plan.scenarioLog, WriteMode::Append);
                services.applyScenario(rtFolder + "/" + kCaseDBName, scenario, log);
            }
        });
    // Comes last so that these three values stand, whatever a scenario wrote to the same
    // parameters.
    Step("Switch the case to real-time replay", [&] {
        db::Connection rtDb(rtFolder + "/" + kCaseDBName, db::OpenMode::ReadWrite);
        SetParameter(rtDb, "Read Commitment", "1");
        SetParameter(rtDb, "Commitment Code File", plan.commitmentFile);
        SetParameter(rtDb, "Market Type Selection", "2");
    });
    DeleteTempCaseFiles(rtFolder);
}

bool CreateRTDialog::Init() {
    AppContext& context = m_window.Context();
    if (context.ProjectName.empty()) {
        m_window.GetPrompt().MessageBox("Please select project first!", MsgButtons::OK, MsgIcon::Information);
        context.CreateRTReady = 0;
        return false;
    }
    db::Connection projectDb(context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
    m_dayAhead.clear();
    m_realTime.clear();
    db::Statement st = projectDb.Prepare("SELECT CaseName FROM Cases ORDER BY rowid");
    while (st.Step()) {
        m_dayAhead.push_back(st.GetText(0));
        m_realTime.push_back(st.GetText(0));
    }
    // With no case the real-time list holds only RTCase and nothing is selected in either list.
    // With one case, A, it is A and RTCase, with RTCase selected. From two cases on no name is
    // added and the second case is selected.
    if (m_dayAhead.size() < 2) m_realTime.push_back("RTCase");
    m_daSelection = m_dayAhead.empty() ? -1 : 0;
    m_rtSelection = m_realTime.size() >= 2 ? 1 : -1;
    context.CreateRTReady = 1;
    return true;
}

// Returns false with a message for each refusal. Up to the plan being complete nothing has been
// changed; from CloseCase on, a failure goes through the undo in the second catch.
bool CreateRTDialog::Create(const std::string& dayAheadIn, const std::string& realTimeIn) {
    AppContext& context = m_window.Context();
    Prompt& prompt = m_window.GetPrompt();
    const std::string da(TrimBlanks(dayAheadIn)), rt(TrimBlanks(realTimeIn));
    const std::string p = context.ProjectFolder() + "/";
    if (da.empty() || rt.empty()) {
        prompt.MessageBox("Please choose a day-ahead case and name the real-time case.", MsgButtons::OK,
                          MsgIcon::Information);
        return false;
    }
    // Letter case is ignored, as in the search of the Cases table: otherwise "da1" would reuse the
    // row of "DA1".
    if (EqualsNoCase(da, rt)) {
        prompt.MessageBox("The real-time case cannot be the day-ahead case itself.", MsgButtons::OK,
                          MsgIcon::Information);
        return false;
    }
    if (const std::string problem = FolderNameProblem(rt); !problem.empty()) {
        prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    if (!IsSimulationSuccessfulIn(p + da)) {
        prompt.MessageBox("The day-ahead case: " + da + " is not a successfully run case!", MsgButtons::OK,
                          MsgIcon::Information);
        return false;
    }
    // The tests of the day-ahead case come before anything is written.
    RTCompanionPlan plan;
    plan.dayAheadFolder = p + da;
    plan.rtFolder = p + rt;
    plan.rtName = rt;
    plan.copyAllDatabases = true;
    // The log lies in the new case's folder, which the first step creates, so it goes with that
    // folder when a failed creation is undone.
    plan.scenarioLog = plan.rtFolder + "/CaseMngt_Log.txt";
    try {
        db::Connection daDb(p + da + "/" + kCaseDBName, db::OpenMode::ReadWrite);
        const std::string market(TrimBlanks(ParameterText(daDb, "Market Type Selection")));
        if (market != "1" && market != "3") {
            prompt.MessageBox("Case - " + da + " is not a day-ahead case!", MsgButtons::OK, MsgIcon::Information);
            return false;
        }
        // Closed by hand so that this connection is gone before ReadDayAheadCase opens the same
        // database.
        daDb.Close();
        ReadDayAheadCase(plan, m_window.Openers().services);
    } catch (const std::exception& e) {
        prompt.MessageBox("The real-time case cannot be created: " + ErrorDescription(e), MsgButtons::OK,
                          MsgIcon::Critical);
        return false;
    }

    // The case open before is closed now and opened again should a step fail.
    const std::string previousCase = context.CasePath;
    // Like the path above, read before CloseCase, after which the window could no longer tell.
    const bool hadCase = m_window.CaseIsOpen();
    const std::string rtFolder = plan.rtFolder;
    // Must be asked before the build creates the folder. Only a folder made by this call is
    // deleted on failure; one that existed stays, with whatever was copied into it.
    const bool newFolder = !fs::exists(rtFolder);
    bool registered = false;
    try {
        m_window.CloseCase();
        // Done before the copying, so the copied database already carries the file name. The undo
        // below leaves this entry in the day-ahead case as it is.
        Step("Record the commitment file in " + da, [&] {
            db::Connection daDb(p + da + "/" + kCaseDBName, db::OpenMode::ReadWrite);
            SetParameter(daDb, "Commitment Code File", plan.commitmentFile);
        });
        BuildRTCompanion(plan, context.ProjectDatabasePath(), m_window.Openers().services, registered);
    } catch (const std::exception& e) {
        if (newFolder) {
            // The form with an error code does not throw for a file that cannot be removed, so the
            // rest of the undo still runs.
            std::error_code ec;
            fs::remove_all(rtFolder, ec);
        }
        if (registered) {
            // Each part of the undo catches its own errors and shows them, so a failure here does
            // not keep the earlier case from being opened again or the real cause from being
            // shown.
            try {
                db::Connection projectDb(context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
                projectDb.Execute("DELETE FROM Cases WHERE CaseName = ?1", {rt});
            } catch (const std::exception& undo) {
                prompt.MessageBox(ErrorDescription(undo));
            }
        }
        if (hadCase && !previousCase.empty()) {
            // Has to be put back before OpenCase, which takes no path of its own.
            context.CasePath = previousCase;
            try {
                m_window.OpenCase();
            } catch (const std::exception& reopen) {
                prompt.MessageBox(ErrorDescription(reopen));
            }
        }
        prompt.MessageBox("The real-time case cannot be created. " + std::string(e.what()), MsgButtons::OK,
                          MsgIcon::Critical);
        return false;
    }
    m_window.SelectCase(context.WorkspaceName, context.ProjectName, rt);
    prompt.MessageBox("The real-time case: " + rt + " is created successfully!", MsgButtons::OK, MsgIcon::Information);
    return true;
}

}  // namespace tq::app
