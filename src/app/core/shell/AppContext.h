// The application's shared context: the folders it works in, the two
// application-wide database connections and the open workspace, project and
// case. One AppContext is made by the program and handed to every part of the
// shell and to the forms; nothing of it is global.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/CaseLock.h"
#include "common/db/Connection.h"
#include "common/db/Value.h"

namespace tq::app {

class Prompt;

inline constexpr const char* kCaseDBName = "TQ Case Template.mdb";
inline constexpr const char* kSystemDBName = "TQ System.mdb";
inline constexpr const char* kProjectDBName = "TQ Project.mdb";

// Where the program finds its files.
struct AppFolders {
    std::string programs;  // folder of TQ; the engine Tarvolen lies beside it
    std::string install;   // read-only: templates, About.txt, Tarvolen.pdf
    std::string user;      // per-user data: TQ System.mdb
};

// programs = folder of the running program; install = $TQ_INSTALL_DIR or
// <programs>/../install; user = $TQ_HOME, else $XDG_DATA_HOME/tq, else
// ~/.local/share/tq.
AppFolders DefaultAppFolders();
// The folder of the running program (from /proc/self/exe).
std::string ProgramFolder();

struct AppContext {
    AppFolders folders;

    // Installation and connection variables.
    std::string CaseDBName = kCaseDBName;
    std::string SystemDBName = kSystemDBName;
    db::Connection SystemConnection;
    db::Connection CaseConnection;
    std::string ComputerName;
    std::vector<std::string> MonthNames;
    std::array<db::Value, 16> CurrentGenerator{};
    std::array<db::Value, 4> CurrentFuel{};
    // The folder of the load profile last imported; the next import starts there.
    std::string LastLoadImportFolder;

    // The open workspace, project and case.
    std::string WorkspaceName;
    long WorkspaceID = 0;
    std::string ProjectName;
    long ProjectID = 0;
    std::string ProjectLocation;
    std::string CaseName;
    long CaseID = 0;
    std::string CasePath;
    std::string CurrentUser;
    long CaseOpenMode = 1;
    bool IsRecording = false;
    bool IsAutoOutput = false;
    // The open output recording: the macro being written while IsRecording
    // is set, and who shows that a recording runs (the main window's menu).
    std::shared_ptr<std::ostream> RecordingStream;
    std::string RecordingFile;
    std::function<void(bool recording)> RecordingChanged;
    // Closes the recording's file, clears IsRecording and RecordingFile and
    // tells RecordingChanged (also when a case is opened).
    void StopRecording();

    // Window flags of the connectivity viewer and the editors it opens.
    bool ConnViewerOpen = false;
    bool BusEditorOpen = false;
    bool BranchEditorOpen = false;
    bool LoadEditorOpen = false;
    bool GeneratorEditorOpen = false;

    // Settings of the run whose results are read, and of the time-of-use
    // classification (loaded by the result and calendar helpers).
    bool SaveGeneratorKey = false;
    bool EnableERCOTCRR = false;
    int FirstWeekendDay = 7;
    int CreateRTReady = 0;

    // Full paths.
    std::string SystemDatabasePath() const { return folders.user + "/" + SystemDBName; }
    std::string InstallFile(const std::string& name) const { return folders.install + "/" + name; }
    std::string CaseDatabasePath() const { return CasePath + "/" + CaseDBName; }
    std::string ProjectFolder() const { return ProjectLocation + "/" + ProjectName; }
    std::string ProjectDatabasePath() const { return ProjectFolder() + "/" + kProjectDBName; }
};

// The release text shown as the program's own version.
const std::string& ReleaseText();

// Sets up the installation variables: the per-user folder (made when
// missing, with TQ System.mdb copied from the install folder's template on
// first start), the system connection (reopened), a closed case connection,
// the month names, the cleared window flags and the host name. Throws
// std::runtime_error naming the file when the system database cannot be had.
void InitApplication(AppContext& context);

// The user's login name ("" when there is none) and the host name of this
// computer (common/CaseLock.h).
using ::HostName;
using ::LoginUserName;

}  // namespace tq::app
