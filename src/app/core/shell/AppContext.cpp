/*
 * Prepares the state that the rest of the program works with and ends an output recording.
 * DefaultAppFolders chooses the folders from the environment or from the program's own place.
 * InitApplication needs them set in the context first, because it creates the user folder and
 * opens the system database there.
 */
#include "app/core/shell/AppContext.h"
#include "app/schema/ScenarioMetadata.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace tq::app {

namespace {

// An unset variable and an empty one look the same to the callers, so both lead to the fallback.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

// The old state is noted before it is cleared, so RecordingChanged is told only if a recording
// ran, and it then sees the cleared fields.
void AppContext::StopRecording() {
    const bool was = IsRecording || RecordingStream;
    if (RecordingStream) RecordingStream->flush();
    RecordingStream.reset();
    RecordingFile.clear();
    IsRecording = false;
    if (was && RecordingChanged) RecordingChanged(false);
}

std::string ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path().string();
    return exe.parent_path().string();
}

// Programs in /opt/tq/bin give /opt/tq/install. TQ_HOME is taken as it stands, while
// XDG_DATA_HOME=/data gives /data/tq.
AppFolders DefaultAppFolders() {
    AppFolders folders;
    folders.programs = ProgramFolder();
    folders.install = Env("TQ_INSTALL_DIR");
    if (folders.install.empty())
        folders.install = fs::path(folders.programs).parent_path().append("install").string();
    folders.user = Env("TQ_HOME");
    if (folders.user.empty()) {
        std::string data = Env("XDG_DATA_HOME");
        if (data.empty()) {
            std::string home = Env("HOME");
            if (home.empty()) home = fs::temp_directory_path().string();
            data = home + "/.local/share";
        }
        folders.user = data + "/tq";
    }
    return folders;
}

const std::string& ReleaseText() {
    static const std::string text = "Version: 9.7.04, 06/15/2016";
    return text;
}

void InitApplication(AppContext& context) {
    context.SystemConnection.Close();
    context.CaseConnection.Close();
    const std::string systemPath = context.SystemDatabasePath();
    std::error_code ec;
    fs::create_directories(context.folders.user, ec);
    if (ec) throw std::runtime_error("Cannot create the folder " + context.folders.user + ": " + ec.message());
    // An existing system database is kept, so the user's data survives later starts.
    if (!fs::exists(systemPath)) {
        const std::string templ = context.InstallFile(kSystemDBName);
        if (!fs::exists(templ))
            throw std::runtime_error("The system database template " + templ + " is missing.");
        fs::copy_file(templ, systemPath, ec);
        if (ec) throw std::runtime_error("Cannot copy " + templ + " to " + systemPath + ": " + ec.message());
        // The copy takes over the template's permissions, which may be read-only, but it is opened
        // for writing next.
        fs::permissions(systemPath, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    context.SystemConnection.Open(systemPath, db::OpenMode::ReadWrite);
    // A per-user system database from before the scenario tools' metadata gets it now.
    schema::EnsureScenarioMetadata(context.SystemConnection);
    // Counted from 0: month 3 is MonthNames[2], "Mar".
    context.MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    context.ConnViewerOpen = false;
    context.BusEditorOpen = false;
    context.BranchEditorOpen = false;
    context.LoadEditorOpen = false;
    context.GeneratorEditorOpen = false;
    context.ComputerName = HostName();
}

}  // namespace tq::app
